// The game's tables as the bot framework looks them up: weapon class by weapon number,
// ammunition by name, the ammunition lying in the maps, and the death notice's weapon names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/game/cbase.h"
#include "platform/game/gamerules.h"
#include "platform/game/items.h"
#include "platform/game/weapons.h"

namespace {

// Holds the game's lookup functions to literal rows, so a change to a table has to be made here as
// well. Where a table can be searched two ways, a case goes there and back: number to record to
// class name, or name to index to name. The cases share no state and can run in any order. Loops
// put the current row in the failure message, and pointers are asserted before they are read.
TEST(WeaponTable, EachWeaponNumberNamesItsClassAndFiveNamesNone) {
    // The position in the array is the weapon number. Null marks a number without a weapon: 0 and
    // 5.
    const char* const classes[] = {
        nullptr,           "weapon_crowbar", "weapon_9mmhandgun", "weapon_357",
        "weapon_9mmAR",    nullptr,          "weapon_crossbow",   "weapon_shotgun",
        "weapon_rpg",      "weapon_gauss",   "weapon_egon",       "weapon_hornetgun",
        "weapon_handgrenade", "weapon_tripmine", "weapon_satchel", "weapon_snark",
    };
    for (int id = 0; id < 16; ++id) {
        SCOPED_TRACE(id);
        const ItemInfo* info = ItemInfoForId(id);
        if (!classes[id]) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->className, classes[id]);
        EXPECT_EQ(info->id, id);
        // Compares pointers, so both lookups have to return the same record, not two with equal
        // contents.
        EXPECT_EQ(ItemInfoForClass(classes[id]), info);
        EXPECT_NE(FindEntityFactory(classes[id]), nullptr);   // maps and "give" can make it
    }
    // One below the range, the first number past the array above, and one well beyond it.
    for (int id : {-1, 16, 32}) EXPECT_EQ(ItemInfoForId(id), nullptr) << id;
    // Class names are compared exactly.
    EXPECT_EQ(ItemInfoForClass("weapon_9mmar"), nullptr);
}

TEST(AmmoTable, NamesAreFoundWithoutRegardToCaseAndUnknownOnesAreMinusOne) {
    struct Row {
        const char* name;
        int maxCarry;
    };
    // The spelling counts here: the name read back from the index is compared exactly, although
    // the search ignores case.
    const Row rows[] = {
        {"9mm", 250},         {"357", 36},         {"buckshot", 125},    {"bolts", 50},
        {"rockets", 5},       {"uranium", 100},    {"ARgrenades", 10},   {"Hand Grenade", 10},
        {"Trip Mine", 5},     {"Satchel Charge", 5}, {"Snarks", 15},     {"Hornets", 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int index = AmmoIndexOf(r.name);
        // Index 0 is refused along with -1: registered ammunition counts from 1.
        ASSERT_GT(index, 0);
        EXPECT_STREQ(AmmoNameOf(index), r.name);
        EXPECT_EQ(MaxAmmoCarry(index), r.maxCarry);
        std::string upper = r.name;
        // The inner cast keeps a negative char out of toupper, which is undefined for it.
        // "buckshot" is looked up again as "BUCKSHOT" and must give the same index.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(AmmoIndexOf(upper.c_str()), index);
    }
    // Near misses show that the whole name has to match: "Hand" stops short of "Hand Grenade" and
    // "Hand Grenades" runs past it.
    for (const char* unknown : {"", "9mmx", "Hand", "Hand Grenades"})
        EXPECT_EQ(AmmoIndexOf(unknown), -1) << unknown;
    EXPECT_EQ(AmmoIndexOf(nullptr), -1);
    // The weapons that need ammunition name registered ammunition.
    for (int id = 1; id < kMaxWeapons; ++id) {
        const ItemInfo* info = ItemInfoForId(id);
        if (!info) continue;
        // A null name means the weapon has no ammunition of that kind, so there is nothing to look
        // up.
        if (info->ammo1) {
            EXPECT_GT(AmmoIndexOf(info->ammo1), 0) << info->className;
        }
        if (info->ammo2) {
            EXPECT_GT(AmmoIndexOf(info->ammo2), 0) << info->className;
        }
    }
}

// The carry limit can be read from the pickup and from the ammunition's own entry. Each row checks
// both against one number, so they can't drift apart.
TEST(AmmoPickups, EveryAmmoClassCarriesItsAmmunitionUpToItsLimit) {
    struct Row {
        const char* className;
        const char* ammo;
        int maxCarry;
    };
    const Row rows[] = {
        {"ammo_glockclip", "9mm", 250},         {"ammo_9mmclip", "9mm", 250},
        {"ammo_9mmAR", "9mm", 250},             {"ammo_9mmbox", "9mm", 250},
        {"ammo_mp5clip", "9mm", 250},           {"ammo_chainboxclip", "9mm", 250},
        {"ammo_mp5grenades", "ARgrenades", 10}, {"ammo_ARgrenades", "ARgrenades", 10},
        {"ammo_buckshot", "buckshot", 125},     {"ammo_crossbow", "bolts", 50},
        {"ammo_357", "357", 36},                {"ammo_rpgclip", "rockets", 5},
        {"ammo_egonclip", "uranium", 100},      {"ammo_gaussclip", "uranium", 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        const AmmoPickup* pickup = AmmoPickupForClass(r.className);
        ASSERT_NE(pickup, nullptr);
        EXPECT_STREQ(pickup->ammoName, r.ammo);
        EXPECT_EQ(pickup->maxCarry, r.maxCarry);
        EXPECT_GT(pickup->amount, 0);
        EXPECT_NE(FindEntityFactory(r.className), nullptr);
        EXPECT_EQ(MaxAmmoCarry(r.ammo), r.maxCarry);   // a weapon's ammunition stops there too
    }
    // "ammo_9mmar" differs from a listed class only in case, so this lookup is exact, unlike the
    // one for ammunition names.
    for (const char* other : {"ammo_9mmar", "ammo_", "weapon_shotgun", ""})
        EXPECT_EQ(AmmoPickupForClass(other), nullptr) << other;
}

struct NoticeCase {
    const char* inflictor;   // class of the inflictor; null: none
    const char* weapon;      // the name the death notice gives
};

class DeathNoticeName : public ::testing::TestWithParam<NoticeCase> {};

// A killer that is no client: the inflictor's class names the weapon.
TEST_P(DeathNoticeName, CutsOneLeadingPrefixOfTheInflictorsClass) {
    const NoticeCase& c = GetParam();
    EntVars inflictor;
    inflictor.className = c.inflictor;
    char name[64];
    // The null first argument stands for the missing client killer. A row without a class passes
    // no inflictor at all, which must give "world", while an inflictor of class "worldspawn" keeps
    // its full name.
    CDeathmatchRules::DeathNoticeWeaponName(nullptr, c.inflictor ? &inflictor : nullptr, name,
                                            sizeof name);
    EXPECT_STREQ(name, c.weapon);
}

// "monster_func_tank" loses "monster_" but keeps "func_", so cutting happens once. "weapon_"
// leaves an empty name, "func" has no underscore and stays whole, and "rpg_" is not a prefix that
// gets cut.
INSTANTIATE_TEST_SUITE_P(
    Classes, DeathNoticeName,
    ::testing::Values(NoticeCase{nullptr, "world"}, NoticeCase{"worldspawn", "worldspawn"},
                      NoticeCase{"weapon_crowbar", "crowbar"}, NoticeCase{"monster_satchel", "satchel"},
                      NoticeCase{"func_door", "door"}, NoticeCase{"rpg_rocket", "rpg_rocket"},
                      NoticeCase{"monster_func_tank", "func_tank"},
                      NoticeCase{"weapon_monster_x", "monster_x"}, NoticeCase{"weapon_", ""},
                      NoticeCase{"func", "func"}));

TEST(DeathNoticeName, SwapsTheTwoCodeNamesForDisplayAndBack) {
    struct Row {
        const char* code;
        const char* shown;
    };
    const Row rows[] = {{"egon", "gluon gun"}, {"gauss", "tau_cannon"}, {"crowbar", "crowbar"},
                        {"worldspawn", "worldspawn"}};
    for (const Row& r : rows) {
        char name[64];
        // Both functions rewrite the name in place, and "gluon gun" is longer than "egon", so the
        // code name is copied into a roomier buffer first.
        std::snprintf(name, sizeof name, "%s", r.code);
        CDeathmatchRules::DisplayWeaponName(name, sizeof name);
        EXPECT_STREQ(name, r.shown);
        // Starts from the display name the previous call left in the buffer, so the pair must undo
        // each other. Names without a special form pass through both unchanged.
        CDeathmatchRules::TallyWeaponName(name, sizeof name);
        EXPECT_STREQ(name, r.code);
    }
}

}  // namespace
