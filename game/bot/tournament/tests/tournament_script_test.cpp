// scripts/tournament.sh on a game folder of the test's own: the shipped server and game
// library, and a Mindlet that fights, played to the frag limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Drives the tournament script as a child process and judges it by its exit status, its merged
// output and the files it leaves behind. The fixture builds a throwaway game folder before each
// test, and Run stores the output in out_, which the checks read afterwards, so Run has to come
// first in a test. One test plays a full match and compares the written report with the kill lines
// printed on the way. The parameterised suite feeds in bad arguments or settings and expects a
// given status and message, and no HTML page. The two text helpers count lines by prefix and pull
// integers out of the report.
size_t CountLinesStarting(const std::string& text, const std::string& prefix) {
    size_t n = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) n += line.rfind(prefix, 0) == 0;
    return n;
}

// The key must start a line and the number must end it, so "team1kills" does not match inside
// "team1friendly_kills = 0". A missing key gives -999, which cast to size_t can never equal a line
// count. It also makes the deaths check fail when all keys are missing, as -999 is not -999 +
// -999.
int Value(const std::string& report, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(report, m, std::regex("(^|\n)" + key + " = (-?[0-9]+)\n"))) return -999;
    return std::stoi(m[2]);
}

class TournamentScript : public ::testing::Test {
protected:
    // The large shipped parts are linked, not copied. The behavior_dlls folder is a real
    // directory, so the Mindlets placed there do not end up in the staged game.
    void SetUp() override {
        folder_ = test_support::FreshTestFolder("trevik_tourney_script");
        const fs::path staged = test_support::StagedGame();
        fs::create_directories(folder_ / "Trevik" / "dlls" / "behavior_dlls");
        fs::create_symlink(staged / "trevik-server", folder_ / "trevik-server");
        for (const char* item : {"maps", "bot_names.txt", "skill.cfg"})
            fs::create_symlink(staged / "Trevik" / item, folder_ / "Trevik" / item);
        fs::create_symlink(staged / "Trevik" / "dlls" / "Trevik.so", folder_ / "Trevik" / "dlls" / "Trevik.so");
        const fs::path mindlets = folder_ / "Trevik" / "dlls" / "behavior_dlls";
        fs::copy_file(test_support::TestLibs() / "mindlet_marksman.so", mindlets / "marksman.so");
        // A plain text file with a library's name: it passes a test for existence but cannot be
        // loaded, which the AMindletThatDoesNotLoad case needs.
        std::ofstream(mindlets / "not_a_library.so") << "text\n";
    }
    // remove_all deletes the symbolic links themselves and does not follow them, so the staged
    // game stays intact.
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the script with these settings and arguments; answers its exit status and puts
    // what it printed in out_.
    int Run(const std::string& settings, const std::string& args) {
        // The settings are left unquoted so that the shell splits them into separate assignments
        // for env. They follow SEED=3, so a case could override the seed. Standard error is merged
        // in because the checks search for error messages in the same text.
        const std::string command = "env GAME_DIR='" + folder_.string() + "' SEED=3 " + settings + " '" +
                                    (test_support::SourceRoot() / "scripts" / "tournament.sh").string() + "' " +
                                    args + " 2>&1";
        int status = -1;
        out_ = test_support::CommandOutput(command, &status);
        return status;
    }

    fs::path folder_;
    std::string out_;
};

// Three bots: the first team, red, gets the odd one (bots 1 and 3), blue bot 2. The script
// plays one map to its end and quits on the next. Without Trevik/tournament.txt the script makes
// one; with one, its folder line (none: the game folder itself) and name say where the report goes.
TEST_F(TournamentScript, PlaysToTheFragLimitAndPrintsTheReport) {
    const struct {
        const char* settings;   // nullptr: no Trevik/tournament.txt
        const char* settingsAfter;
        const char* reportFile;   // in the game folder
    } cases[] = {
        {nullptr, "Trevik\nmarksman_vs_marksman\n", "Trevik/bot_tourney_marksman_vs_marksman.txt"},
        {"\nfinal\n", "\nfinal\n", "bot_tourney_final.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reportFile);
        fs::remove(folder_ / "Trevik" / "tournament.txt");
        if (c.settings) std::ofstream(folder_ / "Trevik" / "tournament.txt") << c.settings;
        ASSERT_EQ(Run("MAP=arena BOTS=3 FRAGLIMIT=3", "marksman.so marksman.so"), 0) << out_;
        EXPECT_NE(out_.find("marksman.so against marksman.so, 3 bots on arena"), std::string::npos) << out_;
        EXPECT_EQ(ReadFile(folder_ / "Trevik" / "tournament.txt"), c.settingsAfter);
        EXPECT_EQ(CountLinesStarting(out_, "Frag limit reached by "), 1u) << out_;
        const fs::path reportFile = folder_ / c.reportFile;
        const std::string report = ReadFile(reportFile);
        const std::string played = out_.substr(0, out_.rfind("\nFrag limit reached by "));
        ASSERT_EQ(report.rfind("restart\n\nteam1name = red\nteam1dll = marksman.so\n", 0), 0u) << report;
        // red's bots are 1 and 3, blue's bot 2, and there are no others
        const std::set<std::string> redBots{"1", "3"}, blueBots{"2"};
        const std::regex kill(R"re(<(red|blue) kill>.* \(Bot (\d+)\) killed .* \(Bot (\d+)\) with )re");
        for (std::sregex_iterator it(played.begin(), played.end(), kill), end; it != end; ++it) {
            EXPECT_EQ(((*it)[1] == "red" ? redBots : blueBots).count((*it)[2]), 1u) << it->str();
            EXPECT_EQ(redBots.count((*it)[3]) + blueBots.count((*it)[3]), 1u) << it->str();
        }
        EXPECT_NE(report.find("\nteam2name = blue\nteam2dll = marksman.so\n"), std::string::npos);
        // The report as printed, after the kill lines it counts.
        EXPECT_NE(out_.find("== " + reportFile.string() + "\n" + report), std::string::npos) << out_;
        EXPECT_EQ(static_cast<size_t>(Value(report, "team1kills")), CountLinesStarting(played, "<red kill>"));
        EXPECT_EQ(static_cast<size_t>(Value(report, "team2kills")), CountLinesStarting(played, "<blue kill>"));
        EXPECT_GE(std::max(Value(report, "team1kills"), Value(report, "team2kills")), 3);
        EXPECT_EQ(Value(report, "team1deaths"), Value(report, "team2kills") + Value(report, "team1suicides"));
        EXPECT_NE(ReadFile(folder_ / "Trevik" / "tournament.html").find("<title>Bot Tournament</title>"),
                  std::string::npos);
    }
}

struct RefusalCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* label;
    const char* settings;
    const char* args;
    int status;
    // A piece of the expected message, looked for anywhere in the output, so the usage text or
    // server lines around it do not matter.
    const char* said;
};

class ScriptRefusal : public TournamentScript, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScriptRefusal, SaysWhyAndFails) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(Run(c.settings, c.args), c.status) << out_;
    EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
    // A refused run must stop before a map end, since that is when the page is written.
    EXPECT_FALSE(fs::exists(folder_ / "Trevik" / "tournament.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptRefusal,
    ::testing::Values(
        RefusalCase{"OneMindlet", "", "marksman.so", 2, "usage: "},
        RefusalCase{"AMissingMindlet", "", "marksman.so solo.so", 1,
                    "no Mindlet Trevik/dlls/behavior_dlls/solo.so"},
        RefusalCase{"APath", "", "marksman.so ../marksman.so", 2, "a Mindlet is a file name"},
        RefusalCase{"AMindletThatDoesNotLoad", "MAP=arena BOTS=2", "marksman.so not_a_library.so", 1,
                    "BEHAVIOR LOADING ERROR"},
        RefusalCase{"OneBot", "BOTS=1", "marksman.so marksman.so", 2, "BOTS is the number of bots, 2 to 32"},
        RefusalCase{"MoreBotsThanPlayers", "BOTS=33", "marksman.so marksman.so", 2, "not \"33\""},
        RefusalCase{"NotANumber", "BOTS=8x", "marksman.so marksman.so", 2, "not \"8x\""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

}  // namespace
