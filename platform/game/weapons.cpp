// Weapons lying, carried and fired; the weapon box; projectiles and explosions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"
#include "platform/game/weapons.h"

namespace {

// Runs weapons through their whole life: lying in the world, picked up, fired, packed into a box,
// and the projectiles they send out. Touching a weapon on the floor gives the player a fresh copy
// or just ammunition, while the touched one hides for a time or goes away. A carried weapon is
// driven by ItemPostFrame, which finishes reloads, reads the buttons, asks CanFire and then calls
// Fire with a FireMode from the weapon table. Fire takes the ammunition and either traces a hit at
// once or creates an entity that carries on by its own touch and think functions. Timers are
// absolute game times, compared with Now().
constexpr Vec3 kItemMins{-16, -16, 0};
constexpr Vec3 kItemMaxs{16, 16, 16};
constexpr float kDeployDelay = 0.3f;
constexpr float kEmptyClickDelay = 0.5f;

double Now() { return g_globals->time; }

// Entity 0 is the world. It stands in as the attacker when a projectile's owner is gone, so damage
// still has a source.
EntVars* WorldVars() {
    Edict* world = g_engine->EntityOfIndex(0);
    return world ? &world->v : nullptr;
}

// The variables of whoever set a projectile off: its owner while that still is an entity.
EntVars* AttackerOf(const EntVars* projectile) {
    Edict* owner = projectile->owner;
    if (owner && !owner->free) return &owner->v;
    return WorldVars();
}

// Lets a thing lying in the world rest on the floor below it.
void DropToFloor(CBaseEntity* e) {
    TraceResult tr;
    Vec3 from = e->pev->origin;
    Vec3 to = from - Vec3(0, 0, 256);
    TraceLine(from, to, kTraceIgnoreMonsters, e->edict(), &tr);
    // The item box has its bottom at the origin (kItemMins.z is 0), so the point hit is itself the
    // resting place. A thing that starts inside something solid, or has no floor within 256 units,
    // keeps its position.
    if (!tr.startSolid && !tr.allSolid && tr.fraction < 1.0f) e->pev->origin = tr.endPos;
    e->SetOrigin(e->pev->origin);
}

// Each pellet is traced and does its damage separately, so a shotgun's primary shot of 6 pellets
// at 6 damage does at most 36 before the victim's own rules apply.
void FireBullets(CBasePlayer* shooter, const FireMode& mode, const Vec3& src, const Vec3& forward,
                 const Vec3& right, const Vec3& up) {
    for (int i = 0; i < mode.pellets; ++i) {
        Vec3 dir = forward;
        if (mode.spread > 0.0f) {
            // The sum of two even random numbers lies between -1 and 1 and falls near 0 more
            // often, so shots gather around the centre. With a spread of 0.08 a pellet strays at
            // most 0.08 to a side per unit forward, about 164 units at a range of 2048.
            float x = g_engine->RandomFloat(-0.5f, 0.5f) + g_engine->RandomFloat(-0.5f, 0.5f);
            float y = g_engine->RandomFloat(-0.5f, 0.5f) + g_engine->RandomFloat(-0.5f, 0.5f);
            dir = forward + right * (x * mode.spread) + up * (y * mode.spread);
        }
        Vec3 end = src + dir * mode.range;
        TraceResult tr;
        TraceLine(src, end, 0, shooter->edict(), &tr);
        if (!tr.hit || tr.fraction >= 1.0f) continue;
        CBaseEntity* hit = CBaseEntity::Instance(tr.hit);
        if (hit && hit->pev->takeDamage != 0.0f)
            hit->TakeDamage(shooter->pev, shooter->pev, mode.damage, kDmgBullet);
        if (!shooter->IsAlive()) return;   // shot itself through a chain of events
    }
}

}  // namespace

// ---- weapons lying in the world --------------------------------------------------------------

void CBasePlayerItem::Precache() {}

// The solid type is a trigger, so players walk through the weapon and set off DefaultTouch instead
// of being stopped by it.
void CBasePlayerItem::OnSpawn() {
    Precache();
    pev->moveType = kMoveNone;
    pev->solid = kSolidTrigger;
    SetSize(kItemMins, kItemMaxs);
    DropToFloor(this);
    SetTouch(&CBasePlayerItem::DefaultTouch);
}

void CBasePlayerItem::DefaultTouch(CBaseEntity* other) {
    // A weapon with an owner already belongs to a player or a box, so a touch must not give it
    // away a second time.
    if (!other || !other->IsPlayer() || !other->IsAlive() || pev->owner) return;
    auto* player = static_cast<CBasePlayer*>(other);
    if (g_pGameRules && !g_pGameRules->CanHavePlayerItem(player, m_iId)) return;
    const ItemInfo& info = Info();
    if (player->HasWeapon(m_iId)) {
        // Carried already: only its ammunition is of use.
        int gave = 0;
        if (info.ammo1 && info.defaultAmmo > 0)
            gave += std::max(0, player->PickUpAmmo(info.defaultAmmo, info.ammo1, MaxAmmoCarry(info.ammo1)));
        if (info.ammo2 && info.defaultAmmo2 > 0)
            gave += std::max(0, player->PickUpAmmo(info.defaultAmmo2, info.ammo2, MaxAmmoCarry(info.ammo2)));
        // Nothing was taken because the player is full, so the weapon stays in the world for
        // someone else.
        if (gave <= 0) return;
    } else {
        // The player gets a new entity instead of the touched one, which has to remain in place if
        // it respawns.
        auto* weapon = dynamic_cast<CBasePlayerWeapon*>(
            CBaseEntity::Create(info.className, player->pev->origin, Vec3(), nullptr));
        if (!weapon) return;
        int ammo = info.defaultAmmo;
        // The default ammunition fills the clip first and the rest goes to the carried store. A
        // shotgun comes with 12: 8 go into the clip and 4 are carried. A clip of -1 marks a weapon
        // that feeds straight from the store.
        weapon->m_iClip = -1;
        if (info.maxClip >= 0) {
            weapon->m_iClip = ammo < info.maxClip ? ammo : info.maxClip;
            ammo -= weapon->m_iClip;
        }
        // When the player refuses the copy it is destroyed, and the touched weapon stays as it
        // was.
        if (!player->PickUpWeapon(weapon)) {
            weapon->Kill();
            return;
        }
        if (info.ammo1 && ammo > 0) player->PickUpAmmo(ammo, info.ammo1, MaxAmmoCarry(info.ammo1));
        if (info.ammo2 && info.defaultAmmo2 > 0)
            player->PickUpAmmo(info.defaultAmmo2, info.ammo2, MaxAmmoCarry(info.ammo2));
    }
    if (m_bRespawns) {
        // Hidden and not solid, the entity lives on as a place holder until Materialize brings it
        // back after kWeaponRespawnTime.
        pev->effects |= kEfNoDraw;
        pev->solid = kSolidNot;
        SetOrigin(pev->origin);
        ClearTouch();
        SetThink(&CBasePlayerItem::Materialize);
        pev->nextThink = Now() + kWeaponRespawnTime;
    } else {
        Kill();
    }
}

// Undoes the hiding done in DefaultTouch. The touch function has to be set again because it was
// cleared, and the think is cleared so that this runs once per respawn.
void CBasePlayerItem::Materialize() {
    pev->effects &= ~kEfNoDraw;
    pev->solid = kSolidTrigger;
    SetOrigin(pev->origin);
    SetTouch(&CBasePlayerItem::DefaultTouch);
    ClearThink();
}

// Clears the link to the player but does not take the weapon out of the player's list. Callers
// holding a carried weapon must call RemovePlayerItem first, as ItemPostFrame and PackWeapon do.
void CBasePlayerItem::Kill() {
    m_pPlayer = nullptr;
    ClearTouch();
    ClearThink();
    SUB_Remove();
}

// ---- carried weapons ------------------------------------------------------------------------

void CBasePlayerWeapon::Deploy() {
    // Drawing a weapon can lengthen a pending delay but not shorten it, so switching away and back
    // does not get round a long one such as the 1.5 seconds of the rocket launcher.
    double ready = Now() + kDeployDelay;
    if (m_flNextPrimaryAttack < ready) m_flNextPrimaryAttack = ready;
    if (m_flNextSecondaryAttack < ready) m_flNextSecondaryAttack = ready;
    m_flReloadEnd = 0.0;
}

// Drops a reload in progress. No ammunition is lost, since it moves into the clip only when the
// reload ends.
void CBasePlayerWeapon::Holster() { m_flReloadEnd = 0.0; }

// True for a thrown or placed weapon with nothing left to use, which ItemPostFrame then takes from
// the player. Guns are kept when empty because they can be fed again.
bool CBasePlayerWeapon::IsUseless() const {
    switch (m_iId) {
        case kWeaponHandGrenade:
        case kWeaponTripmine:
        case kWeaponSnark:
        case kWeaponSatchel:
            break;
        default:
            return false;
    }
    if (!m_pPlayer || m_iPrimaryAmmoType <= 0) return false;
    if (m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType] > 0) return false;
    if (m_iId == kWeaponSatchel) {
        // Charges still lying out can be set off.
        for (CBaseEntity* e = FindEntityByClassName(nullptr, "monster_satchel"); e;
             e = FindEntityByClassName(e, "monster_satchel")) {
            if (e->pev->owner == m_pPlayer->edict()) return false;
        }
    }
    return true;
}

// Tests the same source of ammunition that Fire will draw from: secondary store, clip, or primary
// store. The weapon must be carried, as m_pPlayer is used unchecked. A shotgun with 1 shell in its
// clip passes for the primary mode but not for the secondary, which needs 2.
bool CBasePlayerWeapon::CanFire(const FireMode& mode, bool secondary) const {
    if (mode.kind == FireKind::kNone) return false;
    // The satchel's primary attack either sets charges off or throws one, so it is allowed with no
    // ammunition left while own charges still lie out.
    if (mode.kind == FireKind::kSatchel && !secondary && !IsUseless()) return true;
    int* ammo = m_pPlayer->m_rgAmmo;
    if (mode.usesSecondaryAmmo)
        return m_iSecondaryAmmoType > 0 && ammo[m_iSecondaryAmmoType] >= mode.ammoPerShot;
    if (Info().maxClip >= 0) return m_iClip >= mode.ammoPerShot;
    // A weapon without ammunition, such as the crowbar, can be used at will.
    if (!Info().ammo1) return true;
    return m_iPrimaryAmmoType > 0 && ammo[m_iPrimaryAmmoType] >= mode.ammoPerShot;
}

void CBasePlayerWeapon::StartReload() {
    const ItemInfo& info = Info();
    // A reload end above 0 means one is already running. Without that test, holding the reload
    // button would push the end further away each frame.
    if (info.maxClip < 0 || m_iClip >= info.maxClip || m_flReloadEnd > 0.0) return;
    if (m_iPrimaryAmmoType <= 0 || m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType] <= 0) return;
    m_flReloadEnd = Now() + info.reloadTime;
}

// Runs one frame of the carried weapon. The order matters: a finished reload must fill the clip
// before the buttons are looked at, and the test for a used-up weapon comes last, after a shot may
// have spent the last piece.
void CBasePlayerWeapon::ItemPostFrame() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    const ItemInfo& info = Info();
    const double now = Now();
    int* ammo = player->m_rgAmmo;

    // Hornets grow back by one every half second, up to the carry limit of 8. After a longer pause
    // a single hornet is added, since the next time counts from now.
    if (m_iId == kWeaponHornetGun && now >= m_flNextRecharge) {
        player->GiveAmmo(1, "Hornets", MaxAmmoCarry("Hornets"));
        m_flNextRecharge = now + 0.5;
    }
    if (m_flReloadEnd > 0.0) {
        // Nothing else happens while a reload runs, so the weapon cannot fire until it ends.
        if (now < m_flReloadEnd) return;
        int want = info.maxClip - m_iClip;
        int have = m_iPrimaryAmmoType > 0 ? ammo[m_iPrimaryAmmoType] : 0;
        // The clip takes what it lacks or what is carried, whichever is less. With 5 of 17 in the
        // clip and 8 carried, 12 are wanted and 8 taken, leaving 13 in the clip and none carried.
        int take = want < have ? want : have;
        if (take > 0) {
            m_iClip += take;
            ammo[m_iPrimaryAmmoType] -= take;
        }
        m_flReloadEnd = 0.0;
    }

    const int buttons = player->pev->buttons;
    // Read after the reload has moved its rounds, so it tells what is left for a further reload.
    const bool hasCarried = m_iPrimaryAmmoType > 0 && ammo[m_iPrimaryAmmoType] > 0;
    // The secondary attack goes first when both buttons are held. While its own delay runs, or if
    // the weapon has no secondary mode, control falls through to the primary attack.
    if ((buttons & kInAttack2) && info.secondary.kind != FireKind::kNone &&
        now >= m_flNextSecondaryAttack) {
        if (CanFire(info.secondary, true))
            Fire(info.secondary, true);
        else
            m_flNextSecondaryAttack = now + kEmptyClickDelay;
    } else if ((buttons & kInAttack) && now >= m_flNextPrimaryAttack) {
        // A failed primary attack starts a reload if rounds are carried. Otherwise it waits half a
        // second, so a held button does not try again every frame.
        if (CanFire(info.primary, false))
            Fire(info.primary, false);
        else if (info.maxClip >= 0 && hasCarried)
            StartReload();
        else
            m_flNextPrimaryAttack = now + kEmptyClickDelay;
    } else if ((buttons & kInReload) && info.maxClip >= 0) {
        StartReload();
    } else if (info.maxClip >= 0 && m_iClip == 0 && hasCarried &&
               !(buttons & (kInAttack | kInAttack2))) {
        StartReload();
    }

    // A shot can set off events that take the weapon from its player, in which case it is no
    // longer this frame's to remove. Kill comes last because it clears m_pPlayer and removes the
    // entity.
    if (m_pPlayer == player && IsUseless()) {
        player->RemovePlayerItem(this);
        player->SwitchToBestWeapon();
        Kill();
    }
}

// Expects that CanFire has just agreed to the same mode, because the ammunition is subtracted
// without a test of its own.
void CBasePlayerWeapon::Fire(const FireMode& mode, bool secondary) {
    CBasePlayer* player = m_pPlayer;
    const ItemInfo& info = Info();
    const double now = Now();
    int* ammo = player->m_rgAmmo;
    // Picks the source in the same order as CanFire; the two must be changed together or counts
    // could go below zero. It is called per case, so that an attack which comes to nothing costs
    // nothing.
    auto consume = [&] {
        if (mode.usesSecondaryAmmo)
            ammo[m_iSecondaryAmmoType] -= mode.ammoPerShot;
        else if (info.maxClip >= 0)
            m_iClip -= mode.ammoPerShot;
        else if (info.ammo1 && m_iPrimaryAmmoType > 0)
            ammo[m_iPrimaryAmmoType] -= mode.ammoPerShot;
    };
    // Both attacks wait, whichever was used: the shotgun's double shot blocks its single shot for
    // 1.5 seconds too. The delay also holds when a tripmine finds no wall.
    m_flNextPrimaryAttack = now + mode.delay;
    m_flNextSecondaryAttack = now + mode.delay;
    if (mode.volume > 0) player->m_iWeaponVolume = mode.volume;   // others hear the shot

    Vec3 forward, right, up;
    AngleVectors(player->pev->viewAngles, &forward, &right, &up);
    const Vec3 src = player->GetGunOrigin();
    const Vec3 launch = src + forward * 16.0f;
    EntVars* owner = player->pev;

    switch (mode.kind) {
        case FireKind::kNone:
            return;
        case FireKind::kMelee: {
            TraceResult tr;
            TraceLine(src, src + forward * mode.range, 0, player->edict(), &tr);
            CBaseEntity* hit = tr.fraction < 1.0f ? CBaseEntity::Instance(tr.hit) : nullptr;
            if (hit && hit != player && hit->pev->takeDamage != 0.0f)
                hit->TakeDamage(owner, owner, mode.damage, kDmgClub);
            return;
        }
        case FireKind::kHitscan:
            consume();
            FireBullets(player, mode, src, forward, right, up);
            return;
        case FireKind::kRocket:
            consume();
            CGrenade::ShootRocket(owner, launch, forward * 1000.0f, mode.damage, mode.range);
            return;
        case FireKind::kContactGrenade:
            consume();
            CGrenade::ShootContact(owner, launch, forward * 800.0f + Vec3(0, 0, 50), mode.damage,
                                   mode.range);
            return;
        case FireKind::kTimedGrenade:
            consume();
            CGrenade::ShootTimed(owner, launch, forward * 500.0f + Vec3(0, 0, 150) + owner->velocity,
                                 3.0f, mode.damage, mode.range);
            return;
        case FireKind::kSatchel:
            // Own charges lying out are set off and nothing is thrown. With none out, the primary
            // attack goes on to throw one like the secondary.
            if (!secondary && CGrenade::DetonateSatchels(owner) > 0) return;
            // CanFire let the primary attack through without looking at the ammunition. Passing
            // true skips that shortcut and makes it count.
            if (!CanFire(mode, true)) return;
            consume();
            CGrenade::ShootSatchel(owner, launch, forward * 274.0f + owner->velocity, mode.damage,
                                   mode.range);
            return;
        case FireKind::kTripmine: {
            TraceResult tr;
            // Monsters and players are ignored, so a mine is not fixed to somebody standing in
            // front of the wall.
            TraceLine(src, src + forward * 128.0f, kTraceIgnoreMonsters, player->edict(), &tr);
            if (tr.fraction >= 1.0f || tr.startSolid) return;   // nothing to fix it to
            consume();
            // Placed 4 units off the surface along its normal, which also becomes the direction of
            // the mine's line.
            CGrenade::PlaceTripmine(owner, tr.endPos + tr.planeNormal * 4.0f, tr.planeNormal,
                                    mode.damage, mode.range);
            return;
        }
        case FireKind::kSnark: {
            consume();
            auto* snark = dynamic_cast<CSqueakGrenade*>(CBaseEntity::Create(
                "monster_snark", src + forward * 32.0f, Vec3(0, player->pev->viewAngles.y, 0),
                player->edict()));
            if (snark) {
                // The thrower's own velocity is added, so a snark thrown on the run keeps ahead of
                // the player.
                snark->pev->velocity = forward * 200.0f + owner->velocity;
                snark->m_flDamage = mode.damage;
            }
            return;
        }
        case FireKind::kHornet: {
            consume();
            Vec3 dir = forward;
            // The sideways offset changes the direction alone: normalising afterwards keeps the
            // speed at exactly 600, or 1200 for the secondary attack.
            if (mode.spread > 0.0f)
                dir = forward + right * g_engine->RandomFloat(-mode.spread, mode.spread) +
                      up * g_engine->RandomFloat(-mode.spread, mode.spread);
            auto* hornet = dynamic_cast<CHornet*>(CBaseEntity::Create(
                "hornet", launch, player->pev->viewAngles, player->edict()));
            if (hornet) {
                hornet->pev->velocity = dir.Normalized() * (secondary ? 1200.0f : 600.0f);
                hornet->m_flDamage = mode.damage;
            }
            return;
        }
    }
}

// ---- the weapon box ---------------------------------------------------------------------------

void CWeaponBox::Precache() {}

void CWeaponBox::OnSpawn() {
    Precache();
    pev->moveType = kMoveToss;
    pev->solid = kSolidTrigger;
    SetSize(kItemMins, kItemMaxs);
    SetOrigin(pev->origin);
    SetTouch(&CWeaponBox::BoxTouch);
    // A box nobody takes removes itself and its contents after kWeaponBoxLifetime.
    SetThink(&CWeaponBox::Kill);
    pev->nextThink = Now() + kWeaponBoxLifetime;
    pev->fUser[0] = static_cast<float>(Now() + 0.5);   // the dropper cannot take it back at once
}

// Moves a weapon into the box, which from then on owns it. There is one slot per weapon id, so a
// second weapon of the same id is destroyed.
void CWeaponBox::PackWeapon(CBasePlayerWeapon* weapon) {
    if (!weapon) return;
    if (weapon->m_pPlayer) weapon->m_pPlayer->RemovePlayerItem(weapon);
    if (m_rgpWeapons[weapon->m_iId]) {
        weapon->Kill();
        return;
    }
    m_rgpWeapons[weapon->m_iId] = weapon;
    // The entity still exists while packed, so it is hidden, made untouchable and stopped from
    // thinking. Its owner is the box, not a player.
    weapon->pev->owner = edict();
    weapon->pev->effects |= kEfNoDraw;
    weapon->pev->solid = kSolidNot;
    weapon->ClearTouch();
    weapon->ClearThink();
    weapon->m_bRespawns = false;
}

// Counts add up without a limit here; the carry limit is applied when a player takes them. A bad
// index or a count of 0 or less is ignored.
void CWeaponBox::PackAmmo(int index, int count) {
    if (index <= 0 || index >= kMaxAmmoSlots || count <= 0) return;
    m_rgAmmo[index] += count;
}

bool CWeaponBox::IsEmpty() const {
    for (auto* w : m_rgpWeapons)
        if (w) return false;
    for (int a : m_rgAmmo)
        if (a > 0) return false;
    return true;
}

void CWeaponBox::BoxTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer() || !other->IsAlive()) return;
    if (other->edict() == pev->owner && Now() < pev->fUser[0]) return;
    auto* player = static_cast<CBasePlayer*>(other);
    for (int id = 1; id < kMaxWeapons; ++id) {
        CBasePlayerWeapon* weapon = m_rgpWeapons[id];
        if (!weapon) continue;
        // The slot is emptied before the weapon is handed over. Otherwise Kill at the end would
        // destroy a weapon the player now carries.
        m_rgpWeapons[id] = nullptr;
        weapon->pev->owner = nullptr;
        // A weapon that is new to the player changes hands whole, clip included. For one carried
        // already, just the rounds in its clip are passed on and the entity is destroyed.
        if (!player->HasWeapon(id)) {
            if (player->PickUpWeapon(weapon)) continue;
        } else if (weapon->m_iClip > 0 && weapon->Info().ammo1) {
            player->PickUpAmmo(weapon->m_iClip, weapon->Info().ammo1, MaxAmmoCarry(weapon->Info().ammo1));
        }
        weapon->Kill();
    }
    for (int i = 1; i < kMaxAmmoSlots; ++i) {
        if (m_rgAmmo[i] > 0) player->PickUpAmmo(m_rgAmmo[i], AmmoNameOf(i), MaxAmmoCarry(i));
        // What the player could not carry is lost, as the box goes away after one successful
        // touch.
        m_rgAmmo[i] = 0;
    }
    Kill();
}

// Packed weapons are entities of their own and would stay behind, hidden, if the box did not
// remove them first.
void CWeaponBox::Kill() {
    for (auto*& w : m_rgpWeapons) {
        if (w) w->Kill();
        w = nullptr;
    }
    ClearTouch();
    ClearThink();
    SUB_Remove();
}

// ---- projectiles ------------------------------------------------------------------------------

void CGrenade::OnSpawn() {
    // Defaults for a thrown charge that bounces. ShootRocket and PlaceTripmine put their own
    // movement in place of these.
    pev->moveType = kMoveBounce;
    pev->solid = kSolidBBox;
    pev->gravity = 0.5f;
    pev->friction = 0.8f;
    SetSize(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    SetOrigin(pev->origin);
}

// Hurts the entity directly hit, if any, with full damage, then everything else in the radius with
// damage that falls off. The flag set at the start makes a repeated call return at once.
void CGrenade::Explode(CBaseEntity* direct) {
    if (pev->flags & kFlKillMe) return;
    pev->takeDamage = kDamageNo;
    pev->flags |= kFlKillMe;   // no second explosion from what this one sets off
    ClearTouch();
    ClearThink();
    // Something that takes no damage, such as a plain wall, is not treated as a direct hit.
    if (direct && direct->pev->takeDamage == 0.0f) direct = nullptr;
    if (direct) direct->TakeDamage(pev, AttackerOf(pev), m_flDamage, kDmgBlast);
    // The centre is raised by 8 units so that the floor the charge lies on does not block the
    // lines to its victims. The direct victim is left out, having been hurt already.
    RadiusDamage(pev->origin + Vec3(0, 0, 8), pev, AttackerOf(pev), m_flDamage, m_flRadius,
                 kDmgBlast, direct);
    SUB_Remove();
}

void CGrenade::ExplodeTouch(CBaseEntity* other) { Explode(other); }

// Each touch keeps 60 percent of the speed, and below 20 the charge stops. By this factor alone a
// speed of 500 falls to 300, 180, 108 and so on, and reaches zero at the seventh touch.
void CGrenade::BounceTouch(CBaseEntity*) {
    pev->velocity *= 0.6f;
    if (pev->velocity.Length() < 20.0f) pev->velocity = Vec3();
}

void CGrenade::DetonateThink() { Explode(); }

void CGrenade::TripmineThink() {
    // A zero end point means the mine is not armed yet. The first think measures the line, up to
    // 2048 units, and later ones test it.
    if (m_vecMineEnd == Vec3()) {
        // Armed: its line runs from the mine to the first wall.
        Vec3 dir = pev->moveDir;
        TraceResult tr;
        TraceLine(pev->origin, pev->origin + dir * 2048.0f, kTraceIgnoreMonsters, edict(), &tr);
        m_vecMineEnd = tr.endPos;
    } else {
        TraceResult tr;
        // This trace does see players and monsters, unlike the arming one. Something other than a
        // live player may cross the line without setting the mine off.
        TraceLine(pev->origin, m_vecMineEnd, 0, edict(), &tr);
        CBaseEntity* hit = tr.fraction < 1.0f ? CBaseEntity::Instance(tr.hit) : nullptr;
        if (hit && hit->IsPlayer() && hit->IsAlive()) {
            Explode();
            return;
        }
    }
    pev->nextThink = Now() + 0.1;
}

namespace {
// A thrown or fired charge of class `className` with its velocity, damage and blast radius.
CGrenade* Launch(const char* className, EntVars* owner, const Vec3& start, const Vec3& angles,
                 const Vec3& velocity, float damage, float radius) {
    // Gives null if the entity cannot be created or is not a CGrenade. Touch and think are left to
    // the callers, since these decide how the charge goes off.
    auto* g = dynamic_cast<CGrenade*>(
        CBaseEntity::Create(className, start, angles, owner->containingEntity));
    if (!g) return nullptr;
    g->pev->velocity = velocity;
    g->m_flDamage = damage;
    g->m_flRadius = radius;
    return g;
}
}  // namespace

// Explodes on the first touch, or after 10 seconds if it meets nothing.
CGrenade* CGrenade::ShootContact(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                 float damage, float radius) {
    CGrenade* g = Launch("grenade", owner, start, VectorToAngles(velocity), velocity, damage, radius);
    if (!g) return nullptr;
    g->SetTouch(&CGrenade::ExplodeTouch);
    g->SetThink(&CGrenade::DetonateThink);
    g->pev->nextThink = Now() + 10.0;
    return g;
}

// Bounces about and explodes when the fuse runs out, whatever it touches before.
CGrenade* CGrenade::ShootTimed(EntVars* owner, const Vec3& start, const Vec3& velocity, float fuse,
                               float damage, float radius) {
    CGrenade* g = Launch("grenade", owner, start, VectorToAngles(velocity), velocity, damage, radius);
    if (!g) return nullptr;
    g->SetTouch(&CGrenade::BounceTouch);
    g->SetThink(&CGrenade::DetonateThink);
    g->pev->nextThink = Now() + fuse;
    return g;
}

CGrenade* CGrenade::ShootRocket(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                float damage, float radius) {
    CGrenade* g = Launch("rpg_rocket", owner, start, VectorToAngles(velocity), velocity, damage, radius);
    if (!g) return nullptr;
    // A rocket flies straight, without gravity or bouncing. At the speed of 1000 that Fire gives
    // it, the 8 seconds allow about 8000 units.
    g->pev->moveType = kMoveFlyMissile;
    g->pev->gravity = 0.0f;
    g->SetTouch(&CGrenade::ExplodeTouch);
    g->SetThink(&CGrenade::DetonateThink);
    g->pev->nextThink = Now() + 8.0;
    return g;
}

// Sets no think function: the charge lies there until DetonateSatchels finds it by class name and
// owner.
CGrenade* CGrenade::ShootSatchel(EntVars* owner, const Vec3& start, const Vec3& velocity,
                                 float damage, float radius) {
    CGrenade* g = Launch("monster_satchel", owner, start, Vec3(), velocity, damage, radius);
    if (!g) return nullptr;
    g->SetTouch(&CGrenade::BounceTouch);
    return g;
}

CGrenade* CGrenade::PlaceTripmine(EntVars* owner, const Vec3& at, const Vec3& normal, float damage,
                                  float radius) {
    auto* g = dynamic_cast<CGrenade*>(CBaseEntity::Create("monster_tripmine", at,
                                                          VectorToAngles(normal),
                                                          owner->containingEntity));
    if (!g) return nullptr;
    g->pev->moveType = kMoveNone;
    g->pev->solid = kSolidNot;
    // TripmineThink reads its line's direction from here, so it must be set before the first
    // think.
    g->pev->moveDir = normal;
    g->SetOrigin(at);
    g->m_flDamage = damage;
    g->m_flRadius = radius;
    g->SetThink(&CGrenade::TripmineThink);
    g->pev->nextThink = Now() + 1.0;   // arms after a second
    return g;
}

// Explodes the owner's charges, or with `remove` takes them away without a blast, and returns how
// many it dealt with.
int CGrenade::DetonateSatchels(EntVars* owner, bool remove) {
    int count = 0;
    for (CBaseEntity* e = FindEntityByClassName(nullptr, "monster_satchel"); e;
         e = FindEntityByClassName(e, "monster_satchel")) {
        // A charge already marked for removal is passed over, so it is neither counted nor set off
        // twice.
        if (e->pev->owner != owner->containingEntity || (e->pev->flags & kFlKillMe)) continue;
        // The search goes on from this charge even after it has exploded, so its removal has to
        // leave the object usable until then.
        ++count;
        if (remove)
            e->SUB_Remove();
        else if (auto* g = dynamic_cast<CGrenade*>(e))
            g->Explode();
    }
    return count;
}

void CSqueakGrenade::OnSpawn() {
    pev->moveType = kMoveBounce;
    pev->solid = kSolidBBox;
    pev->takeDamage = kDamageYes;
    pev->health = 2.0f;
    pev->maxHealth = 2.0f;
    pev->gravity = 1.0f;
    SetSize(Vec3(-4, -4, 0), Vec3(4, 4, 8));
    SetOrigin(pev->origin);
    SetTouch(&CSqueakGrenade::SuperBounceTouch);
    SetThink(&CSqueakGrenade::HuntThink);
    pev->nextThink = Now() + 0.1;
    // The end of life also serves as a clock: m_flDie - 14 is one second after spawning, and until
    // then the snark leaves its owner alone.
    m_flDie = Now() + 15.0;
}

// Every tenth of a second it turns towards the nearest visible live player within 512 units. When
// its 15 seconds are over it bursts, with a fixed damage of 15 instead of m_flDamage.
void CSqueakGrenade::HuntThink() {
    if (Now() >= m_flDie) {
        // Switched off first so that the snark's own blast does not hurt it.
        pev->takeDamage = kDamageNo;
        RadiusDamage(pev->origin, pev, AttackerOf(pev), 15.0f, 100.0f, kDmgBlast);
        SUB_Remove();
        return;
    }
    CBasePlayer* best = nullptr;
    float bestDistance = 512.0f;
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        CBasePlayer* p = PlayerByIndex(i);
        if (!p || !p->IsAlive() || (p->edict() == pev->owner && Now() < m_flDie - 14.0)) continue;
        float d = (p->pev->origin - pev->origin).Length();
        // The distance is compared first, which saves a visibility test for players farther away
        // than the best so far.
        if (d < bestDistance && IsVisible(p)) {
            bestDistance = d;
            best = p;
        }
    }
    if (best) {
        Vec3 to = best->pev->origin - pev->origin;
        // The chase sets the horizontal speed to 300 and leaves the vertical speed to gravity.
        // Almost no vertical speed is taken as lying on the ground and gives a hop.
        to.z = 0.0f;
        Vec3 v = to.Normalized() * 300.0f;
        v.z = pev->velocity.z;
        if (std::fabs(pev->velocity.z) < 1.0f) v.z = 150.0f;   // a hop
        pev->velocity = v;
    }
    pev->nextThink = Now() + 0.1;
}

void CSqueakGrenade::SuperBounceTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer() || !other->IsAlive() || Now() < m_flNextBite) return;
    if (other->edict() == pev->owner && Now() < m_flDie - 14.0) return;
    // At most one bite per half second, since touches can come far more often than that.
    m_flNextBite = Now() + 0.5;
    other->TakeDamage(pev, AttackerOf(pev), m_flDamage, kDmgSlash);
}

void CHornet::OnSpawn() {
    pev->moveType = kMoveFly;
    pev->solid = kSolidBBox;
    SetSize(Vec3(-2, -2, -2), Vec3(2, 2, 2));
    SetOrigin(pev->origin);
    SetTouch(&CHornet::DieTouch);
    // A hornet that hits nothing goes away after 4 seconds, about 2400 units of flight at the
    // slower speed and 4800 at the faster.
    SetThink(&CBaseEntity::SUB_Remove);
    pev->nextThink = Now() + 4.0;
}

// The hornet ends at whatever it touches, and hurts it if it can be hurt. One already marked for
// removal does no further damage.
void CHornet::DieTouch(CBaseEntity* other) {
    if (pev->flags & kFlKillMe) return;
    if (other && other->pev->takeDamage != 0.0f)
        other->TakeDamage(pev, AttackerOf(pev), m_flDamage, kDmgBullet);
    ClearTouch();
    SUB_Remove();
}

// The names must match the class names in the weapon table, because DefaultTouch creates the
// player's copy by that text.
REGISTER_ENTITY_CLASS(weapon_crowbar, CCrowbar);
REGISTER_ENTITY_CLASS(weapon_9mmhandgun, CGlock);
REGISTER_ENTITY_CLASS(weapon_357, CPython);
REGISTER_ENTITY_CLASS(weapon_9mmAR, CMP5);
REGISTER_ENTITY_CLASS(weapon_crossbow, CCrossbow);
REGISTER_ENTITY_CLASS(weapon_shotgun, CShotgun);
REGISTER_ENTITY_CLASS(weapon_rpg, CRpg);
REGISTER_ENTITY_CLASS(weapon_gauss, CGauss);
REGISTER_ENTITY_CLASS(weapon_egon, CEgon);
REGISTER_ENTITY_CLASS(weapon_hornetgun, CHornetGun);
REGISTER_ENTITY_CLASS(weapon_handgrenade, CHandGrenade);
REGISTER_ENTITY_CLASS(weapon_tripmine, CTripmine);
REGISTER_ENTITY_CLASS(weapon_satchel, CSatchel);
REGISTER_ENTITY_CLASS(weapon_snark, CSqueak);
REGISTER_ENTITY_CLASS(weaponbox, CWeaponBox);
// Several names share CGrenade; how a charge behaves is set by the function that launches it. The
// name still matters for satchels, which are searched for by it.
REGISTER_ENTITY_CLASS(grenade, CGrenade);
REGISTER_ENTITY_CLASS(rpg_rocket, CGrenade);
REGISTER_ENTITY_CLASS(monster_satchel, CGrenade);
REGISTER_ENTITY_CLASS(monster_tripmine, CGrenade);
REGISTER_ENTITY_CLASS(monster_snark, CSqueakGrenade);
REGISTER_ENTITY_CLASS(hornet, CHornet);
