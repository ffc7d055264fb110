// Splitting and tokenising console text, name cleaning.
#include <gtest/gtest.h>

#include "platform/engine/server/console/console.h"
#include "platform/engine/server/server.h"

namespace trevik::engine {
namespace {

// Checks the console's text helpers from tables: cutting a block of text into commands, cutting
// one command into words, and cleaning player names. A row pairs an input with the exact result
// wanted, and a failing row prints its input. The rows share no state, so one can be added or
// moved freely.
TEST(SplitCommands, LineEndsAndSemicolonsOutsideQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"kick \"Ada\"\n", {"kick \"Ada\""}},
        {"echo a; echo b", {"echo a", "echo b"}},
        {"say \"a;b\";echo c", {"say \"a;b\"", "echo c"}},
        {"say \"open\nquit", {"say \"open", "quit"}},   // a line end closes a quote
        {"\r\n ;; \n", {}},
        {"map arena\r\nstatus", {"map arena", "status"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommands(c.text), c.pieces) << c.text;
}

// `args` is the text after the first word with its quotes kept, but without outer blanks or a
// trailing comment. So `x "" y` gives three words, the middle one empty, and the args `"" y`.
TEST(Tokenize, QuotedWordsStayOneAndArgsAreAsTyped) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        const char* args;
    } cases[] = {
        {"kick \"Ada (Bot 3)\"", {"kick", "Ada (Bot 3)"}, "\"Ada (Bot 3)\""},
        {"  bot   add 3  ", {"bot", "add", "3"}, "add 3"},
        {"echo", {"echo"}, ""},
        {"echo hi // a comment", {"echo", "hi"}, "hi"},
        {"say \"a // b\"", {"say", "a // b"}, "\"a // b\""},
        {"say \"unclosed", {"say", "unclosed"}, "\"unclosed"},
        {"x \"\" y", {"x", "", "y"}, "\"\" y"},
        {"// only a comment", {}, ""},
    };
    for (const auto& c : cases) {
        CommandLine cmd = Tokenize(c.line);
        EXPECT_EQ(cmd.words, c.words) << c.line;
        EXPECT_EQ(cmd.args, c.args) << c.line;
    }
}

TEST(Sanitize, NothingCanEndACommandOrInjectAKey) {
    struct Case {
        std::string in, name;
    } cases[] = {
        {"Ada", "Ada"},
        {"Ada \"the\" Bot", "Ada 'the' Bot"},
        {"x\\name\\evil", "x/name/evil"},
        {"two\nlines\r", "two lines "},
        {"tab\there", "tab here"},
        {"esc\x1b[31mred", "esc [31mred"},
        {"del\x7f!", "del !"},
        {std::string(40, 'n'), std::string(31, 'n')},
    };
    // A replaced character becomes exactly one other, so the length holds until the cut: the line
    // end and return in "two\nlines\r" give two spaces, the last one kept.
    for (const auto& c : cases) EXPECT_EQ(SanitizeName(c.in), c.name) << c.in;
    EXPECT_EQ(SanitizeKeyValue(std::string(40, 'v')).size(), 40u);   // only names are cut
}

}  // namespace
}  // namespace trevik::engine
