// Items taken by touch, the brush entities of the maps and the spawn points.
#include <cstring>

#include "platform/game/gamerules.h"
#include "platform/game/items.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

namespace {

constexpr Vec3 kItemMins{-16, -16, 0};
constexpr Vec3 kItemMaxs{16, 16, 16};
constexpr double kChargeInterval = 0.1;   // one point per tenth of a second

// The ammunition lying in the maps: class, ammunition, one pick-up, carry limit.
constexpr AmmoPickup kAmmoPickups[] = {
    {"ammo_glockclip", "9mm", 17, 250},
    {"ammo_9mmclip", "9mm", 17, 250},
    {"ammo_9mmAR", "9mm", 50, 250},
    {"ammo_9mmbox", "9mm", 200, 250},
    {"ammo_mp5clip", "9mm", 50, 250},
    {"ammo_chainboxclip", "9mm", 200, 250},
    {"ammo_mp5grenades", "ARgrenades", 2, 10},
    {"ammo_ARgrenades", "ARgrenades", 2, 10},
    {"ammo_buckshot", "buckshot", 12, 125},
    {"ammo_crossbow", "bolts", 5, 50},
    {"ammo_357", "357", 6, 36},
    {"ammo_rpgclip", "rockets", 2, 5},
    {"ammo_egonclip", "uranium", 20, 100},
    {"ammo_gaussclip", "uranium", 20, 100},
};

void DropToFloor(CBaseEntity* e) {
    TraceResult tr;
    Vec3 from = e->pev->origin;
    TraceLine(from, from - Vec3(0, 0, 256), kTraceIgnoreMonsters, e->edict(), &tr);
    if (!tr.startSolid && !tr.allSolid && tr.fraction < 1.0f) e->pev->origin = tr.endPos;
    e->SetOrigin(e->pev->origin);
}

// A brush entity takes its boxes from the brush model the map gave it.
void SpawnBrush(CBaseEntity* e, int solid, int contents) {
    e->pev->moveType = kMovePush;
    e->pev->solid = solid;
    e->pev->contents = contents;
    if (e->pev->model && e->pev->model[0] == '*') e->SetModel(e->pev->model);
    e->SetOrigin(e->pev->origin);
    g_engine->LinkEntity(e->edict());
}

}  // namespace

// Exact, case-sensitive search. The result points into the constant table, so it stays valid for
// the whole run and must not be freed.
const AmmoPickup* AmmoPickupForClass(const char* className) {
    if (!className) return nullptr;
    for (const AmmoPickup& row : kAmmoPickups) {
        if (std::strcmp(row.className, className) == 0) return &row;
    }
    return nullptr;
}

// ---- items -----------------------------------------------------------------------------------

void CItem::OnSpawn() {
    g_engine->PrecacheModel(ModelName());
    pev->moveType = kMoveNone;
    pev->solid = kSolidTrigger;
    SetSize(kItemMins, kItemMaxs);
    DropToFloor(this);
    SetTouch(&CItem::ItemTouch);
}

// A refused item keeps its touch and its place, so the same player can try again, for example
// after losing some health. An accepted one is either removed or hidden until Materialize.
void CItem::ItemTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer() || !other->IsAlive()) return;
    if (!MyTouch(static_cast<CBasePlayer*>(other))) return;
    // Cleared first so that an item already taken cannot be taken again while it is hidden.
    ClearTouch();
    if (!m_bRespawns) {
        SUB_Remove();
        return;
    }
    // The same entity is kept and hidden: taken at time 100, it comes back at 120, since
    // kItemRespawnTime is 20.
    pev->effects |= kEfNoDraw;
    pev->solid = kSolidNot;
    SetOrigin(pev->origin);
    SetThink(&CItem::Materialize);
    pev->nextThink = g_globals->time + kItemRespawnTime;
}

// Undoes what ItemTouch did on a pick-up: drawn again, a trigger again, touchable again. The
// origin was not moved, so there is no new drop to the floor.
void CItem::Materialize() {
    pev->effects &= ~kEfNoDraw;
    pev->solid = kSolidTrigger;
    SetOrigin(pev->origin);
    SetTouch(&CItem::ItemTouch);
    ClearThink();
}

bool CHealthKit::MyTouch(CBasePlayer* player) {
    if (!player->TakeHealth(static_cast<float>(kHealthKitAmount), kDmgGeneric)) return false;
    player->AnnounceItem(pev->className);
    return true;
}

bool CBasePlayerAmmo::MyTouch(CBasePlayer* player) {
    const AmmoPickup* row = AmmoPickupForClass(pev->className);
    if (!row) return false;
    if (g_pGameRules && !g_pGameRules->CanHaveAmmo(player, row->ammoName, row->maxCarry)) return false;
    // PickUpAmmo answers -1 for an unknown ammunition name and 0 when there is no room; either
    // leaves the item lying. A partial take uses up the whole item: with 240 of 250 rounds of 9mm
    // held, a clip of 17 adds 10 and the other 7 are lost.
    return player->PickUpAmmo(row->amount, row->ammoName, row->maxCarry) > 0;
}

// ---- brush entities -----------------------------------------------------------------------------

void CFuncWall::OnSpawn() { SpawnBrush(this, kSolidBsp, kContentsNone); }

void CFuncLadder::OnSpawn() { SpawnBrush(this, kSolidNot, kContentsLadder); }

void CFuncWater::OnSpawn() { SpawnBrush(this, kSolidNot, kContentsWater); }

void CWallCharger::OnSpawn() {
    // Not solid: its origin is the centre of its box, and a line of sight to that point must
    // not end on its own face. The wall it hangs on holds players back.
    SpawnBrush(this, kSolidNot, kContentsNone);
    m_iJuice = m_bArmour ? kArmourChargerJuice : kHealthChargerJuice;
    pev->frame = 0.0f;
    SetUse(&CWallCharger::ChargerUse);
}

// CBasePlayer::PlayerUse can call this in every frame the button is held, so the timer sets the
// pace: one point per 0.1 second at most, or about 5 seconds for the 50 points of a full health
// charger.
void CWallCharger::ChargerUse(CBaseEntity* activator, CBaseEntity*, int, float) {
    if (!activator || !activator->IsPlayer() || !activator->IsAlive()) return;
    auto* player = static_cast<CBasePlayer*>(activator);
    const double now = g_globals->time;
    if (m_iJuice <= 0) {
        pev->frame = 1.0f;
        return;
    }
    if (now < m_flNextCharge) return;
    m_flNextCharge = now + kChargeInterval;
    bool gave;
    if (m_bArmour) {
        gave = player->pev->armorValue < kMaxArmour;
        if (gave) player->pev->armorValue += 1.0f;
    } else {
        gave = player->TakeHealth(1.0f, kDmgGeneric) != 0;
    }
    // A player who is already full costs the charger nothing.
    if (!gave) return;
    if (--m_iJuice <= 0) {
        // Used up: shows so, and fills again after a while.
        pev->frame = 1.0f;
        // Reached once per emptying, because later uses return at the empty check above; so
        // holding the button cannot put off the refill.
        SetThink(&CWallCharger::Recharge);
        pev->nextThink = now + kChargerRechargeTime;
    }
}

void CWallCharger::Recharge() {
    m_iJuice = m_bArmour ? kArmourChargerJuice : kHealthChargerJuice;
    pev->frame = 0.0f;
    ClearThink();
}

void CPointEntity::OnSpawn() {
    pev->solid = kSolidNot;
    pev->moveType = kMoveNone;
    pev->effects |= kEfNoDraw;
    SetOrigin(pev->origin);
}

REGISTER_ENTITY_CLASS(item_healthkit, CHealthKit);
// The ammo_ classes share one C++ class and differ by their row in kAmmoPickups. A name registered
// here without a row there gives an item that cannot be picked up.
REGISTER_ENTITY_CLASS(ammo_glockclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_9mmclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_9mmAR, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_9mmbox, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_mp5clip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_chainboxclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_mp5grenades, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_ARgrenades, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_buckshot, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_crossbow, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_357, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_rpgclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_egonclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(ammo_gaussclip, CBasePlayerAmmo);
REGISTER_ENTITY_CLASS(func_wall, CFuncWall);
REGISTER_ENTITY_CLASS(func_ladder, CFuncLadder);
REGISTER_ENTITY_CLASS(func_water, CFuncWater);
REGISTER_ENTITY_CLASS(func_healthcharger, CHealthCharger);
REGISTER_ENTITY_CLASS(func_recharge, CRecharge);
REGISTER_ENTITY_CLASS(info_player_deathmatch, CPointEntity);
REGISTER_ENTITY_CLASS(info_player_start, CPointEntity);
