// What lies ahead and whether the bot gets anywhere: the ray fan, the target's distance,
// moving and being stuck with the unwedge cycle; ladders, waypoints and the ladder climb.
#include <algorithm>
#include <cmath>

#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;

namespace {

// Turns sensor answers into one pass's signals: how much room lies ahead, whether the bot is
// stuck, and how a ladder climb stands. LadderSignals reads stuck and notMoving, so
// ViewAndStuckSignals has to run before it; LadderStepChecks comes after both, since it clears the
// step flags LadderSignals raises. The results of the pass go into s, while latches, steps, flags
// and time stamps are members that carry over to the next pass. The unwedge cycle moves on by
// itself, one step a pass; the climb waits at a step until that step's flag is cleared.
constexpr int kRayRange = 200;

// Both ends count: MinOf(r, 4, 8) is the shortest of five rays.
float MinOf(const int (&r)[11], int first, int last) {
    int m = r[first];
    for (int i = first + 1; i <= last; ++i) m = std::min(m, r[i]);
    return static_cast<float>(m);
}

}  // namespace

// The unwedge signal is read before the latch is updated further down, so it shows the state the
// previous pass left.
void CSoloBehavior::ViewAndStuckSignals(SoloSignals& s) {
    s.unwedge = Bool("unwedge", m_bUnwedgeLatch != 0);
    for (int i = 0; i < 11; ++i) s.rays[i] = Ray(static_cast<float>(kHeadings[i]), kRayRange);
    s.centerDistance = Float("center-distance", MinOf(s.rays, 4, 8));
    s.leftDistance = Float("left-distance", MinOf(s.rays, 0, 1));
    s.rightDistance = Float("right-distance", MinOf(s.rays, 6, 10));

    s.target = Int("target", BOTEXP_NearestVisEnemyNum());
    s.distanceToTarget = Int("distance-to-target", BOTEXP_DistanceToPlayer(s.target));
    RateLimitedStart(m_bFarTarget, m_bFarTargetPrev, s.distanceToTarget > 400, m_iFarTargetStamp, m_iNow, 250);
    s.targetReceding = Pulse(m_iNow, m_iFarTargetStamp, 1000);

    s.dropOffAhead = Int("drop-off-ahead", Probe(0.0f, -45.0f, 250));
    s.dropOffAheadLeft = Probe(11.3f, -45.0f, 150);
    s.dropOffAheadRight = Probe(-11.3f, -45.0f, 150);

    s.moving1 = BOTEXP_IsMoving() != 0;
    s.moving2 = BOTEXP_IsMoving() != 0;
    s.stillTime = Since(s.moving2, m_iLastMovedStamp, m_iNow);
    // Stillness has to outlast 2000 ms before this time starts to run, so a short halt leaves it
    // at zero.
    s.notMoving = Int("not-moving", HeldFor(!(s.moving1 || s.stillTime <= 2000), m_iNotMovingStamp, m_iNow));
    // A receding target waives the three downward probes, but not the centre and side distances or
    // the stillness limit.
    s.free = s.centerDistance >= 40 && s.leftDistance >= 40 && s.rightDistance >= 40 &&
             (s.targetReceding ||
              (s.dropOffAhead >= 50 && s.dropOffAheadLeft >= 50 && s.dropOffAheadRight >= 50)) &&
             s.notMoving <= 350;
    s.stuck = Bool("stuck?", HeldFor(!s.free, m_iLastFreeStamp, m_iNow) > 150);
    s.sinceStuck = Since(s.stuck, m_iLastStuckStamp, m_iNow);

    // The unwedge cycle: while stuck, and for 200 ms after, one step per pass.
    Latch(m_bUnwedgeLatch, s.stuck, s.sinceStuck > 200);
    // A full cycle takes four passes: three raise one flag each, dropping the one before, and the
    // fourth clears the last flag and the latch. A bot that is still stuck sets the latch again on
    // the next pass.
    if (m_bUnwedgeLatch) {
        switch (m_iUnwedgeStep) {
            case 0:
                m_bUnwedgeFlag1 = 1;
                m_iUnwedgeStep = 1;
                break;
            case 1:
                m_bUnwedgeFlag1 = 0;
                m_bUnwedgeFlag2 = 1;
                m_iUnwedgeStep = 2;
                break;
            case 2:
                m_bUnwedgeFlag2 = 0;
                m_bUnwedgeFlag3 = 1;
                m_iUnwedgeStep = 3;
                break;
            default:
                m_bUnwedgeFlag3 = 0;
                m_iUnwedgeStep = 0;
                m_bUnwedgeLatch = 0;
                break;
        }
    } else {
        m_iUnwedgeStep = 0;
    }
}

void CSoloBehavior::LadderSignals(SoloSignals& s) {
    s.ladders = Bool("ladders", m_bLadderLatch != 0);
    s.nearestLadder = Int("nearest-ladder", BOTEXP_NearestItem(kLadders));
    s.yawToLadder = Float("yaw-to-ladder", BOTEXP_YawToItem(kLadders, s.nearestLadder));
    s.distanceToLadder = Int("distance-to-ladder", BOTEXP_DistanceToItem(kLadders, s.nearestLadder));
    // The yaw answer (positive right) goes unchanged into the ray offset (positive left).
    s.ladderRay = Ray(s.yawToLadder, s.distanceToLadder + 50);
    // The ray may reach 50 past the ladder. With the ladder 100 away, a wall at 60 gives 60 and
    // hides it, while a ray ending at exactly 100 counts as seeing it; the waypoint test below
    // needs more than the distance.
    s.seeLadder = Bool("see-ladder?", s.nearestLadder >= 0 && s.ladderRay >= s.distanceToLadder);
    s.isOnLadder = Bool("is-on-ladder", BOTEXP_OnLadder());
    s.wasOnLadder = Bool("was-on-ladder", EdgePulse(m_bOnLadder, m_bOnLadderPrev, m_iBoardingStamp,
                                                    s.isOnLadder, m_iNow, 4000));

    s.nearestWp = Int("nearest-wp", BOTEXP_NearestWaypoint());
    s.yawToWp = Float("yaw-to-wp", BOTEXP_YawToWaypoint(s.nearestWp));
    s.distToWp = Int("dist-to-wp", BOTEXP_DistanceToWaypoint(s.nearestWp));
    s.wpRay = Ray(s.yawToWp, s.distToWp + 50);
    s.seeWp = Bool("see-wp?", s.nearestWp >= 0 && s.wpRay > s.distToWp);

    s.zCoord = Int("z-coord", BOTEXP_GetZ());
    s.upward = Float("upward", Change(m_flPreviousZ, static_cast<float>(s.zCoord)));
    // The height is a whole number before it becomes a float, so comparing its change with zero is
    // exact.
    s.upTheLadder = Bool("up-the-ladder", !s.isOnLadder && s.wasOnLadder && s.upward == 0.0f);
    s.stuckTime = HeldFor(s.stuck, m_iLastUnstuckStamp, m_iNow);

    // The ladder climb: walk to the waypoint by the ladder, face the ladder, climb; each step
    // lasts until its check later in the pass clears its flag.
    Latch(m_bLadderLatch, s.seeLadder && !s.wasOnLadder && s.seeWp,
          s.upTheLadder || s.notMoving > 750 || s.stuckTime > 500);
    if (m_bLadderLatch) {
        switch (m_iLadderStep) {
            case 0:
                m_bLadderFlag1 = 1;
                m_iLadderStep = 1;
                break;
            // A flag cleared by LadderStepChecks is noticed here on the next pass, which is when
            // the next flag goes up.
            case 1:
                if (!m_bLadderFlag1) {
                    m_bLadderFlag2 = 1;
                    m_iLadderStep = 2;
                }
                break;
            case 2:
                if (!m_bLadderFlag2) {
                    m_bLadderFlag3 = 1;
                    m_iLadderStep = 3;
                }
                break;
            default:
                if (!m_bLadderFlag3) {
                    m_iLadderStep = 0;
                    m_bLadderLatch = 0;
                }
                break;
        }
    } else {
        m_iLadderStep = 0;
    }
}

// The three conditions look at signals and not at the latch or the step, so a flag left up when
// the latch drops can still be taken down here. The stillness limits grow with the steps: 450,
// 750, 850.
void CSoloBehavior::LadderStepChecks(SoloSignals& s) {
    if (s.distToWp < 40 || !s.seeLadder || !s.seeWp || s.notMoving > 450) m_bLadderFlag1 = 0;
    s.ladderStep1 = m_bLadderFlag1 != 0;
    s.yawToWp2 = BOTEXP_YawToWaypoint(s.nearestWp);
    if (std::fabs(s.yawToLadder) < 2.5f || !s.seeLadder || s.notMoving > 750) m_bLadderFlag2 = 0;
    s.ladderStep2 = m_bLadderFlag2 != 0;
    s.upTime = HeldFor(s.upTheLadder, m_iLastNotUpStamp, m_iNow);
    s.stuckOne = Bool("stuck?-one", EdgePulse(m_bStuck, m_bStuckPrev, m_iStuckStamp, s.stuck, m_iNow, 1700));
    s.stuckOneTime = HeldFor(s.stuckOne, m_iLastNotStuckOneStamp, m_iNow);
    if (s.upTime > 2500 || s.notMoving > 850 || (!s.isOnLadder && s.stuckOneTime > 500)) m_bLadderFlag3 = 0;
    s.ladderStep3 = m_bLadderFlag3 != 0;
}
