// The shipped server with a script on standard input, as an operator runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#include <regex>
#include <set>
#include <string>

#include "cmake/test_support.h"

namespace {

// Runs the server binary as a child process with a console script piped into it, then checks the
// text it printed. RunServer folds error output into the captured text, so both tests search one
// string. The scripts write \\n because the backslash has to survive C++ and reach printf, which
// turns it into a line end. A script is both printf's format and a single-quoted shell word, so it
// must hold no percent sign or single quote. The paths are relative: the tests need a working
// directory with the server and its Trevik folder.
std::string RunServer(const std::string& script, const std::string& options) {
    const std::string command = "printf '" + script + "' | ./trevik-server " + options + " 2>&1";
    return test_support::CommandOutput(command);
}

// Drops the carriage return so that a list with Windows line ends still matches the printed names.
// A blank line inside the file enters the set as "", which the caller checks for; a final line end
// adds no entry.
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
    const std::regex botLine(R"re(#\s*(\d+) "(.*) \(Bot (\d+)\)" bot frags)re");
    int bots = 0;
    std::set<int> numbers;
    for (std::sregex_iterator it(out.begin(), out.end(), botLine), end; it != end; ++it) {
        const std::smatch& m = *it;
        ++bots;
        // For a line such as `# 2 "Ann (Bot 2)" bot frags`, groups 1 and 3 are both 2 and group 2
        // is the bare name to look up.
        EXPECT_EQ(m[1].str(), m[3].str()) << m.str();
        EXPECT_EQ(names.count(m[2].str()), 1u) << m.str();
        numbers.insert(std::stoi(m[1].str()));
    }
    // The set alone would hide a bot listed twice, so the lines are counted as well.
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
    const auto at = [&](const std::string& text) {
        // Gives the index of the first line equal to the whole text, or lines.size() when there is
        // none. Below, "less than size" therefore means printed and "equal to size" means absent.
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    const long helpTitle = at("Trevik Help");
    const long helpLast = at("   bot team [teamname] [any bot command]");
    ASSERT_LT(helpLast, static_cast<long>(lines.size())) << out;
    // With the title at index 10 the rule is at 9, so the last line must be at 41: 41 - 9 + 1 =
    // 33.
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

}  // namespace
