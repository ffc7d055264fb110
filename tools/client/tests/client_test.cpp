// trevik-client as a person plays it: the real client against the real server and game library,
// on small maps whose spawn spots, water and ladder are known.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/server/tests/program.h"
#include "platform/engine/server/tests/test_support.h"

namespace trevik::client {
namespace {

using engine::testing::ClientPath;
using engine::testing::ListenPortOf;
using engine::testing::Program;
using engine::testing::ShippedGameDir;
using engine::testing::TempGame;

std::string GameLibrary() { return ShippedGameDir() + "/Trevik/dlls/Trevik.so"; }

// A closed room 1024 x 1024 with its floor at z 0, the given spawn spots and other entities.
std::string Room(const std::vector<std::string>& entities) {
    std::string map =
        "{\n\"classname\" \"worldspawn\"\n"
        "\"box\" \"-512 -512 -32 512 512 0\"\n\"box\" \"-512 -512 256 512 512 288\"\n"
        "\"box\" \"-512 -512 0 -480 512 256\"\n\"box\" \"480 -512 0 512 512 256\"\n"
        "\"box\" \"-480 -512 0 480 -480 256\"\n\"box\" \"-480 480 0 480 512 256\"\n}\n";
    for (const std::string& e : entities) map += "{\n" + e + "}\n";
    return map;
}

std::string Spot(const char* origin, const char* angle) {
    return std::string("\"classname\" \"info_player_deathmatch\"\n\"origin\" \"") + origin + "\"\n\"angle\" \"" +
           angle + "\"\n";
}

std::string Brush(const char* className, const char* box) {
    return std::string("\"classname\" \"") + className + "\"\n\"box\" \"" + box + "\"\n";
}

class ClientTest : public ::testing::Test {
protected:
    // The server on a map of `game` (real time, so that typed lines meet a running game).
    std::unique_ptr<Program> StartServer(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"--port", "0", "--seed", "5", "--game", game.Path(), "--library",
                                         GameLibrary()};
        args.insert(args.end(), settings.begin(), settings.end());
        auto server = std::make_unique<Program>(args);
        port = std::to_string(ListenPortOf(*server));
        EXPECT_NE(port, "0") << server->Output();
        return server;
    }
    std::unique_ptr<Program> Join(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", port});
        return std::make_unique<Program>(args, ClientPath());
    }

    TempGame game;
    std::string port;
};

// Where the game puts the player is shown at each spawn and on /where, with the spot's facing,
// which the client keeps from then on instead of its own; /goto walks by it.
TEST_F(ClientTest, WhereShowsThePlayersPlaceAndTheClientTakesTheSpawnFacing) {
    struct Case {
        const char* map;
        std::vector<std::string> entities;
        const char* spawn;   // what the client shows at the spawn
    } cases[] = {
        {"dry", {Spot("100 -60 36", "135")}, "Spawned at 100 -60 36, facing 135 (pitch 0), on the ground\n"},
        {"pool",
         {Spot("0 0 36", "270"), Brush("func_water", "-128 -128 0 128 128 200")},
         "Spawned at 0 0 36, facing 270 (pitch 0), on the ground, under water\n"},
        {"ladder",
         {Spot("0 0 36", "90"), Brush("func_ladder", "10 -32 0 48 32 200")},
         "Spawned at 0 0 36, facing 90 (pitch 0), on the ground, on a ladder\n"},
    };
    for (const Case& c : cases) game.Write(std::string("maps/") + c.map + ".map", Room(c.entities));
    auto server = StartServer({"+map", "dry"});
    auto ada = Join({"Ada"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        if (std::string(c.map) != "dry") server->Send(std::string("map ") + c.map + "\n");
        ASSERT_TRUE(ada->WaitFor(c.spawn)) << ada->Output();
        EXPECT_TRUE(ada->WaitFor("Health 100, Armour 0, Weapon 9mmhandgun 17/68\n")) << ada->Output();
        // the server now has the spot's facing from the client too, whatever the client had
        std::string at = std::string(c.spawn).replace(0, 10, "At");
        size_t before = ada->Occurrences(at);
        ada->Send("/where\n");
        EXPECT_TRUE(ada->WaitFor(at, 10000, before + 1)) << ada->Output();
        ada->Send("/look yaw 10\n");
    }
    ada->Send("/where\n");
    EXPECT_TRUE(ada->WaitFor("At 0 0 36, facing 10 (pitch 0)")) << ada->Output();

    // walking to a point: it stops there, or at the wall in the way
    server->Send("map dry\n");
    ASSERT_TRUE(ada->WaitFor(cases[0].spawn, 10000, 2)) << ada->Output();
    ada->Send("/goto 100 100\n");
    EXPECT_TRUE(ada->WaitFor("Arrived at 100 100.\n")) << ada->Output();
    ada->Send("/goto 600 100\n");
    EXPECT_TRUE(ada->WaitFor("Blocked at 464 100, 136 units short of 600 100.\n")) << ada->Output();
    // a walk that gives way to the next, one that death ends, and none while dead
    ada->Send("/goto -300 100\n/goto 100 -300\n");
    EXPECT_TRUE(ada->WaitFor("The walk to -300 100 gives way to the walk to 100 -300.\n")) << ada->Output();
    ada->Send("kill\n");
    EXPECT_TRUE(ada->WaitFor("The walk to 100 -300 ends: you are dead.\n")) << ada->Output();
    ada->Send("/goto 0 0\n");
    EXPECT_TRUE(ada->WaitFor("You are dead and cannot walk: /use respawns you.\n")) << ada->Output();
    EXPECT_EQ(ada->Occurrences("Blocked at"), 1u) << ada->Output();
    ada->Send("/quit\n");
    EXPECT_EQ(ada->Wait(), 0);
    server->Send("quit\n");
    EXPECT_EQ(server->Wait(), 0) << server->Output();
}

// A fight as both players read it: pick-ups, health, the weapon and its rounds, the death
// notice with names, the scores, and the way back into the game.
TEST_F(ClientTest, PlayersReadPickupsHealthWeaponsDeathsAndScores) {
    // two spots facing each other: whoever fires hits the other; each sees the other's middle
    // a little below the eyes
    game.Write("maps/duel.map", Room({Spot("0 0 36", "0"), Spot("192 0 36", "180")}));
    auto server = StartServer({"+sv_cheats", "1", "+map", "duel"});
    auto ada = Join({"Ada"});
    ASSERT_TRUE(ada->WaitFor("Spawned at")) << ada->Output();
    auto bob = Join({"Bob"});
    ASSERT_TRUE(bob->WaitFor("Spawned at")) << bob->Output();
    EXPECT_TRUE(ada->WaitFor("In view: Bob, 192 units, ahead, 9 below\n")) << ada->Output();
    EXPECT_TRUE(bob->WaitFor("In view: Ada, 192 units, ahead, 9 below\n")) << bob->Output();

    bob->Send("give weapon_357\n");
    EXPECT_TRUE(bob->WaitFor("Picked up 357\n")) << bob->Output();
    EXPECT_TRUE(bob->WaitFor("Weapon 357 6/0\n")) << bob->Output();
    bob->Send("give ammo_357\n");
    EXPECT_TRUE(bob->WaitFor("Picked up 6 357\n")) << bob->Output();
    EXPECT_TRUE(bob->WaitFor("Weapon 357 6/6\n")) << bob->Output();

    bob->Send("/fire\n");
    EXPECT_TRUE(ada->WaitFor("Hit by Bob from ahead: 40 damage\n")) << ada->Output();
    EXPECT_TRUE(ada->WaitFor("Health 60\n")) << ada->Output();
    ada->Send("/seen\n");
    EXPECT_TRUE(ada->WaitFor("In view: Bob, 192 units, ahead, 9 below\n", 10000, 2)) << ada->Output();
    EXPECT_TRUE(bob->WaitFor("Weapon 357 5/6\n")) << bob->Output();
    ada->Send("give item_healthkit\n");
    EXPECT_TRUE(ada->WaitFor("Picked up healthkit\n")) << ada->Output();
    EXPECT_TRUE(ada->WaitFor("Health 85\n")) << ada->Output();

    bob->Send("/hold fire\n");
    for (Program* p : {ada.get(), bob.get()}) EXPECT_TRUE(p->WaitFor("Bob killed Ada with 357\n")) << p->Output();
    bob->Send("/stop\n");
    EXPECT_TRUE(ada->WaitFor("You are dead: let go of everything (/stop); after a second /use respawns you.\n"));
    EXPECT_TRUE(bob->WaitFor("Score: Ada frags 0 deaths 1; Bob frags 1 deaths 0\n")) << bob->Output();
    ada->Send("/scores\n");
    char rows[256];
    std::snprintf(rows, sizeof rows, "%-32s %5d %6d\n%-32s %5d %6d\n", "Bob", 1, 0, "Ada", 0, 1);
    EXPECT_TRUE(ada->WaitFor(rows)) << ada->Output();
    // the dead see nobody, and nobody sees them
    for (Program* p : {ada.get(), bob.get()}) {
        for (int i = 0; i < 20 && !p->Occurrences("Nobody in view.\n"); ++i) {
            p->Send("/seen\n");
            p->WaitFor("Nobody in view.\n", 300);
        }
        EXPECT_TRUE(p->Occurrences("Nobody in view.\n")) << p->Output();
    }

    // back where she fell, on the box of what she carried; a press while she falls is lost
    ada->Send("/stop\n");
    for (int i = 0; i < 20 && ada->Occurrences("Spawned at") < 2; ++i) {
        ada->Send("/use\n");
        ada->WaitFor("Spawned at", 400, 2);
    }
    EXPECT_TRUE(ada->WaitFor("Picked up 68 9mm\nSpawned at 0 0 36")) << ada->Output();
    EXPECT_TRUE(ada->WaitFor("Health 100, Armour 0, Weapon 9mmhandgun 17/153\n")) << ada->Output();
    EXPECT_EQ(ada->Output().find("[Health]"), std::string::npos) << "raw fields are for --raw";

    for (Program* p : {ada.get(), bob.get()}) p->Send("/quit\n");
    server->Send("quit\n");
    EXPECT_EQ(server->Wait(), 0) << server->Output();
}

// In team play a person finds an enemy by what is in view, turns to it and shoots it, and
// reads the tournament's team score line and the scores by team.
TEST_F(ClientTest, InTeamPlayAPersonShootsAnEnemyInViewAndReadsTheTeamScores) {
    // three spots round the middle, each facing it: each player sees the other two 30 degrees off
    game.Write("maps/ring.map",
               Room({Spot("0 200 36", "270"), Spot("-173 -100 36", "30"), Spot("173 -100 36", "150")}));
    // the bots' names and Mindlets come from the game folder
    game.Write("bot_names.txt", "Ivo\nKestrel\n");
    std::filesystem::create_directories(game.Path() + "/Trevik/dlls");
    std::filesystem::create_directory_symlink(ShippedGameDir() + "/Trevik/dlls/behavior_dlls",
                                              game.Path() + "/Trevik/dlls/behavior_dlls");
    auto server = StartServer({"+sv_cheats", "1", "+mp_teamplay", "1", "+mp_teamlist", "red;blue", "+map", "ring"});
    auto ada = Join({"--model", "red", "Ada"});
    ASSERT_TRUE(ada->WaitFor("Spawned at")) << ada->Output();
    ada->Send("give weapon_357\ngive ammo_357\n");
    EXPECT_TRUE(ada->WaitFor("Weapon 357 6/6\n")) << ada->Output();
    // the first bot (player 2) joins the smaller team, blue, the next one red: the tournament
    // has its two teams
    server->Send("bot add 2\n");
    ASSERT_TRUE(ada->WaitFor("(Bot 2), 346 units, ")) << ada->Output();
    ASSERT_TRUE(ada->WaitFor("(Bot 3), 346 units, ")) << ada->Output();
    server->Send("bot tournament inert.so inert.so\n");

    const std::string out = ada->Output();
    const size_t at = out.find("(Bot 2), 346 units, ");
    int left = 0, below = 0;
    char side[8] = "", height[8] = "";
    ASSERT_EQ(std::sscanf(out.c_str() + at, "(Bot 2), 346 units, %d %7[a-z], %d %7[a-z]", &left, side, &below, height), 4)
        << out.substr(at);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(std::string(height), "below");
    if (std::string(side) == "right") left = -left;
    ada->Send("/turn " + std::to_string(left) + "\n/look pitch " + std::to_string(below) + "\n/hold fire\n");
    EXPECT_TRUE(ada->WaitFor("Team score: red kills 1\n")) << ada->Output();
    ada->Send("/stop\n/scores\n");
    char scores[256];
    std::snprintf(scores, sizeof scores, "%-33s %5s %6s\n%-33s %5d %6d\n  %-31s %5d %6d\n", "Scores", "frags", "deaths",
                  "Team red", 1, 0, "Ada", 1, 0);
    EXPECT_TRUE(ada->WaitFor(scores)) << ada->Output();
    std::snprintf(scores, sizeof scores, "%-33s %5d %6d\n", "Team blue", 0, 1);
    EXPECT_TRUE(ada->WaitFor(scores)) << ada->Output();
    EXPECT_EQ(ada->Output().find("stat team"), std::string::npos) << ada->Output();

    ada->Send("/quit\n");
    EXPECT_EQ(ada->Wait(), 0);
    server->Send("quit\n");
    EXPECT_EQ(server->Wait(), 0) << server->Output();
}

// The model is the team in team play: two blue players hear each other's team talk, the red
// one does not; --raw shows the messages as their fields.
TEST_F(ClientTest, ModelChoosesTheTeamAndRawShowsFields) {
    auto server = StartServer({"--game", ShippedGameDir(), "+mp_teamplay", "1", "+mp_teamlist", "red;blue",
                               "+map", "arena"});
    auto ada = Join({"--model", "blue", "Ada"});
    ASSERT_TRUE(ada->WaitFor("Spawned at")) << ada->Output();
    auto bob = Join({"--model", "BLUE", "Bob"});
    ASSERT_TRUE(bob->WaitFor("Spawned at")) << bob->Output();
    auto cid = Join({"--raw", "--model", "red", "Cid"});
    EXPECT_TRUE(cid->WaitFor("[Health] byte 100\n")) << cid->Output();
    EXPECT_TRUE(cid->WaitFor("[CurWeapon] byte 1 byte 2 char 17\n")) << cid->Output();
    EXPECT_TRUE(cid->WaitFor("[server] team 1 blue\n")) << cid->Output();

    ada->Send("say_team blue only\nsay everyone\n");
    EXPECT_TRUE(bob->WaitFor("(TEAM) Ada: blue only\n")) << bob->Output();
    EXPECT_TRUE(cid->WaitFor("Ada: everyone\n")) << cid->Output();
    EXPECT_EQ(cid->Output().find("blue only"), std::string::npos) << cid->Output();

    // a model that does not fit the client's keys is refused, not cut
    auto long_ = Join({"--model", std::string(600, 'm'), "Dan"});
    EXPECT_TRUE(long_->WaitFor("The server refused: the model name is too long")) << long_->Output();
    EXPECT_EQ(long_->Wait(), 1);
    Program empty({"--port", port, "--model", "", "Eve"}, ClientPath());
    EXPECT_TRUE(empty.WaitFor("--model needs a name")) << empty.Output();
    EXPECT_EQ(empty.Wait(), 2);

    for (Program* p : {ada.get(), bob.get(), cid.get()}) p->Send("/quit\n");
    server->Send("quit\n");
    EXPECT_EQ(server->Wait(), 0) << server->Output();
}

// A swimmer who presses forward at the side of a pool leaps out over its edge, where the edge
// is below the eyes; at a side that goes on up higher than that, it stays in the water.
TEST_F(ClientTest, ASwimmerLeapsOutOverAPoolsEdgeItCanSeeOver) {
    // a pit 256 wide in a room 640 wide, its water 16 below the floor; its west side rises to 64
    std::string map =
        "{\n\"classname\" \"worldspawn\"\n"
        "\"box\" \"-320 -320 -192 -128 320 0\"\n\"box\" \"128 -320 -192 320 320 0\"\n"
        "\"box\" \"-128 -320 -192 128 -128 0\"\n\"box\" \"-128 128 -192 128 320 0\"\n"
        "\"box\" \"-128 -128 -192 128 128 -160\"\n\"box\" \"-160 -128 0 -128 128 64\"\n"
        "\"box\" \"-352 -352 0 -320 352 256\"\n\"box\" \"320 -352 0 352 352 256\"\n"
        "\"box\" \"-320 -352 0 320 -320 256\"\n\"box\" \"-320 320 0 320 352 256\"\n"
        "\"box\" \"-352 -352 256 352 352 288\"\n}\n";
    map += "{\n" + Brush("func_water", "-128 -128 -160 128 128 -16") + "}\n";
    map += "{\n" + Spot("64 0 -40", "0") + "}\n";
    game.Write("maps/pool.map", map);
    auto server = StartServer({"+map", "pool"});
    auto ada = Join({"Ada"});
    ASSERT_TRUE(ada->WaitFor("Spawned at 64 0 -4")) << ada->Output();
    ASSERT_TRUE(ada->WaitFor(", facing 0 (pitch 0), in water to the waist\n")) << ada->Output();
    // asks where she is until the answer is `at`
    auto reaches = [&](const std::string& at) {
        for (int i = 0; i < 40; ++i) {
            size_t before = ada->Occurrences(at);
            ada->Send("/where\n");
            if (ada->WaitFor(at, 200, before + 1)) return true;
        }
        return false;
    };

    // up to the surface and on east: out of the water and across the floor to the wall
    ada->Send("/move up\n/move forward\n");
    EXPECT_TRUE(reaches("At 304 0 36, facing 0 (pitch 0), on the ground\n")) << ada->Output();

    // back west, into the water and across to the high side: no way out there
    ada->Send("/look yaw 180\n");
    ASSERT_TRUE(reaches("At -112 0 ")) << ada->Output();
    for (int i = 0; i < 5; ++i) {
        size_t before = ada->Occurrences("At -112 0 ");
        ada->Send("/where\n");
        ASSERT_TRUE(ada->WaitFor("At -112 0 ", 1000, before + 1)) << ada->Output();
        std::string out = ada->Output();
        std::string last = out.substr(out.rfind("At -112 0 "));
        last = last.substr(0, last.find('\n'));
        EXPECT_NE(last.find("water"), std::string::npos) << last;
    }

    ada->Send("/quit\n");
    EXPECT_EQ(ada->Wait(), 0);
    server->Send("quit\n");
    EXPECT_EQ(server->Wait(), 0) << server->Output();
}

}  // namespace
}  // namespace trevik::client
