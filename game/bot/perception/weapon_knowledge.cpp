// What a bot knows of its weapons: the number of the one in hand, which it carries, and how
// much ammunition it has.
#include <cstring>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "platform/game/weapons.h"

namespace {

struct WeaponNumber {
    int number;
    const char* className;
};

// Number 5 names no weapon; 0 stands for none.
constexpr WeaponNumber kWeaponNumbers[] = {
    {1, "weapon_crowbar"}, {2, "weapon_9mmhandgun"}, {3, "weapon_357"},       {4, "weapon_9mmAR"},
    {6, "weapon_crossbow"}, {7, "weapon_shotgun"},   {8, "weapon_rpg"},       {9, "weapon_gauss"},
    {10, "weapon_egon"},   {11, "weapon_hornetgun"}, {12, "weapon_handgrenade"}, {13, "weapon_tripmine"},
    {14, "weapon_satchel"}, {15, "weapon_snark"},
};

constexpr int kMaxWeaponNumber = 15;

// The carried ammunition at an index; an index of -1 (no such ammunition) holds none.
int CarriedAt(const CBasePlayer& player, int index) {
    const int amount = player.AmmoInventory(index);
    return amount < 0 ? 0 : amount;
}

// The index of each ammunition the weapon numbers use, looked up once: the game's table of
// ammunition is fixed.
struct AmmoIndices {
    int nineMm = AmmoIndexOf("9mm"), magnum = AmmoIndexOf("357"), bolts = AmmoIndexOf("bolts");
    int buckshot = AmmoIndexOf("buckshot"), rockets = AmmoIndexOf("rockets");
    int uranium = AmmoIndexOf("uranium"), grenades = AmmoIndexOf("Hand Grenade");
    int tripMines = AmmoIndexOf("Trip Mine"), satchels = AmmoIndexOf("Satchel Charge");
    int snarks = AmmoIndexOf("Snarks");
};

const AmmoIndices& Ammo() {
    static const AmmoIndices indices;
    return indices;
}

}  // namespace

int WeaponNumberOfItem(CBasePlayerItem* item) {
    if (!item) return 0;
    const ItemInfo* info = ItemInfoForId(item->m_iId);
    const char* name = info ? info->className : nullptr;
    if (!name || !*name) return 0;
    for (const WeaponNumber& w : kWeaponNumbers)
        if (std::strcmp(name, w.className) == 0) return w.number;
    return 0;
}

int CBot::GetCurrentWeapon() {
    return WeaponNumberOfItem(m_pActiveItem);
}

bool CBot::PossessesGun(int weapon) {
    if (weapon < 1 || weapon > kMaxWeaponNumber) return false;
    return (pev->weapons & (1 << weapon)) != 0;
}

int CBot::PrimaryAmmoInStock(int weapon) {
    switch (weapon) {
        case 1: return 1;
        case 2:
        case 4: return CarriedAt(*this, Ammo().nineMm);
        case 3: return CarriedAt(*this, Ammo().magnum);
        case 6: return CarriedAt(*this, Ammo().bolts);
        case 7: return CarriedAt(*this, Ammo().buckshot);
        case 8: return CarriedAt(*this, Ammo().rockets);
        case 9:
        case 10: return CarriedAt(*this, Ammo().uranium);
        case 11: return 8;
        case 12: return CarriedAt(*this, Ammo().grenades);
        case 13: return CarriedAt(*this, Ammo().tripMines);
        case 14: return CarriedAt(*this, Ammo().satchels);
        case 15: return CarriedAt(*this, Ammo().snarks);
        default: return 0;
    }
}

// The weapon in hand's, whatever number the Mindlet names.
int CBot::SecondaryAmmoInStock(int) {
    return m_pActiveItem ? CarriedAt(*this, m_pActiveItem->m_iSecondaryAmmoType) : 0;
}

// A weapon without a clip shoots from what is carried.
int CBot::AmmoInClip() {
    if (!m_pActiveItem) return 0;
    if (m_pActiveItem->m_iClip != -1) return m_pActiveItem->m_iClip;
    return CarriedAt(*this, m_pActiveItem->m_iPrimaryAmmoType);
}
