#include <algorithm>
#include <cmath>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/engine/world/tests/map_world.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

using testing::MapWorld;

bool OnGround(const Edict* p) { return (p->v.flags & kFlOnGround) != 0; }
// Uses the current hull, so it holds for standing and ducked players alike, although their origins
// differ in height.
float Feet(const Edict* p) { return p->v.origin.z + p->v.mins.z; }

struct FallCase {
    const char* what;
    const char* map;
    Vec3 feet;
    float yaw;
    float forward;
    // Height the feet should end at; the distance from the start gives the expected landing speed.
    float floor;
};
void PrintTo(const FallCase& c, std::ostream* os) { *os << c.what; }

class Falling : public ::testing::TestWithParam<FallCase> {};

// Dropped in the air or walking off a ledge, a player lands on the floor below, and only the
// landing move reports the downward speed it had.
TEST_P(Falling, LandsWithFallVelocity) {
    const FallCase& c = GetParam();
    MapWorld w(c.map);
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(c.feet, c.yaw);
    float top = Feet(p);
    int landings = 0;
    float landingSpeed = 0;
    bool left = false;
    for (int frame = 0; frame < 120; ++frame) {
        w.Move(p, c.forward, 0);
        // Keeps the standing start on the platform from being taken for a landing.
        if (!OnGround(p)) left = true;
        // A report that stayed set after the landing move would be counted again and break the
        // check for exactly one landing.
        if (p->v.fallVelocity != 0.0f) {
            ++landings;
            landingSpeed = p->v.fallVelocity;
            EXPECT_TRUE(OnGround(p));
        }
        // Both falls are over well before frame 40, the arena's after about 19 frames. Going on to
        // that point gives a second report the chance to show.
        if (left && OnGround(p) && frame > 40) break;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(OnGround(p));
    EXPECT_EQ(p->v.groundEntity, w.world());
    EXPECT_NEAR(Feet(p), c.floor, 0.05f);
    EXPECT_EQ(p->v.velocity.z, 0.0f);
    EXPECT_EQ(landings, 1);
    // The speed after a free fall is the root of 2 x gravity x height: about 490 for the arena's
    // 150 units and 453 for the platform's 128. The tenth of slack covers the fall being cut into
    // 33 ms steps.
    float expected = std::sqrt(2.0f * 800.0f * (top - c.floor));
    EXPECT_NEAR(landingSpeed, expected, expected * 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Falling,
    ::testing::Values(FallCase{"dropped_in_the_arena", "arena", Vec3{-300, 100, 150}, 0, 0, 0},
                      FallCase{"off_the_depot_platform", "depot", Vec3{340, 500, 128}, 0, 300,
                               0}),
    [](const auto& info) { return std::string(info.param.what); });

struct WallCase {
    float yaw;
    // At yaw 30 the part along the wall is 300 x sin 30 = 150 a second, nearly 300 units in the
    // whole run, so 150 leaves room for the approach and for speed lost at the wall.
    float minSlide;   // at least this far along the wall in 2 s
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << "yaw " << c.yaw; }

class IntoTheWall : public ::testing::TestWithParam<WallCase> {};

// Walking at the arena's east wall (inner face x 480): head-on it stops, at an angle it slides.
TEST_P(IntoTheWall, StopsOrSlides) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{300, -100, 0}, GetParam().yaw);
    for (int frame = 0; frame < 60; ++frame) w.Move(p, 300, 0);
    EXPECT_NEAR(p->v.origin.x, 480.0f - 16.0f, 0.05f);
    // Strictly less: the hull comes to rest a little short of the wall, not flush with it.
    EXPECT_LT(p->v.origin.x, 464.0f);
    EXPECT_GE(p->v.origin.y - (-100.0f), GetParam().minSlide);
    EXPECT_NEAR(p->v.origin.z, 36.0f, 0.05f);
    EXPECT_TRUE(OnGround(p));
    EXPECT_NEAR(p->v.velocity.x, 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Angles, IntoTheWall,
                         ::testing::Values(WallCase{0, 0}, WallCase{30, 150}, WallCase{60, 300}));

struct WalkCase {
    float forward, side, yaw;
    // Expected unit direction of travel in the world. It is not compared when `speed` is 0.
    Vec3 direction;
    float speed;
};
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << "forward " << c.forward << " side " << c.side << " yaw " << c.yaw;
}

class Walking : public ::testing::TestWithParam<WalkCase> {};

// Bots walk at 0, 50 and 300 units a second; at 30 frames a second a walk of 50 must show as
// at least one unit per frame after a few frames.
TEST_P(Walking, ReachesTheWantedSpeedInTheViewDirection) {
    const WalkCase& c = GetParam();
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{-150, 150, 0}, c.yaw);
    // Moves for getting up to speed, left out of the measurement.
    for (int frame = 0; frame < 4; ++frame) w.Move(p, c.forward, c.side);
    for (int frame = 0; frame < 10; ++frame) {
        Vec3 before = p->v.origin;
        w.Move(p, c.forward, c.side);
        Vec3 step = p->v.origin - before;
        // A speed of 50 gives 1.65 units a move and 300 gives 9.9. The added 0.01 in the tolerance
        // is what remains for the row with speed 0.
        float perFrame = c.speed * 0.033f;
        EXPECT_NEAR(step.Length(), perFrame, perFrame * 0.05f + 0.01f) << frame;
        if (c.speed > 0) {
            EXPECT_GE(step.Length(), c.speed >= 50 ? 1.0f : 0.0f);
            // The dot product of two unit vectors is the cosine of the angle between them, so
            // 0.999 allows about 2.5 degrees.
            EXPECT_GT(step.Normalized().Dot(c.direction), 0.999f);
        }
        EXPECT_EQ(step.z, 0.0f);
    }
}

// Yaw turns from +x towards +y, so 90 faces +y and 225 faces halfway between -x and -y. Positive
// `side` goes to the right.
INSTANTIATE_TEST_SUITE_P(
    Table, Walking,
    ::testing::Values(WalkCase{50, 0, 0, Vec3{1, 0, 0}, 50},
                      WalkCase{-50, 0, 0, Vec3{-1, 0, 0}, 50},
                      WalkCase{300, 0, 90, Vec3{0, 1, 0}, 300},
                      WalkCase{0, 300, 90, Vec3{1, 0, 0}, 300},      // right of +y is +x
                      WalkCase{0, -50, 0, Vec3{0, 1, 0}, 50},       // left of +x is +y
                      WalkCase{300, 0, 225, Vec3{-0.70710678f, -0.70710678f, 0}, 300},
                      WalkCase{0, 0, 0, Vec3{}, 0}));

TEST(Walking, StopsByFrictionWhenLettingGo) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{-150, -150, 0}, 0);
    for (int frame = 0; frame < 10; ++frame) w.Move(p, 300, 0);
    for (int frame = 0; frame < 30; ++frame) w.Move(p, 0, 0);
    // Exact zero: friction has to end the motion, not just make it ever smaller.
    EXPECT_EQ(p->v.velocity, Vec3{});
}

// The hall's stairs climb in steps of 16 from x 608 down to the platform (top 128) at x 384.
TEST(Stairs, WalksUpAndDown) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{700, 192, 0}, 180);
    float lastZ = p->v.origin.z;
    // 45 moves at 300 a second cover up to 445 units, enough to go from x 700 past the top step at
    // 384 with some to spare for the steps.
    for (int frame = 0; frame < 45; ++frame) {
        w.Move(p, 300, 0);
        // Checked on each move, so slipping back down a step fails even if the top is reached
        // later.
        EXPECT_GE(p->v.origin.z, lastZ - 0.05f);
        lastZ = p->v.origin.z;
    }
    EXPECT_LT(p->v.origin.x, 384.0f);
    EXPECT_NEAR(Feet(p), 128.0f, 0.05f);
    EXPECT_TRUE(OnGround(p));

    // Move takes the yaw from the player, so this turns the walk around.
    p->v.viewAngles.y = 0;
    for (int frame = 0; frame < 45; ++frame) w.Move(p, 300, 0);
    EXPECT_GT(p->v.origin.x, 640.0f);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
}

TEST(Stairs, AStepTallerThanEighteenStopsTheWalk) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    // The crates are 64 tall.
    Edict* p = w.AddPlayer(Vec3{-100, -256, 0}, 180);
    // The crate is reached after about 11 moves; the rest push against it without climbing.
    for (int frame = 0; frame < 30; ++frame) w.Move(p, 300, 0);
    EXPECT_NEAR(p->v.origin.x, -224.0f + 16.0f, 0.05f);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
}

// The ladder stands against the platform's east face (x 384), 704 < y < 768, up to z 128.
struct LadderCase {
    const char* what;
    // Negative looks up, positive looks down.
    float pitch;
};
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.what; }

class ClimbUp : public ::testing::TestWithParam<LadderCase> {};

TEST_P(ClimbUp, FromTheFloorOntoThePlatform) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{480, 736, 0}, 180);
    bool climbed = false;
    int frames = 0;
    float lastZ = p->v.origin.z;
    // `frames` lives outside the loop because the limit below reads it. If the platform is not
    // reached it ends at 120 and fails that check.
    for (; frames < 120; ++frames) {
        w.Move(p, 300, 0, 0, GetParam().pitch);
        // PlayerMove marks a player on a ladder with kMoveFly and goes back to kMoveWalk when it
        // leaves.
        if (p->v.moveType == kMoveFly) {
            climbed = true;
            EXPECT_GE(p->v.origin.z, lastZ) << frames;
        }
        lastZ = p->v.origin.z;
        EXPECT_EQ(p->v.fallVelocity, 0.0f) << frames;   // steps off, no drop
        // Standing on the ground is not enough, since the climb starts from the floor; the feet
        // must be at the platform's height and the ladder let go.
        if (climbed && OnGround(p) && Feet(p) > 127.0f && p->v.moveType == kMoveWalk) break;
    }
    EXPECT_TRUE(climbed);
    // The climb takes about 0.64 s, or 19 moves, and the 80 units up to the ladder about 8 more.
    EXPECT_LT(frames, 35);   // 128 units at 200 a second, plus the walk up to it
    EXPECT_EQ(p->v.moveType, kMoveWalk);
    EXPECT_NEAR(Feet(p), 128.0f, 0.05f);
    // The hull's centre is less than 16 from the edge at x 384, so part of the hull is over the
    // platform.
    EXPECT_LT(p->v.origin.x, 384.0f + 16.0f);
}

INSTANTIATE_TEST_SUITE_P(Pitches, ClimbUp,
                         ::testing::Values(LadderCase{"looking_level", 0},
                                           LadderCase{"looking_up", -30}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Ladder, LookingDownClimbsDownFromTheTop) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    // Starts on the platform facing east, so walking forward leads over the edge where the ladder
    // is.
    Edict* p = w.AddPlayer(Vec3{340, 736, 128}, 0);
    bool onLadder = false;
    float lastZ = p->v.origin.z;
    for (int frame = 0; frame < 90; ++frame) {
        w.Move(p, 300, 0, 0, 30);
        if (p->v.moveType == kMoveFly) {
            // 200 a second is 6.6 units a move, with half a unit of slack. A free fall from this
            // height would end at more than 13 units a move.
            onLadder = true;
            // a climb, not a fall
            EXPECT_LE(lastZ - p->v.origin.z, 200.0f * 0.033f + 0.5f) << frame;
        }
        lastZ = p->v.origin.z;
        // The player also stands on the ground at the start, hence the test for having been on the
        // ladder and for feet near the floor.
        if (onLadder && OnGround(p) && Feet(p) < 1.0f) break;
    }
    EXPECT_TRUE(onLadder);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
}

struct OnLadderCase {
    const char* what;
    float forward, pitch;
    int buttons;
    float dz;   // sign of the expected height change
};
void PrintTo(const OnLadderCase& c, std::ostream* os) { *os << c.what; }

class OnTheLadder : public ::testing::TestWithParam<OnLadderCase> {};

TEST_P(OnTheLadder, Moves) {
    const OnLadderCase& c = GetParam();
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    // Half way up, facing the ladder.
    Edict* p = w.AddPlayer(Vec3{400.1f, 736, 50}, 180);
    // Starts in the ladder state, as if it had climbed to this height.
    p->v.moveType = kMoveFly;
    float z0 = p->v.origin.z;
    // Six moves last about 0.2 s, which at 200 a second is nearly 40 units, so the limit of 20
    // below is passed clearly in either direction.
    for (int frame = 0; frame < 6; ++frame) w.Move(p, c.forward, 0, c.buttons, c.pitch);
    float dz = p->v.origin.z - z0;
    if (c.buttons & kInJump) {
        EXPECT_LT(dz, 0.0f);   // falling once free of it
    } else if (c.dz > 0) {
        EXPECT_GT(dz, 20.0f);
    } else if (c.dz < 0) {
        EXPECT_LT(dz, -20.0f);
    } else {
        // Without input there is no slow slide down either.
        EXPECT_NEAR(dz, 0.0f, 0.01f);
    }
    if (c.buttons & kInJump) {
        EXPECT_EQ(p->v.moveType, kMoveWalk);
        // The hull started with its near side at about x 384 and must now have that side beyond
        // 416, so the jump pushes away from the ladder and does not merely let go.
        EXPECT_GT(p->v.origin.x, 416.0f + 16.0f);
    } else {
        EXPECT_EQ(p->v.moveType, kMoveFly);
    }
}

// Movement follows the view, so its direction and the pitch combine: going back while looking down
// climbs, just as going forward while looking up does. With a level view forward climbs and back
// descends.
INSTANTIATE_TEST_SUITE_P(
    Table, OnTheLadder,
    ::testing::Values(OnLadderCase{"forward_level_climbs", 300, 0, 0, 1},
                      OnLadderCase{"forward_looking_up_climbs", 300, -30, 0, 1},
                      OnLadderCase{"forward_looking_down_descends", 300, 30, 0, -1},
                      OnLadderCase{"back_level_descends", -300, 0, 0, -1},
                      OnLadderCase{"back_looking_down_climbs", -300, 30, 0, 1},
                      OnLadderCase{"no_input_holds", 0, 0, 0, 0},
                      OnLadderCase{"jump_pushes_off", 0, 0, kInJump, -1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Jumping, RisesAboutFortyFiveUnitsOncePerPress) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{-150, -150, 0}, 0);
    // One move without input, so that the player is settled on the ground before the button goes
    // down.
    w.Move(p, 0, 0);
    float peak = 0;
    int airborne = 0;
    // Jump held all the time: one jump, no second one after landing.
    for (int frame = 0; frame < 90; ++frame) {
        w.Move(p, 0, 0, kInJump);
        // A take-off speed of 268 rises 268 x 268 / (2 x 800), about 45 units.
        peak = std::max(peak, Feet(p));
        if (!OnGround(p)) ++airborne;
    }
    EXPECT_NEAR(peak, 45.0f, 3.0f);
    EXPECT_TRUE(OnGround(p));
    // That is 0.67 s, or about 20 moves of 33 ms. A second jump during the 90 moves would double
    // the count.
    EXPECT_NEAR(airborne, 20, 2);   // 2 x 268 / 800 seconds
    // A move with the button up is needed: Move copies the buttons into oldButtons, and a jump
    // counts as new only after a release.
    w.Move(p, 0, 0, 0);
    w.Move(p, 0, 0, kInJump);
    EXPECT_FALSE(OnGround(p));
    EXPECT_GT(p->v.velocity.z, 0.0f);
}

TEST(Ducking, LowersHullAndEyeAndStandsOnlyWhereThereIsRoom) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    // Beside the storage table (x 2688..2816, y 480..608, underside at z 48).
    Edict* p = w.AddPlayer(Vec3{2620, 544, 0}, 0);
    w.Move(p, 0, 0);
    // The origin is 36 above the feet, so the standing eye is 32 above the origin.
    EXPECT_NEAR(p->v.origin.z + p->v.viewOffset.z, 68.0f, 0.05f);

    w.Move(p, 0, 0, kInDuck);
    EXPECT_TRUE(p->v.flags & kFlDucking);
    EXPECT_EQ(p->v.mins, kDuckMins);
    EXPECT_EQ(p->v.maxs, kDuckMaxs);
    EXPECT_EQ(p->v.viewOffset.z, kDuckViewHeight);
    // The feet stay on the floor while the hull shrinks, so the origin has to drop.
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
    EXPECT_NEAR(p->v.origin.z + p->v.viewOffset.z, 30.0f, 0.05f);

    // Ducked walking is slow; it gets under the table.
    float x0 = p->v.origin.x;
    for (int frame = 0; frame < 30; ++frame) w.Move(p, 300, 0, kInDuck);
    // About a second of ducked walking covers 100 units, a third of the normal 300.
    EXPECT_NEAR(p->v.origin.x - x0, 100.0f, 10.0f);
    // The whole hull is past the table's near edge, so the table is overhead for the next check.
    EXPECT_GT(p->v.origin.x, 2688.0f + 16.0f);

    // No room to stand: stays ducked.
    w.Move(p, 0, 0, 0);
    // The table's underside at 48 is below even the standing eye height of 68.
    EXPECT_TRUE(p->v.flags & kFlDucking);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);

    // Out in the open again, letting go stands up.
    p->v.viewAngles.y = 180;
    // At the ducked speed 40 moves cover about 133 units, more than the way in, so the hull is
    // clear of the table before the button is released.
    for (int frame = 0; frame < 40; ++frame) w.Move(p, 300, 0, kInDuck);
    w.Move(p, 0, 0, 0);
    EXPECT_FALSE(p->v.flags & kFlDucking);
    EXPECT_EQ(p->v.mins, kPlayerMins);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
    EXPECT_EQ(p->v.viewOffset.z, kStandViewHeight);
}

// The depot's pool: water from z -160 to -16; its deep part (x 1552 to 1744, y 304 to 496)
// has its bottom at -160. Steps of 16 rise from it to the floor (z 0) on the south, west and
// east sides, and on the north side to a shelf at -64 below a bare edge (y 640).
struct WaterCase {
    // Height of the origin. The feet are 36 below it and the eyes 32 above it.
    float originZ;
    int level;
};
void PrintTo(const WaterCase& c, std::ostream* os) {
    *os << "origin z " << c.originZ << " level " << c.level;
}

class WaterLevel : public ::testing::TestWithParam<WaterCase> {};

TEST_P(WaterLevel, ByFeetWaistAndEyes) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{1648, 400, 0}, 0);
    p->v.origin.z = GetParam().originZ;
    w.Relink(p);
    w.Move(p, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(p->v.waterLevel, GetParam().level);
    EXPECT_EQ(p->v.waterType, GetParam().level > 0 ? kContentsWater : kContentsEmpty);
    EXPECT_EQ((p->v.flags & kFlInWater) != 0, GetParam().level > 0);
}

// The surface is at -16. From -60 the eyes are at -28, under water, for level 3; from -40 they are
// at -8 but the origin is under, for 2; from 0 only the feet at -36 are, for 1; from 40 the feet
// are at 4, for 0.
INSTANTIATE_TEST_SUITE_P(Heights, WaterLevel,
                         ::testing::Values(WaterCase{-124, 3}, WaterCase{-60, 3},
                                           WaterCase{-40, 2}, WaterCase{-20, 2},
                                           WaterCase{0, 1}, WaterCase{18, 1},
                                           WaterCase{40, 0}));

TEST(Swimming, SinksSwimsUpAndDives) {
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{1648, 400, 0}, 0);
    p->v.origin.z = -80;
    w.Relink(p);

    // Idle: a slow sink, no free fall.
    for (int frame = 0; frame < 15; ++frame) w.Move(p, 0, 0);
    EXPECT_LT(p->v.origin.z, -80.0f);
    EXPECT_GT(p->v.origin.z, -110.0f);
    EXPECT_EQ(p->v.waterLevel, 3);

    // Jump held swims up to the surface, where the body floats with its eyes out.
    for (int frame = 0; frame < 60; ++frame) w.Move(p, 0, 0, kInJump);
    EXPECT_GE(p->v.waterLevel, 1);
    EXPECT_LE(p->v.waterLevel, 2);

    // Swimming forward looking down dives.
    float z = p->v.origin.z;
    for (int frame = 0; frame < 10; ++frame) w.Move(p, 300, 0, 0, 60);
    EXPECT_LT(p->v.origin.z, z - 30.0f);

    // Down to the bottom: reaching it through water reports no fall.
    for (int frame = 0; frame < 60 && !OnGround(p); ++frame) w.Move(p, 300, 0, 0, 89);
    EXPECT_TRUE(OnGround(p));
    EXPECT_NEAR(Feet(p), -160.0f, 0.05f);
    EXPECT_EQ(p->v.fallVelocity, 0.0f);
}

struct PoolExitCase {
    const char* what;
    float originZ;
    float yaw;
    bool leaps;
};
void PrintTo(const PoolExitCase& c, std::ostream* os) { *os << c.what; }

class OutOfThePool : public ::testing::TestWithParam<PoolExitCase> {};

// From the middle of the deep part, whoever heads for a side comes out onto the floor: up the
// steps, or up to the shelf and over the edge with a leap; walking on the bottom, and swimming
// too, at any depth.
TEST_P(OutOfThePool, FromTheDeepPartOnEverySide) {
    const PoolExitCase& c = GetParam();
    MapWorld w("depot");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{}, c.yaw);
    p->v.origin = Vec3{1648, 400, c.originZ};
    w.Relink(p);
    bool leapt = false;
    for (int frame = 0; frame < 90; ++frame) {
        w.Move(p, 300, 0);
        if (p->v.flags & kFlWaterJump) leapt = true;
    }
    EXPECT_EQ(leapt, c.leaps);
    EXPECT_TRUE(OnGround(p));
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
    EXPECT_EQ(p->v.waterLevel, 0);
    const float x = p->v.origin.x, y = p->v.origin.y;
    EXPECT_FALSE(x > 1408 + 16 && x < 1888 - 16 && y > 160 + 16 && y < 640 - 16) << x << " " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfThePool,
    ::testing::Values(PoolExitCase{"walking_west_on_the_bottom", -124, 180, false},
                      PoolExitCase{"swimming_east_deep", -90, 0, false},
                      PoolExitCase{"walking_north_on_the_bottom", -124, 90, true},
                      PoolExitCase{"swimming_north_at_the_waist", -30, 90, true},
                      PoolExitCase{"swimming_south_west_at_the_surface", -17, 225, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A pit 256 wide with its water 16 below the floor, as the depot's used to be: bare sides,
// but the west one goes on up to z 64, too high to see over from the water.
constexpr const char* kPit =
    "{\n\"classname\" \"worldspawn\"\n"
    "\"box\" \"-512 -512 -192 -128 512 0\"\n\"box\" \"128 -512 -192 512 512 0\"\n"
    "\"box\" \"-128 -512 -192 128 -128 0\"\n\"box\" \"-128 128 -192 128 512 0\"\n"
    "\"box\" \"-128 -128 -192 128 128 -160\"\n\"box\" \"-160 -128 0 -128 128 64\"\n}\n"
    "{\n\"classname\" \"func_water\"\n\"box\" \"-128 -128 -160 128 128 -16\"\n}\n";

struct WaterJumpCase {
    const char* what;
    Vec3 origin;
    float yaw, forward, side;
    bool out;   // over the edge onto the floor (z 0), within a second of the leap
};
void PrintTo(const WaterJumpCase& c, std::ostream* os) { *os << c.what; }

class WaterJump : public ::testing::TestWithParam<WaterJumpCase> {};

// Swimming in to the waist toward a side, a player leaps up at 225 units a second and comes
// out over the edge; only a forward move with the edge below the eyes does that.
TEST_P(WaterJump, LeapsOutOverAnEdgeBelowTheEyes) {
    const WaterJumpCase& c = GetParam();
    MapWorld w("pit", kPit);
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{}, c.yaw);
    p->v.origin = c.origin;
    w.Relink(p);
    bool leapt = false;
    int frame = 0, leapFrame = 0;
    for (; frame < 90; ++frame) {
        w.Move(p, c.forward, c.side);
        if ((p->v.flags & kFlWaterJump) && !leapt) {
            leapt = true;
            leapFrame = frame;
            EXPECT_FLOAT_EQ(p->v.velocity.z, 225.0f) << frame;
        }
        if (OnGround(p) && Feet(p) > -0.05f) break;
    }
    EXPECT_EQ(leapt, c.out);
    if (c.out) {
        EXPECT_TRUE(OnGround(p));
        EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
        EXPECT_EQ(p->v.waterLevel, 0);
        EXPECT_FALSE(p->v.flags & kFlWaterJump) << "ends on the ground";
        EXPECT_LT(frame - leapFrame, 30);
    } else {
        EXPECT_GE(p->v.waterLevel, 2);
        EXPECT_LT(Feet(p), -40.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaterJump,
    ::testing::Values(WaterJumpCase{"east_side", Vec3{80, 0, -20}, 0, 300, 0, true},
                      WaterJumpCase{"north_side_at_a_slant", Vec3{0, 90, -20}, 60, 300, 0, true},
                      WaterJumpCase{"slowly", Vec3{80, 0, -20}, 0, 50, 0, true},
                      WaterJumpCase{"eyes_below_the_edge", Vec3{80, 0, -44}, 0, 300, 0, false},
                      WaterJumpCase{"side_too_high", Vec3{-80, 0, -20}, 180, 300, 0, false},
                      WaterJumpCase{"sideways_along_the_side", Vec3{100, 0, -20}, 0, 0, 300, false},
                      WaterJumpCase{"backing_into_the_side", Vec3{100, 0, -20}, 180, -300, 0, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Frozen, IgnoresInputButStillFalls) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{-150, -150, 40}, 0);
    p->v.flags |= kFlFrozen;
    // Calls PlayerMove directly because MapWorld::Move would take the yaw from the player, and the
    // command needs a yaw of its own to show that it is ignored.
    MoveCommand cmd;
    cmd.viewAngles = Vec3{10, 90, 0};
    cmd.forwardMove = 300;
    cmd.buttons = kInJump | kInDuck;
    cmd.msec = 33;
    for (int frame = 0; frame < 30; ++frame) {
        PlayerMove(w.collision(), p, cmd, w.settings(), nullptr);
        w.collision().Link(p);
    }
    EXPECT_EQ(p->v.origin.x, -150.0f);
    EXPECT_EQ(p->v.origin.y, -150.0f);
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
    EXPECT_FALSE(p->v.flags & kFlDucking);
    EXPECT_EQ(p->v.viewAngles, (Vec3{0, 0, 0}));
    // The buttons are still recorded, although they caused neither a jump nor a duck.
    EXPECT_EQ(p->v.buttons, kInJump | kInDuck);
}

TEST(Touched, BlockingPlayersAndOverlappedTriggers) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    // The shotgun lies at (0, -200); another player stands beyond it.
    Edict* shotgun = w.Find("weapon_shotgun");
    ASSERT_NE(shotgun, nullptr);
    Edict* other = w.AddPlayer(Vec3{0, -100, 0});
    Edict* p = w.AddPlayer(Vec3{0, -300, 0}, 90);
    std::vector<Edict*> all;
    for (int frame = 0; frame < 30; ++frame) {
        // A new list for each move, so that what one move reports is checked by itself before it
        // joins `all`.
        std::vector<Edict*> touched;
        w.Move(p, 300, 0, 0, 0, 0, 33, &touched);
        for (Edict* t : touched) {
            // The floor is walked on throughout, but the world is not reported as touched, and
            // neither is the player itself.
            EXPECT_NE(t, w.world());
            EXPECT_NE(t, p);
            all.push_back(t);
        }
    }
    // The trigger is met in passing and the other player at the end, so both are looked for across
    // all moves.
    EXPECT_NE(std::find(all.begin(), all.end(), shotgun), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), other), all.end());
    // It stopped at the other player.
    EXPECT_NEAR(p->v.origin.y, -100.0f - 32.0f, 0.05f);
}

TEST(Noclip, FliesThroughWalls) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{400, 0, 0}, 0);
    p->v.moveType = kMoveNoclip;
    // 30 moves cover nearly 300 units, so without the wall in the way the player gets from x 400
    // to well past 512.
    for (int frame = 0; frame < 30; ++frame) w.Move(p, 300, 0);
    EXPECT_GT(p->v.origin.x, 512.0f);
}

TEST(DeadBody, FallsAndSlidesToRestWithoutInput) {
    MapWorld w("arena");
    ASSERT_TRUE(w.loaded());
    Edict* p = w.AddPlayer(Vec3{-150, -150, 30}, 0);
    // A body with kMoveToss still goes through PlayerMove, which then has to ignore the command.
    p->v.moveType = kMoveToss;
    p->v.velocity = Vec3{200, 0, 0};
    // Full forward, sideways and jump input, none of which may show: sideways input would change
    // y, and the starting velocity is along x only.
    for (int frame = 0; frame < 60; ++frame) w.Move(p, 300, 300, kInJump);
    EXPECT_TRUE(OnGround(p));
    EXPECT_NEAR(Feet(p), 0.0f, 0.05f);
    // Exact zero, so friction brings the slide to a full stop within the 2 seconds.
    EXPECT_EQ(p->v.velocity, Vec3{});
    EXPECT_GT(p->v.origin.x, -150.0f);
    EXPECT_NEAR(p->v.origin.y, -150.0f, 0.01f);
}

}  // namespace
}  // namespace trevik::engine
