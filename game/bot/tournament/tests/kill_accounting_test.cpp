// Every kind of death through the real engine and the real game library: the death notices,
// the kill log lines, the players' statistic counters and what a running tournament counts,
// in team play and in deathmatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bot/tournament/tests/tournament_server.h"

namespace {

using namespace tourney_test;

// The kind of death alone picks victim and killer in the test body. Ada is the victim of
// kTeammateKill with Cid as her killer, and Bob is the victim of the rest. In deathmatch
// kTeammateKill is the same pair, who then count as enemies.
enum class How { kEnemyKill, kTeammateKill, kSuicide, kWorld, kNonPlayer, kSuicideWatching };

// Holds either a team's totals or the change between two readings, so negative values are normal.
// The cases fill it by position: {-1, 0, 1, 0, 1} is one point lost, no kill, one death, no
// suicide and one friendly kill.
struct TeamCounts {
    int score, kills, deaths, suicides, friendly;
    bool operator==(const TeamCounts&) const = default;
    // Defined as a friend so that GoogleTest finds it by argument lookup and prints named numbers
    // when a comparison fails.
    friend std::ostream& operator<<(std::ostream& os, const TeamCounts& t) {
        return os << "{score " << t.score << ", kills " << t.kills << ", deaths " << t.deaths
                  << ", suicides " << t.suicides << ", friendly " << t.friendly << "}";
    }
};

// Printed as kills/suicides/friendly, so one teammate kill with the pistol reads "9mmhandgun
// 0/0/1".
struct WeaponCounts {
    std::string weapon;
    int kills, suicides, friendly;
    bool operator==(const WeaponCounts&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const WeaponCounts& w) {
        return os << "{" << w.weapon << " " << w.kills << "/" << w.suicides << "/" << w.friendly << "}";
    }
};

// Changes of one player's counters.
struct PlayerDelta {
    // The order must match Snapshot and the positional initialisers of the cases. A suicide is {1,
    // 0, 1, 0, 0, -1}: m_iDeaths rises, the death statistic stays, the suicide statistic rises and
    // one frag is lost.
    int deaths, statDeaths, statSuicides, statKills, statFriendly, frags;
    bool operator==(const PlayerDelta&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const PlayerDelta& d) {
        return os << "{deaths " << d.deaths << ", stat deaths " << d.statDeaths << ", suicides "
                  << d.statSuicides << ", kills " << d.statKills << ", friendly " << d.statFriendly
                  << ", frags " << d.frags << "}";
    }
};

struct DeathCase {
    const char* label;
    bool teamplay;
    How how;
    const char* weapon;   // given to the killer and taken in hand; null: the one in hand
    std::vector<Notice> notices;
    std::vector<std::string> killLines;
    std::vector<std::string> scoreLines;   // what the tournament's score update printed
    // The killer's part is compared only when killer and victim are different players, so for
    // suicides, world deaths and non-player deaths kUntouched is just a filler.
    PlayerDelta victim, killer;
    TeamCounts red, blue;   // tournament changes
    // Unlike the counts above, these are whole tables and not changes. In deathmatch the red one
    // is ignored and the table read before the death is expected instead.
    std::vector<WeaponCounts> redWeapons, blueWeapons;
    // Change of the cell Tactical[1][0], level height and close range, where the test's player
    // positions put a counted red kill.
    int redLevelCloseKills;
};

std::ostream& operator<<(std::ostream& os, const DeathCase& c) { return os << c.label; }

PlayerDelta Snapshot(CBasePlayer* p) {
    return {p->m_iDeaths, p->m_iStatDeaths, p->m_iStatSuicides, p->m_iStatKills,
            p->m_iStatFriendlyKills, static_cast<int>(p->pev->frags)};
}
// Takes the later reading first, so a counter that grew gives a positive number.
PlayerDelta Minus(const PlayerDelta& a, const PlayerDelta& b) {
    return {a.deaths - b.deaths, a.statDeaths - b.statDeaths, a.statSuicides - b.statSuicides,
            a.statKills - b.statKills, a.statFriendly - b.statFriendly, a.frags - b.frags};
}
TeamCounts Counts(const CTournament::TournamentTeam& t) {
    return {t.iScore, t.iKills, t.iDeaths, t.iSuicides, t.iFriendlyKills};
}
TeamCounts Minus(const TeamCounts& a, const TeamCounts& b) {
    return {a.score - b.score, a.kills - b.kills, a.deaths - b.deaths, a.suicides - b.suicides,
            a.friendly - b.friendly};
}
// Copies the names into strings, so a table read before a death stays as it was while the tally
// goes on changing. The records keep the tally's own order, and comparisons depend on it.
std::vector<WeaponCounts> Weapons(const CTournament::TournamentTeam& t) {
    std::vector<WeaponCounts> out;
    for (int i = 0; i < t.Weapons.Count(); ++i) {
        const CWeaponTally& w = t.Weapons.Record(i);
        out.push_back({w.szWeapon, w.iKills, w.iSuicides, w.iFriendly});
    }
    return out;
}

class DeathTest : public TournamentServer, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathTest, CountsNoticesAndLogLines) {
    const DeathCase& c = GetParam();
    StartTournament();
    // The expected counts all rest on this split: Ada and Cid are teammates, Bob is the enemy. A
    // different assignment stops the test here instead of failing in every later comparison.
    ASSERT_STREQ(P(ada_)->TeamName(), "red");
    ASSERT_STREQ(P(bob_)->TeamName(), "blue");
    ASSERT_STREQ(P(cid_)->TeamName(), "red");
    if (!c.teamplay) {
        // The last team-play death a teammate kill; the tournament stays into deathmatch.
        P(ada_)->TakeDamage(P(cid_)->pev, P(cid_)->pev, 1000.0f, kDmgBullet);
        // Without this death the deathmatch cases would not follow a teammate kill, and a kind
        // left over in g_iKillKind could not show itself.
        ASSERT_FALSE(P(ada_)->IsAlive());
        // Set before the map change, so that the new map already starts with team play off.
        server_->Console("mp_teamplay 0");
        NewMap();
        // Ada is the killer or the victim in two of the deathmatch cases, so she has to be back in
        // play.
        ASSERT_TRUE(P(ada_)->IsAlive());
    }
    // The baselines are read after the warm-up death, because the tournament carries its counts
    // over the map change. Subtracting them later leaves only what the death under test added.
    const TeamCounts red0 = Counts(g_pTournament->m_Team1), blue0 = Counts(g_pTournament->m_Team2);
    const std::vector<WeaponCounts> redWeapons0 = Weapons(g_pTournament->m_Team1);
    const int redLevelClose0 = g_pTournament->m_Team1.Tactical[1][0];

    LocalClient* victim = c.how == How::kTeammateKill ? ada_ : bob_;
    // For suicides, the world and non-players the killer is Bob himself, the same as the victim,
    // which later skips the comparison of the killer's counters.
    LocalClient* killer = c.how == How::kEnemyKill ? ada_ : c.how == How::kTeammateKill ? cid_ : bob_;
    // Side by side: a level kill at close range.
    P(killer)->pev->origin = Vec3(-100, 300, 36);
    // The players are 100 units apart at equal height. That is under 250 units and within 300 in
    // height, so an enemy kill belongs in Tactical[1][0].
    P(victim)->pev->origin = Vec3(0, 300, 36);
    // Cleared only now, so that notices and log lines of the warm-up death cannot be taken for
    // those of the death under test.
    server_->ClearOutput();
    for (LocalClient* p : {ada_, bob_, cid_}) p->ClearReceived();
    if (c.weapon) {
        // The first command hands the weapon over and the second, its bare name, takes it in hand.
        // The death is credited to the weapon in hand, so the give alone would not be enough.
        killer->Command(std::string("give ") + c.weapon);
        killer->Command(c.weapon);
    }
    const PlayerDelta victim0 = Snapshot(P(victim)), killer0 = Snapshot(P(killer));

    // Gives a pointer that is not null without building a camera. There is no CFreeCam behind it,
    // so any code that read through it would read past one byte.
    static char camera;
    CFreeCam* watching = reinterpret_cast<CFreeCam*>(&camera);   // only ever compared with null
    EntVars* world = &server_->EntityOfIndex(0)->v;
    switch (c.how) {
        case How::kEnemyKill:
        case How::kTeammateKill:
            // The killer is passed as both inflictor and attacker, so the expected weapon is the
            // one in the killer's hand. The 1000 damage is meant to kill in one call, which the
            // check after the switch confirms.
            P(victim)->TakeDamage(P(killer)->pev, P(killer)->pev, 1000.0f, kDmgBullet);
            break;
        case How::kSuicide: victim->Command("kill"); break;
        case How::kWorld: P(victim)->TakeDamage(world, world, 1000.0f, kDmgFall); break;
        case How::kNonPlayer: {   // in place of a trap: a weapon of the map
            // The map has to contain this entity. Its class name reaches the notice without the
            // prefix, as "shotgun", while the killer's name is empty.
            Edict* thing = server_->FindEntity("weapon_shotgun");
            ASSERT_NE(thing, nullptr);
            P(victim)->TakeDamage(&thing->v, &thing->v, 1000.0f, kDmgBullet);
            break;
        }
        case How::kSuicideWatching:
            P(victim)->m_pFreeCam = watching;
            victim->Command("kill");
            // Taken back at once, so the placeholder pointer is in place only while the kill
            // command runs.
            P(victim)->m_pFreeCam = nullptr;
            break;
    }
    ASSERT_FALSE(P(victim)->IsAlive());

    // Cid survives the death under test in every case, as killer or bystander, so his client can
    // serve as the one witness.
    EXPECT_EQ(Notices(cid_), c.notices);
    EXPECT_EQ(LinesStarting("<"), c.killLines);
    std::vector<std::string> scoreLines;
    for (const std::string& line : server_->Output()) {
        // The first text is compared whole, the others by their start because names and numbers
        // follow. The order of printing is kept, so the non-player case also checks that the
        // scoring error comes before the update line.
        if (line == "In UpdateTeamScore()" || line.rfind("stat team ", 0) == 0 ||
            line.rfind("Send a kill", 0) == 0 || line.rfind("SCORING ERROR", 0) == 0)
            scoreLines.push_back(line);
    }
    EXPECT_EQ(scoreLines, c.scoreLines);
    EXPECT_EQ(Minus(Snapshot(P(victim)), victim0), c.victim);
    if (killer != victim) {
        EXPECT_EQ(Minus(Snapshot(P(killer)), killer0), c.killer);
    }
    EXPECT_EQ(Minus(Counts(g_pTournament->m_Team1), red0), c.red);
    EXPECT_EQ(Minus(Counts(g_pTournament->m_Team2), blue0), c.blue);
    std::vector<WeaponCounts> redWeapons = Weapons(g_pTournament->m_Team1);
    // In deathmatch red's table still holds the warm-up teammate kill, 9mmhandgun 0/0/1, so it
    // must equal the earlier reading and not the empty list of the case. Blue had no part in the
    // warm-up, so its table can be compared directly.
    EXPECT_EQ(redWeapons, c.teamplay ? c.redWeapons : redWeapons0);
    EXPECT_EQ(Weapons(g_pTournament->m_Team2), c.blueWeapons);
    EXPECT_EQ(g_pTournament->m_Team1.Tactical[1][0] - redLevelClose0, c.redLevelCloseKills);
}

constexpr PlayerDelta kUntouched{0, 0, 0, 0, 0, 0};
constexpr const char* kInUpdate = "In UpdateTeamScore()";
// A death with a player as killer, the victim included, enters the score update twice. A death by
// the world or a non-player enters it once.
const std::vector<std::string> kTwoCalls = {kInUpdate, kInUpdate};
// The 1 is red's running total, not the change, so this list fits only the first red kill of a
// fresh tournament.
const std::vector<std::string> kRedKill = {kInUpdate, kInUpdate, "stat team red kills 1",
                                           "Send a kill message to the socket (maybe?)"};
constexpr TeamCounts kNoChange{0, 0, 0, 0, 0};

// After the weapon the values run: notices, kill lines, score lines, victim, killer, red, blue,
// red weapons, blue weapons, close kills. The label also becomes the test's name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Deaths, DeathTest,
    ::testing::Values(
        DeathCase{"TeamplayEnemyKill", true, How::kEnemyKill, nullptr,
                  {{"Ada", "Bob", "9mmhandgun"}},
                  {"<red kill>Ada killed Bob with 9mmhandgun"},
                  kRedKill,
                  {1, 1, 0, 0, 0, 0},
                  {0, 0, 0, 1, 0, 1},
                  {1, 1, 0, 0, 0},
                  {0, 0, 1, 0, 0},
                  {{"9mmhandgun", 1, 0, 0}},
                  {},
                  1},
        // announced by its code name, logged by its display name, tallied by its code name
        DeathCase{"TeamplayKillWithTheEgon", true, How::kEnemyKill, "weapon_egon",
                  {{"Ada", "Bob", "egon"}},
                  {"<red kill>Ada killed Bob with gluon gun"},
                  kRedKill,
                  {1, 1, 0, 0, 0, 0},
                  {0, 0, 0, 1, 0, 1},
                  {1, 1, 0, 0, 0},
                  {0, 0, 1, 0, 0},
                  {{"egon", 1, 0, 0}},
                  {},
                  1},
        DeathCase{"TeamplayTeammateKill", true, How::kTeammateKill, nullptr,
                  {{"Cid", "Ada", "teammate"}},
                  {"<red friendly kill>Cid killed Ada with 9mmhandgun"},
                  kTwoCalls,
                  {1, 1, 0, 0, 0, 0},
                  {0, 0, 0, 0, 1, -1},
                  {-1, 0, 1, 0, 1},
                  kNoChange,
                  {{"9mmhandgun", 0, 0, 1}},
                  {},
                  0},
        // the kill command has no inflictor: the weapon is "world"
        DeathCase{"TeamplaySuicide", true, How::kSuicide, nullptr,
                  {{"Bob", "Bob", "world"}},
                  {"<blue suicide>Bob killed self with world"},
                  kTwoCalls,
                  {1, 0, 1, 0, 0, -1},
                  kUntouched,
                  kNoChange,
                  {-1, 0, 1, 1, 0},
                  {},
                  {{"world", 0, 1, 0}},
                  0},
        // one team death, no weapon tally for the world itself
        DeathCase{"TeamplayDeathByTheWorld", true, How::kWorld, nullptr,
                  {{"", "Bob", "worldspawn"}},
                  {"<world kill>Bob killed by world with worldspawn"},
                  {kInUpdate},
                  {1, 1, 0, 0, 0, 0},
                  kUntouched,
                  kNoChange,
                  {0, 0, 1, 0, 0},
                  {},
                  {},
                  0},
        // a killer that is no player has no team for the weapon tally
        DeathCase{"TeamplayDeathByANonPlayer", true, How::kNonPlayer, nullptr,
                  {{"", "Bob", "shotgun"}},
                  {"<world kill>Bob killed by world with shotgun"},
                  {"SCORING ERROR: Unable to find team '' to mark kill with weapon 'shotgun'", kInUpdate},
                  {1, 1, 0, 0, 0, 0},
                  kUntouched,
                  kNoChange,
                  {0, 0, 1, 0, 0},
                  {},
                  {},
                  0},
        DeathCase{"TeamplaySuicideWhileWatching", true, How::kSuicideWatching, nullptr,
                  {{"Bob", "Bob", "world"}},
                  {"<blue suicide>Bob killed self with world"},
                  {},
                  kUntouched,
                  kUntouched,
                  kNoChange,
                  kNoChange,
                  {},
                  {{"world", 0, 1, 0}},
                  0},
        // In deathmatch: no kill log lines, no tally, the tournament only says it was called,
        // and a kill after a team-play teammate kill is still announced.
        DeathCase{"DeathmatchKill", false, How::kEnemyKill, nullptr,
                  {{"Ada", "Bob", "9mmhandgun"}},
                  {},
                  kTwoCalls,
                  {1, 1, 0, 0, 0, 0},
                  {0, 0, 0, 1, 0, 1},
                  kNoChange,
                  kNoChange,
                  {},
                  {},
                  0},
        DeathCase{"DeathmatchKillOfAFormerTeammate", false, How::kTeammateKill, nullptr,
                  {{"Cid", "Ada", "9mmhandgun"}},
                  {},
                  kTwoCalls,
                  {1, 1, 0, 0, 0, 0},
                  {0, 0, 0, 1, 0, 1},
                  kNoChange,
                  kNoChange,
                  {},
                  {},
                  0},
        DeathCase{"DeathmatchSuicide", false, How::kSuicide, nullptr,
                  {{"Bob", "Bob", "world"}},
                  {},
                  kTwoCalls,
                  {1, 0, 1, 0, 0, -1},
                  kUntouched,
                  kNoChange,
                  kNoChange,
                  {},
                  {},
                  0},
        DeathCase{"DeathmatchDeathByTheWorld", false, How::kWorld, nullptr,
                  {{"", "Bob", "worldspawn"}},
                  {},
                  {kInUpdate},
                  {1, 1, 0, 0, 0, 0},
                  kUntouched,
                  kNoChange,
                  kNoChange,
                  {},
                  {},
                  0}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.label); });

// height and range are the indices of the expected cell, in the numbering of KillHeightClass and
// KillRangeClass.
struct PlaceCase {
    Vec3 killerOffset;   // from the victim
    int height, range;
};

class TacticalTest : public TournamentServer, public ::testing::WithParamInterface<PlaceCase> {};

// The killer's place against the victim's picks the cell of the grid.
TEST_P(TacticalTest, AKillIsCountedInTheCellOfItsHeightAndRange) {
    const PlaceCase& c = GetParam();
    StartTournament();
    const Vec3 at(0, 300, 36);
    P(bob_)->pev->origin = at;
    // A positive z offset puts the killer above the victim, which is height 0. The victim stays in
    // the same place in every case.
    P(ada_)->pev->origin = at + c.killerOffset;
    P(bob_)->TakeDamage(P(ada_)->pev, P(ada_)->pev, 1000.0f, kDmgBullet);
    // The tournament is fresh, so the whole grid can be compared without a baseline. Checking all
    // nine cells also catches a kill counted twice or in a second cell.
    int expected[3][3] = {};
    expected[c.height][c.range] = 1;
    for (int h = 0; h < 3; ++h)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(g_pTournament->m_Team1.Tactical[h][r], expected[h][r]) << h << " " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Places, TacticalTest,
    ::testing::Values(PlaceCase{Vec3(0, 0, 300.5f), 1, 1}, PlaceCase{Vec3(0, 0, 301), 0, 1},
                      PlaceCase{Vec3(0, 0, -300.5f), 1, 1}, PlaceCase{Vec3(0, 0, -301), 2, 1},
                      PlaceCase{Vec3(249.9f, 0, 0), 1, 0}, PlaceCase{Vec3(250, 0, 0), 1, 1},
                      PlaceCase{Vec3(1000.7f, 0, 0), 1, 1}, PlaceCase{Vec3(0, 1001, 0), 1, 2},
                      PlaceCase{Vec3(0, 1500, 400), 0, 2}));

}  // namespace
