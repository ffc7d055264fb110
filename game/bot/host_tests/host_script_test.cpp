// The Mindlet host in the shipped server: a script on standard input, the real Trevik.so and
// real Mindlet files in a game folder of the test's own.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/sensors.h"
#include "game/bot/host_tests/host_game_folder.h"

namespace {

using host_test::fs::path;
using test_support::Lines;

template <class R, class... A>
constexpr size_t Arity(R (*)(A...)) { return sizeof...(A); }

// Every sensor export as a probe call, each argument 1: "GetLeftDistance:1 YawToPlayer:1 ...".
std::string EverySensorCall() {
    std::string list;
#define HOST_TEST_CALL_(result, name, params, args)                                 \
    {                                                                                \
        list += std::string(list.empty() ? "" : " ") + #name;                        \
        for (size_t i = 0; i < Arity(static_cast<name##_fn>(nullptr)); ++i) list += i ? ",1" : ":1"; \
    }
    TREVIK_SENSOR_EXPORTS(HOST_TEST_CALL_)
#undef HOST_TEST_CALL_
    return list;
}

constexpr char kLoadingError[] = "BEHAVIOR LOADING ERROR: File either does not exist or is not a DLL.";

class HostScript : public ::testing::Test {
protected:
    void SetUp() override { folder_.Make(); }
    void TearDown() override { folder_.Remove(); }

    // Runs the server in the test's folder with `script` as its standard input; answers what
    // it printed. `environment` is a prefix of NAME=value words.
    std::string Run(const std::string& script, const std::string& environment = "", const std::string& options = "") {
        const path scriptFile = folder_.Path() / "script.txt";
        std::ofstream(scriptFile, std::ios::binary) << script << "quit\n";
        const std::string command = "cd '" + folder_.Path().string() + "' && env " + environment + " '" +
                                    (test_support::StagedGame() / "trevik-server").string() +
                                    "' --fast --no-listen --seed 7 " + options +
                                    " +maxplayers 8 +map arena < script.txt 2>&1";
        return test_support::CommandOutput(command);
    }

    // The line after the first one that begins with `start`, from `from` on; "" when there is
    // none.
    static std::string LineAfter(const std::vector<std::string>& lines, const std::string& start, size_t* from) {
        for (size_t i = *from; i + 1 < lines.size(); ++i) {
            if (lines[i].compare(0, start.size(), start) == 0) {
                *from = i + 1;
                return lines[i + 1];
            }
        }
        return "";
    }

    host_test::GameFolder folder_;
};

TEST_F(HostScript, OperatorsFirstOrdersGiveTheirTexts) {
    const std::string out = Run(
        "bot add 2\nadvance 1\nbot all dll inert.so\nadvance 1\nbot 1 metrics\nbot 1 skill 101\n"
        "bot 2 dll ../inert.so\nadvance 1\n");
    const std::vector<std::string> lines = Lines(out);
    // Each bot takes its own orders in turn; between bots the order is free.
    size_t from = 0;
    EXPECT_NE(LineAfter(lines, "Player 1 received a 'dll' command (inert.so)", &from), "") << out;
    from = 0;
    EXPECT_NE(LineAfter(lines, "Player 2 received a 'dll' command (inert.so)", &from), "") << out;
    // Inert thinks in well under a millisecond.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nAverage milliseconds per think cycle: 0\.\d{6}\n)"))) << out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Skill must be a value between 0 (terrible) and 100 (perfect)."),
              lines.end())
        << out;
    from = 0;
    EXPECT_EQ(LineAfter(lines, "Player 2 received a 'dll' command (../inert.so)", &from), kLoadingError) << out;
    // Both loads of inert.so went through: no failure text before the refused one.
    EXPECT_EQ(out.find("Could not load pointer"), std::string::npos) << out;
    EXPECT_EQ(out.find(kLoadingError), out.rfind(kLoadingError)) << out;
}

TEST_F(HostScript, AMindletLackingAnExportIsRefusedNamingTheFirstMissing) {
    const char* const exports[] = {"CreateMindlet", "RemoveMindlet", "Think",     "GetRotate", "GetTranslate",
                                   "GetStrafe",     "GetPitch",      "GetShoot",  "GetJump",   "GetDuck",
                                   "GetSecondShoot", "GetWeapon",    "GetReload", "GetUse"};
    std::string script = "bot add 1\nadvance 0.5\n";
    for (const char* e : exports) script += std::string("bot 1 dll mindlet_without_") + e + ".so\nadvance 0.1\n";
    const std::vector<std::string> lines = Lines(Run(script));
    size_t from = 0;
    for (const char* e : exports) {
        const std::string file = std::string("mindlet_without_") + e + ".so";
        EXPECT_EQ(LineAfter(lines, "Player 1 received a 'dll' command (" + file + ")", &from),
                  std::string("Could not load pointer to ") + e + "()")
            << file;
    }
}

TEST_F(HostScript, OnlyAPlainFileOfTheMindletFolderIsLoaded) {
    const std::string probeLog = (folder_.Path() / "probe.log").string();
    const std::vector<std::string> refused = {
        "../behavior_dlls/mindlet_probe.so",   // the real file, reached through a folder part
        "./mindlet_probe.so",
        "..\\behavior_dlls\\mindlet_probe.so",
        ".",
        "..",
        std::string(253, 'm') + ".so",          // 256 characters
        "truncated.so",                          // the server lives on to refuse the rest
        "missing.so",
        "not_a_library.so",
    };
    std::string script = "bot add 1\nadvance 0.5\n";
    for (const std::string& name : refused) script += "bot 1 dll " + name + "\nadvance 0.1\n";
    const std::vector<std::string> lines = Lines(Run(script, "TREVIK_PROBE_LOG=" + probeLog));
    size_t from = 0;
    for (const std::string& name : refused) {
        // The receipt of the longest name is cut to the reply buffer.
        const std::string receipt = ("Player 1 received a 'dll' command (" + name + ")").substr(0, 254);
        EXPECT_EQ(LineAfter(lines, receipt, &from), kLoadingError) << name;
    }
    EXPECT_FALSE(host_test::fs::exists(probeLog)) << "a refused name loaded the probe";

    // The plain name of the same file loads and thinks.
    Run("bot add 1\nadvance 0.5\nbot 1 dll mindlet_probe.so\nadvance 0.5\n", "TREVIK_PROBE_LOG=" + probeLog);
    EXPECT_TRUE(host_test::fs::exists(probeLog));
}

TEST_F(HostScript, AFailingCreateMindletIsReported) {
    const std::vector<std::string> lines = Lines(Run("bot add 1\nadvance 0.5\nbot 1 dll mindlet_create_fails.so\nadvance 0.5\n"));
    size_t from = 0;
    EXPECT_EQ(LineAfter(lines, "Player 1 received a 'dll' command (mindlet_create_fails.so)", &from),
              "Failure was returned by a successfully-loaded CreateMindlet()");
}

// A Mindlet binds every export by name from Trevik.so and calls it while it thinks; with
// debug and autodebug on, the echoes leave the answers as they are.
TEST_F(HostScript, EverySensorExportIsBoundAndAnswersTheThinkingBot) {
    const std::string log = (folder_.Path() / "probe.log").string();
    const std::string calls = EverySensorCall();
    ASSERT_EQ(std::count(calls.begin(), calls.end(), ' ') + 1, kSensorExportCount);
    Run("bot add 2\nadvance 0.5\nbot 2 autodebug on\nbot 2 dll mindlet_probe.so\nadvance 0.5\n",
        "TREVIK_PROBE_LOG=" + log + " TREVIK_PROBE_SENSORS='" + calls + "'");
    std::ifstream in(log);
    std::string first;
    ASSERT_TRUE(std::getline(in, first)) << "the probe did not load or think";
    // Bot 1 stands in bot 2's view (the spawn spots of seed 7).
    for (const char* answer : {" BOTEXP_PlayerNum=2 ", " BOTEXP_NearestVisEnemyNum=1 ", " BOTEXP_NearestWaypoint=-1 ",
                               " BOTEXP_DistanceToInfopoint:1,1=-1 ", " BOTEXP_StatKills=0 ", " BOTEXP_GetHealth=100 ",
                               " BOTEXP_DebugSignal:1=done "})
        EXPECT_NE(first.find(answer), std::string::npos) << answer << "\n" << first;
}

// A server running a game library from another path (--library): the Mindlet binds that one,
// the library the process runs, whether or not a file lies at the usual place.
TEST_F(HostScript, AMindletBindsTheGameLibraryTheServerRuns) {
    const path usual = folder_.Path() / "Trevik" / "dlls" / "Trevik.so";
    const path other = folder_.Path() / "elsewhere" / "Trevik.so";
    host_test::fs::create_directories(other.parent_path());
    host_test::fs::copy_file(host_test::fs::canonical(usual), other);
    const std::string log = (folder_.Path() / "probe.log").string();
    for (const bool usualToo : {true, false}) {
        SCOPED_TRACE(usualToo ? "another copy at the usual path" : "nothing at the usual path");
        if (!usualToo) host_test::fs::remove(usual);
        host_test::fs::remove(log);
        const std::string out = Run("bot add 2\nadvance 0.5\nbot 2 dll mindlet_probe.so\nadvance 0.5\n",
                                    "TREVIK_PROBE_LOG=" + log + " TREVIK_PROBE_SENSORS='PlayerNum GetHealth'",
                                    "--library elsewhere/Trevik.so");
        EXPECT_EQ(out.find(kLoadingError), std::string::npos) << out;
        EXPECT_EQ(out.find("DLL Trouble"), std::string::npos) << out;
        std::ifstream in(log);
        std::string first;
        ASSERT_TRUE(std::getline(in, first)) << out;
        EXPECT_NE(first.find(" PlayerNum=2 GetHealth=100"), std::string::npos) << first;
    }
}

// One order per case, each given time to run before the next; the output between two
// markers is that order's whole reply.
TEST_F(HostScript, OrdersReplyWithTheirTexts) {
    struct Case {
        const char* order;
        std::string reply;
    };
    const Case cases[] = {
        {"pause on", "Player 1 received a 'pause' command\n"},
        {"pause", "Player 1 received a 'pause' command\n"},
        {"skill 100", "Bot 1 skill has been set to 100\n"},
        {"skill -1", "Skill must be a value between 0 (terrible) and 100 (perfect).\n"},
        {"skill 50 60", "Skill setting must specify one value between 0 (terrible) and 100 (perfect).\n"},
        {"skill", "Skill setting must specify one value between 0 (terrible) and 100 (perfect).\n"},
        {"skill abc", "Bot 1 skill has been set to 0\n"},
        {"metrics", "Average milliseconds per think cycle: 0.000000\n"},   // no Mindlet has thought
        {"waypoint", "To use waypoints you must say weather to add or delete\n-add: creates a waypoint where you "
                     "are standing\n-delete: destroys the nearest waypoint to you\n"},
        {"waypoint jump", "To use waypoints you must say weather to add or delete\n-add: creates a waypoint where "
                          "you are standing\n-delete: destroys the nearest waypoint to you\n"},
        {"waypoint delete", "delete command not done; no waypoints to delete\n"},
        {"waypoint export", "Correct usage: bot n waypoint export [filename]\n"},
        {"waypoint load", "Correct usage: bot n waypoint load [filename]\n"},
        // asked from the console: the server's output only
        {"waypoint load nosuchfile", "Can't open the file nosuchfile\n"},
        {"waypoint export tournament.html", "Can't open the file tournament.html\n"},
        {"infopoint", "To use infopoints you must say weather to add or delete and of what type:\n add - bot 2(bot) "
                      "infopoint add 30(time) goto(type) \n delete - bot 2(bot) infopoint delete goto(type)\n"},
        {"infopoint add 2", "To use infopoint add you must provide a time to last and a type; goto, enemy, or camping\n"},
        {"infopoint delete 7", "delete command not done; no infopoints to delete\n"},
        {"infopoint swap 7", "To use infopoint delete you must provide a type that has been used\n"},
        {"jump high", "UNRECOGNIZED MESSAGE: Player 1 received a 'jump' command (high) from player -1\n"},
        {"autodebug on", "Player 1 received a 'debug' command from player -1\n"},
        {"debug off", "Player 1 received a 'debug' command from player -1\n"},
        // Debugging is off now: the receipts and the unrecognised-word text are silent.
        {"pause", ""},
        {"jump", ""},
        {"dll missing.so", std::string(kLoadingError) + "\n"},
        {"debug on", ""},
        {"debug maybe", "Player 1 received a 'debug' command from player -1\n"},
        {"dll inert.so", "Player 1 received a 'dll' command (inert.so)\n"},
    };
    std::string script = "bot add 1\nadvance 0.5\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "echo ==" + std::to_string(i) + "==\nbot 1 " + cases[i].order + "\nadvance 0.1\n";
    script += "echo ==end==\n";
    const std::string out = Run(script);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string begin = "==" + std::to_string(i) + "==\n";
        const std::string end = i + 1 < std::size(cases) ? "==" + std::to_string(i + 1) + "==" : "==end==";
        const size_t a = out.find(begin), b = out.find(end);
        ASSERT_NE(a, std::string::npos) << out;
        ASSERT_NE(b, std::string::npos) << out;
        EXPECT_EQ(out.substr(a + begin.size(), b - a - begin.size()), cases[i].reply) << cases[i].order;
    }
}

}  // namespace
