// The logger's reading of the stream, its table and its records, without a socket.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tools/statlog/record_log.h"
#include "tools/statlog/stat_stream.h"
#include "tools/statlog/stat_table.h"

namespace {

using statlog::StatRecord;

// A record as one text, so that cases compare whole.
std::string Show(const StatRecord& r) {
    // Texts stand in brackets, so an empty one shows as "[]" and blanks or stray tags at its ends
    // are visible. A malformed record shows its kept bytes and then the full length, which differ
    // once a line is cut: "malformed[sta]3" was not.
    switch (r.kind) {
        case StatRecord::kStart:
            return "start";
        case StatRecord::kMalformed:
            return "malformed[" + std::string(r.raw) + "]" + std::to_string(r.rawLength);
        case StatRecord::kStat:
            break;
    }
    return std::string(r.type) + " " + std::to_string(r.number) + " [" + std::string(r.name) + "] [" +
           std::string(r.statName) + "] [" + std::string(r.statValue) + "]";
}

TEST(StatlogParse, EveryLineFormAndTextsHoldingAnything) {
    struct Case {
        const char* line;
        const char* record;   // null: malformed
    };
    // The good forms come first. A name holding "</Name></Stat>" shows that the text runs to the
    // last closing tags, and "&lt;" that nothing is unescaped. Among the bad ones, 2147483648 is
    // one past the largest int, a single blank after "</Stat>" is enough to fail, and a team stat
    // must carry Team where the player types carry Number.
    const Case cases[] = {
        {"<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>", "AddPlayer 1 [] [] []"},
        {"<Stat><Type>RemovePlayer</Type><Number>-3</Number></Stat>", "RemovePlayer -3 [] [] []"},
        {"<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>A<b&c</Name></Stat>",
         "UpdatePlayerName 2 [A<b&c] [] []"},
        {"<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>x</Name></Stat></Name></Stat>",
         "UpdatePlayerName 2 [x</Name></Stat>] [] []"},
        {"<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name></Name></Stat>", "UpdatePlayerName 2 [] [] []"},
        {"<Stat><Type>UpdatePlayerTeam</Type><Number>5</Number><Name>blue</Name></Stat>",
         "UpdatePlayerTeam 5 [blue] [] []"},
        {"<Stat><Type>UpdatePlayerBehavior</Type><Number>5</Number><Name>solo.so</Name></Stat>",
         "UpdatePlayerBehavior 5 [solo.so] [] []"},
        {"<Stat><Type>UpdatePlayerStat</Type><Number>1</Number><StatName>kills</StatName><StatValue>12</StatValue></Stat>",
         "UpdatePlayerStat 1 [] [kills] [12]"},
        {"<Stat><Type>UpdateTeamStat</Type><Team>2</Team><StatName>score</StatName><StatValue>&lt;</StatValue></Stat>",
         "UpdateTeamStat 2 [] [score] [&lt;]"},
        {"<Stat><Type>AddPlayer</Type><Number>2147483647</Number></Stat>", "AddPlayer 2147483647 [] [] []"},
        // malformed
        {"", nullptr},
        {"start", nullptr},
        {"<Stat><Type>AddPlayer</Type><Number>1</Number></Stat> ", nullptr},
        {"<Stat><Type>AddPlayer</Type><Number>1</Number>", nullptr},
        {"<Stat><Type>AddPlayer</Type><Number></Number></Stat>", nullptr},
        {"<Stat><Type>AddPlayer</Type><Number>1x</Number></Stat>", nullptr},
        {"<Stat><Type>AddPlayer</Type><Number>2147483648</Number></Stat>", nullptr},
        {"<Stat><Type>AddPlayer</Type><Team>1</Team></Stat>", nullptr},
        {"<Stat><Type>UpdateTeamStat</Type><Number>2</Number><StatName>a</StatName><StatValue>1</StatValue></Stat>", nullptr},
        {"<Stat><Type>Frobnicate</Type><Number>1</Number></Stat>", nullptr},
        {"<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>x</Stat>", nullptr},
        {"<Stat><Type>UpdatePlayerStat</Type><Number>1</Number><StatName>kills</StatName></Stat>", nullptr},
        {"<stat><type>AddPlayer</type><number>1</number></stat>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StatRecord record;
        const bool ok = statlog::ParseStatLine(c.line, &record);
        // The result is checked for every case, but the record only where one was both expected
        // and parsed; after a failure its fields mean nothing.
        EXPECT_EQ(ok, c.record != nullptr);
        if (ok && c.record) {
            EXPECT_EQ(Show(record), c.record);
        }
    }
}

// However the bytes are cut into reads, the same records come out; "start" opens the stream
// only at its very beginning, and a cut-off last line is malformed.
TEST(StatlogParse, StreamGivesTheSameRecordsHoweverItArrives) {
    const std::string line1 = "<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>";
    // The carriage return sits inside the name, not before the line feed, so it has to survive;
    // only one at the very end of a line is dropped.
    const std::string line2 = "<Stat><Type>UpdatePlayerName</Type><Number>1</Number><Name>Ada\r</Name></Stat>";
    struct Case {
        const char* title;
        std::string stream;
        std::vector<std::string> records;
    };
    // These aim at the reader's changes of state. "sta" and a line feed must give back the three
    // bytes held while "start" was still possible; "startstart" takes only the first as the
    // opening; "sta" alone is settled in Finish. The 70000 bytes pass kMaxLineBytes (65536), so
    // 1024 are kept, the length is still counted in full, and the next line parses as usual.
    const Case cases[] = {
        {"start, lines", "start" + line1 + "\n" + line2 + "\n",
         {"start", "AddPlayer 1 [] [] []", "UpdatePlayerName 1 [Ada\r] [] []"}},
        {"no start", line1 + "\n", {"AddPlayer 1 [] [] []"}},
        {"a prefix of start, then a line", "sta\n" + line1 + "\n", {"malformed[sta]3", "AddPlayer 1 [] [] []"}},
        {"start twice", "startstart\n", {"start", "malformed[start]5"}},
        {"carriage return before the line feed", line1 + "\r\n", {"AddPlayer 1 [] [] []"}},
        {"a line cut off at the end", "start" + line1 + "\n<Stat><Ty", {"start", "AddPlayer 1 [] [] []", "malformed[<Stat><Ty]9"}},
        {"only part of start", "sta", {"malformed[sta]3"}},
        {"empty line", "start\n" + line1 + "\n", {"start", "malformed[]0", "AddPlayer 1 [] [] []"}},
        {"an endless line", "start" + std::string(70000, 'x') + "\n" + line1 + "\n",
         {"start", "malformed[" + std::string(statlog::kMaxKeptRaw, 'x') + "]70000", "AddPlayer 1 [] [] []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The first size hands over the whole stream in one call. Size 1 cuts at every place,
        // inside "start" and between carriage return and line feed too; 2 and 7 cut at shifting
        // places, and 4096 spreads the endless line over many calls.
        for (size_t piece : {c.stream.size() + 1, size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
            statlog::StreamReader reader;
            std::vector<std::string> got;
            // Each record is turned into its own string at once, because its views point into the
            // reader's or the caller's bytes and are good only during this call.
            auto sink = [&](const StatRecord& r) { got.push_back(Show(r)); };
            for (size_t at = 0; at < c.stream.size(); at += piece)
                reader.Feed(c.stream.data() + at, std::min(piece, c.stream.size() - at), sink);
            // Called for whole streams as well: after a final line feed it must add nothing, so an
            // extra record would show up in the comparison.
            reader.Finish(sink);
            EXPECT_EQ(got, c.records) << "pieces of " << piece;
        }
    }
}

TEST(StatlogRecords, JsonLinesCarryTheBytesOfEveryText) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"Ada", "\"Ada\""},
        {"A<b&c>", "\"A<b&c>\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {std::string("t\tn\n\x1b[2J\x7f", 9), "\"t\\u0009n\\u000a\\u001b[2J\\u007f\""},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},   // UTF-8 as is
        {"\xe9t\xc3", "\"\\u00e9t\\u00c3\""},                                                  // not UTF-8: Latin-1
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                                          // a surrogate
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                                                     // overlong
    };
    for (const Case& c : cases) {
        std::string out;
        statlog::AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json);
    }

    StatRecord stat;
    ASSERT_TRUE(statlog::ParseStatLine(
        "<Stat><Type>UpdatePlayerStat</Type><Number>3</Number><StatName>kills</StatName><StatValue>2</StatValue></Stat>",
        &stat));
    StatRecord team;
    ASSERT_TRUE(statlog::ParseStatLine(
        "<Stat><Type>UpdateTeamStat</Type><Team>1</Team><StatName>s</StatName><StatValue>2</StatValue></Stat>", &team));
    StatRecord name;
    ASSERT_TRUE(statlog::ParseStatLine("<Stat><Type>UpdatePlayerName</Type><Number>3</Number><Name>A</Name></Stat>", &name));
    // Start and malformed records come from StreamReader, not from a parsed line, so they are
    // filled in by hand here.
    StatRecord start;
    start.kind = StatRecord::kStart;
    StatRecord bad;
    bad.kind = StatRecord::kMalformed;
    // The quote in the raw bytes shows that they are escaped like any other text, while length
    // still counts the two bytes received.
    bad.raw = "x\"";
    bad.rawLength = 2;
    const char* time = "2026-05-01T12:00:00.123Z";
    const char* run = "2026-05-01T11:58:03.007Z";
    // Every record begins alike: when it came, the logger's run and the game.
    const std::string head =
        "{\"time\":\"2026-05-01T12:00:00.123Z\",\"run\":\"2026-05-01T11:58:03.007Z\",\"game\":2";
    // What follows the common beginning depends on the type: a team stat writes its number under
    // "team", the players' types under "number", and elements the type does not have are left out
    // rather than written empty. Each record ends in a line feed.
    const std::pair<const StatRecord*, const char*> records[] = {
        {&stat, ",\"type\":\"UpdatePlayerStat\",\"number\":3,\"stat_name\":\"kills\",\"stat_value\":\"2\"}\n"},
        {&team, ",\"type\":\"UpdateTeamStat\",\"team\":1,\"stat_name\":\"s\",\"stat_value\":\"2\"}\n"},
        {&name, ",\"type\":\"UpdatePlayerName\",\"number\":3,\"name\":\"A\"}\n"},
        {&start, ",\"type\":\"start\"}\n"},
        {&bad, ",\"type\":\"malformed\",\"raw\":\"x\\\"\",\"length\":2}\n"},
    };
    for (const auto& [record, json] : records) {
        std::string out;
        // Time, run and game are passed in, so the expected text is fixed and no file or clock is
        // needed.
        statlog::RecordLog::Format(out, time, run, 2, *record);
        EXPECT_EQ(out, head + json);
    }
}

// The table follows the records: a player made anew in an old number starts afresh, a name
// that could steer a terminal is shown harmless, and columns fit what they hold.
TEST(StatlogTable, RowsFollowTheRecords) {
    statlog::StatTable table;
    // Player 2 has a name before AddPlayer, which must wipe "Old"; its kills go from 0 to 12 in
    // place. Player 3 is never added and gets its row from the name alone. Player 9 comes and
    // goes. The literals are split after some \x escapes because a hex escape runs on through all
    // hex digits, and "3", "5" and "d" would be swallowed.
    const char* lines[] = {
        "<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>Old</Name></Stat>",
        "<Stat><Type>AddPlayer</Type><Number>2</Number></Stat>",
        "<Stat><Type>UpdatePlayerStat</Type><Number>2</Number><StatName>kills</StatName><StatValue>0</StatValue></Stat>",
        "<Stat><Type>UpdatePlayerName</Type><Number>2</Number><Name>B\x1b[2Jo\xc3\xa9</Name></Stat>",
        "<Stat><Type>UpdatePlayerBehavior</Type><Number>2</Number><Name>solo.so</Name></Stat>",
        "<Stat><Type>UpdatePlayerTeam</Type><Number>2</Number><Name>red</Name></Stat>",
        "<Stat><Type>UpdatePlayerStat</Type><Number>2</Number><StatName>kills</StatName><StatValue>12</StatValue></Stat>",
        "<Stat><Type>UpdatePlayerStat</Type><Number>2</Number><StatName>accuracy</StatName><StatValue>7</StatValue></Stat>",
        "<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>",
        "<Stat><Type>UpdatePlayerName</Type><Number>1</Number><Name>Ada</Name></Stat>",
        "<Stat><Type>UpdatePlayerName</Type><Number>3</Number><Name>C\xc2\x9b" "31m\xff" "d</Name></Stat>",
        "<Stat><Type>UpdatePlayerStat</Type><Number>3</Number><StatName>kills</StatName><StatValue>\xc2\x9b" "5</StatValue></Stat>",
        "<Stat><Type>AddPlayer</Type><Number>9</Number></Stat>",
        "<Stat><Type>RemovePlayer</Type><Number>9</Number></Stat>",
        "<Stat><Type>UpdateTeamStat</Type><Team>1</Team><StatName>score</StatName><StatValue>4</StatValue></Stat>",
    };
    for (const char* line : lines) {
        StatRecord record;
        // The assert stops the test at a line that does not parse, so that no half-filled record
        // gets into the table.
        ASSERT_TRUE(statlog::ParseStatLine(line, &record)) << line;
        table.Apply(record);
    }
    // An assert, since the next line goes through the pointer.
    ASSERT_NE(table.Player(2), nullptr);
    EXPECT_EQ(table.Player(2)->mindlet, "solo.so");
    EXPECT_EQ(*table.Stat(2, "kills"), "12");
    EXPECT_EQ(table.Player(9), nullptr);
    EXPECT_EQ(table.Render(),
              "#  Name      Team  Mindlet  kills  deaths  suicides  friendly_kills  accuracy\n"
              "1  Ada\n"
              "2  B?[2Jo\xc3\xa9   red   solo.so     12                                           7\n"
              "3  C??31m?d                   ??5\n"
              "team 1:  score 4\n");
}

// What reaches the terminal: printable UTF-8 as it is, and one '?' for every other byte, so
// that a cell's width is the number of bytes it was not shown as.
TEST(StatlogTable, EveryByteThatCouldSteerATerminalIsOneMark) {
    struct Case {
        std::string text;
        const char* shown;
    };
    // Every row but the first and last holds bytes to be marked, and the marks can be counted
    // against them: the overlong pair, the surrogate's three bytes and the four past the last code
    // point give nine. The last row starts with U+00A0, the first code point after the C1
    // controls, which must pass.
    const Case cases[] = {
        {"Ada <&> ~", "Ada <&> ~"},
        {"\x1b[2J\t\r\n\x7f", "?[2J????"},                        // C0 and DEL
        {"\xc2\x9b" "2J", "??2J"},                                  // CSI, the one-byte ESC [
        {"\xc2\x80\xc2\x85\xc2\x9f", "??????"},                      // the other C1 controls
        {"\x9b" "2J\xff\xfe", "?2J??"},                              // bytes that are no UTF-8
        {"\xe9t\xc3", "?t?"},                                       // Latin-1, a cut sequence
        {"\xe2\x82", "??"},
        {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "?????????"},       // overlong, surrogate, past U+10FFFF
        {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(statlog::Printable(c.text), c.shown);
    }
}

// However many stat names, players or teams a stream sends, a game's table keeps the first 100
// stat names (the four the game sends among them) and 100 rows of each kind, counts the
// records it left out and says so once, below the rows; what it keeps goes on changing.
TEST(StatlogTable, KeepsAtMostAHundredStatNamesAndRows) {
    // The cases are written as stream lines and go through ParseStatLine, so the parser and the
    // table are tested together.
    const auto stat = [](int player, const std::string& name, int value) {
        return "<Stat><Type>UpdatePlayerStat</Type><Number>" + std::to_string(player) + "</Number><StatName>" + name +
               "</StatName><StatValue>" + std::to_string(value) + "</StatValue></Stat>";
    };
    const auto name = [](int player) {
        return "<Stat><Type>UpdatePlayerName</Type><Number>" + std::to_string(player) + "</Number><Name>p" +
               std::to_string(player) + "</Name></Stat>";
    };
    const auto teamStat = [](int team, const std::string& name) {
        return "<Stat><Type>UpdateTeamStat</Type><Team>" + std::to_string(team) + "</Team><StatName>" + name +
               "</StatName><StatValue>1</StatValue></Stat>";
    };
    struct Case {
        const char* title;
        std::vector<std::string> lines;
        size_t players, columns, teams;   // columns: number, name, team, Mindlet and the stats
        const char* leftOut;              // the table's last line
        // A null value means that the stat must be missing, be it for lack of a row or of the
        // name.
        std::vector<std::tuple<int, const char*, const char*>> stats = {};   // player, name, value or none
    };
    std::vector<Case> cases;
    {
        // Four names are there at the start, so s0 to s95 fill the hundred and s96 to s149 are 54
        // records left out. The stat of player 2 makes it 55; that player gets no row either,
        // hence one player.
        Case c{"150 stat names", {}, 1, 4 + 100, 0,
               "records left out of this table (the file has them): stat names past the first 100: 55\n"};
        for (int i = 0; i < 150; ++i) c.lines.push_back(stat(1, "s" + std::to_string(i), i));
        c.lines.push_back(stat(1, "kills", 7));    // a name it has still changes
        c.lines.push_back(stat(2, "s149", 1));     // one it has not is left out for every player
        c.stats = {{1, "kills", "7"}, {1, "s95", "95"}, {1, "s96", nullptr}, {2, "s149", nullptr}};
        cases.push_back(c);
    }
    {
        // 4 + 50 player names and 46 team names make exactly 100, so only t46 is left out. The
        // teams' names use up places but make no columns, which is why 4 + 4 + 50 are expected.
        Case c{"100 stat names, teams' among them", {}, 1, 4 + 4 + 50, 1,
               "records left out of this table (the file has them): stat names past the first 100: 1\n"};
        for (int i = 0; i < 50; ++i) c.lines.push_back(stat(1, "s" + std::to_string(i), i));
        for (int i = 0; i < 46; ++i) c.lines.push_back(teamStat(1, "t" + std::to_string(i)));
        c.lines.push_back(teamStat(1, "t46"));
        cases.push_back(c);
    }
    {
        // Players 101 to 150 are 50 records left out, and the kills of player 150 are the 51st.
        // Removing player 1 frees a row, after which the same number is let in; the earlier kills
        // stay lost, and only deaths is there.
        Case c{"150 players", {}, 100, 4 + 4, 0,
               "records left out of this table (the file has them): players or teams past the first 100: 51\n"};
        for (int i = 1; i <= 150; ++i) c.lines.push_back(name(i));
        c.lines.push_back(stat(150, "kills", 1));
        c.lines.push_back("<Stat><Type>RemovePlayer</Type><Number>1</Number></Stat>");   // makes room
        c.lines.push_back(name(150));
        c.lines.push_back(stat(150, "deaths", 2));
        c.stats = {{150, "kills", nullptr}, {150, "deaths", "2"}};
        cases.push_back(c);
    }
    {
        // Rows of teams and of players are counted apart: with the teams already full, all 100
        // players still fit, and only teams 101 to 120 are left out. All the teams share one stat
        // name, so the names' limit stays out of play.
        Case c{"120 teams and 100 players", {}, 100, 4 + 4, 100,
               "records left out of this table (the file has them): players or teams past the first 100: 20\n"};
        for (int i = 1; i <= 120; ++i) c.lines.push_back(teamStat(i, "score"));
        for (int i = 1; i <= 100; ++i) c.lines.push_back(name(i));
        cases.push_back(c);
    }
    {
        // Player 101 finds no row, and of s0 to s99 the last four find no place among the names.
        // Both counts then stand in one line, parted by a semicolon.
        Case c{"both", {}, 100, 4 + 100, 0,
               "records left out of this table (the file has them): stat names past the first 100: 4; players or "
               "teams past the first 100: 1\n"};
        for (int i = 1; i <= 101; ++i) c.lines.push_back(name(i));
        for (int i = 0; i < 100; ++i) c.lines.push_back(stat(1, "s" + std::to_string(i), i));
        cases.push_back(c);
    }
    {
        // 4 + 95 names leave one place. The stat for player 101 fails for want of a row and must
        // not use that place up, or "other" would be turned away and the line would count a name
        // as well.
        Case c{"a record left out for its row takes no name", {}, 100, 4 + 100, 0,
               "records left out of this table (the file has them): players or teams past the first 100: 1\n"};
        for (int i = 1; i <= 100; ++i) c.lines.push_back(name(i));
        for (int i = 0; i < 95; ++i) c.lines.push_back(stat(1, "s" + std::to_string(i), i));
        c.lines.push_back(stat(101, "s95", 1));     // would be the 100th name
        c.lines.push_back(stat(1, "other", 2));     // is the 100th name
        c.stats = {{1, "other", "2"}, {101, "s95", nullptr}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new table for each case, as names, columns and both counts only ever grow.
        statlog::StatTable table;
        for (const std::string& line : c.lines) {
            StatRecord record;
            ASSERT_TRUE(statlog::ParseStatLine(line, &record)) << line;
            table.Apply(record);
        }
        EXPECT_EQ(table.Players().size(), c.players);
        const std::string text = table.Render();
        // The first line is split at blanks, which counts columns only because no heading used
        // here has a blank in it.
        std::istringstream heading(text.substr(0, text.find('\n')));
        size_t columns = 0;
        for (std::string cell; heading >> cell;) ++columns;
        EXPECT_EQ(columns, c.columns);
        size_t teams = 0;
        // Searching from the line feed on finds only lines that begin with "team "; the words
        // "players or teams" in the last line do not match.
        for (size_t at = text.find("\nteam "); at != std::string::npos; at = text.find("\nteam ", at + 1)) ++teams;
        EXPECT_EQ(teams, c.teams);
        // The search starts before the final line feed, at size - 2, so it finds the one that ends
        // the line before and the rest is the last line whole.
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), c.leftOut);
        for (const auto& [player, name, value] : c.stats) {
            SCOPED_TRACE(name);
            const std::string* kept = table.Stat(player, name);
            // Stat gives null both for an unknown player and for a stat the player does not have,
            // so one marker stands for either on both sides.
            EXPECT_EQ(kept ? *kept : "(none)", value ? value : "(none)");
        }
    }
}

}  // namespace
