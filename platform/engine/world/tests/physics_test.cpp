/*
 * Steps thrown and flying entities through the arena with PhysicsStep and checks where they end
 * up. Thrown makes the entity; each moving test then alternates PhysicsStep, which returns the
 * edict that was hit or null, with Link, which tells the collision about the new place. MapWorld
 * supplies the map and the edicts.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "platform/engine/world/tests/map_world.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

using testing::MapWorld;

// The box is 2 units to each side of the origin, so an entity at rest on a floor at z 0 has its
// origin at z 2.
Edict* Thrown(MapWorld& w, int moveType, const Vec3& origin, const Vec3& velocity) {
    Edict* e = w.NewEdict();
    e->v.className = "grenade";
    e->v.moveType = moveType;
    e->v.solid = kSolidBBox;
    e->v.origin = origin;
    e->v.velocity = velocity;
    w.SetBox(e, Vec3{-2, -2, -2}, Vec3{2, 2, 2});
    return e;
}

constexpr float kFrame = 1.0f / 30.0f;

TEST(Physics, TossFallsLandsAndRests) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* g = Thrown(w, kMoveToss, Vec3{-150, -150, 100}, Vec3{100, 0, 0});
    int hits = 0;
    // Falling 98 units at 800 takes about 0.5 s, or 15 frames. The other 45 show that an entity at
    // rest reports no further hits.
    for (int frame = 0; frame < 60; ++frame) {
        Edict* hit = PhysicsStep(w.collision(), g, kFrame, 800);
        w.collision().Link(g);
        if (hit) {
            ++hits;
            EXPECT_EQ(hit, w.world());
        }
    }
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(g->v.flags & kFlOnGround);
    EXPECT_EQ(g->v.groundEntity, w.world());
    EXPECT_NEAR(g->v.origin.z, 2.0f, 0.05f);
    EXPECT_EQ(g->v.velocity, Vec3{});
    EXPECT_EQ(g->v.absMin, g->v.origin + g->v.mins);
}

TEST(Physics, BounceComesBackUpThenSettles) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    // Thrown downward, so an upward velocity later can only come from the bounce.
    Edict* g = Thrown(w, kMoveBounce, Vec3{-150, -150, 100}, Vec3{0, 0, -300});
    bool wentUp = false;
    for (int frame = 0; frame < 150; ++frame) {
        PhysicsStep(w.collision(), g, kFrame, 800);
        w.collision().Link(g);
        if (g->v.velocity.z > 0) wentUp = true;
    }
    EXPECT_TRUE(wentUp);
    EXPECT_TRUE(g->v.flags & kFlOnGround);
    EXPECT_NEAR(g->v.origin.z, 2.0f, 0.05f);
}

struct FlyCase {
    const char* what;
    int moveType;
    // With `stops` and `passes` both false, the entity slides along the wall.
    bool stops;        // at the wall
    bool passes;       // through it
};
void PrintTo(const FlyCase& c, std::ostream* os) { *os << c.what; }

class Flying : public ::testing::TestWithParam<FlyCase> {};

// Fired at the arena's east wall (x 480) at an angle, without gravity.
TEST_P(Flying, AtAWall) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* owner = w.AddPlayer(Vec3{400, -100, 0});
    Edict* m = Thrown(w, GetParam().moveType, Vec3{420, -100, 40}, Vec3{600, 300, 0});
    m->v.owner = owner;   // starts inside its owner, who must not stop it
    Edict* firstHit = nullptr;
    // The wall is 58 units away, about 3 frames at 600 a second. Unhindered, 10 frames carry the
    // entity 200 units, to x 620.
    for (int frame = 0; frame < 10; ++frame) {
        Edict* hit = PhysicsStep(w.collision(), m, kFrame, 800);
        w.collision().Link(m);
        if (hit && !firstHit) firstHit = hit;
    }
    if (GetParam().passes) {
        EXPECT_EQ(firstHit, nullptr);
        EXPECT_GT(m->v.origin.x, 512.0f);
        return;
    }
    EXPECT_EQ(firstHit, w.world());
    // The wall's face at 480 less the box's 2 units.
    EXPECT_NEAR(m->v.origin.x, 478.0f, 0.05f);
    EXPECT_EQ(m->v.origin.z, 40.0f);
    if (GetParam().stops) {
        EXPECT_EQ(m->v.velocity, Vec3{});
    } else {
        // Only the part of the velocity that points into the wall is lost.
        EXPECT_EQ(m->v.velocity, (Vec3{0, 300, 0}));   // slides along
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Flying,
                         ::testing::Values(FlyCase{"fly_slides", kMoveFly, false, false},
                                           FlyCase{"missile_stops", kMoveFlyMissile, true, false},
                                           FlyCase{"noclip_passes", kMoveNoclip, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Physics, OtherMoveTypesStay) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    for (int type : {kMoveNone, kMoveWalk, kMoveStep, kMovePush, kMoveFollow}) {
        // Hung in the air with a sideways velocity, so either gravity or the velocity would show
        // as a changed origin.
        Edict* e = Thrown(w, type, Vec3{-150, -150, 100}, Vec3{100, 0, 0});
        EXPECT_EQ(PhysicsStep(w.collision(), e, kFrame, 800), nullptr);
        EXPECT_EQ(e->v.origin, (Vec3{-150, -150, 100})) << type;
    }
}

}  // namespace
}  // namespace trevik::engine
