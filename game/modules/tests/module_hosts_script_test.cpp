// The module hosts in the shipped server, run with a script: which libraries of the four
// module folders are kept, the lines that say so, and who receives what.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/modules/tests/module_game_folder.h"

namespace {

using module_test::fs::path;
using test_support::Lines;

class ModuleScript : public ::testing::Test {
protected:
    void SetUp() override { folder_.Make(); }
    void TearDown() override { folder_.Remove(); }

    // The server in the test's folder with the script on standard input; what it printed.
    std::string Run(const std::string& script, const std::string& environment = "") {
        std::ofstream(folder_.Path() / "script.txt", std::ios::binary) << script << "quit\n";
        const std::string command = "cd '" + folder_.Path().string() + "' && env TREVIK_TEST_MODULE_LOG='" +
                                    folder_.Log().string() + "' " + environment + " '" +
                                    (test_support::StagedGame() / "trevik-server").string() +
                                    "' --fast --no-listen --seed 7 +maxplayers 8 +map arena < script.txt 2>&1";
        return test_support::CommandOutput(command);
    }

    module_test::ModuleFolder folder_;
};

struct Placed {
    std::string kind, name, what;   // what: a recording variant, "text" or "folder"
};

struct ScanCase {
    const char* title;
    std::vector<Placed> files;
    std::vector<std::string> hostLines;     // every output line about a module file, in order
    std::vector<std::string> logInOrder;    // log lines (their beginnings) that come in this order
    std::vector<std::string> logAbsent;     // no log line begins so
};

std::string Loaded(const std::string& kind, const std::string& name) {
    return kind + ": Loaded module \"Trevik/dlls/" + kind + "/" + name + "\"";
}
std::string NotLoaded(const std::string& kind, const std::string& name) {
    return kind + ": Error loading module \"Trevik/dlls/" + kind + "/" + name + "\"";
}
std::string Missing(const std::string& kind, const std::string& function, const std::string& name) {
    return kind + ": Error loading function " + function + "() in module \"Trevik/dlls/" + kind + "/" + name + "\"";
}

// One bot is made and thinks, so that all four hosts are made.
TEST_F(ModuleScript, FoldersAreScannedOnceAndOnlyModulesWithEveryExportAreKept) {
    const ScanCase cases[] = {
        {"no module folders", {}, {}, {}, {}},
        {"empty module folders",
         {{"VoskControl", "", "folder"}, {"VoskDebug", "", "folder"}, {"VoskMonitor", "", "folder"}, {"VoskStat", "", "folder"}},
         {}, {}, {}},
        {"one of each kind, each host made by its first user",
         {{"VoskControl", "c.so", "full"}, {"VoskDebug", "d.so", "full"}, {"VoskMonitor", "m.so", "full"},
          {"VoskStat", "s.so", "full"}},
         {Loaded("VoskStat", "s.so"), Loaded("VoskDebug", "d.so"), Loaded("VoskMonitor", "m.so"),
          Loaded("VoskControl", "c.so")},
         {"s Attach", "s UpdatePlayerName 1 ", "d Attach", "d Reset", "d DebugMessage 1 spawn", "m Attach",
          "m PlayerUpdate 1 ", "c Attach", "c ListenForCommands", "s AddPlayer 1"},
         {"d BotRemoved", "s RemovePlayer", "s GameStart", "s UpdateTeamStat", "s UpdateGameStat"}},
        {"two modules: search order, and every event first to the first",
         {{"VoskStat", "b.so", "full"}, {"VoskStat", "a.so", "full"}},
         {Loaded("VoskStat", "a.so"), Loaded("VoskStat", "b.so")},
         {"a Attach", "b Attach", "a UpdatePlayerName 1 ", "b UpdatePlayerName 1 ", "a AddPlayer 1", "b AddPlayer 1",
          "a UpdatePlayerStat 1 kills 0", "b UpdatePlayerStat 1 kills 0"},
         {}},
        {"the second of three debug exports missing",
         {{"VoskDebug", "nb.so", "without_BotRemoved"}},
         {Missing("VoskDebug", "BotRemoved", "nb.so"), NotLoaded("VoskDebug", "nb.so")},
         {"nb Attach"},
         {"nb Reset", "nb DebugMessage"}},
        {"the first debug export missing",
         {{"VoskDebug", "nr.so", "without_Reset"}},
         {Missing("VoskDebug", "Reset", "nr.so"), NotLoaded("VoskDebug", "nr.so")},
         {"nr Attach"},
         {"nr DebugMessage"}},
        {"a stat export nobody calls missing",
         {{"VoskStat", "ng.so", "without_GameStart"}},
         {Missing("VoskStat", "GameStart", "ng.so"), NotLoaded("VoskStat", "ng.so")},
         {"ng Attach"},
         {"ng AddPlayer", "ng UpdatePlayerName"}},
        {"a text file named like a library",
         {{"VoskControl", "notes.so", "text"}},
         {NotLoaded("VoskControl", "notes.so"), NotLoaded("VoskControl", "notes.so")},
         {}, {}},
        {"other files and folders are not looked at",
         {{"VoskMonitor", "readme.txt", "text"}, {"VoskMonitor", "sub.so", "folder"}, {"VoskMonitor", "m.so.old", "full"}},
         {}, {}, {"m.so PlayerUpdate"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.title);
        folder_.Remove();
        folder_.Make();
        for (const Placed& file : c.files) {
            if (file.what == "folder")
                module_test::fs::create_directories(folder_.Kind(file.kind) / file.name);
            else if (file.what == "text")
                folder_.AddText(file.kind, file.name, "this is text, not a library\n");
            else
                folder_.AddRecording(file.kind, file.name, file.what);
        }
        const std::string out = Run("bot add 1\nadvance 0.5\n");
        std::vector<std::string> hostLines;
        for (const std::string& line : Lines(out))
            if (line.find("module \"") != std::string::npos) hostLines.push_back(line);
        EXPECT_EQ(hostLines, c.hostLines) << out;

        const std::vector<std::string> log = folder_.LogLines();
        size_t at = 0;
        for (const std::string& expected : c.logInOrder) {
            while (at < log.size() && log[at].compare(0, expected.size(), expected) != 0) ++at;
            EXPECT_LT(at, log.size()) << "no \"" << expected << "\" in order";
        }
        for (const std::string& absent : c.logAbsent)
            for (const std::string& line : log) EXPECT_NE(line.compare(0, absent.size(), absent), 0) << line;
        EXPECT_EQ(out.find("Segmentation"), std::string::npos) << out;
    }
}

// A control module's lines run as bot commands with the console's authority: the one it
// queued while being loaded first, then those of its first poll, oldest first; an overlong
// line is refused by the bot command and the next one still runs.
TEST_F(ModuleScript, ControlModuleLinesRunAsConsoleBotCommands) {
    folder_.AddRecording("VoskControl", "control.so");
    const std::string overlong = "bot " + std::string(600, 'x');
    const std::string out = Run("bot add 1\nadvance 2\nstatus\n",
                                "TREVIK_TEST_CONTROL_AT_LOAD='echo one' "
                                "TREVIK_TEST_CONTROL_LINES='echo two|bot add 2|" + overlong + "|echo three'");
    // The bot command's own answer to a line it does not know has no line end.
    const size_t one = out.find("one\n"), two = out.find("two\n"), three = out.find("three\n");
    ASSERT_NE(three, std::string::npos) << out;
    EXPECT_LT(one, two) << out;
    EXPECT_LT(two, three) << out;
    EXPECT_NE(out.find("Command refused: longer than 499 characters."), std::string::npos) << out;
    EXPECT_NE(out.find("players: 3 active"), std::string::npos) << out;
}

}  // namespace
