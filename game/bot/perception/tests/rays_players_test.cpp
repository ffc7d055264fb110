// Vision rays and player perception on the depot map: walls, glass and players against the
// rays, the fixed fans' angles, the signs of directions to players, the view cone, teams and
// gunfire.
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/bot/perception/perception.h"
#include "game/bot/perception/tests/perception_fixture.h"

namespace perception_test {
namespace {

// The depot's hall: open floor at z 0, ceiling 320; the east wall at x 1120, the north wall
// at y 992, the south wall at y 32, the platform's side (128 high) at x 384. Eye 32 above the
// origin, 68 above the floor.
const Vec3 kHallSpot(800, 600, 36);
// The west room, looking east through the window: glass at x 1004..1012 for y 1472..1600.
const Vec3 kBeforeWindow(900, 1536, 36);
const Vec3 kBehindWindow(1100, 1536, 36);
// Far from everything above.
const Vec3 kAway(2600, 1600, 36);

class Rays : public PerceptionServer {};

// A trace stops a hair short of what it meets, so an answer is the whole distance or one
// less; never more than the range.
TEST_F(Rays, StopAtWallsGlassAndPlayersAndNeverPassTheRange) {
    Start("depot", 2);
    const struct {
        const char* what;
        Vec3 spot, other;
        float viewYaw, viewPitch;
        float offset, pitch;   // pitch NAN: a level ray
        int range;
        int distance;
    } cases[] = {
        {"east wall", kHallSpot, kAway, 0, 0, 0, NAN, 1000, 320},
        {"left is north", kHallSpot, kAway, 0, 0, 90, NAN, 1000, 392},
        {"right is south", kHallSpot, kAway, 0, 0, -90, NAN, 1000, 568},
        {"behind: the platform's side", kHallSpot, kAway, 0, 0, 180, NAN, 1000, 416},
        {"offset adds to the view", kHallSpot, kAway, 90, 0, -90, NAN, 1000, 320},
        {"the view pitch plays no part", kHallSpot, kAway, 0, 45, 0, NAN, 1000, 320},
        {"short of the wall: the range", kHallSpot, kAway, 0, 0, 0, NAN, 100, 100},
        {"range 0", kHallSpot, kAway, 0, 0, 0, NAN, 0, 0},
        {"30 below the horizontal: the floor", kHallSpot, kAway, 0, -45, 0, -30, 1000, 136},
        {"straight up: the ceiling", kHallSpot, kAway, 0, 0, 0, 90, 1000, 252},
        {"level with a pitched ray", kHallSpot, kAway, 0, 30, 0, 0, 1000, 320},
        {"glass stops a ray", kBeforeWindow, kAway, 0, 0, 0, NAN, 1000, 104},
        {"a player stops a ray", kHallSpot, Vec3(1000, 600, 36), 0, 0, 0, NAN, 1000, 184},
        // 30 up: over the player's head, into the east wall at z 253
        {"a pitched ray passes over a player", kHallSpot, Vec3(1000, 600, 36), 0, 0, 0, 30, 1000, 370},
    };
    CBot* one = Bot(1);
    CBot* two = Bot(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(one, c.spot, c.viewYaw, c.viewPitch);
        Place(two, c.other);
        Settle();
        Place(one, c.spot, c.viewYaw, c.viewPitch);
        Current(1);
        const int d = std::isnan(c.pitch) ? BOTEXP_GetVisionDistance(c.offset, c.range)
                                          : BOTEXP_GetVisionDistanceWithPitch(c.offset, c.pitch, c.range);
        EXPECT_GE(d, c.distance > 0 ? c.distance - 1 : 0);
        EXPECT_LE(d, c.distance);
        EXPECT_LE(d, c.range);
    }
}

TEST_F(Rays, MeaninglessAnglesAndStepsStillAnswer) {
    Start("depot", 1);
    Place(Bot(1), kHallSpot);
    Settle();
    Current(1);
    EXPECT_EQ(BOTEXP_GetVisionDistance(NAN, 1000), 0);
    EXPECT_EQ(BOTEXP_GetVisionDistance(INFINITY, 1000), 0);
    EXPECT_EQ(BOTEXP_GetVisionSweepDistance(NAN, 1000, 20, 8), 0);
    // a centre far beyond int: one ray; a step of 0 counts as 1; a huge half width is cut
    EXPECT_GT(BOTEXP_GetVisionSweepDistance(1e30f, 1000, 20, 8), 0);
    EXPECT_EQ(BOTEXP_GetVisionSweepDistance(0, 1000, 20, 0), BOTEXP_GetVisionSweepDistance(0, 1000, 20, 1));
    EXPECT_EQ(BOTEXP_GetVisionSweepDistance(0, 1000, INT_MAX, INT_MIN), BOTEXP_GetVisionSweepDistance(0, 1000, 360, 1));
}

// A player 400 units off stands in the way of one ray of a fan exactly when a ray of the fan
// points at it: the fans' rays lie 8 degrees apart, so a player between two is missed.
TEST_F(Rays, EachFixedFanCastsItsOwnAngles) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    const struct {
        int (*fan)(int);
        const char* name;
        double at;
        bool hit;
    } cases[] = {
        {BOTEXP_GetLeftDistance, "left", 20, true},    {BOTEXP_GetLeftDistance, "left", 36, true},
        {BOTEXP_GetLeftDistance, "left", 52, true},    {BOTEXP_GetLeftDistance, "left", 32, false},
        {BOTEXP_GetLeftDistance, "left", 60, false},   {BOTEXP_GetLeftDistance, "left", 12, false},
        {BOTEXP_GetRightDistance, "right", -60, true}, {BOTEXP_GetRightDistance, "right", -28, true},
        {BOTEXP_GetRightDistance, "right", -20, false}, {BOTEXP_GetRightDistance, "right", -64, false},
        {BOTEXP_GetCenterDistance, "centre", -20, true}, {BOTEXP_GetCenterDistance, "centre", -4, true},
        {BOTEXP_GetCenterDistance, "centre", 12, true}, {BOTEXP_GetCenterDistance, "centre", 20, false},
        {BOTEXP_GetCenterDistance, "centre", 0, false},
    };
    CBot* one = Bot(1);
    one->m_bDebug = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.at));
        Place(one, spot);
        Place(Bot(2), kAway);
        Settle();
        Current(1);
        const int open = c.fan(1000);
        Place(Bot(2), Around(spot, c.at, 400));
        Settle();
        Place(one, spot);
        const int d = c.fan(1000);
        if (c.hit) {
            EXPECT_LT(d, 400);
            EXPECT_GT(d, 370);
        } else {
            EXPECT_EQ(d, open);
        }
    }
}

// While debugging each fan asks for its beam; from the next cycle on the beam runs from where
// the fan's beam ray stops back to the bot.
TEST_F(Rays, FansMoveTheirBeamsToTheEndOfTheirBeamRays) {
    Start("depot", 1);
    CBot* bot = Bot(1);
    const struct {
        int (*fan)(int);
        CBeam* CBot::*beam;
        float ray;
        Vec3 colour;
    } cases[] = {
        {BOTEXP_GetLeftDistance, &CBot::m_pLeftBeam, 60, Vec3(0, 255, 255)},
        {BOTEXP_GetRightDistance, &CBot::m_pRightBeam, -60, Vec3(0, 255, 255)},
        {BOTEXP_GetCenterDistance, &CBot::m_pCenterBeam, 0, Vec3(255, 0, 0)},
    };
    for (const auto& c : cases) {
        Place(bot, kHallSpot);
        Settle();
        Current(1);
        bot->m_bDebug = 0;
        c.fan(1000);
        Frames(1);
        EXPECT_EQ(bot->*c.beam, nullptr) << "asked for without debugging";
        bot->m_bDebug = 1;
        c.fan(1000);
        ASSERT_EQ(bot->*c.beam, nullptr);   // made after the think
        Frames(1);
        CBeam* beam = bot->*c.beam;
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->pev->renderColor, c.colour);
        Place(bot, kHallSpot);
        c.fan(1000);
        const Vec3 eye = bot->pev->origin + bot->pev->viewOffset;
        const Vec3 to = beam->pev->origin - eye;
        EXPECT_EQ(static_cast<int>(to.Length()), BOTEXP_GetVisionDistance(c.ray, 1000));
        EXPECT_NEAR(std::atan2(to.y, to.x) * 180.0 / kPi, c.ray, 0.01);
    }
}

class Players : public PerceptionServer {};

// Yaw is the view minus the target's direction: positive to the right, one correction each way.
TEST_F(Players, YawToAPlayerIsPositiveToTheRight) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    const struct {
        float view, viewPitch;
        double at;
        float yaw;
    } cases[] = {
        {0, 0, 10, -10},  {0, 0, -10, 10},  {350, 0, 10, -20}, {10, 0, -10, 20},
        {90, 0, 90, 0},   {180, 0, 170, 10}, {0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " at " + std::to_string(c.at));
        const Vec3 target = Around(spot, c.at, 300);
        Place(Bot(1), spot, c.view, c.viewPitch);
        Place(Bot(2), target);
        Settle();
        Place(Bot(1), spot, c.view, c.viewPitch);
        Current(1);
        const Vec3 d = Bot(2)->pev->origin - spot;
        const double exact = c.view - std::atan2(d.y, d.x) * 180.0 / kPi;
        const double wrapped = exact < -180 ? exact + 360 : (exact > 180 ? exact - 360 : exact);
        EXPECT_NEAR(BOTEXP_YawToPlayer(2), wrapped, 1e-3);
        EXPECT_NEAR(wrapped, c.yaw, 0.2);
        EXPECT_EQ(BOTEXP_DistanceToPlayer(2), static_cast<int>(d.Length()));
        // from the gun, 32 above the origin: the player's origin lies a little below; a view
        // pitched down by 10 lifts it
        const double below = std::atan2(d.z - 32.0, std::sqrt(d.x * d.x + d.y * d.y)) * 180.0 / kPi;
        EXPECT_NEAR(BOTEXP_PitchToPlayer(2), below + c.viewPitch, 1e-3);
    }
}

// The yaw to a player is the one the engine's angles give, to the last bit, for directions of
// every kind: along the axes, tiny, huge, straight up or down, none at all, and at random.
TEST_F(Players, TheYawToAPlayerIsTheEnginesToTheBit) {
    Start("depot", 2);
    CBot* one = Bot(1);
    CBot* two = Bot(2);
    Current(1);
    std::vector<Vec3> directions = {{1, 0, 0},    {0, 1, 0},       {-1, 0, 0},          {0, -1, 0},
                                    {0, 0, 5},    {0, 0, -5},      {0, 0, 0},           {-0.0f, 0, 3},
                                    {1e-3f, -1e-3f, 0}, {3e5f, 1, 0}, {-2.5f, -0.0f, 1}, {-1, 1e-4f, 0}};
    uint32_t state = 12345;
    const auto uniform = [&state](float lo, float hi) {
        state = state * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xffffff) / 16777216.0f;
    };
    for (int i = 0; i < 3000; ++i) directions.push_back(Vec3(uniform(-2000, 2000), uniform(-2000, 2000), uniform(-300, 300)));
    for (float view : {0.0f, 37.5f, -170.0f, 359.9f, 720.0f}) {
        Place(one, Vec3(700.25f, 500.5f, 36), view);
        for (const Vec3& d : directions) {
            Place(two, one->pev->origin + d);
            const float yaw = BOTEXP_YawToPlayer(2);
            const Vec3 from = (two->pev->origin + one->m_vecAimJitter) - one->pev->origin;
            Vec3 angles;
            engine_.VecToAngles(&from, &angles);
            float want = view - angles.y;
            if (want < -180.0f) want += 360.0f;
            if (want > 180.0f) want -= 360.0f;
            ASSERT_EQ(std::bit_cast<uint32_t>(yaw), std::bit_cast<uint32_t>(want))
                << view << " " << d.x << " " << d.y << " " << d.z;
        }
    }
}

TEST_F(Players, TheViewConeEndsAtSixtyDegreesEitherSide) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    const struct {
        float view;
        bool seen;
    } cases[] = {{0, true}, {60, true}, {60.1f, false}, {-60, true}, {299.9f, false}, {300, true}, {180, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        Place(Bot(1), spot, c.view);
        Place(Bot(2), Vec3(1000, 500, 36));   // straight along the x axis
        Settle();
        Place(Bot(1), spot, c.view);
        Current(1);
        EXPECT_EQ(BOTEXP_IsPlayerVisible(2), c.seen ? 1 : 0);
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), c.seen ? 2 : -1);
    }
}

// The nearest visible enemy judges the cone the way the yaw does at every view: near both
// edges, in whole turns either way and beyond them.
TEST_F(Players, TheNearestSeenAgreesWithTheYawAtEveryView) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    Place(Bot(1), spot);
    Place(Bot(2), Vec3(1000, 560, 36));
    Settle();
    Current(1);
    std::vector<float> views;
    for (float v = -400.0f; v <= 800.0f; v += 0.7f) views.push_back(v);
    for (float edge : {-408.69f, -288.69f, -48.69f, 71.31f, 311.31f, 431.31f, 671.31f, 791.31f}) {
        for (int i = -40; i <= 40; ++i) views.push_back(edge + 0.01f * static_cast<float>(i));
    }
    int seen = 0;
    for (float view : views) {
        Place(Bot(1), spot, view);
        const bool visible = BOTEXP_IsPlayerVisible(2) != 0;
        ASSERT_EQ(BOTEXP_NearestVisEnemyNum(), visible ? 2 : -1) << "view " << view;
        seen += visible;
    }
    EXPECT_GT(seen, 100);
    EXPECT_LT(seen, static_cast<int>(views.size()) - 100);
}

TEST_F(Players, GlassHidesNoPlayerButWallsDo) {
    Start("depot", 2);
    Place(Bot(1), kBeforeWindow);
    Place(Bot(2), kBehindWindow);
    Settle();
    Current(1);
    EXPECT_EQ(BOTEXP_GetVisionDistance(0, 1000), 103);   // the glass, 104 away
    EXPECT_EQ(BOTEXP_IsPlayerVisible(2), 1);
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 2);
    // north of the window the wall stands between them
    Place(Bot(2), Vec3(1100, 1700, 36));
    Settle();
    Place(Bot(1), kBeforeWindow, 35);
    EXPECT_LT(std::fabs(BOTEXP_YawToPlayer(2)), 60.0f);
    EXPECT_EQ(BOTEXP_IsPlayerVisible(2), 0);
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), -1);
}

// A person's client is told of exactly the players that a bot without aim jitter would see
// from the same place: how far, how many degrees to the left (a bot's yaw counts to the
// right) and above, from the gun as the bot's pitch is.
TEST_F(Players, APersonIsToldOfThePlayersABotWouldSee) {
    Start("depot", 2);
    LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    CBasePlayer* person = PlayerOf(ada);
    Bot(1)->m_iSkill = 100;
    // in the storage, out of sight of every spot below
    const Vec3 botAside(2600, 700, 36), personAside(2600, 300, 36);
    const Vec3 ahead(1000, 600, 36), onPlatform(300, 600, 164), belowPlatform(600, 600, 36);
    const struct {
        const char* what;
        Vec3 spot;
        float yaw;
        Vec3 other;
        bool hidden;
        bool seen;
    } cases[] = {
        {"ahead", kHallSpot, 0, ahead, false, true},
        {"60 to the left", kHallSpot, -60, ahead, false, true},
        {"60 to the right", kHallSpot, 60, ahead, false, true},
        {"past the cone's edge", kHallSpot, 60.5f, ahead, false, false},
        {"behind", kHallSpot, 180, ahead, false, false},
        {"to the right and farther", kHallSpot, 20, Vec3(1100, 450, 36), false, true},
        {"through glass", kBeforeWindow, 0, kBehindWindow, false, true},
        {"behind a wall", kBeforeWindow, 35, Vec3(1100, 1700, 36), false, false},
        {"up on the platform", belowPlatform, 180, onPlatform, false, true},
        {"down from the platform", onPlatform, 0, belowPlatform, false, true},
        {"hidden", kHallSpot, 0, ahead, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(Bot(2), c.other);
        if (c.hidden) Bot(2)->pev->effects |= kEfNoDraw;
        Place(person, personAside);
        Place(Bot(1), c.spot, c.yaw);
        Settle();
        Place(Bot(1), c.spot, c.yaw);
        Current(1);
        ASSERT_EQ(BOTEXP_IsPlayerVisible(2), c.seen ? 1 : 0);
        const int distance = BOTEXP_DistanceToPlayer(2);
        const int left = static_cast<int>(std::round(-BOTEXP_YawToPlayer(2)));
        const int above = static_cast<int>(std::round(BOTEXP_PitchToPlayer(2)));

        Place(Bot(1), botAside);
        Place(person, c.spot, c.yaw);
        ada->SetMove(Vec3(0, c.yaw, 0), 0, 0, 0, 0);
        Frames(2);
        const std::vector<trevik::engine::ReceivedMessage> told = ada->MessagesNamed("InView");
        std::vector<int> fields;
        if (!told.empty()) {
            for (size_t i = 0; i < told.back().fields.size(); ++i) fields.push_back(told.back().Int(i));
        }
        const std::vector<int> want = c.seen ? std::vector<int>{2, distance, left, above} : std::vector<int>{};
        EXPECT_EQ(fields, want);
        Bot(2)->pev->effects &= ~kEfNoDraw;
    }
}

TEST_F(Players, DeadOrHiddenPlayersAndOtherNumbersGiveTheNoneAnswers) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    Place(Bot(1), spot);
    Place(Bot(2), Vec3(1000, 560, 36));
    Settle();
    Current(1);
    ASSERT_NE(BOTEXP_YawToPlayer(2), 0.0f);
    for (int n : {-1, 0, 3, 9, 100}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(BOTEXP_YawToPlayer(n), 0.0f);
        EXPECT_EQ(BOTEXP_PitchToPlayer(n), 0.0f);
        EXPECT_EQ(BOTEXP_DistanceToPlayer(n), 0);
        EXPECT_EQ(BOTEXP_IsPlayerVisible(n), 0);
        EXPECT_EQ(BOTEXP_IsFriend(n), 0);
    }
    Bot(2)->pev->effects |= kEfNoDraw;
    EXPECT_EQ(BOTEXP_YawToPlayer(2), 0.0f);
    EXPECT_EQ(BOTEXP_IsPlayerVisible(2), 0);
    EXPECT_NE(BOTEXP_PitchToPlayer(2), 0.0f);   // pitch and distance answer for him
    EXPECT_GT(BOTEXP_DistanceToPlayer(2), 290);
    Bot(2)->pev->effects &= ~kEfNoDraw;
    Bot(2)->pev->deadState = kDeadDying;
    EXPECT_EQ(BOTEXP_YawToPlayer(2), 0.0f);
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), -1);
    EXPECT_NE(BOTEXP_PitchToPlayer(2), 0.0f);
    Bot(2)->pev->deadState = kDeadNo;
}

// A poor bot's aim is off by one offset that holds for half a second of game time; a perfect
// bot's is never off.
TEST_F(Players, AimJitterGrowsAsSkillFallsAndHoldsForHalfASecond) {
    Start("depot", 2);
    const Vec3 spot(700, 500, 36);
    CBot* one = Bot(1);
    const auto yaw = [&] {
        Place(one, spot);
        Place(Bot(2), Vec3(1000, 500, 36));
        Current(1);
        return BOTEXP_YawToPlayer(2);
    };
    one->m_iSkill = 100;
    one->m_flNextJitterTime = 0.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(yaw(), 0.0f);
        Frames(10);
    }
    one->m_iSkill = 0;
    one->m_flNextJitterTime = 0.0f;
    const float first = yaw();
    EXPECT_LE(std::fabs(one->m_vecAimJitter.x), 50.0f);
    EXPECT_NE(one->m_vecAimJitter, Vec3());
    const Vec3 jitter = one->m_vecAimJitter;
    Frames(10);   // a third of a second
    EXPECT_EQ(BOTEXP_YawToPlayer(-1), 0.0f);
    EXPECT_EQ(yaw(), first);
    EXPECT_EQ(one->m_vecAimJitter, jitter);
    Frames(6);    // past half a second
    EXPECT_NE(yaw(), first);
    EXPECT_NE(one->m_vecAimJitter, jitter);
}

// The same seed draws the same jitter.
TEST_F(Players, TheSeedRepeatsTheJitter) {
    std::vector<float> runs[2];
    for (auto& answers : runs) {
        Start("depot", 2);
        Bot(1)->m_iSkill = 20;
        for (int i = 0; i < 4; ++i) {
            Place(Bot(1), Vec3(700, 500, 36));
            Place(Bot(2), Vec3(1000, 500, 36));
            Current(1);
            answers.push_back(BOTEXP_YawToPlayer(2));
            Frames(16);
        }
        Stop();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Team names compare ignoring case; two empty names are no team. Outside team play nobody is
// a friend and every other player an enemy.
TEST_F(Players, FriendsAndTeammatesGoByTeamName) {
    const struct {
        bool teamPlay;
        const char *mine, *theirs;
        bool friends;
    } cases[] = {
        {true, "Red", "red", true},  {true, "Red", "Blue", false}, {true, "", "", false},
        {true, "Red", "", false},    {false, "Red", "Red", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mine) + "/" + c.theirs + (c.teamPlay ? " team play" : " deathmatch"));
        Start("depot", 2, {c.teamPlay ? "mp_teamplay 1" : "mp_teamplay 0"});
        Place(Bot(1), Vec3(700, 500, 36));
        Place(Bot(2), Vec3(1000, 500, 36));
        Settle();
        std::snprintf(Bot(1)->m_szTeamName, kTeamNameLength, "%s", c.mine);
        std::snprintf(Bot(2)->m_szTeamName, kTeamNameLength, "%s", c.theirs);
        Current(1);
        EXPECT_EQ(BOTEXP_IsFriend(2), c.friends ? 1 : 0);
        EXPECT_EQ(BOTEXP_IsFriend(1), 0);   // never oneself
        EXPECT_EQ(BOTEXP_NearestVisTeammateNum(), c.friends ? 2 : -1);
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), c.friends ? -1 : 2);
        Stop();
    }
}

TEST_F(Players, OfEqualDistancesTheLowerNumberIsTheNearest) {
    Start("depot", 3);
    Place(Bot(1), Vec3(700, 500, 36));
    Place(Bot(2), Vec3(1000, 560, 36));
    Place(Bot(3), Vec3(1000, 440, 36));
    Settle();
    Current(1);
    ASSERT_EQ(BOTEXP_DistanceToPlayer(2), BOTEXP_DistanceToPlayer(3));
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 2);
    Place(Bot(3), Vec3(990, 440, 36));
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 3);
}

// Within one think the nearest players and the gunfire heard are asked once, as nothing a
// Mindlet calls moves anyone; the next think, of the same bot or another, asks anew.
TEST_F(Players, TheNearestAndTheHeardAreKeptForOneThinkOnly) {
    Start("depot", 3);
    Place(Bot(1), Vec3(700, 500, 36));
    Place(Bot(2), Vec3(1000, 560, 36));
    Place(Bot(3), Vec3(1000, 440, 36));
    Settle();
    Bot(2)->m_iWeaponVolume = 600;
    Bot(3)->m_iWeaponVolume = 600;
    Current(1);
    const auto think = [](const std::function<void()>& body) {
        ++g_uMindletThinks;
        body();
        ++g_uMindletThinks;
    };
    think([&] {
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 2);
        EXPECT_EQ(BOTEXP_DistanceToEnemySound(), BOTEXP_DistanceToPlayer(2));
        Place(Bot(3), Vec3(990, 440, 36));   // the test moves a player, as no export can
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 2);
        EXPECT_EQ(BOTEXP_DistanceToEnemySound(), BOTEXP_DistanceToPlayer(2));
    });
    think([&] {
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 3);
        EXPECT_EQ(BOTEXP_DistanceToEnemySound(), BOTEXP_DistanceToPlayer(3));
    });
    // Another bot's think in between: its own answers, then bot 1's anew.
    Place(Bot(2), Vec3(980, 560, 36), 180);   // facing bot 1, its back to bot 3
    Current(2);
    think([&] { EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 1); });
    Current(1);
    think([&] { EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 2); });
    // Outside a think every question is asked anew.
    Place(Bot(3), Vec3(970, 440, 36));
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), 3);
}

// The nearest player seen wins over nearer ones that are hidden, out of view or dying,
// whatever their numbers.
TEST_F(Players, TheNearestSeenWinsOverNearerOnesNotSeen) {
    Start("depot", 5);
    const Vec3 wallHidden(1100, 1700, 36);   // north of the window: the wall between
    const Vec3 behind(700, 1536, 36), dying(950, 1536, 36);
    const Vec3 farSeen(1350, 1536, 36), nearSeen(1200, 1536, 36);
    const struct {
        const char* what;
        Vec3 at[4];   // players 2 to 5
        int dying;    // that player is dying; 0 for none
        int nearest;
    } cases[] = {
        {"hidden, behind and dying nearer", {wallHidden, behind, dying, farSeen}, 4, 5},
        {"the seen ones by distance", {farSeen, nearSeen, wallHidden, behind}, 0, 3},
        {"a dying one nearest", {dying, farSeen, behind, wallHidden}, 2, 3},
        {"none seen", {wallHidden, behind, Vec3(1100, 1750, 36), Vec3(650, 1500, 36)}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) {
            Bot(i + 2)->pev->deadState = kDeadNo;
            Place(Bot(i + 2), c.at[i]);
        }
        Place(Bot(1), kBeforeWindow, 20);
        Settle();
        Place(Bot(1), kBeforeWindow, 20);
        if (c.dying) Bot(c.dying)->pev->deadState = kDeadDying;
        Current(1);
        EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), c.nearest);
    }
    for (int i = 2; i <= 5; ++i) Bot(i)->pev->deadState = kDeadNo;
}

// Gunfire is heard within three times the shooter's weapon volume, whether the shooter is
// seen or not; teammates are not listened for.
TEST_F(Players, EnemyGunfireIsHeardByItsVolume) {
    const Vec3 spot(701, 500, 36), behind(300, 500, 164);   // up on the platform behind
    const struct {
        bool teamPlay, sameTeam;
        int volume;
        bool heard;
    } cases[] = {
        // 420 units away: heard from a volume of 140 (420), not 139 (417)
        {false, false, 600, true}, {false, false, 140, true}, {false, false, 139, false},
        {false, false, 0, false},  {true, true, 600, false},  {true, false, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + (c.teamPlay ? " team play" : ""));
        Start("depot", 2, {c.teamPlay ? "mp_teamplay 1" : "mp_teamplay 0"});
        Place(Bot(1), spot);
        Place(Bot(2), behind);
        Settle();
        std::snprintf(Bot(1)->m_szTeamName, kTeamNameLength, "%s", "red");
        std::snprintf(Bot(2)->m_szTeamName, kTeamNameLength, "%s", c.sameTeam ? "red" : "blue");
        Place(Bot(1), spot);
        Bot(2)->m_iWeaponVolume = c.volume;
        Current(1);
        const int distance = BOTEXP_DistanceToPlayer(2);
        ASSERT_EQ(distance, 420);
        EXPECT_EQ(BOTEXP_DistanceToEnemySound(), c.heard ? distance : 0);
        EXPECT_EQ(BOTEXP_YawToEnemySound(), c.heard ? BOTEXP_YawToPlayer(2) : 0.0f);
        if (c.heard) {
            EXPECT_GT(std::fabs(BOTEXP_YawToEnemySound()), 170.0f);   // behind
        }
        Stop();
    }
}

}  // namespace
}  // namespace perception_test
