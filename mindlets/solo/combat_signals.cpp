// The fight: turning onto the target, strafing, aiming the pitch, reloading, second fire,
// jumping off a ladder, and which weapon to hold.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mindlets/frame/weapon_numbers.h"
#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;
using namespace mindlet_weapons;

namespace {

bool Has(int weapon) { return BOTEXP_GetPossessesGun(weapon) != 0; }
int Stock(int weapon) { return BOTEXP_PrimaryAmmoInStock(weapon); }

}  // namespace

// The turn rate onto the target grows as it comes closer: 36000 / distance below 250 units,
// at most 500, which also stands for a distance of 0.
void CSoloBehavior::TargetSignals(SoloSignals& s) {
    s.targetVisible = Bool("target-visible", BOTEXP_IsPlayerVisible(s.target));
    s.yaw = Float("yaw", BOTEXP_YawToPlayer(s.target));
    const int d = s.distanceToTarget;
    double gain = d >= 250 ? 125.0 : d > 0 ? 36000.0 / d : 500.0;
    if (gain > 500.0) gain = 500.0;
    s.aiming = Int("aiming", Round(static_cast<float>(std::fabs(s.yaw) * gain)));
}

void CSoloBehavior::CombatSignals(SoloSignals& s) {
    s.teammate1 = BOTEXP_NearestVisTeammateNum();
    s.teammate2 = BOTEXP_NearestVisTeammateNum();
    s.yawToTeammate = BOTEXP_YawToPlayer(s.teammate2);
    const float t = s.teammate1 < 0 ? -1.0f : s.yawToTeammate;
    s.strafing = Int("strafing", (s.currentGun == kCrowbar && s.notMoving > 100) || std::fabs(t) < 1.0f ? 2 : 0);

    // Aim a little above the body with the handgun and the 357 at range.
    s.ownPitch2 = BOTEXP_GetPitch();
    const int64_t d = s.distanceToTarget;
    s.phi = Float("phi", static_cast<float>(std::atan(10.0 / std::sqrt(static_cast<double>(d * d + 100))) * 57.2958));
    s.pitchToPlayerBody = Float("pitch-to-player-body", BOTEXP_PitchToPlayer(s.target));
    const bool raised = (s.currentGun == kHandgun && s.distanceToTarget < 600) ||
                        (s.currentGun == k357 && s.distanceToTarget < 900);
    s.pitchToTarget = Float("pitch-to-target", s.target < 0 ? s.ownPitch2
                                               : raised     ? s.pitchToPlayerBody + s.phi
                                                            : s.pitchToPlayerBody);
    const int v = std::min(Round(std::fabs(s.pitchToTarget) * 65 + 25), 3500);
    s.pitchSpeed = Int("pitch-speed", s.pitchToTarget > 0.0f ? v : -v);

    s.bullets = Int("bullets", BOTEXP_AmmoInClip());
    s.reload = Bool("reload", s.currentGun != kCrowbar && s.currentGun != kRocket &&
                                  (s.bullets < 2 || (s.bullets < 10 && s.target == -1)));
    const bool closeAndOnTarget = (s.currentGun == kShotgun && std::fabs(s.yaw) < 0.5f && s.distanceToTarget < 350) ||
                                  (s.currentGun == kHandgun && std::fabs(s.yaw) < 0.5f && s.distanceToTarget < 400);
    s.secondFire = Bool("second-fire", closeAndOnTarget && !s.reload);
    s.jump = Bool("jump", s.notMoving > 250 && s.isOnLadder);
    s.closingTime = Since(Change(m_flPreviousDistanceToTarget, static_cast<float>(s.distanceToTarget)) >= 0.0f,
                          m_iLastNotClosingStamp, m_iNow);

    s.hasSnark = Has(kSnark);
    s.hasEgon = Has(kEgon);
    s.uraniumAmmo = Int("uranium-ammo", Stock(kEgon));
    s.hasGauss = Has(kGauss);
    s.hasRocket = Has(kRocket);
    s.rocketStock = Stock(kRocket);
    s.hasAssaultRifle = Has(kAssaultRifle);
    s.ninemmAmmo = Int("ninemm-ammo", Stock(kAssaultRifle));
    s.hasCrossbow = Has(kCrossbow);
    s.crossbowStock = Stock(kCrossbow);
    s.has357 = Has(k357);
    s.stock357 = Stock(k357);
    s.hasHandgun = Has(kHandgun);
    s.hasHornetgun = Has(kHornetgun);
    s.hasShotgun = Has(kShotgun);
    s.shotgunStock = Stock(kShotgun);
    s.ownPitch3 = BOTEXP_GetPitch();

    // The gauss rule reads the egon's stock and the handgun rule the assault rifle's: both
    // pairs share their ammunition.
    s.switchWeapon = Int("switch-weapon", FirstTrue<int>({{s.hasSnark && s.edge && s.dropOffAhead > 140, kSnark},
                                                          {s.hasEgon && s.uraniumAmmo > 5, kEgon},
                                                          {s.hasGauss && s.uraniumAmmo > 10, kGauss},
                                                          {s.hasRocket && s.rocketStock > 0, kRocket},
                                                          {s.hasAssaultRifle && s.ninemmAmmo > 12, kAssaultRifle},
                                                          {s.hasCrossbow && s.crossbowStock > 5, kCrossbow},
                                                          {s.has357 && s.stock357 > 12, k357},
                                                          {s.hasHandgun && s.ninemmAmmo > 10, kHandgun},
                                                          {s.hasHornetgun, kHornetgun}},
                                                         kCrowbar));
    // Close in, the crowbar; within shotgun range of a target about level with the view, the
    // shotgun, whoever the target is; otherwise the weapon of the list.
    const bool seen = s.target > -1;
    const bool crowbarRange = (s.distanceToTarget < 130 && s.closingTime > 150) || s.distanceToTarget < 70;
    const bool shotgunRange = s.hasShotgun && s.shotgunStock > 5 && s.distanceToTarget < 350 &&
                              std::fabs(s.pitchToTarget + s.ownPitch3) < 15.0f;
    s.seeEnemySwitch = Int("see-enemy-switch", FirstTrue<int>({{seen && crowbarRange, kCrowbar},
                                                               {seen && shotgunRange, kShotgun}},
                                                              s.switchWeapon));
}
