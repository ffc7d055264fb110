// The shipped server with a script on standard input, as an operator runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <regex>
#include <set>
#include <string>

#include "cmake/test_support.h"

namespace {

// The script is the format string of the shell's printf, inside single quotes. Callers therefore
// write "\\n", which reaches printf as backslash and n and becomes a line end there; a single
// quote or a percent sign would not arrive as typed. Standard error is folded into the result, so
// checks see both streams in one text.
std::string RunServer(const std::string& script, const std::string& options) {
    const std::string command = "printf '" + script + "' | ./trevik-server " + options + " 2>&1";
    return test_support::CommandOutput(command);
}

// The file is read in binary and a trailing carriage return is dropped, so both kinds of line end
// give the same names. Blank lines stay in as "", which lets the caller check that there are none;
// a file that can't be opened gives an empty set.
std::set<std::string> ShippedNames() {
    std::ifstream file("Trevik/bot_names.txt", std::ios::binary);
    std::set<std::string> names;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        names.insert(line);
    }
    return names;
}

TEST(ServerScript, ThreeBotsJoinNamedFromTheShippedList) {
    const std::set<std::string> names = ShippedNames();
    ASSERT_GE(names.size(), 24u);
    EXPECT_EQ(names.count(""), 0u);

    const std::string out = RunServer("bot add 3\\nadvance 2\\nstatus\\nbot 2 3 pause on\\nadvance 1\\nquit\\n",
                                "--fast --port 0 +maxplayers 8 +map arena");
    // Captures the player number, the bare name and the number in the name: '# 2 "Ann (Bot 2)" bot
    // frags' gives 2, Ann and 2. The raw string needs its "re" delimiter because the pattern
    // itself holds a parenthesis followed by a quote.
    const std::regex botLine(R"re(#\s*(\d+) "(.*) \(Bot (\d+)\)" bot frags)re");
    int bots = 0;
    std::set<int> numbers;
    for (std::sregex_iterator it(out.begin(), out.end(), botLine), end; it != end; ++it) {
        const std::smatch& m = *it;
        ++bots;
        EXPECT_EQ(m[1].str(), m[3].str()) << m.str();
        EXPECT_EQ(names.count(m[2].str()), 1u) << m.str();
        numbers.insert(std::stoi(m[1].str()));
    }
    // Three matches together with the set {1, 2, 3} mean that each number was listed exactly once;
    // the set alone would hide a repeat.
    EXPECT_EQ(bots, 3) << out;
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3})) << out;
    EXPECT_EQ(out.find("Unrecognized command"), std::string::npos) << out;
}

// An operator's session: help and about, a removal, everyone paused.
TEST(ServerScript, HelpAboutRemoveAndPauseAll) {
    const std::string out = RunServer(
        "bot add 3\\nadvance 2\\nbot help\\nbot about\\nbot remove 2\\nadvance 1\\n"
        "bot all pause on\\nadvance 1\\nstatus\\nquit\\n",
        "--fast --port 0 +maxplayers 8 +map arena");

    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Index of the first line equal to the whole text, or lines.size() when there is none. Below,
    // "less than size" thus means present and "equal to size" means absent.
    const auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    const long helpTitle = at("Trevik Help");
    const long helpLast = at("   bot team [teamname] [any bot command]");
    ASSERT_LT(helpLast, static_cast<long>(lines.size())) << out;
    // Both ends count: a title at index 10 puts the rule at 9, and a last line at 41 gives 41 - 9
    // + 1 = 33.
    EXPECT_EQ(helpLast - (helpTitle - 1) + 1, 33) << out;   // from the rule above the title
    EXPECT_LT(at("About Trevik"), static_cast<long>(lines.size())) << out;

    // the second bot left; the other two each took the pause
    const std::regex botLine(R"re(#\s*(\d+) ".*" bot frags)re");
    std::set<int> numbers;
    for (std::sregex_iterator it(out.begin(), out.end(), botLine), end; it != end; ++it)
        numbers.insert(std::stoi((*it)[1].str()));
    EXPECT_EQ(numbers, (std::set<int>{1, 3})) << out;
    EXPECT_LT(at("Player 1 received a 'pause' command"), static_cast<long>(lines.size())) << out;
    EXPECT_LT(at("Player 3 received a 'pause' command"), static_cast<long>(lines.size())) << out;
    EXPECT_EQ(at("Player 2 received a 'pause' command"), static_cast<long>(lines.size())) << out;
}

// A server started elsewhere with --game finds every file of the game library in that game
// folder and nowhere else: the names, the Mindlets, the modules (whose call-backs find the
// game library wherever it lies), the waypoint files, the map cycle, skill.cfg, the tournament
// settings and both reports.
TEST(ServerScript, AnotherGameFolderHoldsEveryFileTheGameReadsAndWrites) {
    namespace fs = std::filesystem;
    const fs::path game = test_support::FreshTestFolder("trevik_game_folder");
    const fs::path work = test_support::FreshTestFolder("trevik_work_folder");
    // Clears both folders however the test ends, a failed ASSERT included. It holds references, so
    // it must be declared after the two paths. remove_all deletes symbolic links without following
    // them, which leaves the staged game whole.
    struct Remove {
        const fs::path& game;
        const fs::path& work;
        ~Remove() {
            fs::remove_all(game);
            fs::remove_all(work);
        }
    } remove{game, work};
    const fs::path staged = test_support::StagedGame() / "Trevik";
    const fs::path mod = game / "Trevik";
    fs::create_directories(mod / "dlls" / "behavior_dlls");
    fs::create_symlink(staged / "maps", mod / "maps");
    fs::create_symlink(staged / "dlls" / "Trevik.so", mod / "dlls" / "Trevik.so");
    fs::create_symlink(staged / "dlls" / "behavior_dlls" / "inert.so", mod / "dlls" / "behavior_dlls" / "inert.so");
    for (const char* kind : {"VoskControl", "VoskStat"}) {
        fs::create_directories(mod / "dlls" / kind);
        // Copied, not linked: two links to one file would be a single library to the dynamic
        // loader, sharing its globals.
        fs::copy_file(test_support::TestLibs() / "modules" / "recording_full.so", mod / "dlls" / kind / "recording.so");
    }
    std::ofstream(mod / "bot_names.txt") << "Gemma\nGideon";
    std::ofstream(mod / "skill.cfg") << "echo skill.cfg of the game folder\n";
    std::ofstream(mod / "mapcycle.txt") << "arena\ndepot\n";
    std::ofstream(mod / "tournament.txt") << "reports\nfinal\n";
    std::ofstream(mod / "route.txt") << "1,2,3,4\n";
    fs::create_directories(game / "reports");
    // what the working folder holds must not be taken instead
    fs::create_directories(work / "Trevik");
    std::ofstream(work / "Trevik" / "bot_names.txt") << "Decoy";

    std::ofstream(work / "script.txt")
        << "bot add 2\nadvance 2\nstatus\nbot 1 waypoint load route.txt\nbot 1 waypoint export out.txt\n"
           "bot tournament inert.so inert.so\nadvance 1\nmp_timelimit 0.001\nadvance 1\nmp_timelimit 0\n"
           "advance 6\nstatus\nquit\n";
    // The cd comes first, so script.txt is found in the working folder while the other paths must
    // not depend on it. The quotes around red;blue keep the shell from ending the command at the
    // semicolon.
    const std::string out = test_support::CommandOutput(
        "cd '" + work.string() + "' && env TREVIK_TEST_MODULE_LOG='" + (game / "modules.log").string() +
        "' TREVIK_TEST_CONTROL_AT_LOAD='echo queued by a module' '" +
        (test_support::StagedGame() / "trevik-server").string() + "' --game '" + game.string() +
        "' --fast --no-listen --seed 7 +maxplayers 4 +mp_teamplay 1 +mp_teamlist 'red;blue' +map arena"
        " < script.txt 2>&1");

    std::set<std::string> names;
    const std::regex botLine(R"re(# [12] "(.*) \(Bot [12]\)" bot frags .*)re");
    // Only the output before the map change is searched, so the second status can't add names.
    // regex_match must cover the whole line, hence the trailing ".*" in the pattern.
    for (const std::string& line : test_support::Lines(out.substr(0, out.find("Next map")))) {
        std::smatch m;
        if (std::regex_match(line, m, botLine)) names.insert(m[1].str());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Gemma", "Gideon"})) << out;
    const std::string modules = (mod / "dlls").string();
    const std::vector<std::string> said = {
        "skill.cfg of the game folder\n", "queued by a module\n",
        "VoskControl: Loaded module \"" + modules + "/VoskControl/recording.so\"\n",
        "VoskStat: Loaded module \"" + modules + "/VoskStat/recording.so\"\n",
        "Next map: depot\n", "map: depot\n", "Dumped tournament info to file.\n"};
    for (const std::string& text : said) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const char* unsaid : {"Could not open", "Cannot add bots", "LOADING ERROR", "Can't "})
        EXPECT_EQ(out.find(unsaid), std::string::npos) << unsaid << "\n" << out;
    const std::vector<std::string> log = test_support::ReadLines(game / "modules.log");
    EXPECT_NE(std::find(log.begin(), log.end(), "recording UpdateMindlet 2 inert.so"), log.end());

    // The route read from route.txt comes back with its first three numbers in six decimals and
    // the fourth as a whole number.
    EXPECT_EQ(test_support::ReadFile(mod / "out.txt"), "1.000000,2.000000,3.000000,4\n");
    // tournament.txt gives the folder and the "final" in the file name; at(2) is the third line
    // and throws if the report is shorter.
    EXPECT_EQ(test_support::Lines(test_support::ReadFile(game / "reports" / "bot_tourney_final.txt")).at(2),
              "team1name = red");
    EXPECT_NE(test_support::ReadFile(mod / "tournament.html").find("<title>Bot Tournament</title>"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(work)) left.push_back(fs::relative(entry, work).string());
    // Directory iteration has no set order. Sorted by byte, "Trevik" comes before "script.txt",
    // and the exact list shows that the run left nothing new in its working folder.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Trevik", "Trevik/bot_names.txt", "script.txt"}));
}

}  // namespace
