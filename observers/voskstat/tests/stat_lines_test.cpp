// The stat line forms, and long texts cut so that a line stays whole within 255 characters.
#include "observers/voskstat/stat_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using voskstat::FormatStatLine;
using voskstat::TextElement;

// Also checks that the answered length ends at the terminating NUL, so each line built through
// here tests the return value too.
std::string Format(const char* type, const char* numberTag, int number, std::initializer_list<TextElement> texts) {
    char line[voskstat::kLineBufferSize];
    const size_t n = FormatStatLine(line, type, numberTag, number, texts.begin(), texts.size());
    EXPECT_EQ(n, std::string(line).size());
    return line;
}

TEST(StatLines, EachFormWithItsTextsUnescaped) {
    struct Case {
        std::string line, expected;
    };
    // Beyond the plain forms, a null text must still give an empty element, and INT_MIN is the
    // longest number an int can print, 11 characters.
    const Case cases[] = {
        {Format("AddPlayer", "Number", 1, {}), "<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n"},
        {Format("RemovePlayer", "Number", -7, {}), "<Stat><Type>RemovePlayer</Type><Number>-7</Number></Stat>\n"},
        {Format("UpdatePlayerName", "Number", 2, {{"Name", "A<b&c>\"d"}}),
         "<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>A<b&c>\"d</Name></Stat>\n"},
        {Format("UpdatePlayerBehavior", "Number", 3, {{"Name", "inert.so"}}),
         "<Stat><Type>UpdatePlayerBehavior</Type><Number>3</Number><Name>inert.so</Name></Stat>\n"},
        {Format("UpdatePlayerTeam", "Number", 32, {{"Name", nullptr}}),
         "<Stat><Type>UpdatePlayerTeam</Type><Number>32</Number><Name></Name></Stat>\n"},
        {Format("UpdatePlayerStat", "Number", INT_MIN, {{"StatName", "kills"}, {"StatValue", "12"}}),
         "<Stat><Type>UpdatePlayerStat</Type><Number>-2147483648</Number><StatName>kills</StatName>"
         "<StatValue>12</StatValue></Stat>\n"},
        {Format("UpdateTeamStat", "Team", 2, {{"StatName", "score"}, {"StatValue", "-1"}}),
         "<Stat><Type>UpdateTeamStat</Type><Team>2</Team><StatName>score</StatName><StatValue>-1</StatValue></Stat>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

// Texts that would make a line too long are cut, the longest first, at a character boundary;
// the line keeps all its tags and its line feed.
TEST(StatLines, LongTextsAreCutToKeepTheLineWhole) {
    // With 63 bytes before the name and 15 after it, 177 are left for the text. The limit is
    // written out as 255, so a change of kVoskStatMaxLine must be made here too.
    const std::string prefix = "<Stat><Type>UpdatePlayerBehavior</Type><Number>1</Number><Name>";
    const std::string suffix = "</Name></Stat>\n";
    const std::string room(255 - prefix.size() - suffix.size(), 'm');

    struct Case {
        const char* title;
        std::string name;
        std::string kept;
    };
    const std::string e = "\xc3\xa9";   // é, two bytes
    std::string accents;
    for (int i = 0; i < 150; ++i) accents += e;
    std::string keptAccents;
    // The room of 177 is odd, so 88 two-byte characters fit and one byte stays free. A cut at 177
    // would part the 89th, and CutPoint steps back to 176.
    for (size_t i = 0; i + 2 <= room.size(); i += 2) keptAccents += e;
    const Case cases[] = {
        {"just fits", room, room},
        {"one over", room + "m", room},
        {"far over", std::string(5000, 'm'), room},
        {"not in the middle of a character", accents, keptAccents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string line = Format("UpdatePlayerBehavior", "Number", 1, {{"Name", c.name.c_str()}});
        // At most, not exactly, 255: the accents case ends at 254.
        EXPECT_LE(line.size(), 255u);
        EXPECT_EQ(line, prefix + c.kept + suffix);
    }

    // Two texts: the short one stays whole, the long one takes the rest.
    const std::string value(400, '9');
    // Tags, number and line feed take 105 bytes here, leaving 150. "kills" is the shorter and is
    // served first: its share is 75, it uses 5, and the other 145 all go to the value.
    const std::string stat = Format("UpdatePlayerStat", "Number", 4, {{"StatName", "kills"}, {"StatValue", value.c_str()}});
    EXPECT_EQ(stat.size(), 255u);
    const std::string head = "<Stat><Type>UpdatePlayerStat</Type><Number>4</Number><StatName>kills</StatName><StatValue>9";
    EXPECT_EQ(stat.substr(0, head.size()), head);
    // The tail is 23 characters: three digits, 12 for the value's closing tag, 7 for the outer one
    // and the line feed.
    EXPECT_EQ(stat.substr(stat.size() - 23), "999</StatValue></Stat>\n");
    // Both long: they share alike.
    const std::string both = Format("UpdatePlayerStat", "Number", 4, {{"StatName", value.c_str()}, {"StatValue", value.c_str()}});
    EXPECT_EQ(both.size(), 255u);
    // The distance between the tags includes the opening tag itself, hence the 10 here and the 11
    // below.
    const size_t name = both.find("</StatName>") - both.find("<StatName>") - 10;
    const size_t val = both.find("</StatValue>") - both.find("<StatValue>") - 11;
    // The room of 150 splits into 75 and 75. The allowance of one covers an odd room, where the
    // division rounds down and the text served last gets the spare byte.
    EXPECT_LE(name > val ? name - val : val - name, 1u);
}

}  // namespace
