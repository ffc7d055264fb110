// voskdebug.so in the shipped server: a bot running a Mindlet that prints signal lines, its
// status window and the monitoring window, real windows of the OS layer in this process.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/vosk_debug.h"
#include "game/modules/tests/module_game_folder.h"
#include "observers/voskdebug/tests/window_thread.h"

namespace {

namespace fs = module_test::fs;
namespace os = trevik::os;
using window_test::Seen;
using window_test::WindowThread;

class VoskDebugGame : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
        folder_.AddShipped("VoskDebug");
        fs::copy_file(test_support::TestLibs() / "mindlet_frame_printer.so", folder_.Mindlets() / "printer.so");
        windows_ = (folder_.Path() / "windows").string();
        setenv("TREVIK_WINDOWS_DIR", windows_.c_str(), 1);
    }
    void TearDown() override { folder_.Remove(); }

    std::string Run(const std::string& script) {
        std::ofstream(folder_.Path() / "script.txt", std::ios::binary) << script << "quit\n";
        const std::string command = "cd '" + folder_.Path().string() + "' && TREVIK_WINDOWS_DIR='" + windows_ +
                                    "' '" + (test_support::StagedGame() / "trevik-server").string() +
                                    "' --fast --no-listen --seed 7 +maxplayers 8 +map arena < script.txt 2>&1";
        return test_support::CommandOutput(command);
    }

    module_test::ModuleFolder folder_;
    std::string windows_;
};

// Bot 1's window gets every line of bot 1 as it was printed, with its NUL, and nothing of
// bot 2, whose window is not open; the monitoring window hears of the reset, then of each bot.
TEST_F(VoskDebugGame, BotWindowReceivesItsSignalLines) {
    auto windows = WindowThread::Open({"Wardick", "Vistrel - Bot 1"});
    const std::string out = Run("bot add 2\nadvance 1\nbot all dll printer.so\nadvance 0.5\n");
    ASSERT_NE(out.find("VoskDebug: Loaded module \"Trevik/dlls/VoskDebug/voskdebug.so\""), std::string::npos) << out;
    windows->Stop();
    const std::vector<Seen> seen = windows->Taken();

    std::vector<std::string> notices, lines;
    for (const Seen& s : seen) {
        if (s.window == "Wardick") {
            notices.push_back(std::to_string(s.message) + " " + std::to_string(s.param));
            continue;
        }
        ASSERT_EQ(s.message, os::kWmCopyData);
        EXPECT_EQ(s.param, 0u);
        ASSERT_FALSE(s.data.empty());
        EXPECT_EQ(s.data.back(), '\0');
        lines.push_back(s.data.substr(0, s.data.size() - 1));
    }
    const std::string announce = std::to_string(kWmBotAnnounced) + " ";
    EXPECT_EQ(notices, (std::vector<std::string>{std::to_string(kWmDebugReset) + " 0", announce + "1", announce + "2"}));

    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "spawn");
    // One think of the printer, from its first line to its last.
    const auto first = std::find(lines.begin(), lines.end(), "delta-time 100");
    ASSERT_NE(first, lines.end());
    const std::vector<std::string> think(first, first + 9);
    EXPECT_EQ(think[1], "nearest-teammate -1");
    EXPECT_EQ(think[2], "speed 2.500000");
    EXPECT_EQ(think[3], "teammate-exists? TRUE");
    EXPECT_EQ(think[4], "enemy-exists? FALSE");
    EXPECT_EQ(think[8], "own-number 1") << "a line of another bot";
    for (const std::string& line : lines) EXPECT_EQ(line.find("own-number 2"), std::string::npos);
}

// With no window open anywhere the game goes on as before.
// The module loaded and every line sent, but no window to take them: the game goes as it goes
// without the module (the bots' names aside, which each run draws anew).
TEST_F(VoskDebugGame, NoWindowsChangeNothing) {
    const std::string script = "bot add 2\nadvance 1\nbot all dll printer.so\nadvance 1\nstatus\n";
    const std::string loaded = "VoskDebug: Loaded module \"Trevik/dlls/VoskDebug/voskdebug.so\"\n";
    std::string with = Run(script);
    const size_t at = with.find(loaded);
    ASSERT_NE(at, std::string::npos) << with;
    with.erase(at, loaded.size());
    fs::remove(folder_.Kind("VoskDebug") / "voskdebug.so");
    const std::string without = Run(script);
    EXPECT_NE(without.find("players: 2 active"), std::string::npos) << without;
    const std::regex name("\"[^\"]*\"");
    EXPECT_EQ(std::regex_replace(with, name, "NAME"), std::regex_replace(without, name, "NAME"));
}

}  // namespace
