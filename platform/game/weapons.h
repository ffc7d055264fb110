// Weapons: the fourteen weapon classes, the one table of their values, the ammunition
// registry, the weapon box and the projectiles.
//
// A weapon id is also its weapon number: bit n of a player's weapon bits is weapon n. Number 5
// names no weapon.
#pragma once

#include "platform/game/cbase.h"

class CBasePlayer;

enum : int {
    kWeaponNone = 0,
    kWeaponCrowbar = 1,
    kWeapon9mmHandgun = 2,
    kWeapon357 = 3,
    kWeapon9mmAR = 4,
    kWeaponCrossbow = 6,
    kWeaponShotgun = 7,
    kWeaponRpg = 8,
    kWeaponGauss = 9,
    kWeaponEgon = 10,
    kWeaponHornetGun = 11,
    kWeaponHandGrenade = 12,
    kWeaponTripmine = 13,
    kWeaponSatchel = 14,
    kWeaponSnark = 15,
};
inline constexpr int kMaxWeapons = 16;     // ids 0..15
inline constexpr int kMaxAmmoSlots = 16;   // ammunition indices 1..kMaxAmmoSlots-1

// Weapon volumes: the loudness a shot leaves on its shooter; others hear it within three
// times the volume.
inline constexpr int kLoudGunVolume = 1000;
inline constexpr int kNormalGunVolume = 600;
inline constexpr int kQuietGunVolume = 200;

// How a fire mode acts.
enum class FireKind {
    kNone,
    kMelee,          // short trace in front of the gun
    kHitscan,        // `pellets` traces with `spread`
    kRocket,         // a rocket that explodes on impact ("rpg_rocket")
    kContactGrenade, // a grenade that explodes on impact ("grenade")
    kTimedGrenade,   // a thrown grenade with a fuse ("grenade")
    kSatchel,        // throws a charge, or detonates the thrower's charges ("monster_satchel")
    kTripmine,       // fixes a mine to the wall in front ("monster_tripmine")
    kSnark,          // releases a snark that hunts players ("monster_snark")
    kHornet,         // a hornet that flies at what it meets ("hornet")
};

struct FireMode {
    FireKind kind = FireKind::kNone;
    int ammoPerShot = 0;     // from the clip, or from carried ammunition without a clip
    float damage = 0.0f;     // per pellet, or of the explosion
    int pellets = 1;
    float spread = 0.0f;     // tangent of the cone's half angle
    float delay = 0.0f;      // seconds to the next shot
    float range = 8192.0f;   // hitscan range, or explosion radius
    int volume = 0;          // weapon volume of the shot
    bool usesSecondaryAmmo = false;
};

// One row of the weapon table.
struct ItemInfo {
    int id = 0;
    const char* className = nullptr;   // "weapon_shotgun"
    const char* ammo1 = nullptr;       // primary ammunition name, or null
    const char* ammo2 = nullptr;       // secondary ammunition name, or null
    int maxClip = -1;                  // -1: no clip, shots come from carried ammunition
    int defaultAmmo = 0;               // ammunition that comes with the weapon
    int defaultAmmo2 = 0;              // secondary ammunition that comes with it
    float reloadTime = 0.0f;
    int weight = 0;                    // preference when the game picks a weapon
    FireMode primary;
    FireMode secondary;
};

// The table row of a weapon id; null for 0, 5 and ids outside 1..15.
const ItemInfo* ItemInfoForId(int id);
// The row of a weapon class name (exact); null when none.
const ItemInfo* ItemInfoForClass(const char* className);

// ---- ammunition ----------------------------------------------------------------------------

// The index of an ammunition name, compared without regard to case; -1 when unknown (also
// for null or "").
int AmmoIndexOf(const char* name);
// Name and carry limit of an index; null and 0 for an unknown index.
const char* AmmoNameOf(int index);
int MaxAmmoCarry(int index);
// Carry limit by name (0 when unknown).
int MaxAmmoCarry(const char* name);

// ---- weapons -------------------------------------------------------------------------------

// A weapon: lying in the world (no owner, picked up by touch), carried by a player (owner set,
// hidden) or packed in a weapon box.
class CBasePlayerItem : public CBaseEntity {
public:
    explicit CBasePlayerItem(int id) : m_iId(id) {}
    void OnSpawn() override;
    void Precache() override;
    int ObjectCaps() override { return kCapNone; }

    const ItemInfo& Info() const { return *ItemInfoForId(m_iId); }

    // Touch of a weapon lying in the world.
    void DefaultTouch(CBaseEntity* other);
    // Shows a weapon that waited to come back.
    void Materialize();
    // Removes this weapon entity (used when it is not needed any more).
    void Kill();

    int m_iId;
    CBasePlayer* m_pPlayer = nullptr;   // the carrier, null otherwise
    bool m_bRespawns = true;            // a map weapon comes back after a pick-up
};

class CBasePlayerWeapon : public CBasePlayerItem {
public:
    explicit CBasePlayerWeapon(int id) : CBasePlayerItem(id) {}

    // Called every post-think of the carrier while this is the active weapon.
    void ItemPostFrame();
    // Called when the weapon is put away or taken out.
    void Holster();
    void Deploy();

    bool CanFire(const FireMode& mode, bool secondary) const;
    void Fire(const FireMode& mode, bool secondary);
    void StartReload();
    bool IsUseless() const;   // a throwable with nothing left to throw

    int m_iClip = -1;
    int m_iPrimaryAmmoType = -1;
    int m_iSecondaryAmmoType = -1;
    double m_flNextPrimaryAttack = 0.0;
    double m_flNextSecondaryAttack = 0.0;
    double m_flReloadEnd = 0.0;   // > 0 while reloading
    double m_flNextRecharge = 0.0;   // hornet gun: its ammunition grows back
};

// The fourteen weapon classes.
class CCrowbar : public CBasePlayerWeapon { public: CCrowbar() : CBasePlayerWeapon(kWeaponCrowbar) {} };
class CGlock : public CBasePlayerWeapon { public: CGlock() : CBasePlayerWeapon(kWeapon9mmHandgun) {} };
class CPython : public CBasePlayerWeapon { public: CPython() : CBasePlayerWeapon(kWeapon357) {} };
class CMP5 : public CBasePlayerWeapon { public: CMP5() : CBasePlayerWeapon(kWeapon9mmAR) {} };
class CCrossbow : public CBasePlayerWeapon { public: CCrossbow() : CBasePlayerWeapon(kWeaponCrossbow) {} };
class CShotgun : public CBasePlayerWeapon { public: CShotgun() : CBasePlayerWeapon(kWeaponShotgun) {} };
class CRpg : public CBasePlayerWeapon { public: CRpg() : CBasePlayerWeapon(kWeaponRpg) {} };
class CGauss : public CBasePlayerWeapon { public: CGauss() : CBasePlayerWeapon(kWeaponGauss) {} };
class CEgon : public CBasePlayerWeapon { public: CEgon() : CBasePlayerWeapon(kWeaponEgon) {} };
class CHornetGun : public CBasePlayerWeapon { public: CHornetGun() : CBasePlayerWeapon(kWeaponHornetGun) {} };
class CHandGrenade : public CBasePlayerWeapon { public: CHandGrenade() : CBasePlayerWeapon(kWeaponHandGrenade) {} };
class CTripmine : public CBasePlayerWeapon { public: CTripmine() : CBasePlayerWeapon(kWeaponTripmine) {} };
class CSatchel : public CBasePlayerWeapon { public: CSatchel() : CBasePlayerWeapon(kWeaponSatchel) {} };
class CSqueak : public CBasePlayerWeapon { public: CSqueak() : CBasePlayerWeapon(kWeaponSnark) {} };

// ---- the weapon box ------------------------------------------------------------------------

// Dropped where a player dies (or drops a weapon): the weapons and ammunition it holds go to
// the first living player who touches it. It disappears after a while.
class CWeaponBox : public CBaseEntity {
public:
    void OnSpawn() override;
    void Precache() override;
    void BoxTouch(CBaseEntity* other);
    void Kill();   // think: removes the box and its weapons

    // Takes a weapon away from its carrier (or from nowhere) into the box.
    void PackWeapon(CBasePlayerWeapon* weapon);
    void PackAmmo(int index, int count);
    bool IsEmpty() const;

    CBasePlayerWeapon* m_rgpWeapons[kMaxWeapons] = {};
    int m_rgAmmo[kMaxAmmoSlots] = {};
};

// ---- projectiles ---------------------------------------------------------------------------

// Everything that flies or lies and explodes; its class name names the weapon in the death
// notice ("rpg_rocket", "grenade", "monster_satchel", "monster_tripmine").
class CGrenade : public CBaseEntity {
public:
    void OnSpawn() override;
    // `direct`: what it hit, which takes the full damage.
    void Explode(CBaseEntity* direct = nullptr);
    void ExplodeTouch(CBaseEntity* other);   // contact grenades and rockets
    void BounceTouch(CBaseEntity* other);    // timed grenades and satchels
    void DetonateThink();                    // the fuse
    void TripmineThink();                    // arms, then watches its line

    static CGrenade* ShootContact(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                  float damage, float radius);
    static CGrenade* ShootTimed(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                float fuse, float damage, float radius);
    static CGrenade* ShootRocket(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                 float damage, float radius);
    static CGrenade* ShootSatchel(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                  float damage, float radius);
    static CGrenade* PlaceTripmine(EntVars* owner, const Vec3& at, const Vec3& normal,
                                   float damage, float radius);
    // Detonates (or with `remove`, takes away) every satchel charge this player threw; answers
    // how many there were.
    static int DetonateSatchels(EntVars* owner, bool remove = false);

    float m_flDamage = 100.0f;
    float m_flRadius = 250.0f;
    Vec3 m_vecMineEnd;   // tripmine: where its line ends
};

// A snark: hops toward the nearest player in reach and bites; dies after a while.
class CSqueakGrenade : public CBaseEntity {
public:
    void OnSpawn() override;
    void HuntThink();
    void SuperBounceTouch(CBaseEntity* other);
    double m_flDie = 0.0;
    double m_flNextBite = 0.0;
    float m_flDamage = 10.0f;
};

// A hornet: flies straight and stings what it meets.
class CHornet : public CBaseEntity {
public:
    void OnSpawn() override;
    void DieTouch(CBaseEntity* other);
    float m_flDamage = 10.0f;
};
