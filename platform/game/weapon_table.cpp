// The values of every weapon and every kind of ammunition, in one place.
#include <cstring>

#include "platform/game/util.h"
#include "platform/game/weapons.h"

namespace {

using K = FireKind;

// Holds the fixed values of weapons and ammunition and answers lookups into them by id, class
// name, ammunition name or index. The two tables are tied by ammunition names: a weapon row names
// its ammunition as text, and AmmoIndexOf turns that text into the index under which counts are
// kept. The data is constant, so lookups need no set-up and the pointers they return stay valid.
// Unknown input yields null, -1 or 0 instead of an error, and callers test for that.
struct AmmoRow {
    const char* name;
    int maxCarry;
};

// Index = ammunition index; 0 is unused so that a zeroed index never names ammunition.
constexpr AmmoRow kAmmo[] = {
    {nullptr, 0},
    {"9mm", 250},
    {"357", 36},
    {"buckshot", 125},
    {"bolts", 50},
    {"rockets", 5},
    {"uranium", 100},
    {"ARgrenades", 10},
    {"Hand Grenade", 10},
    {"Trip Mine", 5},
    {"Satchel Charge", 5},
    {"Snarks", 15},
    {"Hornets", 8},
};
constexpr int kAmmoCount = static_cast<int>(sizeof kAmmo / sizeof kAmmo[0]);
// Ammunition indexes subscript count arrays such as the weapon box's, whose limit is
// kMaxAmmoSlots, so a table that outgrew them must not compile.
static_assert(kAmmoCount <= kMaxAmmoSlots);

// FireMode: kind, ammo per shot, damage, pellets, spread, delay, range (or blast radius),
// volume, uses secondary ammunition.
const ItemInfo kWeapons[kMaxWeapons] = {
    {},
    {kWeaponCrowbar, "weapon_crowbar", nullptr, nullptr, -1, 0, 0, 0.0f, 0,
     {K::kMelee, 0, 25.0f, 1, 0.0f, 0.5f, 64.0f, 0, false}, {}},
    {kWeapon9mmHandgun, "weapon_9mmhandgun", "9mm", nullptr, 17, 17, 0, 1.5f, 10,
     {K::kHitscan, 1, 8.0f, 1, 0.01f, 0.3f, 8192.0f, kNormalGunVolume, false},
     {K::kHitscan, 1, 8.0f, 1, 0.1f, 0.2f, 8192.0f, kNormalGunVolume, false}},
    {kWeapon357, "weapon_357", "357", nullptr, 6, 6, 0, 2.0f, 15,
     {K::kHitscan, 1, 40.0f, 1, 0.01f, 0.75f, 8192.0f, kLoudGunVolume, false}, {}},
    {kWeapon9mmAR, "weapon_9mmAR", "9mm", "ARgrenades", 50, 25, 2, 1.5f, 15,
     {K::kHitscan, 1, 5.0f, 1, 0.06f, 0.1f, 8192.0f, kNormalGunVolume, false},
     {K::kContactGrenade, 1, 100.0f, 1, 0.0f, 1.0f, 250.0f, kLoudGunVolume, true}},
    {},   // 5 names no weapon
    {kWeaponCrossbow, "weapon_crossbow", "bolts", nullptr, 5, 5, 0, 4.5f, 10,
     {K::kHitscan, 1, 50.0f, 1, 0.0f, 0.75f, 8192.0f, kQuietGunVolume, false}, {}},
    {kWeaponShotgun, "weapon_shotgun", "buckshot", nullptr, 8, 12, 0, 1.5f, 15,
     {K::kHitscan, 1, 6.0f, 6, 0.08f, 0.75f, 2048.0f, kLoudGunVolume, false},
     {K::kHitscan, 2, 6.0f, 12, 0.1f, 1.5f, 2048.0f, kLoudGunVolume, false}},
    {kWeaponRpg, "weapon_rpg", "rockets", nullptr, 1, 1, 0, 2.0f, 20,
     {K::kRocket, 1, 120.0f, 1, 0.0f, 1.5f, 250.0f, kLoudGunVolume, false}, {}},
    {kWeaponGauss, "weapon_gauss", "uranium", nullptr, -1, 20, 0, 0.0f, 20,
     {K::kHitscan, 2, 20.0f, 1, 0.0f, 0.2f, 8192.0f, kLoudGunVolume, false},
     {K::kHitscan, 5, 50.0f, 1, 0.0f, 1.0f, 8192.0f, kLoudGunVolume, false}},
    {kWeaponEgon, "weapon_egon", "uranium", nullptr, -1, 20, 0, 0.0f, 20,
     {K::kHitscan, 1, 14.0f, 1, 0.0f, 0.1f, 2048.0f, kNormalGunVolume, false}, {}},
    {kWeaponHornetGun, "weapon_hornetgun", "Hornets", nullptr, -1, 8, 0, 0.0f, 10,
     {K::kHornet, 1, 10.0f, 1, 0.0f, 0.25f, 0.0f, kQuietGunVolume, false},
     {K::kHornet, 1, 10.0f, 1, 0.1f, 0.1f, 0.0f, kQuietGunVolume, false}},
    {kWeaponHandGrenade, "weapon_handgrenade", "Hand Grenade", nullptr, -1, 5, 0, 0.0f, 5,
     {K::kTimedGrenade, 1, 100.0f, 1, 0.0f, 1.0f, 250.0f, kQuietGunVolume, false}, {}},
    {kWeaponTripmine, "weapon_tripmine", "Trip Mine", nullptr, -1, 1, 0, 0.0f, -10,
     {K::kTripmine, 1, 150.0f, 1, 0.0f, 0.3f, 300.0f, 0, false}, {}},
    {kWeaponSatchel, "weapon_satchel", "Satchel Charge", nullptr, -1, 1, 0, 0.0f, -10,
     {K::kSatchel, 1, 150.0f, 1, 0.0f, 1.0f, 300.0f, 0, false},
     {K::kSatchel, 1, 150.0f, 1, 0.0f, 1.0f, 300.0f, 0, false}},
    {kWeaponSnark, "weapon_snark", "Snarks", nullptr, -1, 5, 0, 0.0f, 5,
     {K::kSnark, 1, 10.0f, 1, 0.0f, 0.3f, 0.0f, kQuietGunVolume, false}, {}},
};

}  // namespace

// The id is the row number itself, so a row must stand at the position of its id. Unused rows have
// a null class name and give null: id 5 passes the range test but still finds nothing.
const ItemInfo* ItemInfoForId(int id) {
    if (id <= 0 || id >= kMaxWeapons || !kWeapons[id].className) return nullptr;
    return &kWeapons[id];
}

// Matches the exact spelling, case included, unlike AmmoIndexOf. Empty rows are skipped before
// strcmp, which must not be given their null name.
const ItemInfo* ItemInfoForClass(const char* className) {
    if (!className) return nullptr;
    for (const ItemInfo& info : kWeapons) {
        if (info.className && std::strcmp(info.className, className) == 0) return &info;
    }
    return nullptr;
}

// Ignores case and gives -1 for a null, empty or unknown name. The search starts at 1 because row
// 0 has no name to compare.
int AmmoIndexOf(const char* name) {
    if (!name || !*name) return -1;
    for (int i = 1; i < kAmmoCount; ++i) {
        if (EqualNoCase(kAmmo[i].name, name)) return i;
    }
    return -1;
}

// Index 0, negative indexes and those past the table give null, so the -1 of a failed AmmoIndexOf
// may be passed straight in.
const char* AmmoNameOf(int index) {
    return (index > 0 && index < kAmmoCount) ? kAmmo[index].name : nullptr;
}

int MaxAmmoCarry(int index) { return (index > 0 && index < kAmmoCount) ? kAmmo[index].maxCarry : 0; }

// An unknown or null name becomes index -1 and so a limit of 0. "hornets" finds index 12 and gives
// 8.
int MaxAmmoCarry(const char* name) { return MaxAmmoCarry(AmmoIndexOf(name)); }
