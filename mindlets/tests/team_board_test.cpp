// The team board and the behaviour base's queries over its members, with the board's code
// linked into this program (the queries Plenwick does not use are reachable only so).
#include <gtest/gtest.h>

#include "mindlets/frame/behavior.h"

namespace {

class Bot : public CBehavior {
public:
    explicit Bot(int own) { m_iOwnPlayerNum = own; }
    void Think(int) override {}
};

// Rows as Plenwick fills them.
constexpr int kShot = 0, kSees = 1, kLeaderPresent = 2;
constexpr int kLeaderId = 0, kYaw = 1;

TEST(TeamBoard, QueriesOnAnEmptyBoard) {
    Bot me(3);
    EXPECT_TRUE(me.TeamAllFalse(kSees));
    EXPECT_FALSE(me.TeamAnyTrue(kSees));
    EXPECT_EQ(me.TeamFirstTrue(kSees), -1);
    EXPECT_EQ(me.TeamFirstFightingFollower(), 0);
    EXPECT_EQ(me.TeamCountIntWithFlag(kLeaderId, 3), 0);
    EXPECT_EQ(me.TeamCountMembers(), 0);
    EXPECT_EQ(me.TeamLeadingRunPlusTwo(), 2);
    // A non-member's cells can be written and read, and the queries ignore them.
    me.TeamSetBool(7, kSees, true);
    EXPECT_TRUE(me.TeamGetBool(kSees, 7));
    EXPECT_TRUE(me.TeamAllFalse(kSees));
}

// Followers of bot 3: each row is one member's cells.
TEST(TeamBoard, FollowersAreCountedOnlyWhileTheirLeaderIsPresent) {
    Bot me(3);
    const struct {
        int player, leader;
        bool present, shot, sees;
    } members[] = {
        {4, 3, false, true, true},    // follows 3, but its leader is not present
        {9, 3, true, false, false},   // follows 3, not fighting
        {12, 3, true, false, true},   // follows 3 and sees an enemy: the first fighter
        {20, 2, true, true, true},    // follows another
        {31, 3, true, true, false},   // follows 3 and is being shot
    };
    for (const auto& m : members) {
        me.TeamAddMember(m.player);
        me.TeamSetInt(m.player, kLeaderId, m.leader);
        me.TeamSetBool(m.player, kLeaderPresent, m.present);
        me.TeamSetBool(m.player, kShot, m.shot);
        me.TeamSetBool(m.player, kSees, m.sees);
    }
    EXPECT_EQ(me.TeamCountIntWithFlag(kLeaderId, 3), 3);
    EXPECT_EQ(me.TeamFirstFightingFollower(), 12);
    EXPECT_EQ(me.TeamFirstTrue(kShot), 4);
    EXPECT_EQ(me.TeamCountMembers(), 5);
    EXPECT_TRUE(me.TeamIsMember(31));
    EXPECT_EQ(me.TeamRank(12), 3);

    me.TeamSetBool(12, kSees, false);
    EXPECT_EQ(me.TeamFirstFightingFollower(), 31) << "player 31 is found like any other";
}

TEST(TeamBoard, CountSameIntCountsTheBotItselfWhenAMember) {
    Bot me(5);
    me.TeamSetInt(5, kYaw, 90);
    me.TeamAddMember(2);
    me.TeamSetInt(2, kYaw, 90);
    me.TeamAddMember(8);
    me.TeamSetInt(8, kYaw, 45);
    EXPECT_EQ(me.TeamCountSameInt(kYaw), 1);
    me.TeamAddMember(5);
    EXPECT_EQ(me.TeamCountSameInt(kYaw), 2);
}

TEST(TeamBoard, LeadingRunFromPlayerOne) {
    Bot me(1);
    for (int p : {1, 2, 3}) me.TeamAddMember(p);
    EXPECT_EQ(me.TeamLeadingRunPlusTwo(), 5);
    me.TeamSetMembers(1u << 2);
    EXPECT_EQ(me.TeamLeadingRunPlusTwo(), 2);
    EXPECT_EQ(me.TeamGetMembers(), 1u << 2);
}

// Numbers with no cell: 32 (the last player of a full server), -1 (nobody), rows past 9.
TEST(TeamBoard, NumbersOutsideTheBoardHaveNoCellAndNoBit) {
    Bot me(32);
    me.TeamAddMember(32);
    me.TeamAddMember(-1);
    EXPECT_EQ(me.TeamGetMembers(), 0u);
    EXPECT_FALSE(me.TeamIsMember(32));
    me.TeamSetInt(32, kLeaderId, 31);
    me.TeamSetInt(-1, kLeaderId, 31);
    me.TeamSetBool(32, kSees, true);
    me.TeamSetInt(0, 10, 7);
    EXPECT_EQ(me.TeamGetInt(kLeaderId, 32), 0);
    EXPECT_FALSE(me.TeamGetBool(kSees, 32));
    EXPECT_EQ(me.TeamGetInt(10, 0), 0);
    // Nothing spilled into the neighbouring cells.
    EXPECT_EQ(me.TeamGetInt(kYaw, 0), 0);
    EXPECT_EQ(me.TeamGetInt(kLeaderId, 31), 0);
    EXPECT_FALSE(me.TeamGetBool(kLeaderPresent, 0));
    EXPECT_EQ(me.TeamRank(40), 1);
}

// Every new behaviour wipes the board all instances share; a removed one leaves it as it was.
TEST(TeamBoard, ANewInstanceWipesTheSharedBoard) {
    Bot* first = new Bot(3);
    first->TeamAddMember(3);
    first->TeamSetBool(3, kSees, true);
    first->TeamSetInt(3, kYaw, 180);
    Bot* second = new Bot(5);
    EXPECT_FALSE(first->TeamIsMember(3));
    EXPECT_FALSE(first->TeamGetBool(kSees, 3));
    EXPECT_EQ(second->TeamGetInt(kYaw, 3), 0);
    EXPECT_NE(second->TeamGetIntRow(1), nullptr);
    EXPECT_EQ(second->TeamGetIntRow(2), nullptr) << "only the rows the base prepares exist";
    EXPECT_EQ(second->TeamGetBoolRow(3), nullptr);

    second->TeamAddMember(5);
    second->TeamSetBool(5, kShot, true);
    delete first;
    EXPECT_TRUE(second->TeamIsMember(5));
    EXPECT_TRUE(second->TeamGetBool(kShot, 5));
    delete second;
}

TEST(TeamBoard, RowsBeyondTheBasesAreUsableOnceInitialised) {
    Bot me(3);
    EXPECT_EQ(me.TeamGetIntRow2(4), nullptr);
    me.TeamSetInt2(3, 4, 11);   // the row does not exist yet: nothing happens
    me.TeamInitIntRow2(4);
    me.TeamSetInt2(3, 4, 12);
    ASSERT_NE(me.TeamGetIntRow2(4), nullptr);
    EXPECT_EQ(me.TeamGetIntRow2(4)[3], 12);
    me.TeamInitAllRows();
    EXPECT_EQ(me.TeamGetIntRow2(4)[3], 0) << "a second initialisation clears";
    EXPECT_NE(me.TeamGetBoolRow(9), nullptr);
}

}  // namespace
