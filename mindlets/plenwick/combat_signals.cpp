// Weapons, ammunition, health and the enemy: when to flee and reload, the health bands that
// pick the fighting rules, hearing, second fire and the weapon-change edges.
#include <cmath>
#include <cstdlib>

#include "mindlets/frame/signal_network.h"
#include "mindlets/frame/weapon_numbers.h"
#include "mindlets/plenwick/plenwick_behavior.h"

using namespace signal_network;
using namespace mindlet_weapons;

namespace {

// Asks the sensors about guns, ammunition, clip and enemy and condenses the answers into fields of
// the pass's PlenwickSignals, from which the movement, pitch, firing and weapon rules later
// decide. WeaponSignals needs the enemy and health fields already filled, and later methods build
// on its currentGun and enemyDistance. HealthSignal has to run before FightBandAndHearingSignals,
// whose mediumHealth SecondFireSignals reads in turn. Stamps, edge pairs and toggles outlive the
// pass, so the methods that touch them belong in it exactly once: a second call would swallow an
// edge or flip a toggle back.
bool Possesses(const char* name, int weapon) { return Bool(name, BOTEXP_GetPossessesGun(weapon)); }
bool HasAmmo(const char* name, int weapon) { return Bool(name, BOTEXP_PrimaryAmmoInStock(weapon) > 0); }

// The clip is below the bound at which the weapon in hand is reloaded while no enemy is in
// view; the other weapons are never reloaded so.
bool ClipLow(int weapon, int clip) {
    // The bounds are strict: a handgun clip of 10 is left alone, one of 9 is reloaded.
    switch (weapon) {
        case kHandgun: return clip < 10;
        case k357: return clip < 6;
        case kAssaultRifle: return clip < 30;
        case kShotgun: return clip < 8;
        case kCrossbow: return clip < 5;
        default: return false;
    }
}

}  // namespace

void CPlenwickBehavior::WeaponSignals(PlenwickSignals& s) {
    s.currentGun = Int("current-gun", BOTEXP_GetCurrentWeapon());
    s.weaponNadeOrSnark = Bool("weapon-nade-or-snark", s.currentGun == kGrenade || s.currentGun == kSnark);
    // The distance goes to the enemy last seen, not only to one in view; CloseEnemySignals depends
    // on that once the enemy is out of sight.
    s.enemyDistance = Int("enemy-distance", BOTEXP_DistanceToPlayer(s.lastEnemySeen));

    s.gotAssaultRifle = Possesses("got-assault-rifle?", kAssaultRifle);
    s.gotAmmoAssaultRifle = HasAmmo("got-ammo-assault-rifle?", kAssaultRifle);
    s.gotRocket = Possesses("got-rocket?", kRocket);
    s.gotAmmoRocket = HasAmmo("got-ammo-rocket?", kRocket);
    s.gotGauss = Possesses("got-gauss?", kGauss);
    s.gotAmmoGauss = HasAmmo("got-ammo-gauss?", kGauss);
    s.gotEgon = Possesses("got-egon?", kEgon);
    s.gotAmmoEgon = HasAmmo("got-ammo-egon?", kEgon);
    s.gotShotgun = Possesses("got-shotgun?", kShotgun);
    s.gotAmmoShotgun = HasAmmo("got-ammo-shotgun?", kShotgun);
    s.gotCrossbow = Possesses("got-crossbow?", kCrossbow);
    s.gotAmmoCrossbow = HasAmmo("got-ammo-crossbow?", kCrossbow);
    s.got357 = Possesses("got-357?", k357);
    s.gotAmmo357 = HasAmmo("got-ammo-357?", k357);

    // Handgun, hornetgun, grenades and snarks do not count here, so a bot with nothing else runs
    // from an enemy seen beyond 500 units.
    const bool armed = s.Armed(kAssaultRifle) || s.Armed(kRocket) || s.Armed(kGauss) ||
                       s.Armed(kEgon) || s.Armed(kShotgun) || s.Armed(kCrossbow) || s.Armed(k357);
    s.fleeLikeACoward = Bool("flee-like-a-coward?", s.seeEnemy && s.enemyDistance > 500 && !armed);
    s.currentClip = Int("current-clip", BOTEXP_AmmoInClip());
    s.plenwickReload = Bool("plenwick-reload", s.noEnemy && ClipLow(s.currentGun, s.currentClip));
    // An empty clip counts even while plenwickReload is false, which lets the bot back away under
    // fire; the reload output itself follows plenwickReload alone.
    s.reloading = Bool("reloading?", s.plenwickReload || (s.currentClip == 0 && s.currentGun != kCrowbar));
    const bool a = (s.weaponNadeOrSnark && s.seeEnemy) || s.fleeLikeACoward ||
                   (s.seeEnemy && s.botHealth < 30);
    // With the crowbar in hand flee cannot hold: the first part excludes it, and reloading is
    // false because ClipLow has no case for it and the empty-clip test skips it.
    s.flee = Bool("flee?", (a && s.currentGun != kCrowbar) || (s.reloading && s.seeEnemy));
    s.fleeTime = ElapsedWhile(s.flee, m_iFleeStamp, m_iNow);
    // Fleeing is acted on for 4000 ms at a stretch. With passes 100 ms apart and flee last false
    // at 10000, it is fresh from 10100 to 14000 and stale at 14100, until a pass without flee
    // restarts the count.
    s.fleeFresh = s.flee && s.fleeTime <= 4000;
    s.reloadUnderFire = s.reloading && s.seeEnemy;
}

void CPlenwickBehavior::HealthSignal(PlenwickSignals& s) {
    // Exactly 80 is still medium health. HealthkitAndBoxSightings reads notGoodHealth, so this has
    // to be computed before it.
    s.goodHealth = Bool("good-health", s.botHealth > 80);
    s.notGoodHealth = !s.goodHealth;
}

void CPlenwickBehavior::CloseEnemySignals(PlenwickSignals& s) {
    s.enemyCloseby = Bool("enemy-closeby?", s.noEnemy && s.lastEnemySeen > 0 && s.enemyDistance < 400);
    s.closebyTime = ElapsedWhile(s.enemyCloseby, m_iCloseByStamp, m_iNow);
    // The memory of an enemy just lost from view fades after 1000 ms. Until then it keeps the bot
    // from collecting items unless it is desperate for weapons, so ItemAndLadderSignals must come
    // later.
    s.enemyClosebyButUnseen =
        Bool("enemy-closeby-but-unseen?", s.enemyCloseby && s.closebyTime <= 1000);
}

void CPlenwickBehavior::FightBandAndHearingSignals(PlenwickSignals& s) {
    s.engage = s.seeEnemy && (s.goodHealth || s.enemyDistance <= 100 || s.currentGun == kCrowbar);
    s.mediumHealth = Bool("medium-health", s.botHealth >= 30 && !s.goodHealth);
    // An unseen enemy close by counts at any health, since only the first half tests the band.
    s.mediumClose = (s.seeEnemy && s.mediumHealth && s.enemyDistance < 450) || s.enemyClosebyButUnseen;
    s.mediumSee = s.seeEnemy && s.mediumHealth;

    s.enemySoundDistance = Int("enemy-sound-distance", BOTEXP_DistanceToEnemySound());
    s.enemySoundYaw = Int("enemy-sound-yaw", Round(BOTEXP_YawToEnemySound()));
    // A sound less than 45 degrees off the view is ignored, as the bot already faces roughly that
    // way. Round never gives the lowest int, so std::abs has a valid result.
    s.hearSomething = Bool("hear-something?", s.enemySoundDistance <= 400 && std::abs(s.enemySoundYaw) >= 45);
    s.hearTime = ElapsedWhile(s.hearSomething, m_iHearStamp, m_iNow);
    s.heardFresh = s.hearSomething && s.hearTime <= 1000;
}

void CPlenwickBehavior::SecondFireSignals(PlenwickSignals& s) {
    s.enemyPitch = Float("enemy-pitch", BOTEXP_PitchToPlayer(s.lastEnemySeen));
    s.rifleSecondAmmo1 = BOTEXP_SecondaryAmmoInStock(kAssaultRifle);
    s.rifleSecondAmmo2 = BOTEXP_SecondaryAmmoInStock(kAssaultRifle);
    // True in a single pass, so losing sight of the enemy triggers at most one pass of second fire
    // through grenadeAtLost.
    s.enemyLost = RisingEdge(m_bNoEnemy, m_bNoEnemyPrev, s.noEnemy);
    s.hornetSecondAmmo = BOTEXP_SecondaryAmmoInStock(kHornetgun);
    s.glockSecondAmmo = BOTEXP_SecondaryAmmoInStock(kHandgun);
    s.shotgunSecondAmmo = BOTEXP_SecondaryAmmoInStock(kShotgun);

    // A rifle grenade at middle range, or at the enemy that has just gone out of view.
    const bool grenadeAtRange = s.currentGun == kAssaultRifle && s.rifleSecondAmmo1 > 0 &&
                                s.seeEnemy && std::fabs(s.enemyYaw) < 7.0f &&
                                s.enemyDistance >= 250 && s.enemyDistance <= 450 &&
                                (s.mediumHealth || s.goodHealth);
    const bool grenadeAtLost = s.currentGun == kAssaultRifle && s.rifleSecondAmmo2 > 0 &&
                               s.enemyLost && s.mediumHealth;
    // Second fire close up, straight at the enemy.
    const bool secondAmmo = (s.currentGun == kHornetgun && s.hornetSecondAmmo > 0) ||
                            (s.currentGun == kHandgun && s.glockSecondAmmo > 0) ||
                            (s.currentGun == kShotgun && s.shotgunSecondAmmo > 0);
    const bool closeUp = secondAmmo && s.seeEnemy && s.enemyDistance < 150 &&
                         std::fabs(s.enemyYaw) < 2.0f && std::fabs(s.enemyPitch) < 15.0f;
    // This also holds back primary fire in ShootRule and, with the assault rifle, raises the aim
    // in PitchRule.
    s.plenwickSecond = Bool("plenwick-second", grenadeAtRange || grenadeAtLost || closeUp);
}

void CPlenwickBehavior::WeaponChangeSignals(PlenwickSignals& s) {
    // A grenade or snark in hand is thrown in 50 ms pulses, at most one a second.
    const bool throwing = s.currentGun == kGrenade || s.currentGun == kSnark;
    if (throwing) Toggle(m_bThrowToggle);
    // Called in every pass to keep the edge pair current. The toggle rises every second pass while
    // throwing and stands still otherwise. With 100 ms passes and a throw at 5000, the rise at
    // 6000 is not yet later than 5000 + 1000, so the next throw starts at 6200.
    RateLimitedStart(m_bThrowToggleCur, m_bThrowTogglePrev, m_bThrowToggle != 0, m_iThrowTime, m_iNow, 1000);
    s.throwPulse = Pulse(m_iNow, m_iThrowTime, 50);
    // Flips whether or not a jump is wanted; SetOutputs combines it with the reasons to jump, so
    // the jump output is released every other pass.
    Toggle(m_bJumpToggle);

    s.gunAmmo = BOTEXP_PrimaryAmmoInStock(s.currentGun);
    s.outOfAmmo = s.gunAmmo <= 0 && s.currentGun != kCrowbar;
    s.outOfAmmoEdge = RisingEdge(m_bOutOfAmmo, m_bOutOfAmmoPrev, s.outOfAmmo);
    // Far and near split at 150 units and both need the enemy in view. Losing sight clears both,
    // so seeing the enemy again gives a fresh edge and a new weapon choice.
    s.enemyFar = s.seeEnemy && s.enemyDistance > 150;
    s.enemyFarEdge = RisingEdge(m_bEnemyFar, m_bEnemyFarPrev, s.enemyFar);
    s.enemyNear = s.seeEnemy && s.enemyDistance <= 150;
    s.enemyNearEdge = RisingEdge(m_bEnemyNear, m_bEnemyNearPrev, s.enemyNear);

    s.gotGrenade = Possesses("got-grenade?", kGrenade);
    s.gotAmmoGrenade = HasAmmo("got-ammo-grenade?", kGrenade);
    s.gotSnark = Possesses("got-snark?", kSnark);
    s.snarkAmmo = BOTEXP_PrimaryAmmoInStock(kSnark);
    s.gotHornetgun = Possesses("got-hornetgun?", kHornetgun);
    s.hornetAmmo = BOTEXP_PrimaryAmmoInStock(kHornetgun);
}
