// The arithmetic of a bot's perception on an engine of this test's own: the angles a sweep
// casts, the marker tables' use of their entries when they run full, and the waypoint files'
// names and lines. A copy of the framework is linked in; the bots are plain objects.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/bot/bot.h"
#include "game/bot/perception/markers.h"
#include "game/bot/perception/waypoint_files.h"
#include "platform/game/beam.h"

namespace {

// Degrees as the framework counts them (its pi is 3.141529).
constexpr double kFrameworkPi = 3.141529;

// ---- a small engine: traces that record their direction, and entities from a pool -------

struct Engine {
    std::vector<double> rayAngles;   // yaw of each trace, degrees
    std::vector<double> rayPitches;
    float fraction = 1.0f;           // how far each trace gets
    std::vector<std::unique_ptr<Edict>> edicts;
    size_t capacity = 100000;        // entities that can be made
    std::vector<std::string> printed;   // the server's output
};
Engine* g_fake = nullptr;

EngineApi MakeApi() {
    EngineApi api{};
    api.TraceLine = [](const Vec3* start, const Vec3* end, int, Edict*, TraceResult* out) {
        const Vec3 d = *end - *start;
        g_fake->rayAngles.push_back(std::atan2(d.y, d.x) * 180.0 / kFrameworkPi);
        g_fake->rayPitches.push_back(std::atan2(d.z, std::hypot(d.x, d.y)) * 180.0 / kFrameworkPi);
        *out = TraceResult{};
        out->fraction = g_fake->fraction;
        out->endPos = *start + d * g_fake->fraction;
    };
    api.CreateNamedEntity = [](const char* className) -> Edict* {
        if (g_fake->edicts.size() >= g_fake->capacity) return nullptr;
        auto e = std::make_unique<Edict>();
        e->free = 0;
        e->v.className = className;
        e->v.containingEntity = e.get();
        if (!AttachNamedObject(e.get(), className)) return nullptr;
        g_fake->edicts.push_back(std::move(e));
        return g_fake->edicts.back().get();
    };
    api.FreeEntityCount = [] { return static_cast<int>(g_fake->capacity - g_fake->edicts.size()); };
    api.ServerPrint = [](const char* text) { g_fake->printed.push_back(text); };
    api.SetOrigin = [](Edict* e, const Vec3* origin) { e->v.origin = *origin; };
    api.AllocString = [](const char* text) { return text; };
    api.PrecacheModel = [](const char*) { return 1; };
    api.RemoveEntity = [](Edict* e) { e->v.flags |= kFlKillMe; };
    return api;
}

class FakeWorld : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake_;
        g_engine = &api_;
        g_globals = &globals_;
        globals_.time = 10.0;
        ForgetPointMarkers();
    }
    void TearDown() override {
        bots_.clear();
        ForgetPointMarkers();
        for (auto& e : fake_.edicts) delete static_cast<CBaseEntity*>(e->privateData);
        g_engine = nullptr;
        g_globals = nullptr;
        g_fake = nullptr;
    }

    struct TestBot {
        EntVars vars;
        std::unique_ptr<CBot> bot;
    };
    CBot* NewBot(int number) {
        auto b = std::make_unique<TestBot>();
        b->bot = std::make_unique<CBot>();
        b->bot->pev = &b->vars;
        b->bot->m_iPlayerNum = number;
        b->bot->m_bDebug = 0;
        bots_.push_back(std::move(b));
        return bots_.back()->bot.get();
    }
    // The rays cast by `call`, as degrees from the view (which looks along yaw 0).
    template <class F>
    std::vector<double> Rays(F call) {
        fake_.rayAngles.clear();
        call();
        return fake_.rayAngles;
    }

    Engine fake_;
    EngineApi api_ = MakeApi();
    GlobalVars globals_;
    std::vector<std::unique_ptr<TestBot>> bots_;   // destroyed before the entities
};

void ExpectAngles(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "ray " << i;
}

// ---- rays ----------------------------------------------------------------------------------

using Sweeps = FakeWorld;

// One ray at centre - half width, then the whole angles from its truncation, in steps, below
// centre + half width; the first of those is not traced again when it is the same ray.
TEST_F(Sweeps, CastTheAnglesOfTheFan) {
    CBot* bot = NewBot(1);
    const struct {
        float centre;
        int halfWidth, step;
        std::vector<double> rays;
    } cases[] = {
        {10, 0, 5, {10}},
        {10.5f, 0, 5, {10.5, 10}},
        {0, 20, 8, {-20, -12, -4, 4, 12}},
        {40, 20, 8, {20, 28, 36, 44, 52}},
        {-40, 20, 8, {-60, -52, -44, -36, -28}},
        {10, -5, 5, {15}},                     // a negative half width: only the first
        {-0.5f, 2, 1, {-2.5, -2, -1, 0, 1}},   // cut toward zero, not down
        {0.5f, 2, 0, {-1.5, -1, 0, 1, 2}},     // a step below 1 counts as 1
        {0.5f, 2, -7, {-1.5, -1, 0, 1, 2}},
        {170, 20, 15, {150, 165, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre) + " " + std::to_string(c.halfWidth) + " " + std::to_string(c.step));
        ExpectAngles(Rays([&] { bot->VisionSweep(c.centre, 100, c.halfWidth, c.step); }), c.rays);
    }
}

TEST_F(Sweeps, NeverCastMoreThanSevenHundredAndTwentyOneRays) {
    CBot* bot = NewBot(1);
    const struct {
        float centre;
        int halfWidth, step;
        size_t rays;
    } cases[] = {
        {0, 360, 1, 720},             // -360 .. 359, the whole first angle traced once
        {0, 1000, 1, 720},            // the half width is cut at a full turn
        {0, INT_MAX, 1, 720},         // no overflow on the way
        {400.5f, 360, 1, 721},        // 40.5, then 721 whole angles below the end: cut at 721
        {0.5f, 360, INT_MAX, 2},      // one step beyond the end
        {1e30f, 20, 8, 1},            // far beyond int: the first ray only
        {-1e30f, 20, 8, 1},
        {NAN, 20, 8, 0},              // no angle at all: nothing to trace
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre) + " " + std::to_string(c.halfWidth));
        EXPECT_EQ(Rays([&] { bot->VisionSweep(c.centre, 100, c.halfWidth, c.step); }).size(), c.rays);
    }
}

TEST_F(Sweeps, AnswerTheShortestRay) {
    CBot* bot = NewBot(1);
    fake_.fraction = 0.5f;
    EXPECT_EQ(bot->VisionSweep(0, 300, 20, 8), 150);
    EXPECT_EQ(bot->GetVisionDistance(0, 0), 0);
    fake_.fraction = 1.0f;
    EXPECT_EQ(bot->GetVisionDistance(33, 300), 300);
    EXPECT_LE(bot->GetVisionDistance(33.3f, 1000), 1000);
}

// The fixed fans; while debugging one more ray first, at the beam's angle.
TEST_F(Sweeps, FixedFansAndTheirBeamRays) {
    CBot* bot = NewBot(1);
    const struct {
        int (CBot::*fan)(int);
        unsigned char CBot::*request;
        std::vector<double> rays;
        double beamRay;
    } cases[] = {
        {&CBot::GetLeftDistance, &CBot::m_bLeftBeam, {20, 28, 36, 44, 52}, 60},
        {&CBot::GetRightDistance, &CBot::m_bRightBeam, {-60, -52, -44, -36, -28}, -60},
        {&CBot::GetCenterDistance, &CBot::m_bCenterBeam, {-20, -12, -4, 4, 12}, 0},
    };
    for (const auto& c : cases) {
        bot->m_bDebug = 0;
        bot->*c.request = 0;
        ExpectAngles(Rays([&] { (bot->*c.fan)(500); }), c.rays);
        EXPECT_EQ(bot->*c.request, 0);
        bot->m_bDebug = 1;
        std::vector<double> withBeam = c.rays;
        withBeam.insert(withBeam.begin(), c.beamRay);
        ExpectAngles(Rays([&] { (bot->*c.fan)(500); }), withBeam);
        EXPECT_EQ(bot->*c.request, 1);
    }
}

TEST_F(Sweeps, OffsetsTurnLeftFromTheViewAndPitchesRiseFromTheLevel) {
    CBot* bot = NewBot(1);
    bot->pev->viewAngles = Vec3(40, 30, 0);   // looking down 40: no part in the rays
    ExpectAngles(Rays([&] { bot->GetVisionDistance(90, 100); }), {120});
    ExpectAngles(Rays([&] { bot->GetVisionDistance(-90, 100); }), {-60});
    fake_.rayPitches.clear();
    bot->GetVisionDistanceWithPitch(0, -30, 200);
    bot->GetVisionDistanceWithPitch(0, 0, 200);
    ASSERT_EQ(fake_.rayPitches.size(), 2u);
    EXPECT_NEAR(fake_.rayPitches[0], -30, 0.01);
    EXPECT_NEAR(fake_.rayPitches[1], 0, 1e-6);
}

// ---- marker tables ----------------------------------------------------------------------

using Markers = FakeWorld;

Vec3 Spot(int i) { return Vec3(static_cast<float>(i % 100) * 40.0f, static_cast<float>(i / 100) * 40.0f, 0.0f); }

// Thirty-two bots of a hundred waypoints each use every entry; a point at a new position is
// then kept without a marker, and a later one takes a retired entry again.
TEST_F(Markers, AFullTableReusesRetiredEntriesElseKeepsThePointWithoutOne) {
    for (int b = 0; b < 32; ++b) {
        CBot* bot = NewBot(b + 1);
        for (int i = 0; i < kMaxWaypoints; ++i) bot->AddWaypoint(Spot(b * 100 + i), 0);
        ASSERT_EQ(bot->m_iWaypointCount, kMaxWaypoints);
    }
    ASSERT_EQ(g_nWaypointMarkers, kMaxPointMarkers);
    CBot* late = NewBot(33);
    late->AddWaypoint(Vec3(-3, -4, 0), 0);
    ASSERT_EQ(late->m_iWaypointCount, 1);
    EXPECT_EQ(late->m_rgWaypoints[0].iMarker, kNoMarker) << "no entry left";
    EXPECT_EQ(late->DistanceToWaypoint(0), 5);
    late->AddWaypoint(Spot(5), 7);   // a position with a live beam: shared
    ASSERT_EQ(late->m_iWaypointCount, 2);
    EXPECT_EQ(late->m_rgWaypoints[1].iMarker, 5);
    EXPECT_EQ(g_WaypointMarkers[5].iRefCount, 2);

    CBot* first = bots_[0]->bot.get();
    first->DeleteWaypoint(first->m_rgWaypoints[17]);
    EXPECT_EQ(g_WaypointMarkers[17].pBeam, nullptr);
    late->AddWaypoint(Vec3(-1, -1, 0), 0);
    ASSERT_EQ(late->m_iWaypointCount, 3);
    EXPECT_EQ(late->m_rgWaypoints[2].iMarker, 17);
    ASSERT_NE(g_WaypointMarkers[17].pBeam, nullptr);
    EXPECT_EQ(g_WaypointMarkers[17].pBeam->pev->origin, Vec3(-1, -1, 0));
    // the deleted slot that named entry 17 measures nothing now
    EXPECT_EQ(first->DistanceToWaypoint(17), 0);
    EXPECT_EQ(first->YawToWaypoint(17), 0.0f);
}

// A point that gets no beam is kept without a marker and holds no use of any; the console
// hears of it once. Deleting this bot's infopoints at one position takes every one of them,
// a point kept without a beam behind one that had the beam included.
TEST_F(Markers, APointThatGetsNoBeamIsKeptWithoutAMarker) {
    CBot* bot = NewBot(1);
    fake_.capacity = 2;
    bot->AddWaypoint(Vec3(1, 2, 3), 0);
    Infopoint other;
    other.vecOrigin = Vec3(0, 0, 9);
    other.iType = 2;
    bot->AddInfopoint(other);
    bot->AddWaypoint(Vec3(4, 5, 6), 0);
    Infopoint ip;
    ip.vecOrigin = Vec3(7, 8, 9);
    ip.iType = 2;
    bot->AddInfopoint(ip);
    ASSERT_EQ(bot->m_iWaypointCount, 2);
    ASSERT_EQ(bot->m_iInfopointCount, 2);
    EXPECT_EQ(bot->m_rgWaypoints[1].iMarker, kNoMarker);
    EXPECT_EQ(bot->m_rgInfopoints[1].iMarker, kNoMarker);
    EXPECT_EQ(g_nWaypointMarkers, 1);
    EXPECT_EQ(g_nInfopointMarkers, 1);
    EXPECT_EQ(fake_.printed,
              std::vector<std::string>{"Too few free entities: some waypoints and infopoints are kept without beams on this map.\n"});
    EXPECT_EQ(bot->DistanceToWaypoint(1), 8);
    EXPECT_EQ(bot->DistanceToInfopoint(1, 2), 13);
    bot->AddWaypoint(Vec3(1, 2, 3), 0);   // shares the beam that exists
    EXPECT_EQ(g_WaypointMarkers[0].iRefCount, 2);

    bot->DeleteInfopoint(other);   // its beam goes, but its entity stays taken here
    fake_.capacity = 3;
    bot->AddInfopoint(ip);   // the freed slot 0, with a beam of its own
    ASSERT_NE(bot->m_rgInfopoints[0].iMarker, kNoMarker);
    bot->DeleteInfopoint(ip);
    EXPECT_TRUE(bot->m_rgInfopoints[0].bDeleted);
    EXPECT_TRUE(bot->m_rgInfopoints[1].bDeleted);
    EXPECT_EQ(bot->DistanceToInfopoint(1, 2), -1);
    EXPECT_EQ(bot->YawToInfopoint(1, 2), -1.0f);
    EXPECT_EQ(fake_.printed.size(), 1u);
}

// Retired beams of both kinds are removed shortly after, never left standing dormant.
TEST_F(Markers, RetiredBeamsAreRemovedForBothKinds) {
    CBot* bot = NewBot(1);
    bot->AddWaypoint(Vec3(1, 2, 3), 0);
    Infopoint ip;
    ip.vecOrigin = Vec3(1, 2, 3);
    ip.iType = 2;
    ip.iDuration = 30;
    bot->AddInfopoint(ip);
    bot->AddInfopoint(ip);
    CBeam* blue = g_WaypointMarkers[0].pBeam;
    CBeam* green = g_InfopointMarkers[0].pBeam;
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(blue->pev->renderColor, Vec3(0, 0, 255));
    EXPECT_EQ(green->pev->renderColor, Vec3(0, 255, 0));
    EXPECT_EQ(g_InfopointMarkers[0].iRefCount, 2);
    EXPECT_EQ(green->GetEndPos(), Vec3(1, 2, 71));
    EXPECT_EQ(green->GetWidth(), 15);
    bot->DeleteInfopoint(ip);   // both of this bot's at that position
    EXPECT_TRUE(bot->m_rgInfopoints[0].bDeleted && bot->m_rgInfopoints[1].bDeleted);
    bot->DeleteWaypoint(bot->m_rgWaypoints[0]);
    for (CBeam* beam : {blue, green}) {
        EXPECT_TRUE(beam->m_pfnThink == static_cast<ThinkFn>(&CBaseEntity::SUB_Remove));
        EXPECT_DOUBLE_EQ(beam->pev->nextThink, 10.01);
        EXPECT_FALSE(beam->IsDormant());
    }
}

// A bot that goes gives back the uses of its live points; deleted ones were given back already.
TEST_F(Markers, ALeavingBotGivesItsMarkersBack) {
    CBot* stays = NewBot(1);
    CBot* goes = NewBot(2);
    stays->AddWaypoint(Vec3(1, 1, 1), 0);
    goes->AddWaypoint(Vec3(1, 1, 1), 0);
    goes->AddWaypoint(Vec3(2, 2, 2), 0);
    goes->AddWaypoint(Vec3(3, 3, 3), 0);
    goes->DeleteWaypoint(goes->m_rgWaypoints[2]);
    ASSERT_EQ(g_WaypointMarkers[0].iRefCount, 2);
    bots_.pop_back();
    EXPECT_EQ(g_WaypointMarkers[0].iRefCount, 1);
    EXPECT_NE(g_WaypointMarkers[0].pBeam, nullptr);
    EXPECT_EQ(g_WaypointMarkers[1].pBeam, nullptr);
    EXPECT_EQ(g_WaypointMarkers[1].iRefCount, 0);
}

// Expiry sums are 64-bit: a duration near the int limit never makes a point look expired or
// first to expire.
TEST_F(Markers, LongLivedInfopointsNeitherOverflowTheirExpiryNorExpire) {
    CBot* bot = NewBot(1);
    globals_.time = 1000.5;
    Infopoint forever;
    forever.vecOrigin = Vec3(1, 0, 0);
    forever.iType = 2;
    forever.iCreated = 1000;
    forever.iDuration = INT_MAX;
    Infopoint soon = forever;
    soon.vecOrigin = Vec3(2, 0, 0);
    soon.iDuration = 60;
    bot->AddInfopoint(forever);
    bot->AddInfopoint(soon);
    EXPECT_EQ(bot->NextIPToExpire(2), 1);
    Infopoint past = forever;   // created long before a clock far ahead
    past.vecOrigin = Vec3(3, 0, 0);
    past.iCreated = INT_MIN;
    past.iDuration = 0;
    bot->AddInfopoint(past);
    bot->ExpireInfopoints();
    EXPECT_FALSE(bot->m_rgInfopoints[0].bDeleted);
    EXPECT_FALSE(bot->m_rgInfopoints[1].bDeleted);
    EXPECT_TRUE(bot->m_rgInfopoints[2].bDeleted);
}

// ---- waypoint files ---------------------------------------------------------------------

TEST(WaypointFiles, OnlyPlainNamesAreReadAndTheServersOwnFilesAreNeverWritten) {
    const struct {
        const char* name;
        bool read, write;
    } cases[] = {
        {"route.txt", true, true},        {"route", true, true},
        {"a.b.c", true, true},            {"", false, false},
        {".hidden", false, false},        {"..", false, false},
        {"../route.txt", false, false},   {"maps/route.txt", false, false},
        {"/etc/passwd", false, false},    {"dir\\route.txt", false, false},
        {"c:\\route.txt", false, false},  {"route/", false, false},
        {"Trevik.so", true, false},       {"x.cfg", true, false},
        {"depot.map", true, false},       {"bot_names.txt", true, false},
        {"mapcycle.txt", true, false},    {"skill.cfg", true, false},
        {"server.cfg", true, false},      {"tournament.txt", true, false},
        {"tournament.txt.old", true, true}, {"so", true, true},
        {"tournament.html", true, false},   {"bot_tourney_final.txt", true, false},
        {"bot_tourney_.txt", true, false},  {"bot_tourney.txt", true, true},
        {"my_bot_tourney_x.txt", true, true}, {"bot_tourney_x.txt.old", true, true},
        {"bot_tourney_x.html", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainModFileName(c.name), c.read) << c.name;
        EXPECT_EQ(IsWaypointExportName(c.name), c.write) << c.name;
    }
    EXPECT_FALSE(IsPlainModFileName(nullptr));
}

TEST(WaypointFiles, ALineIsThreeFiniteNumbersAndAnIntBetweenCommas) {
    const struct {
        const char* line;
        bool ok;
        Vec3 position;
        int value;
    } cases[] = {
        {"10.5,20,30,7", true, {10.5f, 20, 30}, 7},
        {"128.000000,-64.500000,36.031250,0", true, {128, -64.5f, 36.03125f}, 0},
        {" 1, 2, 3, 4", true, {1, 2, 3}, 4},   // blanks before a number, as %f and %d skip
        {"1,2,3,4 and more", true, {1, 2, 3}, 4},
        {"1,2,3,-2147483648", true, {1, 2, 3}, INT_MIN},
        {"1,2,3,2147483648", false, {}, 0},
        {"1,2,3", false, {}, 0},
        {"1 ,2,3,4", false, {}, 0},
        {"abc", false, {}, 0},
        {"", false, {}, 0},
        {"nan,2,3,4", false, {}, 0},
        {"1,inf,3,4", false, {}, 0},
        {"1,2,-infinity,4", false, {}, 0},
        {"1,2,1e39,4", false, {}, 0},          // beyond a float
        {"1,2,3,x", false, {}, 0},
    };
    for (const auto& c : cases) {
        Vec3 p;
        int v = -99;
        EXPECT_EQ(ParseWaypointLine(c.line, &p, &v), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(p, c.position) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
}

}  // namespace
