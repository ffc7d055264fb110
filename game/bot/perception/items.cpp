// Item knowledge: the seven lists of things within 500 units of a bot, rebuilt every half
// second, and the questions a Mindlet asks of them.
#include <cstdio>
#include <cstring>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "game/bot/players.h"
#include "platform/game/gamerules.h"
#include "platform/game/util.h"
#include "platform/game/weapons.h"

namespace {

constexpr float kScanRadius = 500.0f;
constexpr int kScanDistance = 500;
constexpr float kScanInterval = 0.5f;
constexpr float kFullHealth = 100.0f;

// What one ammo_ class gives, by the framework's own table; the row with an empty class
// name ends it.
struct AmmoPickup {
    const char* szClass;
    const char* szAmmo;
    int iMaxCarry;
};

const AmmoPickup g_rgAmmoPickupTable[] = {
    {"ammo_glockclip", "9mm", 250},     {"ammo_9mmclip", "9mm", 250},
    {"ammo_9mmAR", "9mm", 250},         {"ammo_9mmbox", "9mm", 250},
    {"ammo_mp5clip", "9mm", 250},       {"ammo_chainboxclip", "9mm", 250},
    {"ammo_mp5grenades", "ARgrenades", 10}, {"ammo_ARgrenades", "ARgrenades", 10},
    {"ammo_buckshot", "buckshot", 125}, {"ammo_crossbow", "bolts", 50},
    {"ammo_357", "357", 36},            {"ammo_rpgclip", "rockets", 5},
    {"ammo_egonclip", "uranium", 100},  {"ammo_gaussclip", "uranium", 100},
    {"", nullptr, 0},
};

const AmmoPickup* AmmoPickupOf(const char* className) {
    for (const AmmoPickup* row = g_rgAmmoPickupTable; row->szClass[0]; ++row)
        if (std::strcmp(row->szClass, className) == 0) return row;
    return nullptr;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The list an entity of the scan goes to; -1 when it is none of them (or hidden, or carried).
int ListOf(const CBaseEntity* entity) {
    const char* name = entity->pev->className;
    if (!name) return -1;
    const bool drawn = !(entity->pev->effects & kEfNoDraw);
    if (StartsWith(name, "weapon_")) return !entity->pev->owner && drawn ? ITEMTYPE_WEAPON : -1;
    if (StartsWith(name, "ammo_")) return drawn ? ITEMTYPE_AMMO : -1;
    if (std::strcmp(name, "weaponbox") == 0) return drawn ? ITEMTYPE_WEAPONBOX : -1;
    if (std::strcmp(name, "item_healthkit") == 0) return drawn ? ITEMTYPE_HEALTHKIT : -1;
    if (std::strcmp(name, "func_healthcharger") == 0) return ITEMTYPE_HEALTHCHARGER;
    if (std::strcmp(name, "func_recharge") == 0) return ITEMTYPE_ARMORCHARGER;
    if (std::strcmp(name, "func_ladder") == 0) return ITEMTYPE_LADDER;
    return -1;
}

// The entry of a type's list that an index names, or null.
const CItemList* ListWith(const CItemList (&lists)[ITEMTYPE_COUNT], int type, int index) {
    if (type < 0 || type >= ITEMTYPE_COUNT || index < 0) return nullptr;
    const CItemList& list = lists[type];
    return index < list.m_cItems ? &list : nullptr;
}

// Whether a measure of a type goes to the listed entity as it stands now (true) or to the
// position stored at the scan (false).
enum Measure { kYaw, kDistance, kPitch };
constexpr bool kToEntity[ITEMTYPE_COUNT][3] = {
    {true, true, true},     // weapons
    {true, true, true},     // ammunition
    {false, false, false},  // weapon boxes
    {false, false, false},  // ladders
    {false, true, false},   // health kits
    {true, true, true},     // health chargers
    {true, false, true},    // armour chargers
};

// The nearest valid entry that can be seen, the first of equal distances; -1 for none. An
// entry is looked at only when it could win, so each costs at most one sight test.
template <class SeenFn, class DistanceFn>
int NearestSeen(const CItemList& list, SeenFn seen, DistanceFn distance) {
    int best = -1, bestDistance = 0;
    for (int i = 0; i < list.m_cItems; ++i) {
        if (!list.IsValid(i)) continue;
        const int d = distance(i);
        if (best >= 0 && d >= bestDistance) continue;
        if (!seen(i)) continue;
        best = i;
        bestDistance = d;
    }
    return best;
}

}  // namespace

// ---- the lists

void CItemList::Add(CBaseEntity* entity) {
    if (m_cItems >= kItemListCapacity) return;
    const EntVars& v = *entity->pev;
    m_rgpEntities[m_cItems] = entity;
    m_rgpEdicts[m_cItems] = entity->edict();
    m_rgiSerials[m_cItems] = entity->edict()->serialNumber;
    m_rgvecPositions[m_cItems] =
        std::strcmp(v.className, "func_ladder") == 0 ? v.absMin + v.size * 0.5f : v.origin;
    ++m_cItems;
}

// The record is still in use, not about to be freed, and carries the same object: a freed
// record given to a new entity has a new serial number (and a new object).
bool CItemList::IsValid(int i) const {
    if (i < 0 || i >= m_cItems) return false;
    const Edict* e = m_rgpEdicts[i];
    return e && !e->free && !(e->v.flags & kFlKillMe) && e->serialNumber == m_rgiSerials[i] &&
           e->privateData == static_cast<void*>(m_rgpEntities[i]);
}

void CItemList::Print() const {
    ServerPrintf("SURROUNDING ITEMS:\n");
    for (int i = 0; i < m_cItems; ++i)
        if (IsValid(i)) ServerPrintf("  %s\n", m_rgpEntities[i]->pev->className);
}

// Spread over the tenths of a second by player number (the first time is set at spawn), so
// that bots do not all search in the same frame.
void CBot::ScanItems() {
    const double now = GameTime();
    if (m_flNextItemScan > now) return;
    for (CItemList& list : m_rgItemLists) list.Clear();
    for (CBaseEntity* e = FindEntityInSphere(nullptr, pev->origin, kScanRadius); e;
         e = FindEntityInSphere(e, pev->origin, kScanRadius)) {
        const int d = DistanceToEntity(e);
        if (d == 0 || d > kScanDistance) continue;
        const int list = ListOf(e);
        if (list >= 0) m_rgItemLists[list].Add(e);
    }
    m_flNextItemScan = static_cast<float>(now + kScanInterval);
}

// ---- the nearest visible item

int CBot::NearestVisibleEntity(const CItemList& list) {
    return NearestSeen(
        list, [&](int i) { return CanSeeEntity(list.m_rgpEntities[i]); },
        [&](int i) { return DistanceToEntity(list.m_rgpEntities[i]); });
}

int CBot::NearestVisiblePosition(const CItemList& list) {
    return NearestSeen(
        list, [&](int i) { return CanSeePoint(list.m_rgvecPositions[i]); },
        [&](int i) { return DistanceToPoint(list.m_rgvecPositions[i]); });
}

// A ladder needs no view cone, only a clear line from the eye.
int CBot::NearestLadder(const CItemList& list) {
    return NearestSeen(
        list, [&](int i) { return IsVisible(list.m_rgpEntities[i]); },
        [&](int i) { return DistanceToEntity(list.m_rgpEntities[i]); });
}

int CBot::NearestItem(int type) {
    switch (type) {
        case ITEMTYPE_WEAPON:
        case ITEMTYPE_AMMO:
        case ITEMTYPE_HEALTHKIT:
        case ITEMTYPE_HEALTHCHARGER:
        case ITEMTYPE_ARMORCHARGER:
            return NearestVisibleEntity(m_rgItemLists[type]);
        case ITEMTYPE_WEAPONBOX:
            return NearestVisiblePosition(m_rgItemLists[type]);
        case ITEMTYPE_LADDER:
            return NearestLadder(m_rgItemLists[type]);
        default:
            return -1;
    }
}

// ---- measures to a listed item; an entity measure of an entry that no longer names its
// entity answers none

float CBot::YawToItem(int type, int index) {
    const CItemList* list = ListWith(m_rgItemLists, type, index);
    if (!list) return 0.0f;
    if (!kToEntity[type][kYaw]) return YawToPoint(list->m_rgvecPositions[index]);
    return list->IsValid(index) ? YawToEntity(list->m_rgpEntities[index]) : 0.0f;
}

int CBot::DistanceToItem(int type, int index) {
    const CItemList* list = ListWith(m_rgItemLists, type, index);
    if (!list) return 0;
    if (!kToEntity[type][kDistance]) return DistanceToPoint(list->m_rgvecPositions[index]);
    return list->IsValid(index) ? DistanceToEntity(list->m_rgpEntities[index]) : 0;
}

float CBot::PitchToItem(int type, int index) {
    const CItemList* list = ListWith(m_rgItemLists, type, index);
    if (!list) return 0.0f;
    if (!kToEntity[type][kPitch]) return PitchToPoint(list->m_rgvecPositions[index]);
    return list->IsValid(index) ? PitchToEntity(list->m_rgpEntities[index]) : 0.0f;
}

// Whether taking the item would do the bot good.
bool CBot::CanGetItem(int type, int index) {
    if (index < 0 || type < 0 || type >= ITEMTYPE_COUNT) return false;
    const CItemList& list = m_rgItemLists[type];
    const bool listed = index < list.m_cItems;
    switch (type) {
        case ITEMTYPE_WEAPON:
            if (!listed || !list.IsValid(index)) return false;
            return PossessesGun(WeaponNumberOfItem(dynamic_cast<CBasePlayerItem*>(list.m_rgpEntities[index])));
        case ITEMTYPE_AMMO: {
            if (!listed || !list.IsValid(index)) return false;
            const AmmoPickup* row = AmmoPickupOf(list.m_rgpEntities[index]->pev->className);
            // every ammunition class of the game has a row; another class is nothing to take
            if (!row || !g_pGameRules) return false;
            return g_pGameRules->CanHaveAmmo(this, row->szAmmo, row->iMaxCarry);
        }
        case ITEMTYPE_WEAPONBOX:
            return listed;
        case ITEMTYPE_LADDER:
            return false;
        case ITEMTYPE_HEALTHKIT:
            return pev->health < kFullHealth;
        default:   // both kinds of charger test the bot's health
            if (!listed || !list.IsValid(index)) return false;
            return list.m_rgpEntities[index]->pev->frame == 0.0f && pev->health < kFullHealth;
    }
}
