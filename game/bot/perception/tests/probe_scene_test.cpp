// A Mindlet asks every sensor of its bot in a scene set up on the depot map and logs the
// answers: the probe Mindlet of the host tests, loaded with "bot 1 dll", bound by name to the
// real game library. Each answer is checked against what the scene gives.
#include <fstream>
#include <map>
#include <sstream>

#include "game/bot/perception/tests/perception_fixture.h"
#include "game/bot/sensor_exports.h"

namespace perception_test {
namespace {

std::vector<std::pair<int, std::string>> g_echoes;
void RecordEcho(int player, const char* text) { g_echoes.emplace_back(player, text); }

class ProbeScene : public PerceptionServer {
protected:
    void SetUp() override {
        PerceptionServer::SetUp();
        sink_ = g_pfnSensorEchoSink;
    }
    void TearDown() override {
        g_pfnSensorEchoSink = sink_;
        unsetenv("TREVIK_PROBE_SENSORS");
        unsetenv("TREVIK_PROBE_LOG");
        PerceptionServer::TearDown();
    }
    SensorEchoSink sink_ = nullptr;
};

// What a call should answer: exactly this text, or a number within lo..hi.
struct Want {
    const char* call;
    std::string text;
    double lo = 0, hi = 0;
};
Want Is(const char* call, const std::string& text) { return {call, text}; }
Want Near(const char* call, double value, double tolerance) { return {call, "", value - tolerance, value + tolerance}; }
Want Within(const char* call, double lo, double hi) { return {call, "", lo, hi}; }

std::string Float(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}
double Degrees(double radians) { return radians * 180.0 / kPi; }

TEST_F(ProbeScene, EverySensorAnswersFromTheScene) {
    Start("depot", 2);
    LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    CBot* bot = Bot(1);
    CBot* enemy = Bot(2);

    // A waypoint 100 ahead on the floor, an infopoint of type 7 behind to the right (where Ada
    // stood), and the echo of every answer while autodebugging.
    std::ofstream(ModFile("probe.txt"), std::ios::binary) << "900,600,0,3\n";
    Order("bot 1 waypoint load probe.txt");
    Place(PlayerOf(ada), Vec3(700, 500, 36));
    ada->Command("bot 1 infopoint add 7 60");
    Frames(2);
    Place(PlayerOf(ada), Vec3(2600, 1300, 36));
    Order("bot 1 autodebug on");
    ASSERT_EQ(bot->m_iWaypointCount, 1);
    ASSERT_EQ(bot->m_iInfopointCount, 1);

    // The bot in the hall looking east; the other bot 200 ahead, just fired a loud shot.
    const Vec3 spot(800, 600, 36), ahead(1000, 600, 36);
    Place(bot, spot);
    Place(enemy, ahead);
    Settle();
    Place(bot, spot);
    Place(enemy, ahead);
    enemy->m_iWeaponVolume = 1000;
    bot->m_flNextItemScan = 0.0f;   // the scan runs in the same cycle, before the think

    // The nearest visible ammunition: the clip ahead left at (950 700) on the floor.
    const Vec3 clip = server_->FindEntity("ammo_glockclip")->v.origin;
    const Vec3 toClip = clip - spot;
    const double clipPitch = Degrees(std::atan2(clip.z - 68.0, std::hypot(toClip.x, toClip.y)));

    const std::vector<Want> wants = {
        // rays: the left fan's nearest wall is the east one along its 20-degree ray; the right
        // fan's along -28; the other bot's box (x 984) stands in the centre fan and straight ahead
        Within("GetLeftDistance:1000", 339, 341),
        Within("GetRightDistance:1000", 361, 363),
        Within("GetCenterDistance:1000", 183, 185),
        Within("GetVisionDistance:0,1000", 183, 184),
        Within("GetVisionDistance:90,1000", 391, 392),
        Within("GetVisionSweepDistance:90,1000,10,5", 391, 392),
        Within("GetVisionDistanceWithPitch:180,-30,1000", 135, 136),
        // the other player
        Is("YawToPlayer:2", Float(0)),
        Is("DistanceToPlayer:2", "200"),
        Is("IsPlayerVisible:2", "1"),
        Near("PitchToPlayer:2", Degrees(std::atan2(-32.0, 200.0)), 1e-4),
        Is("NearestVisEnemyNum", "2"),
        Is("NearestVisTeammateNum", "-1"),
        Is("IsFriend:2", "0"),
        Is("YawToEnemySound", Float(0)),
        Is("DistanceToEnemySound", "200"),
        // itself
        Is("GetHealth", "100"),
        Is("GetYaw", Float(0)),
        Is("GetPitch", Float(0)),
        Is("IsMoving", "0"),
        Is("GetX", "800"),
        Is("GetY", "600"),
        Is("GetZ", "36"),
        Is("OnLadder", "0"),
        Is("PlayerNum", "1"),
        Is("DebugSignal:hello", "done"),
        // the waypoint (900 600 0): pitch from the eye, 68 above the floor, cut to whole degrees
        Is("YawToWaypoint:0", Float(0)),
        Is("DistanceToWaypoint:0", "106"),
        Is("NearestWaypoint", "0"),
        Is("PitchToWaypoint:0", Float(std::trunc(Degrees(std::atan2(-68.0, 100.0))))),
        // the infopoint (700 500 2), behind on the right
        Is("YawToInfopoint:0,7", Float(135)),
        Is("DistanceToInfopoint:0,7", "145"),
        Is("DistanceToInfopoint:0,8", "-1"),
        Is("NearestInfopoint:7", "0"),
        Is("NextIPToExpire:7", "0"),
        Is("PitchToInfopoint:7,0", Float(std::trunc(Degrees(std::atan2(-66.0, std::sqrt(20000.0)))))),
        // items
        Is("NearestItem:1", "0"),
        Near("YawToItem:1,0", -Degrees(std::atan2(toClip.y, toClip.x)), 1e-4),
        Is("DistanceToItem:1,0", std::to_string(static_cast<int>(toClip.Length()))),
        Is("PitchToItem:1,0", Float(std::trunc(clipPitch))),
        Is("CanGetItem:1,0", "1"),
        Is("NearestItem:3", "0"),
        Is("CanGetItem:3,0", "0"),
        Is("NearestItem:4", "-1"),
        Is("CanGetItem:4,999", "0"),
        // weapons
        Is("GetCurrentWeapon", "2"),
        Is("AmmoInClip", "17"),
        Is("PrimaryAmmoInStock:2", "68"),
        Is("SecondaryAmmoInStock:2", "0"),
        Is("GetPossessesGun:1", "1"),
        Is("GetPossessesGun:7", "0"),
        // statistics
        Is("StatKills", "0"),
        Is("StatFriendlyKills", "0"),
        Is("StatDeaths", "0"),
        Is("StatSuicides", "0"),
        Within("StatPercentTimeMoving", 0, 1),
        // the comms board, written and read back in the same think
        Is("CommsSetInt:4,321", "done"),
        Is("CommsGetInt:1,4", "321"),
        Is("CommsSetFloat:4,2.5", "done"),
        Is("CommsGetFloat:1,4", Float(2.5)),
        Is("CommsSetBool:4,1", "done"),
        Is("CommsGetBool:1,4", "1"),
        // points added last, where the bot stands
        Is("AddWaypoint", "done"),
        Is("AddInfopoint:9,30", "done"),
    };
    std::string list;
    for (const Want& w : wants) list += std::string(list.empty() ? "" : " ") + w.call;
    for (const char* name : kSensorExportNames) {
        const std::string bare = std::string(name).substr(7);   // without "BOTEXP_"
        EXPECT_TRUE((" " + list).find(" " + bare) != std::string::npos) << bare << " is not asked";
    }

    const std::string log = (folder_.Path() / "probe.log").string();
    setenv("TREVIK_PROBE_SENSORS", list.c_str(), 1);
    setenv("TREVIK_PROBE_LOG", log.c_str(), 1);
    g_echoes.clear();
    g_pfnSensorEchoSink = RecordEcho;
    server_->Console("bot 1 dll mindlet_probe.so");
    server_->RunFrame();
    g_pfnSensorEchoSink = sink_;

    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << "the probe did not think";
    std::map<std::string, std::string> answers;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const size_t eq = word.rfind('=');
        if (eq != std::string::npos) answers[word.substr(0, eq)] = word.substr(eq + 1);
    }
    for (const Want& w : wants) {
        SCOPED_TRACE(w.call);
        ASSERT_EQ(answers.count(w.call), 1u);
        const std::string& got = answers[w.call];
        if (!w.text.empty()) {
            EXPECT_EQ(got, w.text);
        } else {
            const double v = std::strtod(got.c_str(), nullptr);
            EXPECT_GE(v, w.lo) << got;
            EXPECT_LE(v, w.hi) << got;
        }
    }

    // The same answers went out as signal lines of bot 1.
    ASSERT_FALSE(g_echoes.empty());
    for (const auto& [player, text] : g_echoes) EXPECT_EQ(player, 1) << text;
    const auto echoed = [&](const std::string& text) {
        for (const auto& e : g_echoes)
            if (e.second == text) return true;
        return false;
    };
    for (const std::string& text :
         {"center-distance " + answers["GetCenterDistance:1000"], "vision-distance-0-deg " + answers["GetVisionDistance:0,1000"],
          std::string("yaw-to-player-2 0.000000"), std::string("distance-to-player-2 200"),
          std::string("is-player-2-visible TRUE"), std::string("nearest-visible-enemy 2"),
          std::string("nearest-waypoint 0"), std::string("distance-to-infopoint-0 145"),
          std::string("current-weapon 2")})
        EXPECT_TRUE(echoed(text)) << text;
}

}  // namespace
}  // namespace perception_test
