// The escapes and numbers of the client line protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/protocol/line_protocol.h"

namespace trevik::engine {
namespace {

// Checks that the escaped text holds no raw line end or tab, that decoding gives back the same
// bytes, and that malformed escapes fail. Byte 0 is left out of the input.
TEST(EscapeText, RoundTripsEveryByteAndRejectsBrokenEscapes) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string escaped = EscapeText(all);
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(escaped.find('\t'), std::string::npos);
    std::string back;
    ASSERT_TRUE(UnescapeText(escaped, &back));
    EXPECT_EQ(back, all);
    // In turn: a backslash at the end, an unknown letter, one hex digit too few, and two
    // characters that are not hex digits.
    for (const char* bad : {"abc\\", "\\q", "\\x4", "\\xzz"}) EXPECT_FALSE(UnescapeText(bad, &back)) << bad;
}

TEST(ParseNumbers, TheWholeTextIsANumberOrNothingIs) {
    struct Case {
        const char* text;
        bool isDouble, isInt;
        double value;
    } cases[] = {
        {"42", true, true, 42},
        {" -3 ", true, true, -3},
        {"2.5", true, false, 2.5},
        {"1e3", true, false, 1000},
        {"", false, false, 0},
        {"12abc", false, false, 0},
        {"nan", false, false, 0},
        {"1e999", false, false, 0},
        {"99999999999999999999", true, false, 1e20},
    };
    for (const auto& c : cases) {
        // -7 appears in no case, so finding it afterwards shows that a failed parse left the
        // output alone.
        double d = -7;
        long n = -7;
        EXPECT_EQ(ParseDouble(c.text, &d), c.isDouble) << c.text;
        EXPECT_EQ(ParseInt(c.text, &n), c.isInt) << c.text;
        if (c.isDouble) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
        // The cast runs only for integer cases; 1e20 would not fit in a long.
        EXPECT_EQ(n, c.isInt ? static_cast<long>(c.value) : -7) << c.text;
    }
}

// Only spaces part words: a tab or a line end stays inside its word.
TEST(SplitBlanks, WordsAreTheRunsBetweenSpaces) {
    using Words = std::vector<std::string>;
    // Covers empty and all-space lines, which give no words, and runs of spaces, which give no
    // empty ones.
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"move", {"move"}},
        {"  10 -20.5   3  ", {"10", "-20.5", "3"}},
        {"a\tb c\n", {"a\tb", "c\n"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitBlanks(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace trevik::engine
