// The pack: the leader and its presence, the bot's own state on the board, the roles, and the
// moves a follower or a leader would make.
#include <cmath>
#include <cstdlib>

#include "mindlets/frame/signal_network.h"
#include "mindlets/plenwick/plenwick_behavior.h"

using namespace signal_network;

namespace {

// Team board rows.
constexpr int kBeingShotRow = 0;
constexpr int kSeesEnemyRow = 1;
constexpr int kLeaderPresentRow = 2;
// Int rows and bool rows are numbered apart, so row 0 here and row 0 above are different cells.
// The queries in team_queries.cpp repeat these numbers for the same rows, and a change in one
// place needs the same change in the other.
constexpr int kLeaderIdRow = 0;
constexpr int kBotYawRow = 1;

// A yaw difference of whole degrees brought into -180..180 (180 and -180 stay).
int WrapDegrees(int d) {
    // One correction is enough for differences within -540..540. A view yaw of 170 against -170
    // gives 340, which becomes -20.
    if (d > 180) return d - 360;
    if (d < -180) return d + 360;
    return d;
}

// The strafe that keeps a teammate out of the line of fire: one side when it stands within
// 5 degrees to the right of the view, the other within 5 degrees to the left.
int SideStepFrom(float teammateYaw, int right, int left) {
    // Exactly 0 falls to the right-hand case, so the two ranges never overlap. Beyond 5 degrees on
    // either side there is no side step.
    if (teammateYaw >= 0.0f && teammateYaw <= 5.0f) return right;
    if (teammateYaw >= -5.0f && teammateYaw < 0.0f) return left;
    return 0;
}

}  // namespace

void CPlenwickBehavior::PackSignals(PlenwickSignals& s) {
    s.nearestTeammate = Int("nearest-teammate", BOTEXP_NearestVisTeammateNum());
    s.teammateExists = Bool("teammate-exists?", s.nearestTeammate >= 0);
    // A leader is only ever exchanged for a lower-numbered visible teammate.
    Hold(s.teammateExists && s.nearestTeammate < s.own, m_iLeaderId, s.nearestTeammate);
    s.leaderId = Int("leader-id", m_iLeaderId);
    // The stamp is renewed before the elapsed time is taken, and it outlives the pass. A leader
    // lost from view at 10000 therefore still passes the time test at 11900 and fails it from
    // 12000 on.
    if (BOTEXP_IsPlayerVisible(s.leaderId)) m_iLeaderSeenTime = m_iNow;
    s.timeSinceLeader = TimeSince(m_iNow, m_iLeaderSeenTime);
    s.leaderDistance = Int("leader-distance", BOTEXP_DistanceToPlayer(s.leaderId));
    s.leaderExists = Bool("leader-exists?", s.timeSinceLeader < 2000 && s.leaderDistance <= 800);
}

void CPlenwickBehavior::OwnStateSignals(PlenwickSignals& s) {
    s.botHealth = Int("bot-health", BOTEXP_GetHealth());
    m_flHealthChange = Change(m_flLastHealth, static_cast<float>(s.botHealth));
    const bool healthFell = m_flHealthChange < 0.0f;
    // The stamp is set on the pass where a fall begins. Health that falls in several passes
    // running makes one edge, at the first of them.
    StampOn(RisingEdge(m_bHealthFell, m_bHealthFellPrev, healthFell), m_iHitTime, m_iNow);
    s.beingShot = Bool("being-shot?", Pulse(m_iNow, m_iHitTime, 300));
    s.closestEnemy = Int("closest-enemy", BOTEXP_NearestVisEnemyNum());
    s.seeEnemy = Bool("see-enemy?", s.closestEnemy >= 0);
    s.botYaw = Int("bot-yaw", Round(BOTEXP_GetYaw()));

    // These writes need the leader found by PackSignals and must come before PackRoleSignals reads
    // the board. The other bots' cells hold what their own latest passes wrote.
    TeamSetBool(s.own, kBeingShotRow, s.beingShot);
    TeamSetBool(s.own, kSeesEnemyRow, s.seeEnemy);
    TeamSetBool(s.own, kLeaderPresentRow, s.leaderExists);
    TeamSetInt(s.own, kLeaderIdRow, s.leaderId);
    TeamSetInt(s.own, kBotYawRow, s.botYaw);
}

void CPlenwickBehavior::PackRoleSignals(PlenwickSignals& s) {
    // The board getters take the row first and the player second, the reverse of the setters
    // above. Both arguments are ints, so a swap would compile.
    s.leaderShooting = Bool("leader-shooting?", s.leaderExists && TeamGetBool(kSeesEnemyRow, s.leaderId));
    s.isLeader = Bool("is-leader?", TeamCountIntWithFlag(kLeaderIdRow, s.own) > 0);
    // The query answers 0 for nobody, hence the test for > 0 below. It also accepts a follower
    // that is being shot without seeing an enemy, so followerSeeEnemy can be true with no enemy in
    // the follower's view.
    s.fightingFollowerId = Int("fighting-follower-id", TeamFirstFightingFollower());
    s.followerSeeEnemy = Bool("follower-see-enemy?", s.fightingFollowerId > 0);
    s.leadFight = s.isLeader && (s.seeEnemy || s.followerSeeEnemy);

    Hold(s.seeEnemy, m_iLastEnemy, s.closestEnemy);
    s.lastEnemySeen = Int("last-enemy-seen", m_iLastEnemy);
    s.enemyYaw = Float("enemy-yaw", BOTEXP_YawToPlayer(s.lastEnemySeen));
    // The turn rate grows with the angle and has the opposite sign: an enemy at 40 degrees gives
    // -6000, one at 120 degrees gives -30000.
    const float g = std::fabs(s.enemyYaw) <= 90.0f ? 150.0f : 250.0f;
    s.rotateToEnemy = Int("rotate-to-enemy", -Round(g * s.enemyYaw));

    // Without a fighting follower the id is 0 and the difference comes from cell 0. The turn and
    // strafe candidates therefore test followerSeeEnemy before they use it.
    const int followerTemp = Int("temp", s.botYaw - TeamGetInt(kBotYawRow, s.fightingFollowerId));
    s.followerYawDiff = Int("follower-yaw-diff", WrapDegrees(followerTemp));
    const int leaderTemp = Int("temp", s.botYaw - TeamGetInt(kBotYawRow, s.leaderId));
    s.yawDiff = Int("yaw-diff", WrapDegrees(leaderTemp));
    s.absYawDiff = Int("abs-yaw-diff", std::abs(s.yawDiff));

    s.noEnemy = !s.seeEnemy;
    s.shotInTheBack = Bool("shot-in-the-back", s.noEnemy && s.beingShot);
    s.leaderYaw = Float("leader-yaw", BOTEXP_YawToPlayer(s.leaderId));
}

void CPlenwickBehavior::PackTurnCandidates(PlenwickSignals& s) {
    const int gLeader = s.absYawDiff > 90 ? 200 : 100;
    const float gToLeader = std::fabs(s.leaderYaw) > 90.0f ? 250.0f : 150.0f;
    // The first true condition wins, so the bot's own enemy outranks the leader's fight. A leader
    // 20 degrees off the view gives -3000 in the idle case.
    s.followerRotate = FirstTrue<int>({{s.seeEnemy, s.rotateToEnemy},
                                       {s.leaderShooting, -(s.yawDiff * gLeader)},
                                       {s.shotInTheBack, 4000}},
                                      -Round(gToLeader * s.leaderYaw));

    const int gFollower = std::abs(s.followerYawDiff) > 90 ? 200 : 100;
    s.leaderRotate = FirstTrue<int>({{s.seeEnemy, s.rotateToEnemy},
                                     {s.followerSeeEnemy, -(s.followerYawDiff * gFollower)}},
                                    4000);

    // This is sight in the current pass, without the 2000 ms memory of leaderExists.
    // PackMoveCandidates reads it, so the turn step has to run first.
    s.leaderVisible = BOTEXP_IsPlayerVisible(s.leaderId) != 0;
}

void CPlenwickBehavior::PackMoveCandidates(PlenwickSignals& s) {
    // The 200 test must stand before the 100 test, or the faster approach would never be chosen:
    // 250 units gives 2, 150 gives 1 and 100 gives 0.
    s.followerTranslate = FirstTrue<int>({{s.seeEnemy, s.leaderVisible && s.leaderDistance > 80 ? 1 : 0},
                                          {s.leaderShooting, 0},
                                          {s.shotInTheBack, 0},
                                          {s.leaderDistance > 200, 2},
                                          {s.leaderDistance > 100, 1}},
                                         0);
    s.leaderTranslate = s.seeEnemy && s.enemyDistance > 300 ? 1 : 0;
    s.teammateYaw = Float("teammate-yaw", BOTEXP_YawToPlayer(s.nearestTeammate));
    s.followerYaw = BOTEXP_YawToPlayer(s.fightingFollowerId);
}

void CPlenwickBehavior::PackStrafeCandidates(PlenwickSignals& s) {
    // The sideways move starts once the two views differ by less than 3 degrees, so the bot first
    // turns into line and then strafes, with the sign of the leader's bearing.
    const int alongLeader = s.absYawDiff < 3 ? (s.leaderYaw >= 0.0f ? 2 : -2) : 0;
    s.followerStrafe = FirstTrue<int>({{s.seeEnemy, SideStepFrom(s.teammateYaw, 2, -2)},
                                       {s.leaderShooting, alongLeader}},
                                      0);
    const int alongFollower = std::abs(s.followerYawDiff) < 3 ? (s.followerYaw >= 0.0f ? 2 : -2) : 0;
    // The side-step values are swapped against the follower's: a teammate at 3 degrees gives the
    // follower 2 and the leader -2.
    s.leaderStrafe = FirstTrue<int>({{s.seeEnemy, SideStepFrom(s.teammateYaw, -2, 2)},
                                     {s.followerSeeEnemy, alongFollower}},
                                    0);
}
