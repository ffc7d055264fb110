// The sensor exports' answers and echo lines, through a copy of the framework linked into
// this program: a bot object on entity variables of the test's own in an empty world (traces
// meet nothing, no entity can be made), the echo receiver replaced by one that records.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "game/bot/sensor_exports.h"
#include "game/modules/debug_host.h"

extern "C" {
// The export list is a macro that applies its argument to each entry. Here an entry becomes a
// plain prototype, so the tests call the exports with the linkage, types and names the list gives;
// args is not used in this expansion.
#define ECHO_TEST_DECLARE_(result, name, params, args) result name params;
TREVIK_SENSOR_EXPORTS(ECHO_TEST_DECLARE_)
#undef ECHO_TEST_DECLARE_
}

namespace {

struct Echoed {
    int player;
    std::string text;
};
// Filled by Record in the order the lines arrive. A test clears it just before the call it
// measures, so the count speaks for that call alone.
std::vector<Echoed> g_echoes;
// The text is copied into a std::string, so an entry keeps its words even when the sender's buffer
// is written again.
void Record(int player, const char* text) { g_echoes.push_back({player, text}); }

// The two Text overloads are picked by an export's return type: an int 87 prints "87", a float 0
// prints "0.000000". Changing an export from int to float therefore changes the expected echo as
// well.
std::string Text(int v) { return std::to_string(v); }
std::string Text(float v) {
    // Enough for the longest float in %f form: a sign, 39 digits, the point, six decimals and the
    // terminator take 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return text;
}
// The cast cuts toward zero and the result is an integer, so -0.5 gives "0" without a minus sign.
// The value must fit an int, as the cast is undefined otherwise.
std::string Whole(float v) { return std::to_string(static_cast<int>(v)); }
std::string Bool(unsigned char v) { return v ? "TRUE" : "FALSE"; }

// The engine services the operations behind the exports ask for; the others stay null.
EngineApi EmptyWorld() {
    // Value-initialised, so each service not set below is a null pointer. An operation that starts
    // to use another service needs an entry here before its export can be tested.
    EngineApi api{};
    api.TraceLine = [](const Vec3*, const Vec3* end, int, Edict*, TraceResult* out) {
        *out = TraceResult{};
        // The ray ends exactly where it was asked to end, as one that met nothing does.
        out->endPos = *end;
    };
    // Angles in degrees: pitch from the height over the horizontal length, upward positive, then
    // yaw in -180 to 180, and no roll. The direction (1, 0, 1) gives pitch 45 and yaw 0; a zero
    // direction gives 0 for both.
    api.VecToAngles = [](const Vec3* d, Vec3* angles) {
        *angles = Vec3(static_cast<float>(std::atan2(d->z, std::hypot(d->x, d->y)) * 180.0 / M_PI),
                       static_cast<float>(std::atan2(d->y, d->x) * 180.0 / M_PI), 0.0f);
    };
    // Answering the lower bound makes anything random repeat exactly from run to run.
    api.RandomFloat = [](float low, float) { return low; };
    api.CreateNamedEntity = [](const char*) -> Edict* { return nullptr; };
    api.FreeEntityCount = [] { return 0; };
    api.ServerPrint = [](const char*) {};
    return api;
}

// Gives each test a fresh bot numbered 3 with both debug flags on. A test writes vars_ or the
// bot's fields, calls an export, which finds its bot through g_pCurrentBot, and reads what Record
// collected. The globals are shared by the whole program, so TearDown has to undo what SetUp
// points at this object.
class SensorEcho : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine and its globals are in place before the bot is made, so they can already be
        // used during its construction.
        g_engine = &engine_;
        g_globals = &globals_;
        bot_ = new CBot;
        // The bot reads the fixture's own variables, so a change to vars_ is seen by the next
        // export call. The fixture owns them, and they outlive the bot.
        bot_->pev = &vars_;
        bot_->m_iPlayerNum = 3;
        // Both flags are needed for an echo; with either at 0 the exports still answer but stay
        // silent.
        bot_->m_bDebug = 1;
        bot_->m_bAutoDebug = 1;
        g_pCurrentBot = bot_;
        g_pfnSensorEchoSink = Record;
        g_echoes.clear();
    }
    void TearDown() override {
        // The bot goes while the engine pointers are still set; they are cleared last.
        delete bot_;
        g_pCurrentBot = nullptr;
        // The sink goes back to DebugSignal, so that no later code in this program records into
        // g_echoes unasked.
        g_pfnSensorEchoSink = DebugSignal;
        g_engine = nullptr;
        g_globals = nullptr;
    }

    EngineApi engine_ = EmptyWorld();
    GlobalVars globals_;
    EntVars vars_;
    CBot* bot_ = nullptr;
};

// Each call answers and echoes exactly one line, for the bot's own number.
TEST_F(SensorEcho, EachExportEchoesItsKeyAndAnswer) {
    struct Case {
        const char* what;
        std::function<void(CBot&, EntVars&)> setup;
        // The answer goes out through the parameter and the expected line is the return value.
        // Many cases build that line from the answer itself, so they fix the key and the agreement
        // of echo and answer, not the value.
        std::function<std::string(std::string&)> call;   // answers the expected echo
    };
    auto none = [](CBot&, EntVars&) {};
    const Case cases[] = {
        {"health", [](CBot& b, EntVars&) { b.m_iClientHealth = 87; },
         [](std::string& answer) { answer = Text(BOTEXP_GetHealth()); return std::string("health 87"); }},
        {"yaw", [](CBot&, EntVars& v) { v.viewAngles.y = 359.9f; },
         [](std::string& answer) { answer = Text(BOTEXP_GetYaw()); return std::string("yaw 359"); }},
        {"pitch", [](CBot&, EntVars& v) { v.viewAngles.x = -0.5f; },
         [](std::string& answer) { answer = Text(BOTEXP_GetPitch()); return std::string("pitch 0"); }},
        {"pitch, turning flag", [](CBot& b, EntVars& v) { b.m_bUsesNewTurningValues = 1; v.viewAngles.x = 10.7f; },
         [](std::string& answer) { answer = Text(BOTEXP_GetPitch()); return std::string("pitch -10"); }},
        {"x", [](CBot&, EntVars& v) { v.origin = Vec3(-12.7f, 40.2f, 36.9f); },
         [](std::string& answer) { answer = Text(BOTEXP_GetX()); return std::string("get-x -12"); }},
        {"y", [](CBot&, EntVars& v) { v.origin = Vec3(-12.7f, 40.2f, 36.9f); },
         [](std::string& answer) { answer = Text(BOTEXP_GetY()); return std::string("get-y 40"); }},
        {"z", [](CBot&, EntVars& v) { v.origin = Vec3(-12.7f, 40.2f, 36.9f); },
         [](std::string& answer) { answer = Text(BOTEXP_GetZ()); return std::string("get-z 36"); }},
        {"moving", [](CBot& b, EntVars& v) { v.origin = Vec3(1, 0, 0); b.m_vecLastOrigin = Vec3(); },
         [](std::string& answer) { answer = Bool(BOTEXP_IsMoving()); return std::string("is-moving TRUE"); }},
        {"not moving", [](CBot& b, EntVars& v) { v.origin = Vec3(0.9f, 0, 0); b.m_vecLastOrigin = Vec3(); },
         [](std::string& answer) { answer = Bool(BOTEXP_IsMoving()); return std::string("is-moving FALSE"); }},
        {"ladder", [](CBot&, EntVars& v) { v.moveType = kMoveFly; },
         [](std::string& answer) { answer = Bool(BOTEXP_OnLadder()); return std::string("is-on-ladder TRUE"); }},
        {"no ladder", none,
         [](std::string& answer) { answer = Bool(BOTEXP_OnLadder()); return std::string("is-on-ladder FALSE"); }},
        // Keys with the arguments in them; the answers come from the operations behind.
        {"left", none, [](std::string& a) { a = Text(BOTEXP_GetLeftDistance(300)); return "left-distance " + a; }},
        {"right", none, [](std::string& a) { a = Text(BOTEXP_GetRightDistance(300)); return "right-distance " + a; }},
        {"center", none, [](std::string& a) { a = Text(BOTEXP_GetCenterDistance(300)); return "center-distance " + a; }},
        {"vision", none, [](std::string& a) {
             // The offset is cut to whole degrees in the key, -22.5 to -22, and its minus sign
             // follows the key's own hyphen, hence the double hyphen. The range of 300 does not
             // appear.
             a = Text(BOTEXP_GetVisionDistance(-22.5f, 300));
             return "vision-distance--22-deg " + a;
         }},
        {"sweep", none, [](std::string& a) {
             // This key carries the range as well as the cut angle: 45.7 and 300 become
             // "45-deg-300". The last two arguments leave no trace in it.
             a = Text(BOTEXP_GetVisionSweepDistance(45.7f, 300, 20, 8));
             return "vision-dist-45-deg-300 " + a;
         }},
        {"pitched ray", none, [](std::string& a) {
             a = Text(BOTEXP_GetVisionDistanceWithPitch(-10.9f, -30.2f, 200));
             return "vision-dist--10-deg--30-pitch " + a;
         }},
        {"huge offset", none, [](std::string& a) {
             // 1e30 does not fit an int, and a plain cast would be undefined. The key is expected
             // to stop at the largest int, 2147483647.
             a = Text(BOTEXP_GetVisionDistance(1e30f, 10));
             return "vision-distance-2147483647-deg " + a;
         }},
        {"yaw to player", none, [](std::string& a) { a = Text(BOTEXP_YawToPlayer(5)); return "yaw-to-player-5 " + a; }},
        {"pitch to player", none, [](std::string& a) { a = Text(BOTEXP_PitchToPlayer(5)); return "pitch-to-player-5 " + a; }},
        {"distance to player", none, [](std::string& a) {
             a = Text(BOTEXP_DistanceToPlayer(5));
             return "distance-to-player-5 " + a;
         }},
        {"visible", none, [](std::string& a) {
             a = Bool(BOTEXP_IsPlayerVisible(4));
             return "is-player-4-visible " + a;
         }},
        {"enemy", none, [](std::string& a) { a = Text(BOTEXP_NearestVisEnemyNum()); return "nearest-visible-enemy " + a; }},
        {"teammate", none, [](std::string& a) {
             a = Text(BOTEXP_NearestVisTeammateNum());
             return "nearest-visible-teammate " + a;
         }},
        {"friend", none, [](std::string& a) { a = Bool(BOTEXP_IsFriend(2)); return "is_friend " + a; }},
        {"sound yaw", none, [](std::string& a) {
             // The export is called once and its result kept, since a second call would echo a
             // second line. The echo shows whole degrees while the answer is a float, so the two
             // are formatted separately.
             const float v = BOTEXP_YawToEnemySound();
             a = Text(v);
             return "yaw-to-enemy-sound " + Whole(v);
         }},
        {"sound distance", none, [](std::string& a) {
             a = Text(BOTEXP_DistanceToEnemySound());
             return "distance-to-enemy-sound " + a;
         }},
        {"yaw to waypoint", none, [](std::string& a) { a = Text(BOTEXP_YawToWaypoint(2)); return "yaw-to-waypoint-2 " + a; }},
        {"distance to waypoint", none, [](std::string& a) {
             a = Text(BOTEXP_DistanceToWaypoint(2));
             return "distance-to-waypoint-2 " + a;
         }},
        {"nearest waypoint", none, [](std::string& a) {
             a = Text(BOTEXP_NearestWaypoint());
             return "nearest-waypoint " + a;
         }},
        {"pitch to waypoint", none, [](std::string& a) {
             // The waypoint number is missing from this key, unlike those for yaw and distance,
             // and the value is shown in whole degrees.
             const float v = BOTEXP_PitchToWaypoint(2);
             a = Text(v);
             return "pitch-to-waypoint " + Whole(v);
         }},
        {"yaw to infopoint", none, [](std::string& a) {
             a = Text(BOTEXP_YawToInfopoint(2, 99));
             return "yaw-to-infopoint-2 " + a;
         }},
        {"distance to infopoint", none, [](std::string& a) {
             a = Text(BOTEXP_DistanceToInfopoint(2, 99));
             return "distance-to-infopoint-2 " + a;
         }},
        {"nearest infopoint", none, [](std::string& a) {
             a = Text(BOTEXP_NearestInfopoint(1));
             return "nearest-infopoint " + a;
         }},
        {"expiring infopoint", none, [](std::string& a) {
             // This key is written with underscores where most others use hyphens; the comparison
             // is on the exact text, so the spelling counts.
             a = Text(BOTEXP_NextIPToExpire(1));
             return "next_infopoint_to_expire " + a;
         }},
        {"pitch to infopoint", none, [](std::string& a) {
             const float v = BOTEXP_PitchToInfopoint(1, 2);
             a = Text(v);
             return "pitch-to-infopoint " + Whole(v);
         }},
        {"clip", none, [](std::string& a) { a = Text(BOTEXP_AmmoInClip()); return "ammo_in_clip " + a; }},
        {"nearest item", none, [](std::string& a) { a = Text(BOTEXP_NearestItem(4)); return "nearest-item-type-4 " + a; }},
        {"yaw to item", none, [](std::string& a) {
             const float v = BOTEXP_YawToItem(4, 0);
             a = Text(v);
             return "yaw-to-item " + Whole(v);
         }},
        {"distance to item", none, [](std::string& a) { a = Text(BOTEXP_DistanceToItem(4, 0)); return "distance-to-item " + a; }},
        {"pitch to item", none, [](std::string& a) {
             const float v = BOTEXP_PitchToItem(4, 0);
             a = Text(v);
             return "pitch-to-item " + Whole(v);
         }},
        {"can get item", none, [](std::string& a) { a = Bool(BOTEXP_CanGetItem(4, 0)); return "can-get-item " + a; }},
        {"weapon", none, [](std::string& a) { a = Text(BOTEXP_GetCurrentWeapon()); return "current-weapon " + a; }},
        {"primary ammo", none, [](std::string& a) {
             a = Text(BOTEXP_PrimaryAmmoInStock(3));
             return "ammo-in-stock-3 " + a;
         }},
        {"secondary ammo", none, [](std::string& a) {
             // The secondary ammo export shares its key with the primary one, so an echoed line
             // alone does not tell which of the two was called.
             a = Text(BOTEXP_SecondaryAmmoInStock(3));
             return "ammo-in-stock-3 " + a;
         }},
        {"gun", none, [](std::string& a) { a = Bool(BOTEXP_GetPossessesGun(7)); return "have_gun-7 " + a; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in place, because the bot's pev keeps pointing at this object. Without it, an
        // origin or view angle set by one case would carry into the next.
        vars_ = EntVars();
        // Only one case sets this flag, and it would turn the sign of later pitches. Health and
        // last origin are not reset here: the cases that depend on them set them.
        bot_->m_bUsesNewTurningValues = 0;
        c.setup(*bot_, vars_);
        g_echoes.clear();
        std::string answer;
        const std::string expected = c.call(answer);
        // An assertion that ends the test, because the lines below read element 0.
        ASSERT_EQ(g_echoes.size(), 1u);
        EXPECT_EQ(g_echoes[0].player, 3);
        EXPECT_EQ(g_echoes[0].text, expected);
        // The last echo also stays in g_szSensorEcho, and must be the same line the sink was
        // given.
        EXPECT_STREQ(g_szSensorEcho, expected.c_str());
    }
}

// Rounding belongs to the echo alone: a yaw of 359.9 is echoed as 359 but returned as 359.9.
TEST_F(SensorEcho, AnswersStayUnroundedWhileTheEchoShowsWholeDegrees) {
    vars_.viewAngles = Vec3(-0.5f, 359.9f, 0);
    EXPECT_FLOAT_EQ(BOTEXP_GetYaw(), 359.9f);
    EXPECT_FLOAT_EQ(BOTEXP_GetPitch(), -0.5f);
    // With this flag set the pitch changes sign, so a view pitch of -0.5 is answered as 0.5.
    bot_->m_bUsesNewTurningValues = 1;
    EXPECT_FLOAT_EQ(BOTEXP_GetPitch(), 0.5f);
}

// The pitch exports cut to whole degrees toward zero: a pitch in (-1, 0) answers a plain 0.0,
// not -0.0, so a signal line printed from it reads "0.000000". The target lies level ahead,
// so the pitch difference is the view's own.
TEST_F(SensorEcho, PitchesCutToWholeDegreesAnswerAPlainZero) {
    bot_->AddWaypoint(Vec3(100, 0, 0), 0);
    Infopoint ip;
    ip.vecOrigin = Vec3(100, 0, 0);
    // Matches the type 1 passed to the pitch call below; as the first point added, it is found at
    // index 0.
    ip.iType = 1;
    ip.iDuration = 60;
    bot_->AddInfopoint(ip);
    CItemList& boxes = bot_->m_rgItemLists[ITEMTYPE_WEAPONBOX];   // measured to the stored place
    // The list is filled by hand, place and count together, as ScanItems has an empty body and
    // would find nothing.
    boxes.m_rgvecPositions[0] = Vec3(100, 0, 0);
    boxes.m_cItems = 1;
    const struct {
        const char* what;
        float (*call)();
    } exports[] = {
        {"waypoint", [] { return BOTEXP_PitchToWaypoint(0); }},
        {"infopoint", [] { return BOTEXP_PitchToInfopoint(1, 0); }},
        {"item", [] { return BOTEXP_PitchToItem(ITEMTYPE_WEAPONBOX, 0); }},
    };
    // The answers are compared as printed text because -0.0 equals 0.0 as a number; only the text
    // "-0.000000" shows the difference. The pair -12.7 and "-12.000000" tells cutting toward zero
    // from rounding down, which would give -13.
    const struct {
        float viewPitch;
        const char* printed;
    } pitches[] = {{-0.5f, "0.000000"}, {-0.999f, "0.000000"}, {0.7f, "0.000000"}, {-12.7f, "-12.000000"},
                   {12.7f, "12.000000"}};
    for (const auto& e : exports) {
        for (const auto& p : pitches) {
            SCOPED_TRACE(std::string(e.what) + " " + std::to_string(p.viewPitch));
            vars_.viewAngles.x = p.viewPitch;
            EXPECT_EQ(Text(e.call()), p.printed);
        }
    }
}

TEST_F(SensorEcho, OnlyBothFlagsTogetherEcho) {
    const struct { unsigned char debug, autodebug; size_t echoes; } cases[] = {
        {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        bot_->m_bDebug = c.debug;
        bot_->m_bAutoDebug = c.autodebug;
        g_echoes.clear();
        BOTEXP_GetHealth();
        // The flags are cast to int because an unsigned char would be streamed as a character, not
        // a number.
        EXPECT_EQ(g_echoes.size(), c.echoes) << int(c.debug) << int(c.autodebug);
    }
}

// Both debug flags are on here, so the silence comes from these exports themselves and not from
// the switch.
TEST_F(SensorEcho, StatisticsPointsAndCommsNeverEcho) {
    bot_->m_iStatKills = 4;
    bot_->m_iStatFriendlyKills = 1;
    bot_->m_iStatDeaths = 2;
    bot_->m_iStatSuicides = 3;
    // 12 of 30 seconds gives 0.4: despite its name the export answers a fraction from 0 to 1, not
    // a percentage.
    bot_->m_flStatTimeMoving = 12.0f;
    bot_->m_flStatTotalTime = 30.0f;
    EXPECT_EQ(BOTEXP_StatKills(), 4);
    EXPECT_EQ(BOTEXP_StatFriendlyKills(), 1);
    EXPECT_EQ(BOTEXP_StatDeaths(), 2);
    EXPECT_EQ(BOTEXP_StatSuicides(), 3);
    EXPECT_FLOAT_EQ(BOTEXP_StatPercentTimeMoving(), 0.4f);
    EXPECT_EQ(BOTEXP_PlayerNum(), 3);
    BOTEXP_DebugSignal("state 3");
    BOTEXP_AddWaypoint();
    BOTEXP_AddInfopoint(1, 30);
    BOTEXP_CommsSetInt(2, 77);
    BOTEXP_CommsSetFloat(0, 0.5f);
    BOTEXP_CommsSetBool(0, 1);
    BOTEXP_CommsGetInt(3, 2);
    BOTEXP_CommsGetFloat(3, 0);
    BOTEXP_CommsGetBool(3, 0);
    EXPECT_TRUE(g_echoes.empty());

    // Before any time has been counted there is no fraction to give.
    bot_->m_flStatTimeMoving = 0.0f;
    // A total of zero must not be divided by: 0 / 0 would give a NaN, which equals nothing and
    // would fail the check.
    bot_->m_flStatTotalTime = 0.0f;
    EXPECT_EQ(BOTEXP_StatPercentTimeMoving(), 0.0f);
}

// A bot without points, items or weapons: arguments that name nothing give the none answers,
// and the echo shows that answer.
TEST_F(SensorEcho, ArgumentsThatNameNothingGiveTheNoneAnswer) {
    const struct {
        const char* what;
        // A common float return lets int, bool and float exports share one table; the none answers
        // 0 and -1 are exact as floats, so they can be compared for equality.
        float (*call)();
        // The none answer depends on the export: a distance to an infopoint gives -1 but one to a
        // waypoint or item gives 0, and a pitch to an infopoint gives -1 where the others give 0.
        // A caller cannot test them all alike.
        float none;
        const char* echo;
    } cases[] = {
        {"yaw to infopoint", [] { return BOTEXP_YawToInfopoint(2, 99); }, 0.0f, "yaw-to-infopoint-2 0.000000"},
        {"distance to infopoint", [] { return float(BOTEXP_DistanceToInfopoint(2, 99)); }, -1.0f,
         "distance-to-infopoint-2 -1"},
        {"pitch to infopoint", [] { return BOTEXP_PitchToInfopoint(99, 2); }, -1.0f, "pitch-to-infopoint -1"},
        {"nearest infopoint", [] { return float(BOTEXP_NearestInfopoint(1)); }, -1.0f, "nearest-infopoint -1"},
        {"expiring infopoint", [] { return float(BOTEXP_NextIPToExpire(1)); }, -1.0f, "next_infopoint_to_expire -1"},
        {"yaw to waypoint", [] { return BOTEXP_YawToWaypoint(-1); }, 0.0f, "yaw-to-waypoint--1 0.000000"},
        {"distance to waypoint", [] { return float(BOTEXP_DistanceToWaypoint(7)); }, 0.0f, "distance-to-waypoint-7 0"},
        {"pitch to waypoint", [] { return BOTEXP_PitchToWaypoint(7); }, 0.0f, "pitch-to-waypoint 0"},
        {"nearest waypoint", [] { return float(BOTEXP_NearestWaypoint()); }, -1.0f, "nearest-waypoint -1"},
        {"nearest item", [] { return float(BOTEXP_NearestItem(7)); }, -1.0f, "nearest-item-type-7 -1"},
        {"yaw to item", [] { return BOTEXP_YawToItem(7, 0); }, 0.0f, "yaw-to-item 0"},
        {"distance to item", [] { return float(BOTEXP_DistanceToItem(-1, 0)); }, 0.0f, "distance-to-item 0"},
        {"pitch to item", [] { return BOTEXP_PitchToItem(7, 0); }, 0.0f, "pitch-to-item 0"},
        {"can get item", [] { return float(BOTEXP_CanGetItem(7, 0)); }, 0.0f, "can-get-item FALSE"},
        {"gun", [] { return float(BOTEXP_GetPossessesGun(16)); }, 0.0f, "have_gun-16 FALSE"},
        {"weapon", [] { return float(BOTEXP_GetCurrentWeapon()); }, 0.0f, "current-weapon 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_echoes.clear();
        EXPECT_EQ(c.call(), c.none);
        ASSERT_EQ(g_echoes.size(), 1u);
        EXPECT_EQ(g_echoes[0].text, c.echo);
    }
}

TEST_F(SensorEcho, WithoutAThinkingBotExportsAnswerNoneAndEchoNothing) {
    // Only the global is cleared; TearDown still deletes the bot through the fixture's own
    // pointer.
    g_pCurrentBot = nullptr;
    EXPECT_EQ(BOTEXP_GetHealth(), 0);
    EXPECT_EQ(BOTEXP_NearestVisEnemyNum(), -1);
    EXPECT_EQ(BOTEXP_NearestWaypoint(), -1);
    // The none answers match those of a bot that knows no points, so a caller sees no difference
    // between the two states.
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(0, 0), -1);
    EXPECT_EQ(BOTEXP_YawToInfopoint(0, 0), 0.0f);
    EXPECT_EQ(BOTEXP_PitchToInfopoint(0, 0), -1.0f);
    EXPECT_EQ(BOTEXP_PlayerNum(), 0);
    EXPECT_EQ(BOTEXP_StatPercentTimeMoving(), 0.0f);
    // These calls have no answer to check; what counts is that they return without a bot to act
    // on, and that nothing is echoed.
    BOTEXP_DebugSignal("state 3");
    BOTEXP_AddWaypoint();
    BOTEXP_CommsSetInt(0, 1);
    EXPECT_TRUE(g_echoes.empty());
}

}  // namespace
