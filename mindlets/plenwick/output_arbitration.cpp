// The eleven outputs from the pass's signals, each by its ordered rule list (first true rule
// wins), set in the order rotate, translate, strafe, pitch, shoot, duck, jump, second shoot,
// weapon, reload, use.
#include <cmath>
#include <cstdlib>

#include "mindlets/frame/signal_network.h"
#include "mindlets/frame/weapon_numbers.h"
#include "mindlets/plenwick/plenwick_behavior.h"

using namespace signal_network;
using namespace mindlet_weapons;

namespace {

// Turns the finished signals into outputs: MoveRules, PitchRule, ShootRule and WeaponRule each
// work out an answer without changing any state, and SetOutputs hands the answers to the setters.
// It has to run after the pass's signal methods, since the rules also read behaviour memory such
// as the ladder latch and the held unstick turn. Rotate, translate and strafe travel together in
// one Move, so that a turn chosen for one purpose is not paired with steps chosen for another.
struct Move {
    int rotate;     // R: the setter receives -R
    int translate;
    int strafe;
};

// Turning toward a bearing: a steeper gain beyond 90 degrees.
int TurnTo(float yaw, float near, float far) { return -Round((std::fabs(yaw) <= 90.0f ? near : far) * yaw); }
// Walking up to a point: stop to turn when close and not facing it.
int ApproachTranslate(int distance, float yaw) { return distance < 200 && std::fabs(yaw) > 2.0f ? 0 : 2; }
// The strafe has the opposite sign to the bearing: 10 degrees gives -1, -10 gives 1, and anything
// within 5 degrees gives 0.
int ApproachStrafe(float yaw) { return yaw <= -5.0f ? 1 : yaw >= 5.0f ? -1 : 0; }

// Rules 1 to 12 give rotate, translate and strafe together; rule 13 turns away from a
// drop-off beside the bot and leaves translate and strafe to rule 14.
Move MoveRules(const PlenwickSignals& s, const CPlenwickBehavior& b) {
    // Reloading under fire takes precedence over running in all three values: the bot then faces
    // the enemy and backs off, while a bot that merely runs turns at a constant 4000 and moves
    // forward.
    const int fleeRotate = s.fleeLikeACoward && !s.reloadUnderFire ? 4000 : s.rotateToEnemy;
    const int fleeTranslate = s.reloadUnderFire ? -2 : s.fleeLikeACoward ? 2 : -2;
    const int fleeStrafe = s.reloadUnderFire    ? (s.goodHealth ? -2 : 2)
                           : s.fleeLikeACoward ? 0
                           : s.cramped         ? (s.spaceDiff > 0 ? -2 : 2)
                                               : 0;
    // The rhythm swings the strafe from side to side; the half that would lead over a drop-off
    // becomes a pause.
    const int mediumStrafe = s.strafeRhythm ? (s.rightEdge ? 0 : 2) : (s.leftEdge ? 0 : -2);
    const int soundGain = std::abs(s.enemySoundYaw) <= 90 ? 80 : 150;
    // Getting unstuck goes in stages: only turning up to 1000 ms, forward up to 3000, then
    // backward, with a sidestep to the roomier side after 3500. At 3200 the bot backs straight, at
    // 3600 it also strafes.
    const int stuckTranslate = s.stuckTime <= 1000 ? 0 : s.stuckTime <= 3000 ? 2 : -1;
    const int stuckStrafe =
        s.stuckTime > 3500 ? (s.leftSideDistance <= s.rightSideDistance ? 2 : -2) : 0;
    // Closer than 50 units the waypoint no longer steers, so the bot moves on by the later rules
    // instead of circling it.
    const bool wpUsable = s.nearestWp >= 0 && s.distanceToWp >= 50 && s.distanceToWp <= 350 &&
                          s.yawToWp >= -45.0f && s.yawToWp <= 45.0f;

    const bool openAhead = s.frontLeftDistance > 110 && s.frontCenterDistance > 110 && s.frontRightDistance > 110;
    // Left 200, right 150 and centre 200 give 50 * 10 = 500; if any of the three were 110 or less,
    // the gain would be 5.
    const int openRotate = s.spaceDiff * (openAhead ? 10 : 5);
    const int openTranslate =
        s.frontCenterDistance >= 20 && !s.centerEdge ? (s.frontCenterDistance >= 70 ? 2 : 1) : 0;
    // A longer downward distance means a deeper drop: 240 on the left against 100 on the right
    // gives -400, and equal depths give no turn.
    const int edgeRotate = s.frontLeftDownwardDistance > s.frontRightDownwardDistance    ? -400
                           : s.frontLeftDownwardDistance == s.frontRightDownwardDistance ? 0
                                                                                          : 400;

    // The order is the priority. Feed stands above engage, so a bot desperate for weapons goes for
    // an item even with an enemy in view. Engage stands above mediumClose, so at medium health the
    // bot still advances within 100 units but holds its place from there up to 450. From 450 on
    // mediumSee takes over.
    return FirstTrue<Move>(
        {
            {s.leadFight, {s.leaderRotate, s.leaderTranslate, s.leaderStrafe}},
            {s.leaderExists, {s.followerRotate, s.followerTranslate, s.followerStrafe}},
            {s.fleeFresh, {fleeRotate, fleeTranslate, fleeStrafe}},
            {s.feed, {s.rotateToItem, s.translateToItem, 0}},
            {s.engage, {s.rotateToEnemy, s.forwardIfClear, 0}},
            {s.mediumClose, {s.rotateToEnemy, 0, 0}},
            {s.mediumSee, {s.rotateToEnemy, s.forwardIfClear, mediumStrafe}},
            {s.shotInTheBack, {4000, 0, 0}},
            {s.heardFresh, {-(s.enemySoundYaw * soundGain), s.enemySoundDistance <= 200 ? 0 : 2, 0}},
            {s.stuck, {b.m_iUnstickTurn, stuckTranslate, stuckStrafe}},
            {b.m_bLadderLatch != 0,
             {TurnTo(s.yawToLadder, 150.0f, 200.0f), ApproachTranslate(s.distanceToLadder, s.yawToLadder),
              ApproachStrafe(s.yawToLadder)}},
            {wpUsable,
             {-Round(150.0f * s.yawToWp), ApproachTranslate(s.distanceToWp, s.yawToWp), ApproachStrafe(s.yawToWp)}},
            {s.sideEdge, {edgeRotate, openTranslate, 0}},
        },
        {openRotate, openTranslate, 0});
}

// The answer grows with the angle still to cover: an enemy at pitch 10 gives 10 * 50 = 500, or
// 1000 with the lob. An enemy pitch outside -90 to 90 is passed over in favour of the later rules.
int PitchRule(const PlenwickSignals& s, const CPlenwickBehavior& b) {
    const float enemyGain = std::fabs(s.enemyPitch) > 45.0f ? 100.0f : 50.0f;
    // Aim above a lobbed rifle grenade or a throw.
    const float lob = (s.plenwickSecond && s.currentGun == kAssaultRifle) || s.weaponNadeOrSnark ? 500.0f : 0.0f;
    const float levelGain = std::abs(s.botPitch) > 45 ? 40.0f : 25.0f;
    // The ladder rules act only when the view is past the chosen pitch: with 30 chosen, a bot
    // pitch of 40 gives -300, while one of 20 falls through to levelling and gives -500.
    const float p = FirstTrue<float>(
        {
            {s.seeEnemy && s.enemyPitch >= -90.0f && s.enemyPitch <= 90.0f, s.enemyPitch * enemyGain + lob},
            {b.m_bLadderLatch && s.pitchValueForLadder > 0 && s.botPitch > s.pitchValueForLadder, -300.0f},
            {b.m_bLadderLatch && s.pitchValueForLadder < 0 && s.botPitch < s.pitchValueForLadder, 300.0f},
            {s.botPitch == 0, 0.0f},
        },
        -static_cast<float>(s.botPitch) * levelGain);
    // Limiting comes last, so it covers the gain and the lob together: an enemy pitch of 60 asks
    // for 6000 and gets 3500.
    const int rounded = Round(p);
    return rounded < -3500 ? -3500 : rounded > 3500 ? 3500 : rounded;
}

bool ShootRule(const PlenwickSignals& s) {
    const bool throwing = s.currentGun == kGrenade || s.currentGun == kSnark;
    const bool teammateInLine = s.teammateExists && std::fabs(s.teammateYaw) <= 5.0f;
    const bool onTarget = std::fabs(s.enemyYaw) < 2.0f && std::fabs(s.enemyPitch) < 2.0f;
    const bool loaded = s.currentGun == kCrowbar || s.currentClip > 0;
    const bool longGun = s.currentGun == kRocket || s.currentGun == kEgon || s.currentGun == kGauss ||
                         s.currentGun == kCrossbow || s.currentGun == kAssaultRifle;
    // The 1300 limit binds only the shorter-ranged guns, and is lifted for a bot that is in a team
    // or being shot.
    const bool inRange = s.enemyDistance < 1300 || longGun || s.leaderExists || s.isLeader || s.beingShot;
    // Second fire excludes aimed fire in the same pass. Throws bypass this test and follow
    // throwPulse alone.
    const bool aimed = !throwing && !teammateInLine && !s.plenwickSecond && onTarget && loaded && inRange;
    return s.seeEnemy && (aimed || s.throwPulse);
}

// -1 keeps the weapon; a weapon is chosen only in the pass of a weapon-change edge.
int WeaponRule(const PlenwickSignals& s) {
    if (!(s.outOfAmmoEdge || s.enemyFarEdge || s.enemyNearEdge)) return -1;
    // The list order is the preference, and the handgun is the fallback without an ammunition
    // check.
    if (s.enemyDistance > 700) {
        for (int w : {8, 10, 9, 6, 4})
            if (s.Armed(w)) return w;
        return 2;
    }
    const bool grenades = s.gotGrenade && s.gotAmmoGrenade;
    const bool snarks = s.gotSnark && s.snarkAmmo > 0;
    // At 200 units with good health a grenade wins even over a loaded rifle; at medium health the
    // choice falls through to the guns. A target steeply below qualifies at any distance up to
    // 700.
    if (((s.enemyDistance > 100 && s.enemyDistance < 300) || s.enemyPitch <= -70.0f) && s.goodHealth &&
        (grenades || snarks))
        return grenades ? 12 : 15;
    // Asked after the throw rule, so a target steeply below can still draw a grenade at this
    // range.
    if (s.enemyDistance <= 80) return 1;
    for (int w : {4, 10, 9, 7})
        if (s.Armed(w)) return w;
    if (s.gotHornetgun && s.hornetAmmo > 0) return 11;
    if (s.Armed(3)) return 3;
    return 2;
}

}  // namespace

void CPlenwickBehavior::SetOutputs(const PlenwickSignals& s) {
    const Move move = MoveRules(s, *this);
    SetRotate(-move.rotate);
    SetTranslate(move.translate);
    SetStrafe(move.strafe);
    SetPitch(PitchRule(s, *this));
    SetShoot(ShootRule(s));
    SetDuck(s.seeEnemy && (s.enemyDistance > 500 || s.isLeader));
    // The toggle makes jump alternate between passes while a reason lasts, instead of staying held
    // down.
    SetJump(m_bJumpToggle && (s.shotInTheBack || (s.seeEnemy && s.mediumHealth && s.enemyDistance > 150 &&
                                                  s.enemyDistance <= 350) ||
                              s.stuckTime > 4000));
    SetSecondShoot(s.plenwickSecond);
    SetWeapon(WeaponRule(s));
    SetReload(s.plenwickReload);
    SetUse(false);
}
