// The game code through the real engine and the real Trevik.so, with in-process human clients
// on the shipped maps: fights, deaths and respawns, team play, chargers, items and bad input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"

namespace {

using trevik::engine::LocalClient;
using trevik::engine::ReceivedMessage;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

// An unset variable gives ".", the directory the tests run in. The result is the default game
// folder in Make, and the root of the library path in the bad map test.
std::string GameDir() {
    const char* dir = std::getenv("TREVIK_GAME_DIR");
    return dir ? dir : ".";
}

// A carried set is the OR of such bits: the crowbar and the handgun give 2 | 4 = 6, and adding the
// shotgun gives 6 | 128 = 134.
constexpr int Bit(int weapon) { return 1 << weapon; }

// Weapon numbers of the game: bit n of a player's weapon bits is weapon n.
constexpr int kCrowbar = 1, kHandgun = 2, kShotgun = 7;

class GameTest : public ::testing::Test {
protected:
    // The settings run as console lines before the map command, so they are in force when the map
    // loads. The checks are EXPECT because ASSERT needs a function returning void; after a failed
    // start the test therefore goes on and reports more failures.
    Server& Make(const std::vector<std::string>& settings = {}, const std::string& map = "arena",
                 const std::string& gameFolder = GameDir(), const std::string& library = "") {
        ServerOptions o;
        o.fast = true;
        o.port = -1;
        o.echo = false;
        // The seed is the same for each server built here, so that a test does not start from a
        // different one on each run.
        o.seed = 11;
        // PlayersSpawnApartFromEachOther fills these eight slots, so a lower number would make its
        // last Join fail.
        o.maxPlayers = 8;
        o.gameFolder = gameFolder;
        // An empty argument leaves the default library of ServerOptions in place.
        if (!library.empty()) o.gameLibrary = library;
        server = std::make_unique<Server>(o);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        for (const std::string& line : settings) server->Console(line);
        server->Console("map " + map);
        EXPECT_EQ(server->MapName(), map) << Dump();
        return *server;
    }

    // A null client is reported but still returned, and V would then dereference it. Tests keep
    // the pointer over a map change and go on using it.
    LocalClient* Join(const std::string& name) {
        LocalClient* c = server->ConnectLocal(name);
        EXPECT_NE(c, nullptr);
        return c;
    }

    // The reference goes to the live entity, so tests both read the game's state through it and
    // overwrite it between frames, without the game code being told.
    static EntVars& V(LocalClient* c) { return c->Entity()->v; }

    // Puts a player somewhere, standing still.
    static void Place(LocalClient* c, const Vec3& origin) {
        V(c).origin = origin;
        V(c).velocity = Vec3();
    }
    // The view and buttons stay in force over the following frames until the next SetMove, so a
    // press needs a later call with 0 to end it. Yaw 0 looks east (+x), 90 north (+y), 180 west
    // and 270 south.
    static void Hold(LocalClient* c, float yaw, uint16_t buttons) {
        c->SetMove(Vec3(0, yaw, 0), 0, 0, 0, buttons);
    }

    // Runs frames until `done` holds or `seconds` have passed; answers `done`.
    template <class F>
    bool AdvanceUntil(double seconds, F done) {
        // The limit is in server time, not wall clock time, so it does not depend on how fast the
        // frames run.
        const double end = server->Time() + seconds;
        while (server->Time() < end) {
            server->RunFrame();
            // The condition is looked at after each frame, which lets a callback that returns
            // false serve as a sampler for the whole period, as in FireTest and the drowning test.
            if (done()) return true;
        }
        // Covers a period of zero or less, where no frame runs. After a full period it calls
        // `done` a second time for the same frame, so a callback must tolerate being repeated.
        return done();
    }

    // Equality lets whole score maps be compared in one check, and the stream operator makes a
    // failure print as "1/0" for one frag and no deaths.
    struct Score {
        int frags, deaths;
        bool operator==(const Score&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Score& s) {
            return os << s.frags << "/" << s.deaths;
        }
    };
    // The last "ScoreInfo" a client received for each player number.
    static std::map<int, Score> Scores(const LocalClient* c) {
        // Messages are read in the order they are listed, so a later one for the same player
        // overwrites the earlier. A player without a message has no key, which a comparison of
        // whole maps notices, while indexing the result with operator[] would quietly answer 0/0.
        // After ClearReceived the map holds just what arrived since.
        std::map<int, Score> scores;
        for (const ReceivedMessage& m : c->MessagesNamed("ScoreInfo"))
            scores[m.Int(0)] = Score{m.Int(1), m.Int(2)};
        return scores;
    }

    // Joins the server's output into one text to be shown when a check fails.
    std::string Dump() const {
        std::string s;
        for (const auto& l : server->Output()) s += l + "\n";
        return s;
    }

    // On the arena: `killer` takes the shotgun lying at (0, -200) and shoots `victim` standing
    // 200 units east of it until the victim dies.
    void ShotgunKill(LocalClient* killer, LocalClient* victim) {
        // A failed ASSERT in here leaves this helper but not the calling test, which carries on
        // with its own checks.
        server->Advance(0.2);
        // A player's origin is 36 units above the floor when standing, hence the z used throughout
        // for players on the ground.
        Place(killer, Vec3(0, -200, 36));
        Hold(killer, 0, 0);
        // The pickup happens while frames run, so the weapon bits can be checked only after this.
        server->Advance(0.2);
        ASSERT_TRUE(V(killer).weapons & Bit(kShotgun)) << "the shotgun was not picked up";
        // The victim is moved into the line of fire after the pickup, so that the shotgun is
        // certain to be in the killer's hands first.
        Place(victim, Vec3(200, -200, 36));
        Hold(victim, 180, 0);
        Hold(killer, 0, kInAttack);
        bool died = AdvanceUntil(6.0, [&] { return V(victim).deadState != kDeadNo; });
        // Released before the check, so that the killer does not go on shooting in whatever the
        // test does next.
        Hold(killer, 0, 0);
        ASSERT_TRUE(died) << "health left " << V(victim).health;
    }

    // Null until Make, or the test itself, creates it. Clients and entities obtained from it must
    // not be used after it is reset or replaced.
    std::unique_ptr<Server> server;
};

// Follows one kill through its whole course: the notice and the log line, the dropped box, the
// respawn and the pickup of the box. The steps depend on each other, since the box exists because
// Bob died and is still there after he is back.
TEST_F(GameTest, ShotgunKillDropsAWeaponBoxAndTheVictimRespawnsWithTheDefaultWeapons) {
    Make();
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    EXPECT_EQ(V(bob).weapons, Bit(kCrowbar) | Bit(kHandgun));
    EXPECT_EQ(V(bob).health, 100.0f);

    ShotgunKill(ada, bob);
    std::vector<ReceivedMessage> deaths = ada->MessagesNamed("DeathMsg");
    // The size is a fatal check because the next lines index the first element. The fields are the
    // killer's number, the victim's number and the weapon's name.
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), ada->Index());
    EXPECT_EQ(deaths[0].Int(1), bob->Index());
    EXPECT_EQ(deaths[0].Text(2), "shotgun");
    EXPECT_EQ(V(ada).frags, 1.0f);
    EXPECT_EQ(V(bob).frags, 0.0f);
    // The victim loses his weapons at death; the box found below stands for them until somebody
    // takes it.
    EXPECT_EQ(V(bob).weapons, 0);
    EXPECT_TRUE(server->OutputContains("Log: \"Ada<1><>\" killed \"Bob<2><>\" with \"shotgun\""))
        << Dump();

    Edict* box = server->FindEntity("weaponbox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->v.effects & kEfNoDraw);

    // Dead after falling, respawnable once no button is held, back at a button press.
    ASSERT_TRUE(AdvanceUntil(3.0, [&] { return V(bob).deadState == kDeadRespawnable; }));
    // Bob has held no button since ShotgunKill turned him around, so the respawnable state can be
    // reached and this jump counts as a fresh press.
    Hold(bob, 0, kInJump);
    server->Advance(0.1);
    Hold(bob, 0, 0);
    EXPECT_EQ(V(bob).deadState, kDeadNo);
    EXPECT_EQ(V(bob).health, 100.0f);
    EXPECT_EQ(V(bob).weapons, Bit(kCrowbar) | Bit(kHandgun));

    // The box goes to whoever walks over it.
    Place(ada, box->v.origin + Vec3(0, 0, 36));
    // The box is removed from the world once taken, so `box` must not be read after this. Its
    // position was used before the frames ran.
    server->Advance(0.3);
    EXPECT_EQ(server->FindEntity("weaponbox"), nullptr);
}

// The automatic respawn must come later than 5 s after death and no later than about 15 s: the
// state is still respawnable after the first wait, and the second allows 10 s more.
TEST_F(GameTest, ADeadPlayerWhoPressesNothingIsRespawnedAfterAWhile) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    ada->Command("kill");
    // Checked without running a frame, so the command has to take effect at once. The suicide
    // costs one frag, unlike a death by falling, which leaves the frags at 0.
    EXPECT_NE(V(ada).deadState, kDeadNo);
    EXPECT_EQ(V(ada).frags, -1.0f);
    server->Advance(5.0);
    EXPECT_EQ(V(ada).deadState, kDeadRespawnable);
    EXPECT_TRUE(AdvanceUntil(10.0, [&] { return V(ada).deadState == kDeadNo; }));
}

TEST_F(GameTest, AFallTooFarKillsByTheWorld) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Place(ada, Vec3(0, -300, 200));
    // The downward speed is set directly because the drop from z 200 alone is harmless, as
    // ALandingWithinTheSafeSpeedDoesNoHarm shows.
    V(ada).velocity = Vec3(0, 0, -1400);
    // Without clearing the flag the player would still count as standing on the ground while in
    // mid-air.
    V(ada).flags &= ~kFlOnGround;
    ASSERT_TRUE(AdvanceUntil(2.0, [&] { return V(ada).deadState != kDeadNo; }));
    std::vector<ReceivedMessage> deaths = ada->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    // Number 0 stands for the world where a killer's number would be.
    EXPECT_EQ(deaths[0].Int(0), 0);
    EXPECT_EQ(deaths[0].Int(1), ada->Index());
    EXPECT_EQ(deaths[0].Text(2), "worldspawn");
    EXPECT_EQ(V(ada).frags, 0.0f);
    EXPECT_TRUE(server->OutputContains("was killed by the world with \"worldspawn\"")) << Dump();
    // the blow comes before the death notice, with no attacker and no direction
    const std::vector<ReceivedMessage>& all = ada->Messages();
    // Searches the full message list, not MessagesNamed, because the order between messages of
    // different names is what is being tested.
    auto hit = std::find_if(all.begin(), all.end(), [](const ReceivedMessage& m) { return m.name == "Hit"; });
    auto death = std::find_if(all.begin(), all.end(), [](const ReceivedMessage& m) { return m.name == "DeathMsg"; });
    ASSERT_NE(hit, all.end());
    // Compares positions in the list. `death` is known to be valid, since exactly one "DeathMsg"
    // was asserted above.
    EXPECT_LT(hit, death);
    // A blow without a direction leaves the third field out instead of sending 0, which would mean
    // straight ahead.
    EXPECT_EQ(hit->fields.size(), 2u);
    EXPECT_EQ(hit->Int(0), 0);
    // Ada started with 100 health, so a blow that killed her in one go must be at least that
    // large.
    EXPECT_GE(hit->Int(1), 100);
    EXPECT_EQ(ada->MessagesNamed("Hit").size(), 1u);
}

// A hit tells its victim who dealt it and how far to the left of its facing it came from; the
// pellets of one shot are one hit.
TEST_F(GameTest, AHitTellsItsVictimWhoAndFromWhichSide) {
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(ada, Vec3(-100, -300, 36));
    Hold(ada, 0, 0);
    ada->Command("give weapon_shotgun");
    ada->Command("weapon_shotgun");
    // The attacker is at yaw 180 as seen by Bob, so the expected angle is 180 minus his facing: 90
    // gives 90 (to his left), 270 gives -90 (to his right) and 350 gives -170 (almost behind him).
    const struct {
        float facing;   // Bob's; Ada is to his west
        int left;
    } cases[] = {{180, 0}, {90, 90}, {270, -90}, {350, -170}};
    for (const auto& c : cases) {
        // Adds the facing to failure messages, which would otherwise not tell the four rounds
        // apart.
        SCOPED_TRACE(c.facing);
        Place(bob, Vec3(50, -300, 36));
        // Refilled in each round, so that Bob does not die from the shots added up and the damage
        // below can be counted from 100.
        V(bob).health = 100.0f;
        Hold(bob, c.facing, 0);
        server->Advance(0.8);   // the shotgun is ready again
        // Comes after the wait and just before the shot, so that the single hit expected below can
        // belong to this round alone.
        bob->ClearReceived();
        Hold(ada, 0, kInAttack);
        // The button is down for one frame, enough for a single shot; holding it longer could fire
        // a second and break the count.
        server->RunFrame();
        Hold(ada, 0, 0);
        server->Advance(0.1);
        std::vector<ReceivedMessage> hits = bob->MessagesNamed("Hit");
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].Int(0), ada->Index());
        // The damage sent must equal the health lost: with 64 left, the field has to read 36.
        EXPECT_EQ(hits[0].Int(1), 100 - static_cast<int>(V(bob).health));
        EXPECT_GT(hits[0].Int(1), 6);
        ASSERT_EQ(hits[0].fields.size(), 3u);
        EXPECT_EQ(hits[0].Int(2), c.left);
        // The shooter must not be told of the hit; the message is for the victim.
        EXPECT_TRUE(ada->MessagesNamed("Hit").empty());
    }
}

TEST_F(GameTest, ALandingWithinTheSafeSpeedDoesNoHarm) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    // Place also zeroes the velocity, so the landing speed comes from the fall alone.
    Place(ada, Vec3(0, -300, 200));   // 164 units above the floor
    V(ada).flags &= ~kFlOnGround;
    server->Advance(1.5);
    EXPECT_EQ(V(ada).health, 100.0f);
}

// One team setup and its outcome for the killer: the frags after one kill, and the text in the
// third field of "DeathMsg", which is "teammate" instead of the weapon when both are on the same
// side.
struct TeamCase {
    const char* teamList;
    float killerFrags;
    const char* announced;
};

// Adds nothing of its own: it joins the helpers of GameTest with the parameter that TEST_P needs.
// The other parameterised fixtures below are built the same way.
class TeamplayTest : public GameTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(TeamplayTest, AKillOfATeammateCountsMinusOne) {
    const TeamCase& c = GetParam();
    // Friendly fire is on so that a teammate can be killed at all. The third line comes out as
    // mp_teamlist "red;blue" for the second case, with the list in quotes.
    Make({"mp_teamplay 1", "mp_friendlyfire 1", std::string("mp_teamlist \"") + c.teamList + "\""});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    ShotgunKill(ada, bob);
    EXPECT_EQ(V(ada).frags, c.killerFrags);
    std::vector<ReceivedMessage> deaths = bob->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Text(2), c.announced);
}

INSTANTIATE_TEST_SUITE_P(Teams, TeamplayTest,
                         ::testing::Values(
                             // Both wear the default model: one team.
                             TeamCase{"", -1.0f, "teammate"},
                             // Unlisted models join the smallest listed team: one each.
                             TeamCase{"red;blue", 1.0f, "shotgun"}));

// Uses the positions of ShotgunKill but not the helper itself, because that one fails unless the
// victim dies.
TEST_F(GameTest, WithoutFriendlyFireTeammatesCannotHurtEachOther) {
    Make({"mp_teamplay 1", "mp_friendlyfire 0"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(ada, Vec3(0, -200, 36));
    // Gives Ada time to pick up the shotgun before Bob is put in front of her.
    server->Advance(0.2);
    Place(bob, Vec3(200, -200, 36));
    Hold(ada, 0, kInAttack);
    server->Advance(3.0);
    EXPECT_EQ(V(bob).health, 100.0f);
    EXPECT_EQ(V(bob).deadState, kDeadNo);
}

// `armour` selects which value the charger raises, and `charge` is the total it hands out before
// it is empty.
struct ChargerCase {
    const char* className;
    Vec3 stand;   // in front of it, facing north
    bool armour;
    float charge;
};

class ChargerTest : public GameTest, public ::testing::WithParamInterface<ChargerCase> {};

TEST_P(ChargerTest, AChargerGivesWhileUsedRunsDryAndRechargesLater) {
    const ChargerCase& c = GetParam();
    Make({}, "depot");
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Edict* charger = server->FindEntity(c.className);
    ASSERT_NE(charger, nullptr);
    // The frame shows the state: 0 while there is charge, 1 once it has run out.
    EXPECT_EQ(charger->v.frame, 0.0f);
    Place(ada, c.stand);
    // Starting low keeps the whole charge countable: health goes from 10 to 60 with 50 points,
    // armour from 0 to 30 with 30 points.
    V(ada).health = 10.0f;
    V(ada).armorValue = 0.0f;
    auto value = [&] { return c.armour ? V(ada).armorValue : V(ada).health; };
    const float before = value();

    // Nothing without the use button.
    Hold(ada, 90, 0);
    server->Advance(1.0);
    EXPECT_EQ(value(), before);

    Hold(ada, 90, kInUse);
    // Long enough to empty either charger. The 2 s that follow, with the button still down, must
    // add nothing more.
    server->Advance(8.0);
    EXPECT_EQ(value(), before + c.charge);
    EXPECT_EQ(charger->v.frame, 1.0f);
    server->Advance(2.0);
    EXPECT_EQ(value(), before + c.charge);

    Hold(ada, 90, 0);
    // Waits for the frame to go back to 0, the sign of a refill, with the use button released.
    ASSERT_TRUE(AdvanceUntil(65.0, [&] { return charger->v.frame == 0.0f; }));
    // Both values are reset so that the last check measures the new charge and not what the first
    // one left behind.
    V(ada).health = 10.0f;
    V(ada).armorValue = 0.0f;
    Hold(ada, 90, kInUse);
    server->Advance(1.0);
    EXPECT_GT(value(), c.armour ? 0.0f : 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Chargers, ChargerTest,
                         ::testing::Values(ChargerCase{"func_healthcharger", Vec3(2400, 1978, 36), false, 50.0f},
                                           ChargerCase{"func_recharge", Vec3(2784, 1978, 36), true, 30.0f}));

// Checks that the class name in the map decides whether the entity blocks movement, what its
// volume contains and how it is drawn. In this table the glass alone is solid; chargers and
// ladders are not.
TEST_F(GameTest, BrushEntitiesTakeTheirKindFromTheMap) {
    Make({}, "depot");
    struct Row {
        const char* className;
        int solid;
        int contents;
        int renderMode;
    };
    const Row rows[] = {
        {"func_wall", kSolidBsp, kContentsNone, kRenderTransTexture},   // the glass window
        {"func_ladder", kSolidNot, kContentsLadder, kRenderNormal},
        {"func_water", kSolidNot, kContentsWater, kRenderNormal},
        {"func_healthcharger", kSolidNot, kContentsNone, kRenderNormal},
        {"func_recharge", kSolidNot, kContentsNone, kRenderNormal},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        Edict* e = server->FindEntity(r.className);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->v.solid, r.solid);
        EXPECT_EQ(e->v.contents, r.contents);
        EXPECT_EQ(e->v.renderMode, r.renderMode);
    }
    // A brush entity's origin is the centre of its boxes.
    Edict* ladder = server->FindEntity("func_ladder");
    // The exact origin matters to the next test, whose sight lines end at such points.
    EXPECT_EQ(ladder->v.origin, Vec3(400, 736, 64));
}

// The bots look for chargers and ladders by a line of sight to their origins (ignoring
// monsters and glass); that line must not end on the thing itself.
TEST_F(GameTest, ChargersAndLaddersCanBeSeenAtTheirOriginsAndTheWallBehindHoldsPlayers) {
    Make({}, "depot");
    // Filled with the engine's own functions, so that the trace goes through the same table of
    // calls as game code uses.
    EngineApi api{};
    trevik::engine::FillEngineApi(&api);
    struct Row {
        const char* className;
        Vec3 eye;   // a standing player's eye in front of it
    };
    const Row rows[] = {
        {"func_healthcharger", Vec3(2400, 1900, 68)},
        {"func_recharge", Vec3(2784, 1900, 68)},
        {"func_ladder", Vec3(600, 736, 68)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        Edict* e = server->FindEntity(r.className);
        ASSERT_NE(e, nullptr);
        TraceResult tr;
        api.TraceLine(&r.eye, &e->v.origin, kTraceIgnoreMonsters | kTraceIgnoreGlass, nullptr, &tr);
        // A fraction of 1 means that the line reached its end without hitting anything, the
        // charger or ladder itself included.
        EXPECT_EQ(tr.fraction, 1.0f);
    }
    // A player walking at the health charger stops at the wall it hangs on.
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Place(ada, Vec3(2400, 1950, 36));
    // Yaw 90 with forward speed 300 walks north from y 1950, held for the whole second below.
    ada->SetMove(Vec3(0, 90, 0), 300, 0, 0, kInForward);
    server->Advance(1.0);
    // The wall's face is at y 2016 and a player reaches 16 units out from the origin, so the
    // origin may come no further than 2000.
    EXPECT_LE(V(ada).origin.y, 2016.0f - 16.0f);
    // Proves that she walked: staying at 1950 would satisfy the upper bound as well.
    EXPECT_GT(V(ada).origin.y, 1960.0f);
}

TEST_F(GameTest, EveryWeaponClassGivesTheBitOfItsWeaponNumber) {
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    struct Row {
        const char* className;
        int number;
    };
    const Row rows[] = {
        {"weapon_357", 3},        {"weapon_9mmAR", 4},      {"weapon_crossbow", 6},
        {"weapon_shotgun", 7},    {"weapon_rpg", 8},        {"weapon_gauss", 9},
        {"weapon_egon", 10},      {"weapon_hornetgun", 11}, {"weapon_handgrenade", 12},
        {"weapon_tripmine", 13},  {"weapon_satchel", 14},   {"weapon_snark", 15},
    };
    // Grows by one bit for each row, starting from the spawn weapons: 6, then 6 | 8 = 14 after the
    // 357, then 14 | 16 = 30 after the 9mmAR. Comparing the whole value also catches a class that
    // sets a wrong bit or clears another.
    int expected = Bit(kCrowbar) | Bit(kHandgun);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        ada->Command(std::string("give ") + r.className);
        expected |= Bit(r.number);
        EXPECT_EQ(V(ada).weapons, expected);
    }
    // Selecting a carried weapon makes it the one that fires.
    ada->Command("weapon_shotgun");
    ada->ClearReceived();
    server->Advance(0.1);
    // Reads the weapon number from the newest "CurWeapon" message, so frames have to run after a
    // command before asking. The answer is -1 when none has arrived.
    auto inHand = [&] {
        std::vector<ReceivedMessage> current = ada->MessagesNamed("CurWeapon");
        return current.empty() ? -1 : current.back().Int(1);
    };
    EXPECT_EQ(inHand(), kShotgun);
    ada->Command("use weapon_crowbar");
    server->Advance(0.1);
    EXPECT_EQ(inHand(), kCrowbar);
    // Returns to the weapon held before the crowbar, so this depends on the two selections above.
    ada->Command("lastinv");
    server->Advance(0.1);
    EXPECT_EQ(inHand(), kShotgun);
}

// A line typed by a player and the text that must appear in the answer. `cheats` sets sv_cheats
// before the map loads.
struct CommandCase {
    bool cheats;
    const char* line;
    const char* answer;
};

class BadCommandTest : public GameTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(BadCommandTest, IsAnsweredAndChangesNothing) {
    const CommandCase& c = GetParam();
    Make({c.cheats ? "sv_cheats 1" : "sv_cheats 0"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    // Remembered to be compared after some frames have run, so that an effect arriving late would
    // be noticed too.
    const int weapons = V(ada).weapons;
    ada->Command(c.line);
    EXPECT_TRUE(ada->PrintsContain(c.answer));
    server->Advance(0.2);
    EXPECT_EQ(V(ada).weapons, weapons);
    // A weapon box would mean that something had been dropped in spite of the answer.
    EXPECT_EQ(server->FindEntity("weaponbox"), nullptr);
}

// "worldspawn" is a class that maps do use, yet it has to be refused in the same words as a
// made-up name.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadCommandTest,
    ::testing::Values(CommandCase{false, "give weapon_shotgun", "\"give\" needs sv_cheats 1"},
                      CommandCase{true, "give weapon_nothing", "Unknown item \"weapon_nothing\""},
                      CommandCase{true, "give worldspawn", "Unknown item \"worldspawn\""},
                      CommandCase{true, "give", "Usage: give"},
                      CommandCase{true, "drop weapon_rpg", "You carry no \"weapon_rpg\""}));

// A player spawns with two weapons, so two drops empty the hands and the third has nothing left to
// act on.
TEST_F(GameTest, DroppingWithNothingInHandSaysSo) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    ada->Command("drop");
    ada->Command("drop");
    EXPECT_EQ(V(ada).weapons, 0);
    EXPECT_NE(server->FindEntity("weaponbox"), nullptr);
    ada->Command("drop");
    EXPECT_TRUE(ada->PrintsContain("You have no weapon to drop"));
}

TEST_F(GameTest, UnknownCommandsAreAnsweredOnTheConsoleAndSayReachesEveryone) {
    Make();
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    ada->Command("frobnicate now");
    // Other "TextMsg" messages may have arrived since joining, so the loop looks for the answer
    // among them. The answer repeats the command word without its argument "now".
    bool answered = false;
    for (const ReceivedMessage& m : ada->MessagesNamed("TextMsg"))
        answered = answered || (m.Int(0) == 2 && m.Text(1) == "Unknown a: frobnicate\n");
    EXPECT_TRUE(answered);

    ada->Command("say hello there");
    std::vector<ReceivedMessage> said = bob->MessagesNamed("SayText");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].Int(0), ada->Index());
    // The sender's name is put in front and a line end added; the number in the first field is the
    // speaker's.
    EXPECT_EQ(said[0].Text(1), "Ada: hello there\n");

    ada->Command("fov");
    EXPECT_TRUE(ada->PrintsContain("\"fov\" is \"90\""));
}

// Compares the 28 pairs that eight players make. A player reaches 16 units to each side, so two
// origins more than 32 apart on the ground belong to players who do not overlap.
TEST_F(GameTest, PlayersSpawnApartFromEachOther) {
    Make();
    std::vector<LocalClient*> players;
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}) players.push_back(Join(name));
    server->Advance(0.2);
    for (size_t i = 0; i < players.size(); ++i) {
        for (size_t j = i + 1; j < players.size(); ++j) {
            Vec3 d = V(players[i]).origin - V(players[j]).origin;
            EXPECT_GT(d.Length2D(), 32.0f) << players[i]->Name() << " and " << players[j]->Name();
        }
    }
}

// The notice and the log may use different names for the same weapon, as with "egon" and "gluon
// gun", so both are listed.
struct KillCase {
    const char* weapon;
    const char* announced;   // in "DeathMsg"
    const char* logged;      // in the log line
};

class KillWeaponTest : public GameTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillWeaponTest, TheDeathNoticeNamesTheWeaponOrWhatItFired) {
    const KillCase& c = GetParam();
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(ada, Vec3(-100, -300, 36));
    Place(bob, Vec3(200, -300, 36));
    Hold(ada, 0, 0);
    Hold(bob, 180, 0);
    ada->Command(std::string("give ") + c.weapon);
    // A weapon's class name used as a command selects it, in case picking it up did not bring it
    // to hand.
    ada->Command(c.weapon);
    // Gives the weapon time to be ready before the trigger is held down.
    server->Advance(0.5);
    Hold(ada, 0, kInAttack);
    ASSERT_TRUE(AdvanceUntil(8.0, [&] { return V(bob).deadState != kDeadNo; }))
        << "health left " << V(bob).health << "\n" << Dump();
    std::vector<ReceivedMessage> deaths = bob->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), ada->Index());
    EXPECT_EQ(deaths[0].Text(2), c.announced);
    // The opening quote and the word before it tie the match to the end of the kill line, so the
    // weapon's name elsewhere in the output does not count.
    EXPECT_TRUE(server->OutputContains(std::string("with \"") + c.logged + "\"")) << Dump();
}

INSTANTIATE_TEST_SUITE_P(Weapons, KillWeaponTest,
                         ::testing::Values(KillCase{"weapon_357", "357", "357"},
                                           KillCase{"weapon_9mmAR", "9mmAR", "9mmAR"},
                                           KillCase{"weapon_rpg", "rpg_rocket", "rpg_rocket"},
                                           KillCase{"weapon_egon", "egon", "gluon gun"},
                                           KillCase{"weapon_gauss", "gauss", "tau_cannon"}));

struct FireCase {
    const char* weapon;
    float yaw;    // east at the player 150 units ahead, or south at the wall 80 units away
    bool hurts;   // hurts the player ahead (a hand grenade flies over him)
};

class FireTest : public GameTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireTest, BothFireModesWorkAndUseAmmunition) {
    const FireCase& c = GetParam();
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(ada, Vec3(-100, -400, 36));
    Place(bob, Vec3(50, -400, 36));
    Hold(bob, 180, 0);
    Hold(ada, c.yaw, 0);
    ada->Command(std::string("give ") + c.weapon);
    ada->Command(c.weapon);
    server->Advance(0.5);
    // Done after the weapon has been raised, so that the messages checked at the end come from
    // firing and not from the selection.
    ada->ClearReceived();
    // Once true it stays true. Bob may die and be back with full health before the 18.7 s of the
    // five runs are over, so looking at him at the end would miss it.
    bool hurt = false;
    auto run = [&](uint16_t buttons, double seconds) {
        Hold(ada, c.yaw, buttons);
        AdvanceUntil(seconds, [&] {
            hurt = hurt || V(bob).health < 100.0f || V(bob).deadState != kDeadNo;
            // Returning false keeps the frames running for the full period even after Bob has been
            // hurt.
            return false;
        });
    };
    run(kInAttack, 1.0);
    run(0, 0.2);
    run(kInAttack2, 1.0);
    run(kInAttack, 0.5);   // a satchel thrower sets its charges off with this
    run(0, 16.0);          // fuses burn down, snarks and hornets come to an end
    // Ada must still be connected after using both fire modes.
    EXPECT_TRUE(ada->Connected());
    EXPECT_EQ(hurt, c.hurts);
    // Firing used something up: the clip or the carried ammunition changed.
    EXPECT_FALSE(ada->MessagesNamed("CurWeapon").empty() && ada->MessagesNamed("AmmoX").empty());
    for (const char* projectile : {"grenade", "rpg_rocket", "hornet", "monster_snark"})
        EXPECT_EQ(server->FindEntity(projectile), nullptr) << projectile;
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, FireTest,
    ::testing::Values(FireCase{"weapon_9mmhandgun", 0, true}, FireCase{"weapon_357", 0, true},
                      FireCase{"weapon_9mmAR", 0, true}, FireCase{"weapon_crossbow", 0, true},
                      FireCase{"weapon_shotgun", 0, true}, FireCase{"weapon_rpg", 0, true},
                      FireCase{"weapon_gauss", 0, true}, FireCase{"weapon_egon", 0, true},
                      FireCase{"weapon_hornetgun", 0, true}, FireCase{"weapon_handgrenade", 0, false},
                      FireCase{"weapon_tripmine", 270, false}, FireCase{"weapon_satchel", 0, true}));

// One item on the arena, the state of the player who walks over it, and whether the item is taken.
// `health` is checked also when it is left lying.
struct PickupCase {
    const char* className;
    Vec3 at;             // where it lies on the arena
    const char* setup;   // a console-free preparation: "full" fills up with cheats, "hurt" hurts
    bool taken;
    float health;        // afterwards
};

class PickupTest : public GameTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupTest, ItemsAreTakenOnlyWhenTheyDoGood) {
    const PickupCase& c = GetParam();
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    if (std::string(c.setup) == "full") {
        // Twelve boxes bring the player to the limit for shells, where another box does no good.
        for (int i = 0; i < 12; ++i) ada->Command("give ammo_buckshot");
    } else if (std::string(c.setup) == "hurt") {
        V(ada).health = 50.0f;
    }
    Edict* item = nullptr;
    // The map can hold several items of one class, so the one at the wanted place is picked by its
    // horizontal distance; the height is left out.
    for (Edict* e = server->FindEntity(c.className); e; e = server->FindEntity(c.className, e)) {
        if ((e->v.origin - c.at).Length2D() < 1.0f) item = e;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->v.effects & kEfNoDraw);
    Place(ada, c.at + Vec3(0, 0, 36));
    Hold(ada, 0, 0);
    server->Advance(0.3);
    // A taken item is hidden, not removed. That is why `item` stays usable here and in the wait
    // for its return.
    EXPECT_EQ((item->v.effects & kEfNoDraw) != 0, c.taken);
    EXPECT_EQ(V(ada).health, c.health);
    if (c.taken) {
        // It comes back after a while.
        EXPECT_TRUE(AdvanceUntil(25.0, [&] { return !(item->v.effects & kEfNoDraw); }));
    }
}

// The kit gives 25 points, 50 to 75, and is left alone at full health.
INSTANTIATE_TEST_SUITE_P(
    Items, PickupTest,
    ::testing::Values(PickupCase{"ammo_buckshot", Vec3(-64, -200, 0), "", true, 100.0f},
                      PickupCase{"ammo_buckshot", Vec3(-64, -200, 0), "full", false, 100.0f},
                      PickupCase{"item_healthkit", Vec3(-400, -200, 0), "", false, 100.0f},
                      PickupCase{"item_healthkit", Vec3(-400, -200, 0), "hurt", true, 75.0f}));

// A console line that sets one limit, and the text in the output that says which limit ended the
// map.
struct LimitCase {
    const char* setting;
    const char* reason;
};

class MapEndTest : public GameTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MapEndTest, ALimitEndsTheMapAndTheNextOneStarts) {
    const LimitCase& c = GetParam();
    Make({c.setting});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    // One kill gives Ada the single frag that the frag limit asks for; in the other case time ends
    // the map regardless of it.
    ShotgunKill(ada, bob);
    // the shipped map cycle follows arena with depot
    EXPECT_TRUE(AdvanceUntil(15.0, [&] { return server->OutputContains("Map depot"); })) << Dump();
    EXPECT_TRUE(server->OutputContains("Next map: depot"));
    EXPECT_TRUE(server->OutputContains(c.reason));
    // The players stay and play on.
    server->Advance(0.5);
    EXPECT_EQ(V(bob).deadState, kDeadNo);
    // Ada held the shotgun at the end of the old map, so the plain spawn weapons show that she was
    // spawned anew.
    EXPECT_EQ(V(ada).weapons, Bit(kCrowbar) | Bit(kHandgun));
}

INSTANTIATE_TEST_SUITE_P(Limits, MapEndTest,
                         ::testing::Values(LimitCase{"mp_fraglimit 1", "Frag limit reached by Ada"},
                                           LimitCase{"mp_timelimit 0.1", "Time limit reached"}));

TEST_F(GameTest, AMapWithAnUnknownClassAndABadKeyValueLoadsTheRest) {
    // Must be a writable array: mkdtemp replaces the six X characters in place with the name it
    // created.
    char tmpl[] = "/tmp/trevik-game-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path folder(tmpl);
    std::filesystem::create_directories(folder / "Trevik" / "maps");
    {
        // The block ends the stream's life, which writes out and closes the file before the server
        // reads it.
        std::ofstream map(folder / "Trevik" / "maps" / "bad.map");
        map << "{\n\"classname\" \"worldspawn\"\n\"box\" \"-512 -512 -32 512 512 0\"\n}\n"
               "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 36\"\n}\n"
               "{\n\"classname\" \"weapon_shotgun\"\n\"origin\" \"0 zero 16\"\n}\n"
               "{\n\"classname\" \"monster_gargantua\"\n\"origin\" \"0 0 0\"\n}\n"
               "{\n\"classname\" \"monster_gargantua\"\n\"origin\" \"8 0 0\"\n}\n"
               "{\n\"classname\" \"weapon_357\"\n\"origin\" \"64 0 16\"\n}\n";
    }
    // The temporary folder holds nothing but the map, so the library is named by its path in the
    // real game folder.
    Make({}, "bad", folder.string(), GameDir() + "/Trevik/dlls/Trevik.so");
    // The class appears twice in the map but must be reported once.
    EXPECT_EQ(server->CountOutput("unknown entity class \"monster_gargantua\""), 1u) << Dump();
    EXPECT_EQ(server->CountOutput("bad.map:11: bad value \"0 zero 16\" for key \"origin\" of "
                                  "\"weapon_shotgun\""),
              1u)
        << Dump();
    // The bad value drops the whole shotgun, while the 357 that comes later in the file is still
    // loaded.
    EXPECT_EQ(server->FindEntity("weapon_shotgun"), nullptr);
    EXPECT_NE(server->FindEntity("weapon_357"), nullptr);
    // The server is shut down before the folder it works in is deleted.
    server.reset();
    std::filesystem::remove_all(folder);
}

// Where a player stands now is a spawn point of the running map (on it or on the floor below).
bool OnASpawnPoint(const Server& server, const EntVars& v) {
    for (Edict* s = server.FindEntity("info_player_deathmatch"); s;
         s = server.FindEntity("info_player_deathmatch", s)) {
        Vec3 d = v.origin - s->v.origin;
        // Allows half a unit sideways and 2 units in height, enough for a player who has settled
        // on the floor since spawning.
        if (d.Length2D() < 0.5f && std::fabs(d.z) < 2.0f) return true;
    }
    return false;
}

Edict* FirstBot(const Server& server) {
    // Player slots are numbered from 1 to MaxPlayers(), since 0 is the world. A free slot is
    // passed over whatever its flags say, and without a bot the answer is null.
    for (int i = 1; i <= server.MaxPlayers(); ++i) {
        Edict* e = server.EntityOfIndex(i);
        if (!e->free && (e->v.flags & kFlFakeClient)) return e;
    }
    return nullptr;
}

// Builds its own server instead of calling Make, because it has to look at the bot between the
// start and the first map.
TEST_F(GameTest, AMapChangePutsHumansAndBotsOnTheNewMapsSpawnPoints) {
    ServerOptions o;
    o.fast = true;
    o.port = -1;
    o.echo = false;
    o.seed = 11;
    o.maxPlayers = 8;
    o.gameFolder = GameDir();
    server = std::make_unique<Server>(o);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    // a bot added before any map has no spawn point yet; the first map gives it one
    server->Console("bot add 1");
    Edict* bot = FirstBot(*server);
    ASSERT_NE(bot, nullptr) << Dump();
    // Kept to compare after the map change, where both the entity and the object behind it must be
    // the same ones.
    void* botObject = bot->privateData;
    server->Console("map arena");
    ASSERT_EQ(server->MapName(), "arena");
    EXPECT_TRUE(OnASpawnPoint(*server, bot->v)) << bot->v.origin.x << " " << bot->v.origin.y;

    LocalClient* ada = Join("Ada");
    server->Advance(0.5);
    // both away from anything that is a spawn point of either map, one of them dead
    Place(ada, Vec3(-300, 250, 36));
    // Moved off the spawn points so that the check after the change cannot pass by the bot simply
    // staying where it was.
    bot->v.origin = Vec3(300, -250, 36);
    bot->v.velocity = Vec3();
    ada->Command("kill");
    server->Advance(0.2);
    ASSERT_NE(V(ada).deadState, kDeadNo);
    const double before = server->Time();

    server->Console("map depot");
    ASSERT_EQ(server->MapName(), "depot") << Dump();
    // The server's clock carries on over a map change instead of starting again.
    EXPECT_GE(server->Time(), before);
    ASSERT_EQ(FirstBot(*server), bot);
    EXPECT_EQ(bot->privateData, botObject) << "the bot keeps its object";
    for (const EntVars* v : {&V(ada), &bot->v}) {
        EXPECT_TRUE(OnASpawnPoint(*server, *v))
            << v->netName << " at " << v->origin.x << " " << v->origin.y << " " << v->origin.z;
        EXPECT_EQ(v->deadState, kDeadNo) << v->netName;
        EXPECT_EQ(v->health, 100.0f) << v->netName;
    }
    EXPECT_GT((V(ada).origin - bot->v.origin).Length2D(), 32.0f);

    // they play on: alive, still connected, and the clock goes on
    server->Advance(1.0);
    // The small allowance absorbs rounding from adding up the frame times.
    EXPECT_GT(server->Time(), before + 1.0 - 1e-9);
    EXPECT_TRUE(ada->Connected());
    EXPECT_EQ(FirstBot(*server), bot);
    EXPECT_EQ(V(ada).deadState, kDeadNo);
    EXPECT_EQ(bot->v.deadState, kDeadNo);
    // Drops earlier output, so that the lines matched below come from the status command.
    server->ClearOutput();
    server->Console("status");
    EXPECT_TRUE(server->OutputContains("\"Ada\" human")) << Dump();
    EXPECT_TRUE(server->OutputContains("bot frags")) << Dump();
}

int IndexOf(const Server& server, const Edict* e) {
    // Compares addresses, and answers 0, which is no player's number, when the entity is in no
    // player slot. Callers use the result as a key into Scores.
    for (int i = 1; i <= server.MaxPlayers(); ++i) {
        if (server.EntityOfIndex(i) == e) return i;
    }
    return 0;
}

// Puts the only bot out of the way, in the arena's north-west corner, paused.
Edict* ParkedBot(Server& server) {
    // Paused first, so that the bot does not walk off after being moved. Null is passed on for the
    // caller to assert.
    server.Console("bot pause on");
    Edict* bot = FirstBot(server);
    if (bot) {
        bot->v.origin = Vec3(-400, 300, 36);
        bot->v.velocity = Vec3();
    }
    return bot;
}

// The frag limit ends a map; the next map starts with every score at 0, tells the clients so,
// and plays on instead of ending at once.
TEST_F(GameTest, EveryMapStartsWithEveryonesScoresAtZero) {
    Make({"mp_fraglimit 1", "bot add 1"});
    Edict* bot = ParkedBot(*server);
    ASSERT_NE(bot, nullptr) << Dump();
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    // the bot falls to its death and has lost frags; Ada kills Bob and reaches the limit
    bot->v.origin = Vec3(-400, 300, 200);
    bot->v.velocity = Vec3(0, 0, -1400);
    bot->v.flags &= ~kFlOnGround;
    ASSERT_TRUE(AdvanceUntil(2.0, [&] { return bot->v.deadState != kDeadNo; }));
    // Written straight into the entity, so no "ScoreInfo" goes out: clients still hold 0/1 from
    // the fall, while the game has a non-zero value to reset.
    bot->v.frags = -3.0f;
    ShotgunKill(ada, bob);
    const int botIndex = IndexOf(*server, bot);
    EXPECT_EQ(Scores(bob)[botIndex], (Score{0, 1}));
    // From here on Scores sees just what the map change sends.
    ada->ClearReceived();
    bob->ClearReceived();

    ASSERT_TRUE(AdvanceUntil(15.0, [&] { return server->MapName() == "depot"; })) << Dump();
    for (const EntVars* v : {&V(ada), &V(bob), &bot->v}) EXPECT_EQ(v->frags, 0.0f) << v->netName;
    // Comparing whole maps requires a message for each of the three players; one left out would be
    // a missing key and not a silent 0.
    const std::map<int, Score> zero{
        {ada->Index(), {0, 0}}, {bob->Index(), {0, 0}}, {botIndex, {0, 0}}};
    EXPECT_EQ(Scores(ada), zero);
    EXPECT_EQ(Scores(bob), zero);

    // the old limit is not reached again
    server->Advance(3.0);
    // The first map accounts for the one line. A second would mean that old frags had been counted
    // against the limit again.
    EXPECT_EQ(server->CountOutput("Frag limit reached"), 1u) << Dump();
    EXPECT_EQ(server->MapName(), "depot");
    // deaths count from 0 again too
    bob->Command("kill");
    // Bob had already died once on the arena, so a count carried over would show 2 deaths here.
    EXPECT_EQ(Scores(ada)[bob->Index()], (Score{-1, 1}));
}

// The ways of dying by one's own doing and their price: "kill" and the own rocket cost a frag, a
// fall costs none.
struct SelfDeathCase {
    const char* how;   // "kill", "fall" or "rocket"
    int frags;         // the victim's afterwards
};

class SelfDeathTest : public GameTest, public ::testing::WithParamInterface<SelfDeathCase> {};

TEST_P(SelfDeathTest, EveryClientIsSentTheVictimsNewScore) {
    const SelfDeathCase& c = GetParam();
    const std::string how = c.how;
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(bob, Vec3(-400, 300, 36));
    if (how == "kill") {
        ada->Command("kill");
    } else if (how == "fall") {
        Place(ada, Vec3(0, -300, 200));
        V(ada).velocity = Vec3(0, 0, -1400);
        V(ada).flags &= ~kFlOnGround;
    } else {
        // at the south wall, 80 units ahead
        Place(ada, Vec3(-100, -400, 36));
        Hold(ada, 270, 0);
        // Lowered so that the blast of her own rocket at the wall is enough to kill her.
        V(ada).health = 20.0f;
        ada->Command("give weapon_rpg");
        ada->Command("weapon_rpg");
        server->Advance(0.5);
        Hold(ada, 270, kInAttack);
    }
    // For "kill" she is dead already, and the wait ends after its first frame.
    ASSERT_TRUE(AdvanceUntil(3.0, [&] { return V(ada).deadState != kDeadNo; })) << Dump();
    EXPECT_EQ(V(ada).frags, static_cast<float>(c.frags));
    // Both the victim and an onlooker have to be told, hence the check on each.
    for (LocalClient* to : {ada, bob})
        EXPECT_EQ(Scores(to)[ada->Index()], (Score{c.frags, 1})) << to->Name();
}

INSTANTIATE_TEST_SUITE_P(Deaths, SelfDeathTest,
                         ::testing::Values(SelfDeathCase{"kill", -1}, SelfDeathCase{"fall", 0},
                                           SelfDeathCase{"rocket", -1}));

// Under water a player has air for about 12 s, then loses a few points of health about every
// second until surfacing, which gives the air back, or drowning, a death by the world.
TEST_F(GameTest, APlayerWhoseHeadStaysUnderWaterDrowns) {
    Make({}, "depot");
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    const Vec3 poolFloor(1648, 400, -124);
    const Vec3 poolSide(1648, 80, 36);
    Place(ada, poolFloor);
    Hold(ada, 90, 0);
    // Given so that the later check can tell whether drowning takes from armour instead of health.
    V(ada).armorValue = 50.0f;
    const double under = server->Time();
    // Stops short of the 12 s of air, so no health may be missing yet.
    server->Advance(11.0);
    // Level 3 means that the head is under water, which makes sure that the unchanged health is
    // down to the air and not to a wrong position.
    EXPECT_EQ(V(ada).waterLevel, 3);
    EXPECT_EQ(V(ada).health, 100.0f);

    std::vector<double> hurtAt;
    float last = V(ada).health;
    // Used as a sampler: the callback notes the time of each loss and returns false to use up the
    // 7 s. A repeated call for the last frame adds nothing, because `last` already equals the
    // health.
    AdvanceUntil(7.0, [&] {
        if (V(ada).health != last) {
            EXPECT_LT(V(ada).health, last);
            EXPECT_LE(last - V(ada).health, 10.0f) << "more than a modest loss at once";
            hurtAt.push_back(server->Time());
            last = V(ada).health;
        }
        return false;
    });
    ASSERT_GE(hurtAt.size(), 4u);
    EXPECT_LE(hurtAt.size(), 8u);
    EXPECT_LT(hurtAt[0] - under, 13.5) << "the air lasts about 12 s";
    // Takes the gaps between neighbouring losses, which may lie between 0.75 and 1.25 s.
    for (size_t i = 1; i < hurtAt.size(); ++i) EXPECT_NEAR(hurtAt[i] - hurtAt[i - 1], 1.0, 0.25);
    EXPECT_EQ(V(ada).armorValue, 50.0f) << "armour is no help against water";

    // a breath at the surface gives the air back
    Place(ada, poolSide);
    server->Advance(1.0);
    // Read after the breath, so that whatever happens to her health at the surface does not count
    // in the next comparison.
    const float health = V(ada).health;
    Place(ada, poolFloor);
    server->Advance(11.0);
    EXPECT_EQ(V(ada).waterLevel, 3);
    // Another 11 s without a loss is possible only if the air was refilled; otherwise the losses
    // would have gone on soon after diving.
    EXPECT_EQ(V(ada).health, health);

    // staying down drowns
    ASSERT_TRUE(AdvanceUntil(60.0, [&] { return V(ada).deadState != kDeadNo; }));
    std::vector<ReceivedMessage> deaths = bob->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), 0);
    EXPECT_EQ(deaths[0].Int(1), ada->Index());
    EXPECT_EQ(deaths[0].Text(2), "worldspawn");
    EXPECT_TRUE(server->OutputContains("\"Ada<1><>\" was killed by the world with \"worldspawn\""))
        << Dump();
    // Drowning counts as a death but costs no frag, like the fall.
    EXPECT_EQ(Scores(bob)[ada->Index()], (Score{0, 1}));
}

TEST_F(GameTest, ANewClientIsSentEveryonesScores) {
    Make({"bot add 1"});
    Edict* bot = ParkedBot(*server);
    ASSERT_NE(bot, nullptr) << Dump();
    const int botIndex = IndexOf(*server, bot);
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    ShotgunKill(ada, bob);
    // Set without a message being sent. Bob therefore still holds 0 for the bot, while Cid, who
    // joins later, must be sent the current 2.
    bot->v.frags = 2.0f;
    // Bob was told the bot's score when he joined, and both new ones after the kill
    EXPECT_EQ(Scores(bob), (std::map<int, Score>{
                               {botIndex, {0, 0}}, {ada->Index(), {1, 0}}, {bob->Index(), {0, 1}}}));

    LocalClient* cid = Join("Cid");
    // The newcomer's own 0/0 is part of what he is sent, next to the scores of the three who were
    // there before.
    EXPECT_EQ(Scores(cid), (std::map<int, Score>{{ada->Index(), {1, 0}},
                                                 {bob->Index(), {0, 1}},
                                                 {botIndex, {2, 0}},
                                                 {cid->Index(), {0, 0}}}));
}

}  // namespace
