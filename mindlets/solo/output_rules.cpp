// The one ordered rule list: the first rule whose condition holds gives all eleven outputs.
// A positive rotate turns left; the yaw signals are positive to the right.
#include <cmath>

#include "mindlets/frame/weapon_numbers.h"
#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;
using namespace mindlet_weapons;

namespace {

int AimTurn(float yaw, int aiming) {
    if (yaw < 0.5f) return aiming;
    if (yaw > 0.5f) return -aiming;
    return Round(10 * yaw);
}

// The crowbar returns first, so the gun ranges below never apply to it. For guns numbered above
// kShotgun, a distance of exactly 200 passes both strict tests and, being under 500, ends at
// safeMoveSpeed.
int ClosingSpeed(const SoloSignals& s) {
    const int d = s.distanceToTarget, gun = s.currentGun;
    if (gun == kCrowbar) return d < 60 ? 1 : 2;
    if (d < 200 && gun > kShotgun) return 1;
    if (d > 200 && gun > kShotgun) return 0;
    if (d > 500 && gun >= kHandgun) return 0;
    return s.safeMoveSpeed;
}

// Strafe toward the side with more room.
int Dodge(const SoloSignals& s) {
    // Positive means more room on the right, the opposite sign to room in ChooseOutputs. Equal
    // distances give no strafe.
    const float room = s.rightDistance - s.leftDistance;
    return room < 0.0f ? -s.strafing : room > 0.0f ? s.strafing : 0;
}

// The order matters: second fire holds back the first trigger, and a crowbar within 200 units
// swings whatever the yaw. Everything else needs no reload pending and a yaw under one degree.
bool Trigger(const SoloSignals& s) {
    if (s.secondFire) return false;
    if (s.currentGun == kCrowbar && s.distanceToTarget < 200) return true;
    if (s.reload) return false;
    return std::fabs(s.yaw) < 1.0f;
}

// Beyond half a degree the rate never drops below 10 plus its share of the yaw: a yaw of 2 gives
// -130, a right turn.
int LadderTurn(float y) {
    if (y > 0.5f) return Round(-(60 * std::fabs(y) + 10));
    if (y < -0.5f) return Round(60 * std::fabs(y) + 10);
    return Round(20 * y);
}

int OpenSpaceTurn(const SoloSignals& s, int t) {
    // A heading of -1 means no open space to turn to, so it must be caught before the sign test,
    // which would take it for a negative heading. Only this case uses t.
    if (s.openSpaceHeading == -1) return s.directionToUnwedge ? -t : t;
    return s.openSpaceHeading < 0 ? -2 * s.turnToOpenSpace : 2 * s.turnToOpenSpace;
}

// The added 60 keeps small errors turning: a yaw of -1 gives 120, to the left.
int ItemTurn(float y) {
    if (y > 0.0f) return Round(-(60 * std::fabs(y) + 60));
    if (y < 0.0f) return Round(60 * std::fabs(y) + 60);
    return 0;
}

// Only the upper limit: a drop-off on the left turns right as fast as the error says.
int EdgeStallTurn(int edgeError) {
    // An error of 40 reaches the limit of 5000, while -60 gives -7500 uncut.
    const int r = edgeError * 125;
    return r > 5000 ? 5000 : r;
}

}  // namespace

// Every row's outputs are worked out before one is chosen, so the helpers run even when their rule
// does not hold and must stay free of side effects. Row order is priority: edgeStall implies edge,
// so placed after it, it would never be chosen.
SoloOutputs CSoloBehavior::ChooseOutputs(const SoloSignals& s) const {
    // Added to the steering sums, this pulls toward the roomier side: a waypoint yaw of 10 with 20
    // more units on the left gives (-50 + 20) * 10 = -300.
    const float room = s.leftDistance - s.rightDistance;
    const int w = s.seeEnemySwitch;
    // rotate, translate, strafe, pitch, shoot, duck, jump, second shoot, weapon, reload, use
    return FirstTrue<SoloOutputs>(
        {
            {s.targetVisible,
             {AimTurn(s.yaw, s.aiming), ClosingSpeed(s), Dodge(s), s.pitchSpeed, Trigger(s), s.targetReceding, s.jump,
              s.secondFire, w, s.reload, false}},
            {s.turnToSound, {3000, 0, 0, 0, false, s.targetReceding, false, false, w, s.reload, false}},
            {s.shotRecently, {6000, 0, 0, s.pitchSpeed, false, s.targetReceding, s.jump, false, w, s.reload, false}},
            {s.ladderStep1,
             {Round(-3 * s.yawToWp2 + room) * 30, s.distToWp > 100 ? 2 : s.distToWp < 35 ? 0 : 1, 0, 0, false, false,
              false, false, 0, false, false}},
            {s.ladderStep2, {LadderTurn(s.yawToLadder), 0, 0, 0, false, false, false, false, 0, false, false}},
            {s.ladderStep3,
             {0, 2, s.yawToLadder < -5.0f ? 1 : s.yawToLadder > 5.0f ? -1 : 0, 0, false, false, false, false, 0, false,
              false}},
            {s.unwedgeStep1,
             {OpenSpaceTurn(s, 1040), s.moveSpeed, 0, s.pitchSpeed, false, s.unwedgeCrouch, s.jump, false, w,
              s.reload, false}},
            {s.unwedgeStep2,
             {OpenSpaceTurn(s, 580), 0, 0, s.pitchSpeed, false, s.unwedgeCrouch, s.jump, false, w, s.reload, false}},
            {s.unwedgeStep3,
             {0, 2, s.notMoving > 70 ? s.strafing : 0, s.pitchSpeed, false, s.unwedgeCrouch, s.jump, false, w,
              s.reload, false}},
            {s.fetchItem,
             {ItemTurn(s.yawToItems), s.distanceToItems < 70 ? 1 : s.moveSpeed, 0, s.pitchSpeed, false,
              s.targetReceding, false, false, w, s.reload, false}},
            {s.goToWp,
             {Round(-5 * s.yawToWp3 + room) * 10, s.moveSpeed, 0, s.pitchSpeed, false, s.targetReceding, s.jump, false,
              w, s.reload, false}},
            {s.edgeStall,
             {EdgeStallTurn(s.edgeError), s.stallMoveSpeed, 0, s.pitchSpeed, false, false, s.jump, false, w, s.reload,
              false}},
            {s.edge,
             {s.edgeError * 20, s.edgeMoveSpeed, 0, s.pitchSpeed, false, s.targetReceding, s.jump, false, w, s.reload,
              false}},
        },
        {s.openSpaceAhead ? Round(static_cast<float>(s.orientationError / 5.0)) : s.orientationError, s.moveSpeed, 0,
         s.pitchSpeed, false, s.targetReceding, s.jump, false, w, s.reload, false});
}
