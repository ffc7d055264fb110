// The game's fights and deaths through the real engine and the real Trevik.so: kills and
// respawns, hits, falls, team play and friendly fire, each weapon's fire and kill notice,
// deaths of one's own doing and drowning.
#include "platform/game/tests/game_fixture.h"

namespace game_test {
namespace {

// Follows one kill from the shot to the pickup. The stages build on each other: Bob's death leaves
// the box, his respawn shows that he gets the default weapons rather than his old ones, and Ada
// then empties the box.
TEST_F(GameTest, ShotgunKillDropsAWeaponBoxAndTheVictimRespawnsWithTheDefaultWeapons) {
    Make();
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    EXPECT_EQ(V(bob).weapons, Bit(kCrowbar) | Bit(kHandgun));
    EXPECT_EQ(V(bob).health, 100.0f);

    ShotgunKill(ada, bob);
    // A death notice carries the killer's entity index, the victim's, and a name for what killed.
    // The index is 0 when the world did it, as the fall and drowning tests show.
    std::vector<ReceivedMessage> deaths = ada->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), ada->Index());
    EXPECT_EQ(deaths[0].Int(1), bob->Index());
    EXPECT_EQ(deaths[0].Text(2), "shotgun");
    EXPECT_EQ(V(ada).frags, 1.0f);
    EXPECT_EQ(V(bob).frags, 0.0f);
    EXPECT_EQ(V(bob).weapons, 0);
    EXPECT_TRUE(server->OutputContains("Log: \"Ada<1><>\" killed \"Bob<2><>\" with \"shotgun\""))
        << Dump();

    Edict* box = server->FindEntity("weaponbox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->v.effects & kEfNoDraw);

    // Dead after falling, respawnable once no button is held, back at a button press.
    ASSERT_TRUE(AdvanceUntil(3.0, [&] { return V(bob).deadState == kDeadRespawnable; }));
    // The press has to come after the respawnable state is reached, because a button held earlier
    // would keep Bob merely dead. It is released again so that the new life does not go on
    // jumping.
    Hold(bob, 0, kInJump);
    server->Advance(0.1);
    Hold(bob, 0, 0);
    EXPECT_EQ(V(bob).deadState, kDeadNo);
    EXPECT_EQ(V(bob).health, 100.0f);
    EXPECT_EQ(V(bob).weapons, Bit(kCrowbar) | Bit(kHandgun));

    // The box goes to whoever walks over it.
    Place(ada, box->v.origin + Vec3(0, 0, 36));
    server->Advance(0.3);
    // Searched for by class again rather than through `box`, since the pickup removes the entity
    // that pointer refers to.
    EXPECT_EQ(server->FindEntity("weaponbox"), nullptr);
}

// Ada never holds a button, so only the forced respawn can bring her back. At 5 s she must still
// be waiting; the search then runs to about 15 s after the kill, which leaves room for the 10 s of
// kForcedRespawnDelay.
TEST_F(GameTest, ADeadPlayerWhoPressesNothingIsRespawnedAfterAWhile) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    ada->Command("kill");
    EXPECT_NE(V(ada).deadState, kDeadNo);
    // The kill command costs a point, unlike a death by the world, which leaves the score at 0.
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
    // The fall starts at 1400, already above kPlayerFatalFallSpeed (1024), so the short drop is
    // enough to kill. The ground flag is cleared below because the player is now in the air.
    V(ada).velocity = Vec3(0, 0, -1400);
    V(ada).flags &= ~kFlOnGround;
    ASSERT_TRUE(AdvanceUntil(2.0, [&] { return V(ada).deadState != kDeadNo; }));
    std::vector<ReceivedMessage> deaths = ada->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), 0);
    EXPECT_EQ(deaths[0].Int(1), ada->Index());
    EXPECT_EQ(deaths[0].Text(2), "worldspawn");
    EXPECT_EQ(V(ada).frags, 0.0f);
    EXPECT_TRUE(server->OutputContains("was killed by the world with \"worldspawn\"")) << Dump();
    // the blow comes before the death notice, with no attacker and no direction
    const std::vector<ReceivedMessage>& all = ada->Messages();
    auto hit = std::find_if(all.begin(), all.end(), [](const ReceivedMessage& m) { return m.name == "Hit"; });
    auto death = std::find_if(all.begin(), all.end(), [](const ReceivedMessage& m) { return m.name == "DeathMsg"; });
    ASSERT_NE(hit, all.end());
    // Both iterators point into the same list of received messages, so the smaller one arrived
    // first. The notice itself is known to exist from the count above.
    EXPECT_LT(hit, death);
    // Two fields, not three: the world has entity index 0, so NoteHit marks the hit as undirected
    // and SendHits leaves out the bearing.
    EXPECT_EQ(hit->fields.size(), 2u);
    EXPECT_EQ(hit->Int(0), 0);
    // The damage told is that of the blow, not the health lost, so it may exceed the 100 points
    // the player had.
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
    // Ada stands due west of Bob, at yaw 180, so the expected bearing is 180 minus his facing: 180
    // - 90 = 90 to his left, 180 - 270 = -90 to his right, and 180 - 350 = -170, almost behind
    // him.
    const struct {
        float facing;   // Bob's; Ada is to his west
        int left;
    } cases[] = {{180, 0}, {90, 90}, {270, -90}, {350, -170}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        Place(bob, Vec3(50, -300, 36));
        // Full health before each shot lets the damage be read afterwards as 100 minus what is
        // left.
        V(bob).health = 100.0f;
        Hold(bob, c.facing, 0);
        server->Advance(0.8);   // the shotgun is ready again
        // Cleared after the wait and just before the shot, so that the messages counted below
        // belong to this case alone.
        bob->ClearReceived();
        Hold(ada, 0, kInAttack);
        // The trigger is held for a single frame, which gives one shot and therefore one "Hit",
        // however many pellets land.
        server->RunFrame();
        Hold(ada, 0, 0);
        server->Advance(0.1);
        std::vector<ReceivedMessage> hits = bob->MessagesNamed("Hit");
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].Int(0), ada->Index());
        EXPECT_EQ(hits[0].Int(1), 100 - static_cast<int>(V(bob).health));
        EXPECT_GT(hits[0].Int(1), 6);
        ASSERT_EQ(hits[0].fields.size(), 3u);
        EXPECT_EQ(hits[0].Int(2), c.left);
        // Ada's messages are not cleared between the cases, so this covers every shot so far: the
        // shooter is told nothing.
        EXPECT_TRUE(ada->MessagesNamed("Hit").empty());
    }
}

// With the usual gravity of 800, a drop of 164 units ends at about sqrt(2 * 800 * 164) = 512 units
// per second, under kPlayerMaxSafeFallSpeed (580). It takes some 0.6 s, well inside the 1.5 s
// allowed.
TEST_F(GameTest, ALandingWithinTheSafeSpeedDoesNoHarm) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Place(ada, Vec3(0, -300, 200));   // 164 units above the floor
    V(ada).flags &= ~kFlOnGround;
    server->Advance(1.5);
    EXPECT_EQ(V(ada).health, 100.0f);
}

struct TeamCase {
    const char* teamList;
    float killerFrags;
    const char* announced;
};

class TeamplayTest : public GameTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(TeamplayTest, AKillOfATeammateCountsMinusOne) {
    const TeamCase& c = GetParam();
    // The team list is quoted because a bare semicolon would end the console command, and so that
    // an empty list is still an argument.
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

// No team list is given, so the shared default model puts both on one team. Bob stands 200 units
// east of Ada, straight along her yaw of 0, while she fires for 3 s.
TEST_F(GameTest, WithoutFriendlyFireTeammatesCannotHurtEachOther) {
    Make({"mp_teamplay 1", "mp_friendlyfire 0"});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    server->Advance(0.2);
    Place(ada, Vec3(0, -200, 36));
    server->Advance(0.2);
    Place(bob, Vec3(200, -200, 36));
    Hold(ada, 0, kInAttack);
    server->Advance(3.0);
    EXPECT_EQ(V(bob).health, 100.0f);
    EXPECT_EQ(V(bob).deadState, kDeadNo);
}

// The notice and the log are checked separately because their names can differ: the egon is logged
// as "gluon gun" and the gauss as "tau_cannon". The rocket launcher is named by its rocket in
// both.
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
    ada->Command(c.weapon);
    // Leaves time for the newly chosen weapon to be ready before the trigger is held.
    server->Advance(0.5);
    Hold(ada, 0, kInAttack);
    ASSERT_TRUE(AdvanceUntil(8.0, [&] { return V(bob).deadState != kDeadNo; }))
        << "health left " << V(bob).health << "\n" << Dump();
    std::vector<ReceivedMessage> deaths = bob->MessagesNamed("DeathMsg");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].Int(0), ada->Index());
    EXPECT_EQ(deaths[0].Text(2), c.announced);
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
    // Giving and selecting the weapon may send ammunition messages too; dropping them here leaves
    // only those caused by firing for the check below.
    ada->ClearReceived();
    bool hurt = false;
    auto run = [&](uint16_t buttons, double seconds) {
        Hold(ada, c.yaw, buttons);
        // The condition always answers false, so the whole time is run and Bob is looked at on
        // every step. The result is latched because he can die, respawn and be back at 100 health
        // before the last 16 s are over.
        AdvanceUntil(seconds, [&] {
            hurt = hurt || V(bob).health < 100.0f || V(bob).deadState != kDeadNo;
            return false;
        });
    };
    run(kInAttack, 1.0);
    run(0, 0.2);
    run(kInAttack2, 1.0);
    run(kInAttack, 0.5);   // a satchel thrower sets its charges off with this
    run(0, 16.0);          // fuses burn down, snarks and hornets come to an end
    EXPECT_TRUE(ada->Connected());
    // Checked both ways: a weapon listed as harmless here must also leave Bob unhurt.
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

// Deaths of one's own doing, by command or by one's own rocket, cost a point; a fall counts as the
// world's and costs none.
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
    // Keeps Bob far from the rocket's blast, so that he is only a second client to receive the
    // score.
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
        // Low health makes the blast from the wall 80 units away enough to kill.
        V(ada).health = 20.0f;
        ada->Command("give weapon_rpg");
        ada->Command("weapon_rpg");
        server->Advance(0.5);
        Hold(ada, 270, kInAttack);
    }
    ASSERT_TRUE(AdvanceUntil(3.0, [&] { return V(ada).deadState != kDeadNo; })) << Dump();
    EXPECT_EQ(V(ada).frags, static_cast<float>(c.frags));
    // No further frame is run after the death is seen, so the score must already have reached both
    // clients. The second number is the victim's deaths.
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
    V(ada).armorValue = 50.0f;
    const double under = server->Time();
    // One second short of kAirSeconds (12), so the player must be fully under water and still
    // unhurt.
    server->Advance(11.0);
    EXPECT_EQ(V(ada).waterLevel, 3);
    EXPECT_EQ(V(ada).health, 100.0f);

    std::vector<double> hurtAt;
    float last = V(ada).health;
    // Watches from about 11 s to 18 s under water. With the first hurt near 12 s and one each
    // second after, six or seven fit in, of 2, 3, 4 and then 5 points each; the bounds below leave
    // some slack.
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
    for (size_t i = 1; i < hurtAt.size(); ++i) EXPECT_NEAR(hurtAt[i] - hurtAt[i - 1], 1.0, 0.25);
    EXPECT_EQ(V(ada).armorValue, 50.0f) << "armour is no help against water";

    // a breath at the surface gives the air back
    Place(ada, poolSide);
    server->Advance(1.0);
    // Taken after surfacing, as the new baseline. Had the air not come back, the next 11 s under
    // water would lower it.
    const float health = V(ada).health;
    Place(ada, poolFloor);
    server->Advance(11.0);
    EXPECT_EQ(V(ada).waterLevel, 3);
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
    EXPECT_EQ(Scores(bob)[ada->Index()], (Score{0, 1}));
}

}  // namespace
}  // namespace game_test
