// The tournament's reports through the real server: a small scripted tournament whose map
// ends, the settings file in its forms, names that would be markup, and reports that cannot
// be written.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/bot/tournament/tests/tournament_server.h"

namespace {

using namespace tourney_test;

// A day below 10 needs its leading zero: the day is two digits here, so a space-padded one would
// not match. The pattern is always 24 characters long, which ExpectPage relies on when it cuts the
// time out of the page. Seconds may reach 60 for a leap second.
const std::regex kTimestamp(
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");

// The lines the settings and the report writers print.
std::vector<std::string> ReportLines(const std::vector<std::string>& output) {
    // Keeps the server's order and its repeats, so a test compares both the sequence and the
    // number of messages. Lines that start otherwise, such as kill notices, are dropped. The
    // prefix must stand at the very start of a line.
    std::vector<std::string> out;
    for (const std::string& line : output) {
        for (const char* start : {"Loading tournament", "Loaded tournament", "Could not open",
                                  "Can't ", "Dumped tournament"}) {
            if (line.rfind(start, 0) == 0) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> Repeat(int n, const std::string& line) { return std::vector<std::string>(n, line); }
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The key-value lines of one team with no weapon and an empty grid but for `levelClose`.
std::vector<std::string> TeamBlock(int n, const std::string& name, const std::string& dll,
                                   std::vector<int> counts,
                                   const std::vector<std::string>& weaponLines, int levelClose) {
    // The weapon lines come without the team prefix, which is added here, so the same list can
    // serve either team.
    const std::string t = "team" + std::to_string(n);
    std::vector<std::string> lines = {t + "name = " + name, t + "dll = " + dll};
    const char* keys[] = {"score", "kills", "deaths", "suicides", "friendly_kills"};
    // The order of `counts` is that of `keys`: score, kills, deaths, suicides, friendly kills. The
    // index is unchecked, so callers must pass five values.
    for (int i = 0; i < 5; ++i) lines.push_back(t + keys[i] + " = " + std::to_string(counts[i]));
    for (const std::string& w : weaponLines) lines.push_back(t + w);
    for (const char* h : {"above", "level", "below"}) {
        for (const char* r : {"close", "medium", "far"}) {
            // Height is the outer loop and range the inner, giving nine lines from above_close to
            // below_far. The std::string wrappers make this a comparison of text, not of pointers.
            const int v = std::string(h) == "level" && std::string(r) == "close" ? levelClose : 0;
            lines.push_back(t + "tactical_" + h + "_" + r + "_kill = " + std::to_string(v));
        }
    }
    return lines;
}

// The page up to its time, which follows "Last updated: ".
std::string Page(const std::string& name1, const std::string& dll1, const std::string& name2,
                 const std::string& dll2, bool team1Leads, std::vector<int> c1, std::vector<int> c2) {
    // One team gets the leader's colour and the other the second one; there is no third look for a
    // tie, so the caller has to decide who leads.
    const std::string lead = "#CCFF00", other = "#0000FF";
    const std::string k1 = team1Leads ? lead : other, k2 = team1Leads ? other : lead;
    auto n = [](int v) { return std::to_string(v); };
    // This must match the page byte for byte, stray blanks and tabs included. Names go in as
    // given, so a caller whose names hold markup passes them already escaped.
    return "<html>\n<head>\n<title>Bot Tournament</title>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
           "</head>\n <body  bgcolor=\"#000000\" align= \"center\">\n<br><br>"
           "<font color=\"#d6061b\" size=\"+2\"> " + name1 + "(" + dll1 + ") vs. " + name2 + "(" + dll2 +
           ") </font><br><br>"
           "<font color=\"" + k1 + "\" size=\"+1\">TEAM 1: " + name1 + " (" + dll1 +
           ")\n<br><br></font><font color=\"" + k1 + "\">"
           "SCORE: " + n(c1[0]) + "\n<br>\tKILLS: " + n(c1[1]) + "\n<br>\tDEATHS: " + n(c1[2]) +
           "\n<br>\tSUICIDES: " + n(c1[3]) + "\n<br>\tFRIENDLY KILLS: " + n(c1[4]) + "\n <br></font>"
           "\n<br><br><br>"
           "<font color=\"" + k2 + "\" size=\"+1\">TEAM 2: " + name2 + " (" + dll2 +
           ")\n<br><br></font><font color=\"" + k2 + "\">"
           "SCORE: " + n(c2[0]) + "\n<br>\tKILLS: " + n(c2[1]) + "\n<br>\tDEATHS: " + n(c2[2]) +
           "\n<br>\tSUICIDES: " + n(c2[3]) + "\n<br>\tFRIENDLY KILLS: " + n(c2[4]) + "\n<br><br><br>"
           "\nLast updated: ";
}

// The page after "Last updated: ": the time, a line end, then the end of the page.
void ExpectPage(const std::string& page, const std::string& expected) {
    // Without this check a page that is too short would make the later substr throw. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_GE(page.size(), expected.size());
    EXPECT_EQ(page.substr(0, expected.size()), expected);
    const std::string rest = page.substr(expected.size());
    // The rest must be exactly the 24 characters of the time and the 20 of the closing text, so
    // anything added after the page's end fails too.
    ASSERT_EQ(rest.size(), 24u + std::string("\n<br></body>\n</html>").size()) << rest;
    EXPECT_TRUE(std::regex_match(rest.substr(0, 24), kTimestamp)) << rest;
    EXPECT_EQ(rest.substr(24), "\n<br></body>\n</html>");
}

class TournamentReport : public TournamentServer {
protected:
    // Call it before the first EndMap, because the game reads the settings there and keeps them
    // for later maps. Binary mode writes carriage returns and a missing last line end just as the
    // case gives them. The temporary stream closes the file at the end of the statement.
    void Settings(const std::string& text) {
        std::ofstream(folder_ / "Trevik" / "tournament.txt", std::ios::binary) << text;
    }
    // The cast goes by way of CBaseEntity so that any pointer adjustment between the two classes
    // is made. Nothing checks the type: `i` must be the index of a player's entity.
    CBasePlayer* Bot(int i) const {
        return static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(server_->EntityOfIndex(i)->privateData));
    }
    // Every file under the game folder whose name begins with bot_tourney_.
    std::vector<std::string> KeyValueReports() const {
        // The search covers the whole game folder, so a report written to the wrong place shows up
        // as well. Directory order is unspecified, which does not matter while tests expect at
        // most one file.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder_)) {
            if (e.path().filename().string().rfind("bot_tourney_", 0) == 0)
                out.push_back(fs::relative(e.path(), folder_).string());
        }
        return out;
    }
};

TEST_F(TournamentReport, AMapsEndWritesBothReportsOfTheTournamentSoFar) {
    // The folder has to exist before the map ends; a settings line that names a missing one yields
    // no key-value report.
    fs::create_directory(folder_ / "out");
    Settings("out\nfinal\n");
    StartTournament("bot tournament inert.so missing.so");
    EXPECT_STREQ(g_pTournament->m_Team1.szName, "red");
    EXPECT_STREQ(g_pTournament->m_Team2.szName, "blue");
    EntVars* world = &server_->EntityOfIndex(0)->v;
    // Cid and Bob stand 200 units apart at the same height, which is under the 250 of the close
    // range and within the 300 of the level class. Cid's kill of Bob therefore belongs in
    // level_close.
    P(cid_)->pev->origin = Vec3(-100, 300, 36);
    P(ada_)->pev->origin = Vec3(0, 300, 36);
    P(bob_)->pev->origin = Vec3(100, 300, 36);
    P(ada_)->TakeDamage(P(cid_)->pev, P(cid_)->pev, 1000.0f, kDmgBullet);   // a teammate
    ASSERT_STREQ(Bot(1)->TeamName(), "red");
    Bot(1)->TakeDamage(P(cid_)->pev, P(cid_)->pev, 1000.0f, kDmgBullet);    // another
    // TakeDamage is told only who attacks, yet the report names a weapon, so the change must come
    // before the blow. The two earlier deaths count for the handgun, this one for the crowbar.
    cid_->Command("weapon_crowbar");
    P(bob_)->TakeDamage(P(cid_)->pev, P(cid_)->pev, 1000.0f, kDmgBullet);   // an enemy
    // Cid dies last of the three because he is the killer in the deaths before. His own death is
    // expected as a suicide under weapon_world.
    cid_->Command("kill");
    ASSERT_STREQ(Bot(2)->TeamName(), "blue");
    Bot(2)->TakeDamage(world, world, 1000.0f, kDmgFall);
    for (LocalClient* c : {ada_, bob_, cid_}) ASSERT_FALSE(P(c)->IsAlive()) << c->Name();
    ASSERT_FALSE(Bot(1)->IsAlive());
    ASSERT_FALSE(Bot(2)->IsAlive());
    // The settings messages are still expected after this, since the file is read at the map's end
    // and not when the tournament starts.
    server_->ClearOutput();
    EndMap();

    EXPECT_EQ(ReportLines(server_->Output()),
              Concat({{"Loading tournament settings..."}, Repeat(2, "Loaded tournament: final"),
                    Repeat(3, "Dumped tournament info to file.")}));
    // Red's score is 1 for the enemy kill, less 2 for the teammates and 1 for the suicide: -2. Its
    // three deaths are Ada, Bot 1 and Cid. The grid holds 1, not 3, as killed teammates do not
    // enter it.
    const std::vector<std::string> red =
        TeamBlock(1, "red", "inert.so", {-2, 1, 3, 1, 2},
                  {"weapon_9mmhandgun_kills = 0", "weapon_9mmhandgun_suicides = 0",
                   "weapon_9mmhandgun_friendly = 2", "weapon_crowbar_kills = 1",
                   "weapon_crowbar_suicides = 0", "weapon_crowbar_friendly = 0",
                   "weapon_world_kills = 0", "weapon_world_suicides = 1", "weapon_world_friendly = 0"},
                  1);
    // Blue lost Bob and Bot 2 but killed nobody. The fall counts as a death and not as a suicide,
    // and weapons are listed for the killer's team, so blue has no weapon lines.
    const std::vector<std::string> blue = TeamBlock(2, "blue", "missing.so", {0, 0, 2, 0, 0}, {}, 0);
    std::vector<std::string> lines = Lines(ReadFile(folder_ / "out" / "bot_tourney_final.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("timestamp = .*"))) << lines.back();
    // "timestamp = " is 12 characters long; what follows is the time. The line is then removed,
    // because its value differs from run to run.
    EXPECT_TRUE(std::regex_match(lines.back().substr(12), kTimestamp)) << lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, Concat({{"restart", ""}, red, {""}, blue, {""}}));
    EXPECT_EQ(ReadFile(folder_ / "out" / "bot_tourney_final.txt").back(), '\n');
    // Red shows as the leader with a score of -2 against 0: the lead goes by kills, here 1 to 0.
    ExpectPage(ReadFile(folder_ / "Trevik" / "tournament.html"),
               Page("red", "inert.so", "blue", "missing.so", true, {-2, 1, 3, 1, 2}, {0, 0, 2, 0, 0}));

    // The next map's end writes the file anew, without the restart marker.
    NewMap();
    // A single fall on the new map raises red's deaths from 3 to 4 and leaves the rest alone,
    // which shows that the totals carry over from map to map.
    P(ada_)->TakeDamage(world, world, 1000.0f, kDmgFall);
    EndMap();
    lines = Lines(ReadFile(folder_ / "out" / "bot_tourney_final.txt"));
    ASSERT_FALSE(lines.empty());
    lines.pop_back();
    std::vector<std::string> weapons;
    // The first 7 lines of `red` are its names and counts and the last 9 its grid, so the weapon
    // lines lie between. Dropping 5 characters removes "team1", which TeamBlock puts back.
    for (auto line = red.begin() + 7; line != red.end() - 9; ++line) weapons.push_back(line->substr(5));
    const std::vector<std::string> red2 = TeamBlock(1, "red", "inert.so", {-2, 1, 4, 1, 2}, weapons, 1);
    EXPECT_EQ(lines, Concat({red2, {""}, blue, {""}}));
}

TEST_F(TournamentReport, NamesStayTextOnThePage) {
    Settings("out\nfinal\n");
    fs::create_directory(folder_ / "out");
    StartTournament("bot tournament <script>alert('x')</script>&.so inert.so", "<i>r</i>;blue");
    // Makes sure the markup reached the tournament unchanged; otherwise the page could look right
    // without having escaped anything.
    ASSERT_STREQ(g_pTournament->m_Team1.szName, "<i>r</i>");
    EndMap();
    // Equal kills: team 2 shows as the leader.
    ExpectPage(ReadFile(folder_ / "Trevik" / "tournament.html"),
               Page("&lt;i&gt;r&lt;/i&gt;", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;.so",
                    "blue", "inert.so", false, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}));
    // The key-value report is plain text and keeps them as they are.
    const std::vector<std::string> lines = Lines(ReadFile(folder_ / "out" / "bot_tourney_final.txt"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "team1name = <i>r</i>");
    EXPECT_EQ(lines[3], "team1dll = <script>alert('x')</script>&.so");
}

struct SettingsCase {
    const char* label;
    // An absent file and an empty one differ: the first gives "Could not open", the second loads
    // an empty name.
    std::optional<std::string> text;   // tournament.txt; none: no file
    bool asFolder;         // tournament.txt is a folder
    std::string report;    // the report written, relative to the game folder; "": none
    std::vector<std::string> lines;
};

// Lets GoogleTest show a failing case by its label instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const SettingsCase& c) { return os << c.label; }

class SettingsTest : public TournamentReport, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, TheFirstTwoLinesNameTheReport) {
    const SettingsCase& c = GetParam();
    fs::create_directory(folder_ / "out");
    if (c.asFolder) fs::create_directory(folder_ / "Trevik" / "tournament.txt");
    if (c.text) Settings(*c.text);
    StartTournament();
    server_->ClearOutput();
    EndMap();
    EXPECT_EQ(ReportLines(server_->Output()), c.lines);
    if (c.report.empty()) {
        EXPECT_EQ(KeyValueReports(), std::vector<std::string>{});
    } else {
        EXPECT_EQ(KeyValueReports(), std::vector<std::string>{c.report});
        EXPECT_EQ(Lines(ReadFile(folder_ / c.report)).at(2), "team1name = red");
    }
    // The page is written whatever became of the other report.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Trevik" / "tournament.html"));
}

// The two dumped lines belong to the page, which is written even without settings.
const std::vector<std::string> kNotOpened = {"Loading tournament settings...", "Could not open tournament.txt",
                                             "Could not open tournament.txt", "Dumped tournament info to file.",
                                             "Dumped tournament info to file."};
// `dumped` is 3 when both reports are written and 2 when only the page is. `opened` is false when
// settings were read but their folder could not take the report.
std::vector<std::string> Loaded(const std::string& name, int dumped, bool opened = true) {
    return Concat({{"Loading tournament settings..."}, Repeat(2, "Loaded tournament: " + name),
                 opened ? std::vector<std::string>{} : std::vector<std::string>{"Can't open the tournament preferences file."},
                 Repeat(dumped, "Dumped tournament info to file.")});
}

// "out" alone gives no settings, while "out\n" begins an empty second line and so writes
// bot_tourney_.txt. Names are cut to 99 characters, carriage returns are dropped and a third line
// is ignored. Labels become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTest,
    ::testing::Values(
        SettingsCase{"Missing", std::nullopt, false, "", kNotOpened},
        SettingsCase{"AFolder", std::nullopt, true, "", kNotOpened},
        // the end comes before a second line: no settings
        SettingsCase{"Empty", "", false, "", Loaded("", 2)},
        SettingsCase{"OneLineWithoutItsEnd", "out", false, "", Loaded("", 2)},
        SettingsCase{"OneLine", "out\n", false, "out/bot_tourney_.txt", Loaded("", 3)},
        // no folder: the game folder itself
        SettingsCase{"AnEmptyFolderLine", "\nfinal\n", false, "bot_tourney_final.txt", Loaded("final", 3)},
        SettingsCase{"TwoLines", "out\nfinal\n", false, "out/bot_tourney_final.txt", Loaded("final", 3)},
        SettingsCase{"TheLastLineWithoutItsEnd", "out\nfinal", false, "out/bot_tourney_final.txt",
                     Loaded("final", 3)},
        SettingsCase{"CarriageReturns", "out\r\nfinal\r\nmore\r\n", false, "out/bot_tourney_final.txt",
                     Loaded("final", 3)},
        SettingsCase{"ANameOf99Characters", "out\n" + std::string(120, 'n') + "\n", false,
                     "out/bot_tourney_" + std::string(99, 'n') + ".txt", Loaded(std::string(99, 'n'), 3)},
        // a folder line cut at 999 characters names no folder; the name is still line 2
        SettingsCase{"AFolderLineOf1200Characters", "out/" + std::string(1196, 'x') + "\nfinal\n",
                     false, "", Loaded("final", 2, false)},
        SettingsCase{"AFolderThatDoesNotExist", "gone\nfinal\n", false, "", Loaded("final", 2, false)}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.label); });

// A report that cannot be written says so and loses nothing: the next one still starts the
// tournament's file and holds everything counted so far, and one that fails on the way (a full
// disk) leaves the previous report as it was.
TEST_F(TournamentReport, AReportThatCannotBeWrittenLosesNothing) {
    Settings("gone\nfinal\n");
    // A folder in the page's place keeps it from being opened, and "gone" does not exist yet, so
    // both reports fail at this map's end.
    fs::create_directory(folder_ / "Trevik" / "tournament.html");
    StartTournament();
    P(bob_)->TakeDamage(P(ada_)->pev, P(ada_)->pev, 1000.0f, kDmgBullet);
    server_->ClearOutput();
    EndMap();
    EXPECT_EQ(ReportLines(server_->Output()),
              (std::vector<std::string>{"Loading tournament settings...", "Loaded tournament: final",
                                        "Loaded tournament: final", "Can't open the tournament preferences file.",
                                        "Can't open the file Trevik/tournament.html"}));

    fs::remove(folder_ / "Trevik" / "tournament.html");
    fs::create_directory(folder_ / "gone");
    NewMap();
    server_->ClearOutput();
    EndMap();
    // No settings messages this time: they were read at the first map's end, and "gone" is still
    // the folder to use.
    EXPECT_EQ(ReportLines(server_->Output()), Repeat(3, "Dumped tournament info to file."));
    const std::string report = ReadFile(folder_ / "gone" / "bot_tourney_final.txt");
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "restart");
    EXPECT_EQ(lines[2], "team1name = red");
    EXPECT_EQ(lines[5], "team1kills = 1");
    const std::string page = ReadFile(folder_ / "Trevik" / "tournament.html");

    NewMap();
    P(bob_)->TakeDamage(P(ada_)->pev, P(ada_)->pev, 1000.0f, kDmgBullet);
    server_->ClearOutput();
    {
        // The limit is confined to this block so that it does not hold back the last map's
        // reports. The files can be opened but not completed, hence "Can't write" below instead of
        // "Can't open".
        test_support::FileSizeLimit full(64);
        EndMap();
    }
    EXPECT_EQ(ReportLines(server_->Output()),
              (std::vector<std::string>{"Can't write the tournament preferences file.",
                                        "Can't write the file Trevik/tournament.html"}));
    EXPECT_EQ(ReadFile(folder_ / "gone" / "bot_tourney_final.txt"), report);
    EXPECT_EQ(ReadFile(folder_ / "Trevik" / "tournament.html"), page);
    // A failed report must not leave its partial file behind either.
    for (const fs::path& folder : {folder_ / "gone", folder_ / "Trevik"})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();

    NewMap();
    server_->ClearOutput();
    EndMap();
    EXPECT_EQ(ReportLines(server_->Output()), Repeat(3, "Dumped tournament info to file."));
    EXPECT_EQ(Lines(ReadFile(folder_ / "gone" / "bot_tourney_final.txt")).at(3), "team1kills = 2");
}

}  // namespace
