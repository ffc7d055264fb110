#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/engine/world/tests/map_world.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

using testing::MapWorld;

// Eye height in the west room, looking east through the glass into the gallery.
const Vec3 kWestOfGlass{900, 1536, 68};
const Vec3 kEastOfGlass{1400, 1536, 68};

TEST(GlassWindow, StopsRaysUnlessTheyIgnoreGlass) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* glass = w.Find("func_wall");
    ASSERT_NE(glass, nullptr);

    TraceResult tr;
    w.collision().TraceLine(kWestOfGlass, kEastOfGlass, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, glass);
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.endPos.x, 1004.0f, 0.05f);
    EXPECT_LT(tr.endPos.x, 1004.0f);
    EXPECT_EQ(tr.planeNormal, (Vec3{-1, 0, 0}));

    w.collision().TraceLine(kWestOfGlass, kEastOfGlass, kTraceIgnoreGlass, nullptr, &tr);
    EXPECT_EQ(tr.hit, nullptr);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.endPos, kEastOfGlass);

    // The sill under the glass is world, and stays solid with the flag.
    w.collision().TraceLine(Vec3{900, 1536, 16}, Vec3{1400, 1536, 16}, kTraceIgnoreGlass, nullptr,
                            &tr);
    EXPECT_EQ(tr.hit, w.world());
    // A glass pane made opaque again stops the flagged ray too.
    glass->v.renderMode = kRenderNormal;
    w.collision().TraceLine(kWestOfGlass, kEastOfGlass, kTraceIgnoreGlass, nullptr, &tr);
    EXPECT_EQ(tr.hit, glass);
}

struct PassCase {
    const char* what;
    int flags;
    int skipWho;       // 0 none, 1 the blocker, 2 its owner, 3 an entity it owns
    bool stopsAtBlocker;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class PlayerOnTheRay : public ::testing::TestWithParam<PassCase> {};

TEST_P(PlayerOnTheRay, StopsOrPasses) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    // A player standing in the hall, in the middle of a ray at eye height.
    Edict* blocker = w.AddPlayer(Vec3{800, 500, 0});
    Edict* owner = w.AddPlayer(Vec3{1000, 300, 0});
    Edict* owned = w.NewEdict();
    blocker->v.owner = owner;
    owned->v.owner = blocker;
    const Edict* skip = nullptr;
    if (GetParam().skipWho == 1) skip = blocker;
    if (GetParam().skipWho == 2) skip = owner;
    if (GetParam().skipWho == 3) skip = owned;

    TraceResult tr;
    w.collision().TraceLine(Vec3{600, 500, 68}, Vec3{1000, 500, 68}, GetParam().flags, skip, &tr);
    if (GetParam().stopsAtBlocker) {
        EXPECT_EQ(tr.hit, blocker);
        EXPECT_NEAR(tr.endPos.x, 784.0f, 0.05f);
        EXPECT_NEAR(tr.fraction, 184.0f / 400.0f, 0.001f);
    } else {
        EXPECT_EQ(tr.hit, nullptr);
        EXPECT_EQ(tr.fraction, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerOnTheRay,
    ::testing::Values(PassCase{"plain", 0, 0, true},
                      PassCase{"ignore_monsters", kTraceIgnoreMonsters, 0, false},
                      PassCase{"ignore_glass_only", kTraceIgnoreGlass, 0, true},
                      PassCase{"skip_it", 0, 1, false},
                      PassCase{"skip_its_owner", 0, 2, false},
                      PassCase{"skip_what_it_owns", 0, 3, false}),
    [](const auto& info) { return std::string(info.param.what); });

struct HullCase {
    int hull;
    float restHeight;   // centre above the floor where a downward sweep stops
};
void PrintTo(const HullCase& c, std::ostream* os) { *os << "hull " << c.hull; }

class HullOnFloor : public ::testing::TestWithParam<HullCase> {};

TEST_P(HullOnFloor, DownwardSweepStopsJustAboveTheFloor) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Box hull = HullBox(GetParam().hull);
    TraceResult tr;
    w.collision().Trace(Vec3{-400, 100, 200}, Vec3{-400, 100, -100}, hull.min, hull.max, 0,
                        nullptr, &tr);
    EXPECT_EQ(tr.hit, w.world());
    EXPECT_EQ(tr.planeNormal, (Vec3{0, 0, 1}));
    EXPECT_GT(tr.endPos.z, GetParam().restHeight);
    EXPECT_NEAR(tr.endPos.z, GetParam().restHeight, 0.05f);
    EXPECT_FALSE(tr.startSolid);

    // From the resting point a sweep along the floor is free, one into it is not.
    Vec3 rest = tr.endPos;
    w.collision().Trace(rest, rest + Vec3{100, 0, 0}, hull.min, hull.max, 0, nullptr, &tr);
    EXPECT_EQ(tr.fraction, 1.0f);
    w.collision().Trace(rest, rest - Vec3{0, 0, 10}, hull.min, hull.max, 0, nullptr, &tr);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_FALSE(tr.startSolid);
}

INSTANTIATE_TEST_SUITE_P(Hulls, HullOnFloor,
                         ::testing::Values(HullCase{kHullPoint, 0}, HullCase{kHullHuman, 36},
                                           HullCase{kHullLarge, 32}, HullCase{kHullHead, 18}));

TEST(Trace, HullStopsAtAWallCornerAndReportsTheFaceItMet) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    // Diagonally into the corner of a crate (-288..-224 in x and y, 0..64 high).
    TraceResult tr;
    w.collision().Trace(Vec3{-100, -260, 36}, Vec3{-300, -250, 36}, kPlayerMins, kPlayerMaxs, 0,
                        nullptr, &tr);
    EXPECT_EQ(tr.hit, w.world());
    EXPECT_NEAR(tr.endPos.x, -224.0f + 16.0f, 0.05f);
    EXPECT_EQ(tr.planeNormal, (Vec3{1, 0, 0}));
}

TEST(Trace, StartInsideSolid) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    TraceResult tr;
    // inside the central block all the way
    w.collision().TraceLine(Vec3{0, 0, 50}, Vec3{10, 0, 50}, 0, nullptr, &tr);
    EXPECT_TRUE(tr.startSolid);
    EXPECT_TRUE(tr.allSolid);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.endPos, (Vec3{0, 0, 50}));
    // leaving it
    w.collision().TraceLine(Vec3{0, 0, 50}, Vec3{200, 0, 50}, 0, nullptr, &tr);
    EXPECT_TRUE(tr.startSolid);
    EXPECT_FALSE(tr.allSolid);
    EXPECT_EQ(tr.fraction, 1.0f);
    // a standing hull that overlaps the block is stuck where it is
    w.collision().Trace(Vec3{60, 0, 36}, Vec3{60, 0, 36}, kPlayerMins, kPlayerMaxs, 0, nullptr,
                        &tr);
    EXPECT_TRUE(tr.allSolid);
    w.collision().Trace(Vec3{65, 0, 36}, Vec3{65, 0, 36}, kPlayerMins, kPlayerMaxs, 0, nullptr,
                        &tr);
    EXPECT_FALSE(tr.startSolid);
}

TEST(Trace, LongRayLeavesTheMapOnlyWhereItIsOpen) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    TraceResult tr;
    // Through both corridors along y 512, over the pool, to the storage room's east wall.
    w.collision().TraceLine(Vec3{600, 512, 68}, Vec3{4000, 512, 68}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, w.world());
    EXPECT_NEAR(tr.endPos.x, 3040.0f, 0.05f);
    // Beside the corridor the hall's east wall stops it.
    w.collision().TraceLine(Vec3{600, 700, 68}, Vec3{4000, 700, 68}, 0, nullptr, &tr);
    EXPECT_NEAR(tr.endPos.x, 1120.0f, 0.05f);
}

struct ContentsCase {
    const char* what;
    Vec3 point;
    int contents;
};
void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.what; }

class Contents : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(Contents, OfPoints) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    EXPECT_EQ(w.collision().PointContents(GetParam().point), GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(
    Depot, Contents,
    ::testing::Values(ContentsCase{"open_hall", Vec3{800, 500, 100}, kContentsEmpty},
                      ContentsCase{"in_a_wall", Vec3{1180, 300, 100}, kContentsSolid},
                      ContentsCase{"under_the_floor", Vec3{800, 500, -10}, kContentsSolid},
                      ContentsCase{"in_the_platform", Vec3{200, 500, 100}, kContentsSolid},
                      ContentsCase{"on_the_ladder", Vec3{400, 736, 60}, kContentsLadder},
                      ContentsCase{"in_the_pool", Vec3{1648, 400, -100}, kContentsWater},
                      ContentsCase{"above_the_water", Vec3{1648, 400, -8}, kContentsEmpty},
                      ContentsCase{"pool_step", Vec3{1420, 200, -20}, kContentsSolid},
                      ContentsCase{"in_the_glass", Vec3{1008, 1536, 68}, kContentsSolid},
                      ContentsCase{"in_a_charger", Vec3{2400, 2008, 64}, kContentsSolid}),
    [](const auto& info) { return std::string(info.param.what); });

// Every point a hair inside a corner of a world box, and its centre, is solid: wherever the
// box lies in the world's index, the point finds it.
TEST(Contents, CornersJustInsideEveryWorldBoxAreSolid) {
    for (const char* map : {"depot", "arena"}) {
        SCOPED_TRACE(map);
        MapWorld w(map);
        ASSERT_TRUE(w.loaded());
        int tested = 0;
        for (const Box& b : w.map().entities[0].boxes) {
            if (!(b.min.x < b.max.x && b.min.y < b.max.y && b.min.z < b.max.z)) continue;
            const float in[2][3] = {
                {std::nextafter(b.min.x, b.max.x), std::nextafter(b.min.y, b.max.y), std::nextafter(b.min.z, b.max.z)},
                {std::nextafter(b.max.x, b.min.x), std::nextafter(b.max.y, b.min.y), std::nextafter(b.max.z, b.min.z)}};
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 p{in[corner & 1][0], in[(corner >> 1) & 1][1], in[(corner >> 2) & 1][2]};
                ASSERT_EQ(w.collision().PointContents(p), kContentsSolid) << p.x << " " << p.y << " " << p.z;
            }
            ASSERT_EQ(w.collision().PointContents((b.min + b.max) * 0.5f), kContentsSolid);
            ++tested;
        }
        EXPECT_GT(tested, 10);
    }
}

TEST(EntitiesInBox, FindsTriggersAndBrushEntitiesAndForgetsUnlinkedOnes) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    std::vector<Edict*> found;
    w.collision().EntitiesInBox(Vec3{2300, 1900, 0}, Vec3{2500, 2040, 100}, &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0]->v.className, "func_healthcharger");
    // Brush entities sit at the centre of their boxes.
    EXPECT_EQ(found[0]->v.origin, (Vec3{2400, 2008, 64}));

    Edict* kit = w.Find("item_healthkit");
    ASSERT_NE(kit, nullptr);
    found.clear();
    w.collision().EntitiesInBox(kit->v.origin, kit->v.origin, &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], kit);

    kit->free = 1;
    w.collision().Link(kit);
    found.clear();
    w.collision().EntitiesInBox(kit->v.origin, kit->v.origin, &found);
    EXPECT_TRUE(found.empty());
}

TEST(BrushModels, BoundsByName) {
    Collision c;
    int n = c.AddBrushModel({Box{Vec3{-8, -8, -8}, Vec3{0, 8, 8}}, Box{Vec3{0, -4, -4}, Vec3{16, 4, 4}}});
    Box b;
    ASSERT_TRUE(c.BrushModelBounds(("*" + std::to_string(n)).c_str(), &b));
    EXPECT_EQ(b.min, (Vec3{-8, -8, -8}));
    EXPECT_EQ(b.max, (Vec3{16, 8, 8}));
    for (const char* bad : {"*0", "*2", "*", "*1x", "models/a.mdl", ""}) {
        EXPECT_FALSE(c.BrushModelBounds(bad, &b)) << bad;
    }
}

TEST(Collision, MovedEntityIsFoundWhereItWasRelinked) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{0, -300, 0});
    TraceResult tr;
    w.collision().TraceLine(Vec3{-200, -300, 40}, Vec3{200, -300, 40}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, p);
    p->v.origin = Vec3{0, 300, 36};
    w.Relink(p);
    w.collision().TraceLine(Vec3{-200, -300, 40}, Vec3{200, -300, 40}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, nullptr);
    w.collision().TraceLine(Vec3{-200, 300, 40}, Vec3{200, 300, 40}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, p);
    w.collision().Unlink(p);
    w.collision().TraceLine(Vec3{-200, 300, 40}, Vec3{200, 300, 40}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, nullptr);
}

// Players on a row across the arena, unlinked and relinked in any order, some turned into
// triggers: a ray along each one's line meets exactly the ones that still block.
TEST(Collision, RaysMeetExactlyTheEntitiesStillLinkedAsBlockers) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    std::vector<Edict*> players;
    for (int i = 0; i < 6; ++i) players.push_back(w.AddPlayer(Vec3{-300.0f + 120.0f * i, -300, 0}));
    const auto hitAt = [&](int i) {
        const float x = -300.0f + 120.0f * i;
        TraceResult tr;
        w.collision().TraceLine(Vec3{x, -400, 40}, Vec3{x, -200, 40}, 0, nullptr, &tr);
        return tr.hit;
    };
    w.collision().Unlink(players[0]);
    Edict* elsewhere = w.AddPlayer(Vec3{300, 300, 0});   // takes the place the last entry left
    w.collision().Unlink(players[3]);
    players[4]->v.solid = kSolidTrigger;
    w.Relink(players[4]);
    w.Relink(players[0]);
    const Edict* const want[] = {players[0], players[1], players[2], nullptr, nullptr, players[5]};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hitAt(i), want[i]) << i;
    TraceResult tr;
    w.collision().TraceLine(Vec3{300, 200, 40}, Vec3{300, 400, 40}, 0, nullptr, &tr);
    EXPECT_EQ(tr.hit, elsewhere);
    players[4]->v.solid = kSolidSlideBox;
    w.Relink(players[4]);
    EXPECT_EQ(hitAt(4), players[4]);
}

// A crowd in the hall, more players than the traces' index notes in its columns and then
// fewer, some moved: a ray down onto each spot meets exactly the player standing there.
TEST(Collision, RaysMeetEveryPlayerOfACrowdAsItThinsAndMoves) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    std::vector<Edict*> crowd;
    std::vector<Vec3> spots;
    for (int i = 0; i < 144; ++i) {
        // some stand across the columns: x 500, 782 and 1017 across 511.5, 767.5, 1023.5
        spots.push_back(Vec3{500.0f + 47.0f * (i % 12), 80.0f + 61.0f * (i / 12), 0});
        crowd.push_back(w.AddPlayer(spots.back()));
    }
    std::vector<Edict*> standing(crowd);   // who stands on each spot
    const auto check = [&](const char* phase) {
        for (size_t i = 0; i < spots.size(); ++i) {
            TraceResult tr;
            w.collision().TraceLine(spots[i] + Vec3{0, 0, 100}, spots[i] - Vec3{0, 0, 10}, 0,
                                    nullptr, &tr);
            const Edict* want = standing[i] ? standing[i] : w.world();
            ASSERT_EQ(tr.hit, want) << phase << " spot " << i;
        }
    };
    check("all");
    for (size_t i = 0; i < crowd.size(); i += 5) {
        w.collision().Unlink(crowd[i]);
        standing[i] = nullptr;
    }
    check("thinned");
    for (size_t i = 1; i < crowd.size(); i += 7) {   // each to the spot of one who left
        const size_t to = (i / 5 + 1) * 5 % crowd.size();
        if (standing[to] || !standing[i]) continue;
        crowd[i]->v.origin = spots[to] + Vec3{0, 0, 36};
        w.Relink(crowd[i]);
        standing[to] = crowd[i];
        standing[i] = nullptr;
    }
    check("moved");
}

}  // namespace
}  // namespace trevik::engine

namespace trevik::engine {
namespace {

// Line traces and box sweeps find their way through the world differently; a vanishing box
// must meet exactly what the line meets, everywhere in the map.
TEST(Trace, LinesAgreeWithVanishingBoxesAcrossTheMap) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    uint32_t state = 12345;
    auto uniform = [&state](float lo, float hi) {
        state = state * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xffffff) / 16777216.0f;
    };
    const Vec3 tiny{0.001f, 0.001f, 0.001f};
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        Vec3 start{uniform(-100, 3200), uniform(-100, 2200), uniform(-250, 400)};
        Vec3 end{uniform(-100, 3200), uniform(-100, 2200), uniform(-250, 400)};
        if (i % 4 == 0) end.z = start.z;   // level rays, as most vision rays are
        if (i % 16 == 1) end.x = start.x;
        TraceResult line, box;
        w.collision().TraceLine(start, end, 0, nullptr, &line);
        w.collision().Trace(start, end, -tiny, tiny, 0, nullptr, &box);
        ASSERT_EQ(line.startSolid, box.startSolid) << i;
        if (line.startSolid) continue;
        ASSERT_EQ(line.hit, box.hit) << i;
        // The box's faces stand 0.001 out; at a grazing angle that shifts the stop further.
        float incidence = 1.0f;
        if (line.hit) incidence = std::fabs((end - start).Normalized().Dot(line.planeNormal));
        ASSERT_NEAR((line.endPos - box.endPos).Length(), 0.0f, 0.01f + 0.002f / incidence) << i;
        if (line.hit) {
            ASSERT_EQ(line.planeNormal, box.planeNormal) << i;
            ++hits;
        }
    }
    EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace trevik::engine

namespace trevik::engine {
namespace {

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

// A map file may hold any boxes: a pile of alike boxes or of boxes spanning the whole map
// must still give a world that finds every box, in bounded memory.
TEST(World, PilesOfAlikeOrHugeBoxesStillFindEveryBox) {
    struct Case {
        const char* what;
        Box repeated;
        int copies;
    } cases[] = {
        {"alike boxes", Box{Vec3{-512, -512, -32}, Vec3{512, 512, 0}}, 3000},
        {"huge boxes", Box{Vec3{-60000, -60000, -32}, Vec3{60000, 60000, 0}}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long before = ResidentKilobytes();
        std::vector<Box> boxes(static_cast<size_t>(c.copies), c.repeated);
        // small pillars among the copies, each of which must stop what meets it
        std::vector<Vec3> pillars;
        for (int i = 0; i < 40; ++i) {
            Vec3 at{-400.0f + 20.0f * i, 100.0f, 0.0f};
            pillars.push_back(at);
            boxes.insert(boxes.begin() + (i * 37) % static_cast<long>(boxes.size()),
                         Box{at + Vec3{-4, -4, 0}, at + Vec3{4, 4, 64}});
        }
        Edict world{};
        Collision collision;
        collision.SetWorld(boxes, &world);
        EXPECT_LT(ResidentKilobytes() - before, 256 * 1024) << "kB";
        for (const Vec3& at : pillars) {
            EXPECT_EQ(collision.PointContents(at + Vec3{0, 0, 32}), kContentsSolid) << at.x;
            TraceResult tr;
            collision.Trace(at + Vec3{0, -100, 32}, at + Vec3{0, 100, 32}, Vec3{-1, -1, -1},
                            Vec3{1, 1, 1}, 0, nullptr, &tr);
            EXPECT_EQ(tr.hit, &world) << at.x;
            EXPECT_NEAR(tr.endPos.y, at.y - 5.0f, 0.1f) << at.x;
            collision.TraceLine(at + Vec3{0, -100, 32}, at + Vec3{0, 100, 32}, 0, nullptr, &tr);
            EXPECT_NEAR(tr.endPos.y, at.y - 4.0f, 0.1f) << at.x;
        }
    }
}

}  // namespace
}  // namespace trevik::engine

namespace trevik::engine {
namespace {

// The answer of one box, worked out in doubles without any index.
struct Reference {
    bool inside = false;
    bool hit = false;
    double enter = 0.0, exit = 0.0;
    int axis = 0;
    float sign = 0.0f;
};

Reference SweepBox(const Vec3& s, const Vec3& d, const Vec3& mins, const Vec3& maxs, const Box& b) {
    Reference r;
    double enter = -1e300, exit = 1e300;
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
        const double lo = double(b.min[a]) - maxs[a], hi = double(b.max[a]) - mins[a];
        inside = inside && s[a] > lo && s[a] < hi;
        if (d[a] == 0.0f) {
            if (s[a] <= lo || s[a] >= hi) return r;
            continue;
        }
        const double t0 = ((d[a] < 0 ? hi : lo) - s[a]) / d[a], t1 = ((d[a] < 0 ? lo : hi) - s[a]) / d[a];
        if (t0 > enter) {
            enter = t0;
            r.axis = a;
            r.sign = d[a] < 0 ? 1.0f : -1.0f;
        }
        exit = std::min(exit, t1);
    }
    r.inside = inside;
    r.enter = enter;
    r.exit = exit;
    r.hit = !inside && enter < exit && exit > 0.0 && enter < 1.0;
    return r;
}

// Lines and boxes from the players' eyes and from anywhere, among players, against every world
// box, brush entity and player tested one by one: the walks through the grid, the tree and the
// blockers' columns must stop at the nearest of them, on its face.
TEST(Trace, StopsWhereTheNearestOfAllBoxesTestedOneByOneIs) {
    for (const char* name : {"depot", "arena"}) {
        SCOPED_TRACE(name);
        MapWorld w(name);
        ASSERT_TRUE(w.loaded());
        struct Solid {
            Box box;
            const Edict* e;
        };
        std::vector<Solid> solids;
        for (const Box& b : w.map().entities[0].boxes) solids.push_back({b, w.world()});
        for (size_t i = 1; i < w.map().entities.size(); ++i) {
            const MapEntity& me = w.map().entities[i];
            const Edict* e = &w.world()[i];   // spawned in map order
            if (me.boxes.empty() || e->v.solid != kSolidBsp) continue;
            for (const Box& b : me.boxes) solids.push_back({b, e});
        }
        const Box all = BoundsOf(w.map().entities[0].boxes);
        uint32_t state = 2024;
        auto uniform = [&state](float lo, float hi) {
            state = state * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
        };
        std::vector<Edict*> players;
        for (int i = 0; i < 24; ++i) {
            players.push_back(w.AddPlayer(Vec3{uniform(all.min.x, all.max.x), uniform(all.min.y, all.max.y), 0}));
            solids.push_back({Box{players.back()->v.absMin, players.back()->v.absMax}, players.back()});
        }
        int hits = 0, misses = 0;
        for (int i = 0; i < 20000; ++i) {
            const Edict* skip = players[i % players.size()];
            Vec3 start = skip->v.origin + skip->v.viewOffset;
            if (i % 3 == 0) {
                start = Vec3{uniform(all.min.x, all.max.x), uniform(all.min.y, all.max.y), uniform(all.min.z, all.max.z)};
                skip = nullptr;
            }
            const float yaw = uniform(0.0f, 6.2831853f), pitch = i % 2 ? 0.0f : uniform(-1.2f, 1.2f);
            const Vec3 dir{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)};
            const Vec3 end = start + dir * uniform(20.0f, 1500.0f);
            const bool hull = i % 5 == 4;
            const Vec3 mins = hull ? kDuckMins : Vec3{}, maxs = hull ? kDuckMaxs : Vec3{};
            const Vec3 d = end - start;
            // the nearest entry, and how near the runner-up or a grazed box comes to it
            double best = 2.0, close = 1e300;
            const Solid* nearest = nullptr;
            Reference first;
            bool unclear = false;
            for (const Solid& solid : solids) {
                if (skip && solid.e == skip) continue;
                const Reference r = SweepBox(start, d, mins, maxs, solid.box);
                unclear = unclear || r.inside || (r.exit > -1e-4 && r.exit < 1.0 + 1e-4 && std::fabs(r.enter - r.exit) < 1e-4) ||
                          (r.hit && r.enter < 1e-4);
                if (!r.hit) continue;
                if (r.enter < best) {
                    close = std::min(close, best - r.enter);
                    best = r.enter;
                    nearest = &solid;
                    first = r;
                } else {
                    close = std::min(close, r.enter - best);
                }
            }
            if (unclear || close < 1e-4 || (nearest && 1.0 - best < 1e-4)) continue;
            TraceResult tr;
            w.collision().Trace(start, end, mins, maxs, 0, skip, &tr);
            ASSERT_FALSE(tr.startSolid) << i;
            if (!nearest) {
                ASSERT_EQ(tr.hit, nullptr) << i;
                ASSERT_EQ(tr.fraction, 1.0f) << i;
                ++misses;
                continue;
            }
            ASSERT_EQ(tr.hit, nearest->e) << i;
            Vec3 normal;
            normal[first.axis] = first.sign;
            ASSERT_EQ(tr.planeNormal, normal) << i;
            const double stop = std::max(0.0, best - 0.03125 / std::fabs(d[first.axis]));
            ASSERT_NEAR(tr.fraction, stop, 1e-4) << i;
            ++hits;
        }
        EXPECT_GT(hits, 5000);
        EXPECT_GT(misses, 500);
    }
}

}  // namespace
}  // namespace trevik::engine
