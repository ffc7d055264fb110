/*
 * Tests the map text parser and the maps shipped with the mod. The first half feeds ParseMapText
 * short texts built in place and checks what lands in the MapFile, or the exact error text. Errors
 * come in two kinds: those that fail the whole parse, with file and line in the message, and bad
 * numbers in an ordinary entity's key, which stay with that MapKey while parsing goes on. The
 * second half reads the real map files, so it needs the source tree, and uses MapWorld's collision
 * to check where spawns and items stand.
 */
#include <cmath>
#include <set>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/engine/world/tests/map_world.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

using testing::KeyOf;
using testing::MapPath;
using testing::ParseVec;

// A world whose "message" line is `length` characters long.
std::string WorldWithLine(size_t length) {
    return "{\n\"classname\" \"worldspawn\"\n\"message\" \"" + std::string(length - 12, 'x') + "\"\n}\n";
}

TEST(MapText, ReadsKeysBoxesAndSkipsCommentsAndBlankLines) {
    const std::string text =
        "// a comment\r\n"
        "{\r\n"
        "  \"classname\" \"worldspawn\"\r\n"
        "\t\"box\" \"10 20 30 -10 -20 -30\"\r\n"
        "\r\n"
        "}\n"
        "{\n"
        "\"classname\" \"func_wall\"\n"
        "\"rendermode\" \"2\"\n"
        "\"box\" \"0 0 0 8 8 8\"\n"
        "\"box\" \"8 0 0 16 8 8\"\n"
        "\"message\" \"two words\"\n"
        "}";
    MapFile map;
    std::string error;
    ASSERT_TRUE(ParseMapText(text, "t.map", &map, &error)) << error;
    ASSERT_EQ(map.entities.size(), 2u);
    const MapEntity& world = map.entities[0];
    EXPECT_EQ(world.className, "worldspawn");
    EXPECT_EQ(world.line, 2);
    ASSERT_EQ(world.boxes.size(), 1u);
    // The text gives the larger corner first, so this holds only if the parser sorts the two
    // corners on each axis.
    EXPECT_EQ(world.boxes[0].min, (Vec3{-10, -20, -30}));
    EXPECT_EQ(world.boxes[0].max, (Vec3{10, 20, 30}));
    const MapEntity& wall = map.entities[1];
    EXPECT_EQ(wall.boxes.size(), 2u);
    ASSERT_EQ(wall.keys.size(), 3u);   // "box" is not handed on
    EXPECT_EQ(wall.keys[0].key, "classname");
    EXPECT_EQ(wall.keys[1].line, 9);
    EXPECT_EQ(wall.keys[2].value, "two words");

    // a line at the limit is read (one past it is refused: MapErrors)
    ASSERT_TRUE(ParseMapText(WorldWithLine(4096), "t.map", &map, &error)) << error;
    // The same `map` was parsed into twice. Had the second parse appended, entity 0 would still be
    // the old world, whose last key is "classname".
    EXPECT_EQ(map.entities[0].keys.back().value.size(), 4096u - 12);
}

struct BadMap {
    // Also becomes the test's name, so two rows must still differ once spaces have turned into
    // underscores.
    const char* what;
    std::string text;
    const char* error;
};

// googletest finds PrintTo through the argument's namespace and uses it to show the parameter;
// without it a failure would print the struct as raw bytes.
void PrintTo(const BadMap& c, std::ostream* os) { *os << c.what; }

class MapErrors : public ::testing::TestWithParam<BadMap> {};

TEST_P(MapErrors, NameFileAndLine) {
    MapFile map;
    // No text in the table holds three entities, so a parser that cleared, replaced or extended
    // the map before failing would change this count.
    map.entities.resize(3);   // must stay untouched on failure
    std::string error;
    EXPECT_FALSE(ParseMapText(GetParam().text, "maps/bad.map", &map, &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(map.entities.size(), 3u);
}

std::string WorldText() { return "{\n\"classname\" \"worldspawn\"\n}\n"; }

INSTANTIATE_TEST_SUITE_P(
    Table, MapErrors,
    ::testing::Values(
        BadMap{"bad number in a box",
               "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1x 1 1\"\n}\n",
               "maps/bad.map:3: bad number \"1x\" in \"box\""},
        BadMap{"box with five numbers",
               "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1\"\n}\n",
               "maps/bad.map:3: \"box\" needs 6 numbers, found 5"},
        BadMap{"box with seven numbers",
               "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 1 1\"\n}\n",
               "maps/bad.map:3: \"box\" needs 6 numbers, found 7"},
        BadMap{"not a finite number",
               "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 nan 1 1\"\n}\n",
               "maps/bad.map:3: bad number \"nan\" in \"box\""},
        BadMap{"bad origin of the world",
               "{\n\"classname\" \"worldspawn\"\n\"origin\" \"0 zero 0\"\n}\n",
               "maps/bad.map:3: bad number \"zero\" in \"origin\""},
        BadMap{"bad box after a bad value",
               "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_wall\"\n"
               "\"origin\" \"x y z\"\n\"box\" \"0 0 0 1 1\"\n}\n",
               "maps/bad.map:7: \"box\" needs 6 numbers, found 5"},
        BadMap{"missing closing brace",
               "\n{\n\"classname\" \"worldspawn\"\n",
               "maps/bad.map:2: '{' is never closed"},
        BadMap{"opening brace inside an entity",
               "{\n\"classname\" \"worldspawn\"\n{\n}\n",
               "maps/bad.map:3: '{' inside an entity (missing '}' before it?)"},
        BadMap{"extra closing brace",
               "{\n\"classname\" \"worldspawn\"\n}\n}\n",
               "maps/bad.map:4: '}' without an opening '{'"},
        BadMap{"unquoted key",
               "{\nclassname \"worldspawn\"\n}\n",
               "maps/bad.map:2: expected a quoted key, '{' or '}'"},
        BadMap{"missing value",
               "{\n\"classname\"\n}\n",
               "maps/bad.map:2: missing value for key \"classname\""},
        BadMap{"unquoted value",
               "{\n\"classname\" worldspawn\n}\n",
               "maps/bad.map:2: the value of \"classname\" is not quoted"},
        BadMap{"text after the value",
               "{\n\"classname\" \"worldspawn\" x\n}\n",
               "maps/bad.map:2: text after the value of \"classname\""},
        BadMap{"unclosed quote",
               "{\n\"classname\" \"worldspawn\n}\n",
               "maps/bad.map:2: the value's quote of \"classname\" is not closed"},
        BadMap{"key outside an entity",
               "\"classname\" \"worldspawn\"\n",
               "maps/bad.map:1: key \"classname\" outside an entity"},
        BadMap{"first entity not worldspawn",
               "// first\n{\n\"classname\" \"info_player_deathmatch\"\n}\n",
               "maps/bad.map:2: the first entity is \"info_player_deathmatch\", it must be "
               "\"worldspawn\""},
        BadMap{"second worldspawn",
               "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"worldspawn\"\n}\n",
               "maps/bad.map:4: a second \"worldspawn\" entity"},
        BadMap{"no entities", "// nothing\n",
               "maps/bad.map:1: no entities, the first must be \"worldspawn\""},
        BadMap{"a line just past the limit", WorldWithLine(4097), "maps/bad.map:3: line too long"},
        BadMap{"a line far past the limit", WorldWithLine(1 << 20), "maps/bad.map:3: line too long"}),
    [](const ::testing::TestParamInfo<BadMap>& info) {
        // googletest takes only letters, digits and underscores in a parameter's name, so "bad
        // number in a box" becomes "bad_number_in_a_box".
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

// `error` has no file or line here, since the position is kept apart in MapKey::line.
struct BadValue {
    const char* key;
    const char* value;
    const char* error;
};
void PrintTo(const BadValue& c, std::ostream* os) { *os << c.key << " \"" << c.value << "\""; }

class MapValueErrors : public ::testing::TestWithParam<BadValue> {};

// A bad number in an entity's key is kept with the key, for the loader to skip that entity;
// the rest of the file reads on.
TEST_P(MapValueErrors, StayWithTheirKeyAndTheFileReadsOn) {
    const BadValue& c = GetParam();
    const std::string text = WorldText() + "{\n\"classname\" \"ammo_357\"\n\"" + c.key + "\" \"" +
                             c.value + "\"\n}\n{\n\"classname\" \"item_healthkit\"\n\"origin\" \"1 2 3\"\n}\n";
    MapFile map;
    std::string error;
    ASSERT_TRUE(ParseMapText(text, "maps/bad.map", &map, &error)) << error;
    ASSERT_EQ(map.entities.size(), 3u);
    const MapEntity& bad = map.entities[1];
    ASSERT_EQ(bad.keys.size(), 2u);
    EXPECT_EQ(bad.keys[0].error, "");
    EXPECT_EQ(bad.keys[1].key, c.key);
    // The raw text is kept even though it could not be read as numbers.
    EXPECT_EQ(bad.keys[1].value, c.value);
    EXPECT_EQ(bad.keys[1].line, 6);
    EXPECT_EQ(bad.keys[1].error, c.error);
    for (const MapKey& k : map.entities[2].keys) EXPECT_EQ(k.error, "") << k.key;
}

// The rows cover text that is no number, too few and too many numbers, an empty value (found 0), a
// value that is not finite and one that is finite but out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, MapValueErrors,
    ::testing::Values(
        BadValue{"origin", "here", "bad number \"here\" in \"origin\""},
        BadValue{"origin", "1 2", "\"origin\" needs 3 numbers, found 2"},
        BadValue{"origin", "1 2 3 4", "\"origin\" needs 3 numbers, found 4"},
        BadValue{"origin", "0 0 70000", "number out of range \"70000\" in \"origin\""},
        BadValue{"origin", "", "\"origin\" needs 3 numbers, found 0"},
        BadValue{"angles", "0 inf 0", "bad number \"inf\" in \"angles\""},
        BadValue{"angle", "north", "bad number \"north\" in \"angle\""},
        BadValue{"rendermode", "2x", "bad number \"2x\" in \"rendermode\""},
        BadValue{"spawnflags", "1 2", "\"spawnflags\" needs 1 number, found 2"}),
    [](const ::testing::TestParamInfo<BadValue>& info) {
        // The index keeps names unique where a key appears in several rows: "origin_0" to
        // "origin_4", then "angles_5".
        return std::string(info.param.key) + "_" + std::to_string(info.index);
    });

TEST(MapFile, MissingFileIsReportedWithItsPath) {
    MapFile map;
    std::string error;
    EXPECT_FALSE(ParseMapFile("/nonexistent/none.map", &map, &error));
    // rfind with position 0 looks at the start only, so this is a prefix test and whatever follows
    // "cannot open" is left open.
    EXPECT_EQ(error.rfind("/nonexistent/none.map: cannot open", 0), 0u) << error;
}

int Count(const MapFile& map, const std::string& className) {
    int n = 0;
    // The comparison is a bool and adds 1 for a match, 0 otherwise.
    for (const MapEntity& e : map.entities) n += e.className == className;
    return n;
}

TEST(ShippedMaps, DepotHoldsEveryItemClassAndFeature) {
    MapFile map;
    std::string error;
    ASSERT_TRUE(ParseMapFile(MapPath("depot"), &map, &error)) << error;
    for (const char* cls :
         {"weapon_crowbar", "weapon_9mmhandgun", "weapon_357", "weapon_9mmAR", "weapon_crossbow",
          "weapon_shotgun", "weapon_rpg", "weapon_gauss", "weapon_egon", "weapon_hornetgun",
          "weapon_handgrenade", "weapon_tripmine", "weapon_satchel", "weapon_snark",
          "ammo_glockclip", "ammo_9mmclip", "ammo_9mmAR", "ammo_9mmbox", "ammo_mp5clip",
          "ammo_chainboxclip", "ammo_mp5grenades", "ammo_ARgrenades", "ammo_buckshot",
          "ammo_crossbow", "ammo_357", "ammo_rpgclip", "ammo_egonclip", "ammo_gaussclip",
          "item_healthkit", "func_ladder", "func_water", "func_healthcharger", "func_recharge"}) {
        EXPECT_GE(Count(map, cls), 1) << cls;
    }
    bool glass = false;
    for (const MapEntity& e : map.entities) {
        // KeyOf gives null for an absent key, so both pointers are tested below before a
        // std::string is made from them. The values are compared as text: "80.0" would not count
        // as "80".
        const char* mode = KeyOf(e, "rendermode");
        const char* amount = KeyOf(e, "renderamt");
        if (e.className == "func_wall" && mode && amount && std::string(mode) == "2" &&
            std::string(amount) == "80") {
            glass = true;
        }
    }
    EXPECT_TRUE(glass);
}

struct SpawnNeed {
    const char* map;
    int atLeast;
    float apart;   // no two spawn points closer than this
};
void PrintTo(const SpawnNeed& c, std::ostream* os) { *os << c.map; }

class ShippedSpawns : public ::testing::TestWithParam<SpawnNeed> {};

// Every spawn point and item stands on a flat floor, clear of walls; spawns are spread out.
TEST_P(ShippedSpawns, StandOnFloorsAndSpreadOut) {
    testing::MapWorld w(GetParam().map);
    ASSERT_TRUE(w.loaded());
    std::vector<Vec3> spawns;
    for (const MapEntity& e : w.map().entities) {
        // Brush entities are placed by their boxes and have no origin to check, so they drop out
        // here.
        if (!KeyOf(e, "origin")) continue;
        Vec3 origin = ParseVec(KeyOf(e, "origin"));
        bool spawn = e.className == "info_player_deathmatch";
        if (spawn) spawns.push_back(origin);
        // feet 36 below a spawn origin, 16 below an item's
        float feet = origin.z - (spawn ? 36.0f : 16.0f);
        // The centre of a standing player whose feet are at `feet`. For a spawn this is its own
        // origin; an item with origin z 16 has feet at 0 and is tested at 36, so a player must fit
        // where the item lies.
        Vec3 centre{origin.x, origin.y, feet + 36.0f};
        TraceResult fits;
        // Start and end are the same point, which makes the trace a test of whether the hull fits
        // there.
        w.collision().Trace(centre, centre, kPlayerMins, kPlayerMaxs, kTraceIgnoreMonsters,
                            nullptr, &fits);
        EXPECT_FALSE(fits.startSolid) << e.className << " at line " << e.line;
        TraceResult down;
        // The ray runs from 1 above to 8 below the expected floor. A floor exactly at `feet` is
        // hit after 1 of 9 units, a fraction of about 0.11; a fraction of 1 means nothing was hit.
        w.collision().TraceLine(Vec3{origin.x, origin.y, feet + 1}, Vec3{origin.x, origin.y, feet - 8},
                                kTraceIgnoreMonsters, nullptr, &down);
        EXPECT_LT(down.fraction, 1.0f) << e.className << " at line " << e.line;
        EXPECT_NEAR(down.endPos.z, feet, 0.05f) << e.className << " at line " << e.line;
        // A normal straight up rules out slopes.
        EXPECT_EQ(down.planeNormal, (Vec3{0, 0, 1}));
    }
    EXPECT_GE(static_cast<int>(spawns.size()), GetParam().atLeast);
    for (size_t i = 0; i < spawns.size(); ++i) {
        // Starting at i + 1 compares each pair once and no spawn with itself.
        for (size_t j = i + 1; j < spawns.size(); ++j) {
            EXPECT_GE((spawns[i] - spawns[j]).Length(), GetParam().apart) << i << " " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ShippedSpawns,
                         ::testing::Values(SpawnNeed{"arena", 8, 100.0f},
                                           SpawnNeed{"depot", 32, 150.0f}),
                         [](const auto& info) { return std::string(info.param.map); });

}  // namespace
}  // namespace trevik::engine
