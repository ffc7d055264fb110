// The tournament's weapon tally and the reports' time text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "game/bot/tournament/tournament.h"
#include "platform/game/cbase.h"

namespace {

// Checks the tally table's counting, its capacity and its error message, and the time text,
// without running a server. The fixture points g_engine at an engine whose ServerPrint appends to
// this list, so a test can tell silence from a reported error. The list is at namespace scope
// because the replacement lambda captures nothing, and SetUp empties it since it outlives each
// test.
std::vector<std::string> g_printed;

class WeaponTally : public ::testing::Test {
protected:
    void SetUp() override {
        g_printed.clear();
        engine_.ServerPrint = [](const char* text) { g_printed.push_back(text); };
        previous_ = g_engine;
        g_engine = &engine_;
    }
    // The fixture's engine dies with the test, so the global must not keep pointing at it.
    void TearDown() override { g_engine = previous_; }

    EngineApi engine_{};
    const EngineApi* previous_ = nullptr;
};

TEST_F(WeaponTally, KeepsOneRecordPerWeaponInTheOrderFirstSeen) {
    CWeaponTallyTable table;
    table.Tally("crowbar", 1);   // first seen as a suicide
    table.Tally("shotgun", 0);
    table.Tally("crowbar", 0);
    table.Tally("crowbar", 2);
    table.Tally("Crowbar", 0);   // names compare byte for byte
    ASSERT_EQ(table.Count(), 3);
    EXPECT_STREQ(table.Record(0).szWeapon, "crowbar");
    EXPECT_EQ(table.Record(0).iKills, 1);
    EXPECT_EQ(table.Record(0).iSuicides, 1);
    EXPECT_EQ(table.Record(0).iFriendly, 1);
    EXPECT_STREQ(table.Record(1).szWeapon, "shotgun");
    EXPECT_EQ(table.Record(1).iKills, 1);
    EXPECT_STREQ(table.Record(2).szWeapon, "Crowbar");
    EXPECT_TRUE(g_printed.empty());
}

TEST_F(WeaponTally, HoldsTwentyFiveWeaponsAndDropsTheRestSilently) {
    CWeaponTallyTable table;
    // Names run from gun0 to gun25. The first 25 fill the table, and gun25 finds no room.
    for (int i = 0; i < 26; ++i) table.Tally(("gun" + std::to_string(i)).c_str(), 0);
    table.Tally("gun0", 0);
    ASSERT_EQ(table.Count(), 25);
    EXPECT_STREQ(table.Record(24).szWeapon, "gun24");
    EXPECT_EQ(table.Record(0).iKills, 2);   // known weapons keep counting
    EXPECT_TRUE(g_printed.empty());
}

// The record is made before the kind is looked at, so a bad kind still takes up a slot.
TEST_F(WeaponTally, AnUnknownKindIsReportedAndLeavesANewRecordAtZero) {
    CWeaponTallyTable table;
    table.Tally("rpg_rocket", 5);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Record(0).iKills + table.Record(0).iSuicides + table.Record(0).iFriendly, 0);
    EXPECT_EQ(g_printed, std::vector<std::string>{"SCORING ERROR: Unable to tally kill of type 5\n"});
}

// The name field has 100 bytes: 99 characters and the terminator.
TEST_F(WeaponTally, ALongWeaponNameIsCutTo99Characters) {
    CWeaponTallyTable table;
    const std::string name(150, 'w');
    table.Tally(name.c_str(), 0);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(std::string(table.Record(0).szWeapon), name.substr(0, 99));
}

TEST(ReportTime, EnglishNamesTwoDigitDaysAndALineEnd) {
    // Month and weekday use the ranges of std::tm, counted from 0: month 2 is March and weekday 2
    // is Tuesday. The year is written in full here and reduced by 1900 below.
    struct Case {
        int year, month, day, weekday, hour, minute, second;
        const char* text;
    } cases[] = {
        {2024, 2, 5, 2, 7, 8, 9, "Tue Mar 05 07:08:09 2024\n"},
        {1999, 11, 31, 5, 23, 59, 59, "Fri Dec 31 23:59:59 1999\n"},
        {2026, 0, 1, 4, 0, 0, 0, "Thu Jan 01 00:00:00 2026\n"},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month;
        t.tm_mday = c.day;
        t.tm_wday = c.weekday;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        // An exact fit: the text has 25 characters with its line end, plus the terminator.
        char text[26];
        FormatReportTime(t, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
