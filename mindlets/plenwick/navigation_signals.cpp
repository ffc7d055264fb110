// The space around the bot: open space ahead and behind, drop-offs, items to pick up, ladders,
// waypoints and being stuck.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mindlets/frame/signal_network.h"
#include "mindlets/plenwick/plenwick_behavior.h"

using namespace signal_network;

namespace {

// Item types.
constexpr int kWeapons = 0;
constexpr int kAmmo = 1;
constexpr int kBoxes = 2;
constexpr int kLadders = 3;
constexpr int kHealthkits = 4;

// Front sweeps: 200 units, 15 degrees to either side of the centre, a ray every 8 degrees.
int FrontSweep(float centre) { return BOTEXP_GetVisionSweepDistance(centre, 200, 15, 8); }
int Ray(float yaw) { return BOTEXP_GetVisionDistance(yaw, 200); }
// Downward probes 60 degrees below the horizontal, 250 units; the smallest of three.
int DownwardMin(float a, float b, float c) {
    const int first = BOTEXP_GetVisionDistanceWithPitch(a, -60.0f, 250);
    const int second = BOTEXP_GetVisionDistanceWithPitch(b, -60.0f, 250);
    const int third = BOTEXP_GetVisionDistanceWithPitch(c, -60.0f, 250);
    return std::min({first, second, third});
}

// The value of the item kind "first-valid-index" chose (0 weapon, 1 ammunition, 2 box,
// 3 health kit); `none` when no item is valid.
template <class T>
T OfChosenKind(int kind, T weapon, T ammo, T box, T healthkit, T none) {
    switch (kind) {
        case 0: return weapon;
        case 1: return ammo;
        case 2: return box;
        case 3: return healthkit;
        default: return none;
    }
}

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}  // namespace

// An item is worth walking to when it lies at least 24 units below the eye: the height of the
// eye above it is -sin(elevation) x distance, with the elevation seen from the eye. This
// Mindlet's pitch sensor answers the view's elevation (positive up) and the item's pitch is
// its elevation above the view, so the two add. Floor items pass from any distance; items on
// a ledge or at eye height fail. With no valid item the distance is 0 and the test fails.
bool ItemReachable(int botPitch, float itemPitch, int itemDistance) {
    const double elevation = (static_cast<double>(botPitch) + itemPitch) * kDegreesToRadians;
    return std::sin(elevation) * itemDistance + 64.0 <= 40.0;
}

void CPlenwickBehavior::SpaceSignals(PlenwickSignals& s) {
    s.frontLeftDistance = Int("front-left-distance", FrontSweep(30.0f));
    s.frontRightDistance = Int("front-right-distance", FrontSweep(-30.0f));
    s.spaceDiff = Int("space-diff", s.frontLeftDistance - s.frontRightDistance);
    const int rear170 = Ray(170.0f);
    const int rear180 = Ray(180.0f);
    const int rearMinus170 = Ray(-170.0f);
    s.rearDistance = std::min({rear170, rear180, rearMinus170});
    s.cramped = std::abs(s.spaceDiff) > 80 || s.rearDistance < 50;

    s.weaponIndex = BOTEXP_NearestItem(kWeapons);
    s.ammoIndex = BOTEXP_NearestItem(kAmmo);
    s.boxIndex = BOTEXP_NearestItem(kBoxes);
    s.healthkitIndex = BOTEXP_NearestItem(kHealthkits);
}

void CPlenwickBehavior::WeaponAndAmmoSightings(PlenwickSignals& s) {
    s.seeWeapon = Bool("see-weapon?", s.weaponIndex > -1);
    s.seeAmmo = Bool("see-ammo?", s.ammoIndex > -1);
    const bool wellArmed = s.Armed(4) || s.Armed(8) || s.Armed(9) || s.Armed(10);
    s.desperateForWeapons = Bool("desperate-for-weapons?", (s.seeWeapon || s.seeAmmo) && !wellArmed);
}

void CPlenwickBehavior::HealthkitAndBoxSightings(PlenwickSignals& s) {
    s.seeHealthkit = Bool("see-healthkit?", s.healthkitIndex > -1);
    s.seeBox = Bool("see-box?", s.boxIndex > -1);
    s.validItemExists = Bool("valid-item-exists?", s.seeWeapon || s.seeAmmo || s.seeBox ||
                                                       (s.seeHealthkit && s.notGoodHealth));
}

void CPlenwickBehavior::ItemAndLadderSignals(PlenwickSignals& s) {
    s.botPitch = Int("bot-pitch", Round(BOTEXP_GetPitch()));
    s.weaponPitch = BOTEXP_PitchToItem(kWeapons, s.weaponIndex);
    s.ammoPitch = BOTEXP_PitchToItem(kAmmo, s.ammoIndex);
    s.boxPitch = BOTEXP_PitchToItem(kBoxes, s.boxIndex);
    s.healthkitPitch = BOTEXP_PitchToItem(kHealthkits, s.healthkitIndex);
    s.firstValidIndex = Int("first-valid-index", FirstTrue<int>({{s.seeWeapon, 0},
                                                                 {s.seeAmmo, 1},
                                                                 {s.seeBox, 2},
                                                                 {s.seeHealthkit && s.notGoodHealth, 3}},
                                                                -1));
    s.weaponDistance = BOTEXP_DistanceToItem(kWeapons, s.weaponIndex);
    s.ammoDistance = BOTEXP_DistanceToItem(kAmmo, s.ammoIndex);
    s.boxDistance = BOTEXP_DistanceToItem(kBoxes, s.boxIndex);
    s.healthkitDistance = BOTEXP_DistanceToItem(kHealthkits, s.healthkitIndex);
    // "valid-item-exists?" holds exactly when a kind was chosen.
    s.itemDistance = Int("item-distance", OfChosenKind(s.firstValidIndex, s.weaponDistance, s.ammoDistance,
                                                       s.boxDistance, s.healthkitDistance, 0));
    s.itemPitch = OfChosenKind(s.firstValidIndex, s.weaponPitch, s.ammoPitch, s.boxPitch, s.healthkitPitch, 0.0f);
    s.itemReachable = ItemReachable(s.botPitch, s.itemPitch, s.itemDistance);

    s.climbingLadder = Bool("climbing-ladder?", BOTEXP_OnLadder());
    s.offLadder = !s.climbingLadder;
    s.frontCenterDistance = Int("front-center-distance", FrontSweep(0.0f));
    if (BOTEXP_IsMoving()) m_iMovingStamp = m_iNow;
    s.stillTime = TimeSince(m_iNow, m_iMovingStamp);
    s.ladderIndex = Int("ladder-index", BOTEXP_NearestItem(kLadders));
    s.yawToLadder = Float("yaw-to-ladder", BOTEXP_YawToItem(kLadders, s.ladderIndex));
    s.botZ = Int("bot-z", BOTEXP_GetZ());
    m_flZChange = Change(m_flLastZ, static_cast<float>(s.botZ));
    const bool offLadderNotRising = s.offLadder && m_flZChange <= 0.0f;
    StampOn(RisingEdge(m_bOffLadderLevel, m_bOffLadderLevelPrev, offLadderNotRising), m_iLeftLadderTime, m_iNow);
    s.climbedLadder = Bool("climbed-ladder?", Pulse(m_iNow, m_iLeftLadderTime, 1000));
    Latch(m_bLadderLatch, s.ladderIndex > -1 && s.yawToLadder >= -45.0f && s.yawToLadder <= 45.0f,
          s.climbedLadder);
    s.distanceToLadder = Int("distance-to-ladder", BOTEXP_DistanceToItem(kLadders, s.ladderIndex));
    s.approachTime = ElapsedWhile(m_bLadderLatch && s.offLadder && s.distanceToLadder < 200, m_iApproachStamp, m_iNow);
    s.ladderTime = ElapsedWhile(s.climbingLadder, m_iOnLadderStamp, m_iNow);
    s.stuck = Bool("stuck?", (s.offLadder && s.frontCenterDistance <= 50) || s.stillTime > 500 ||
                                 s.approachTime > 3000 || s.ladderTime > 4000);
    s.notStuck = !s.stuck;
    s.feed = Bool("feed?", (s.desperateForWeapons ||
                            (s.validItemExists && s.noEnemy && !s.enemyClosebyButUnseen)) &&
                               s.itemReachable && s.notStuck);

    s.weaponYaw = BOTEXP_YawToItem(kWeapons, s.weaponIndex);
    s.ammoYaw = BOTEXP_YawToItem(kAmmo, s.ammoIndex);
    s.boxYaw = BOTEXP_YawToItem(kBoxes, s.boxIndex);
    s.healthkitYaw = BOTEXP_YawToItem(kHealthkits, s.healthkitIndex);
    s.itemYaw = Float("item-yaw", OfChosenKind(s.firstValidIndex, s.weaponYaw, s.ammoYaw, s.boxYaw,
                                               s.healthkitYaw, 0.0f));
    const float g = std::fabs(s.itemYaw) <= 90.0f ? 100.0f : 200.0f;
    s.rotateToItem = Int("rotate-to-item", -Round(g * s.itemYaw));
}

void CPlenwickBehavior::SideWaypointEdgeSignals(PlenwickSignals& s) {
    s.leftSideDistance = Int("left-side-distance", Ray(90.0f));
    s.rightSideDistance = Int("right-side-distance", Ray(-90.0f));
    // While stuck the bot keeps turning to the side that had more room before.
    Hold(s.notStuck, m_iUnstickTurn, s.leftSideDistance > s.rightSideDistance ? 1500 : -1500);
    s.nearestWp = Int("nearest-wp", BOTEXP_NearestWaypoint());
    s.distanceToWp = Int("distance-to-wp", BOTEXP_DistanceToWaypoint(s.nearestWp));
    s.yawToWp = Float("yaw-to-wp", BOTEXP_YawToWaypoint(s.nearestWp));
    s.frontLeftDownwardDistance = Int("front-left-downward-distance", DownwardMin(20.0f, 35.0f, 50.0f));
    s.leftEdge = Bool("left-edge", s.frontLeftDownwardDistance > 150);
    s.frontRightDownwardDistance = Int("front-right-downward-distance", DownwardMin(-20.0f, -35.0f, -50.0f));
    s.rightEdge = Bool("right-edge", s.frontRightDownwardDistance > 150);
    s.sideEdge = Bool("side-edge", s.leftEdge || s.rightEdge);
}

void CPlenwickBehavior::ForwardSignals(PlenwickSignals& s) {
    s.translateToItem = Int("translate-to-item", s.itemDistance < 80 && std::fabs(s.itemYaw) > 2.0f ? 0 : 2);
    s.centerDownwardDistance = DownwardMin(15.0f, 0.0f, -15.0f);
    s.centerEdge = Bool("center-edge", s.centerDownwardDistance > 150);
    s.noCenterEdge = !s.centerEdge;
    s.stuckTime = Int("stuck-time", ElapsedWhile(s.stuck, m_iStuckStamp, m_iNow));
    s.forwardIfClear = s.noCenterEdge ? 2 : 0;
}

void CPlenwickBehavior::StrafeRhythm(PlenwickSignals& s) {
    Toggle(m_bStrafeToggle);
    RateLimitedStart(m_bStrafeToggleCur, m_bStrafeTogglePrev, m_bStrafeToggle != 0, m_iStrafeTime, m_iNow, 400);
    s.strafeRhythm = Pulse(m_iNow, m_iStrafeTime, 400);
}

void CPlenwickBehavior::LadderPitchSignals(PlenwickSignals& s) {
    s.pitchToLadder = Float("pitch-to-ladder", BOTEXP_PitchToItem(kLadders, s.ladderIndex));
    // Chosen once per latching, from whether the ladder lies above the view.
    Hold(RisingEdge(m_bLatchCur, m_bLatchPrev, m_bLadderLatch != 0), m_iLadderPitch,
         s.pitchToLadder > 0.0f ? -30 : 30);
    s.pitchValueForLadder = Int("pitch-value-for-ladder", m_iLadderPitch);
}
