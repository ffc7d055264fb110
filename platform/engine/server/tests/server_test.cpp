// The server in process with the test game library: maps, console, command buffer, entities,
// fake and local clients, user messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"
#include "platform/engine/server/tests/test_support.h"

namespace trevik::engine {
namespace {

using testing::kRoomMap;
using testing::LineOf;
using testing::TempGame;
using testing::TestLibrary;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { game.Write("maps/room.map", kRoomMap); }

    Server& Make(int maxPlayers = 8, uint32_t seed = 7, int fps = 30) {
        ServerOptions o;
        o.fps = fps;
        o.fast = true;
        o.port = -1;
        o.gameFolder = game.Path();
        o.gameLibrary = TestLibrary();
        o.echo = false;
        o.seed = seed;
        o.maxPlayers = maxPlayers;
        server.reset();
        server = std::make_unique<Server>(o);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        return *server;
    }
    Server& MakeWithRoom(int maxPlayers = 8) {
        Server& s = Make(maxPlayers);
        s.Console("map room");
        EXPECT_EQ(s.MapName(), "room");
        return s;
    }
    // Position of the first output line holding `text`, or -1.
    int Pos(const std::string& text) const {
        const auto& out = server->Output();
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }
    std::string Dump() const {
        std::string s;
        for (const auto& l : server->Output()) s += l + "\n";
        return s;
    }
    int Count(const std::string& className) const {
        int n = 0;
        for (Edict* e = server->FindEntity(className); e; e = server->FindEntity(className, e)) ++n;
        return n;
    }

    TempGame game;
    std::unique_ptr<Server> server;
};

TEST_F(ServerTest, MapLoadingHandsKeysSkipsRefusedEntitiesAndRunsTheGameInOrder) {
    Server& s = MakeWithRoom();
    std::string path = game.Path() + "/Trevik/maps/room.map";
    // an unknown class is reported once per map, with its name
    EXPECT_EQ(s.CountOutput("unknown entity class \"monster_unknown\""), 1u) << Dump();
    EXPECT_TRUE(s.OutputContains(path + ":" + std::to_string(LineOf(kRoomMap, "monster_unknown"))));
    // a value the game refuses: file and line of the key, the entity skipped
    int badLine = LineOf(kRoomMap, "\"testgame_bad\"");
    EXPECT_TRUE(s.OutputContains(path + ":" + std::to_string(badLine) + ": bad value \"1\" for key \"testgame_bad\""))
        << Dump();
    EXPECT_EQ(Count("item_healthkit"), 1);
    EXPECT_EQ(Count("testgame_badspawn"), 0);   // Spawn answered -1
    EXPECT_EQ(Count("testgame_thinker"), 2);

    // a brush entity gets its model and the centre of its boxes before its own keys
    int model = Pos("keyvalue model *"), origin = Pos("keyvalue origin 105 0 50"),
        cls = Pos("keyvalue classname testgame_brush"), render = Pos("keyvalue rendermode 2");
    ASSERT_GE(model, 0) << Dump();
    EXPECT_LT(model, origin);
    EXPECT_LT(origin, cls);
    EXPECT_LT(cls, render);
    Edict* brush = s.FindEntity("testgame_brush");
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->v.origin, (Vec3{105, 0, 50}));

    // world spawn, then precache, then the other entities, then activation
    int world = Pos("worldspawn spawned"), precache = Pos("precache"), activate = Pos("activate ");
    EXPECT_GE(world, 0);
    EXPECT_LT(world, precache);
    EXPECT_LT(precache, model);
    EXPECT_LT(model, activate);
    EXPECT_EQ(s.EntityOfIndex(0)->v.className, std::string("worldspawn"));
    EXPECT_EQ(s.Globals().mapName, std::string("room"));
}

TEST_F(ServerTest, MalformedMapIsRefusedWithFileAndLineAndTheServerStaysOnThePreviousMap) {
    struct Case {
        const char* what;
        const char* text;
        int line;
    } cases[] = {
        {"missing brace", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"item_healthkit\"\n", 4},
        {"bad number", "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 x\"\n}\n", 3},
        {"unknown key form", "{\n\"classname\" \"worldspawn\"\nbox 0 0 0 1 1 1\n}\n", 3},
        {"bad box of an entity", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_wall\"\n"
                                 "\"box\" \"0 0 0 1 1 one\"\n}\n", 6},
        {"bad origin of the world", "{\n\"classname\" \"worldspawn\"\n\"origin\" \"a b c\"\n}\n", 3},
    };
    Server& s = MakeWithRoom();
    Edict* thinker = s.FindEntity("testgame_thinker");
    for (const auto& c : cases) {
        game.Write("maps/broken.map", c.text);
        s.ClearOutput();
        double before = s.Time();
        s.Console("map broken");
        std::string where = game.Path() + "/Trevik/maps/broken.map:" + std::to_string(c.line) + ":";
        EXPECT_EQ(s.CountOutput(where), 1u) << c.what << "\n" << Dump();
        EXPECT_EQ(s.MapName(), "room") << c.what;
        EXPECT_FALSE(s.OutputContains("deactivate")) << c.what;
        EXPECT_EQ(s.FindEntity("testgame_thinker"), thinker) << c.what;
        s.Advance(0.5);
        EXPECT_GT(s.Time(), before);
    }
    // at start-up a refusal means the program must fail
    Server& fresh = Make();
    EXPECT_FALSE(fresh.StartUp({"map broken", "echo not reached"}));
    EXPECT_FALSE(fresh.OutputContains("not reached"));
    EXPECT_TRUE(Make().StartUp({"map room"}));
}

// A bad value of a key the engine reads itself skips that entity only, at start-up too.
TEST_F(ServerTest, ABadNumericValueSkipsItsEntityAndTheMapLoads) {
    struct Case {
        const char* className;
        const char* key;
        const char* value;
        const char* reason;
    } cases[] = {
        {"item_healthkit", "origin", "here", "bad number \"here\" in \"origin\""},
        {"item_healthkit", "origin", "1 2", "\"origin\" needs 3 numbers, found 2"},
        {"item_healthkit", "angle", "north", "bad number \"north\" in \"angle\""},
        {"item_healthkit", "angles", "0 90", "\"angles\" needs 3 numbers, found 2"},
        {"item_healthkit", "origin", "0 0 1e9", "number out of range \"1e9\" in \"origin\""},
        {"testgame_brush", "origin", "105 x 50", "bad number \"x\" in \"origin\""},
        {"testgame_brush", "rendermode", "glass", "bad number \"glass\" in \"rendermode\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.value + "\"");
        const std::string text = std::string(
            "{\n\"classname\" \"worldspawn\"\n\"box\" \"-256 -256 -16 256 256 0\"\n}\n"
            "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 36\"\n}\n"
            "{\n\"classname\" \"") + c.className + "\"\n\"box\" \"100 -50 0 110 50 100\"\n\"" + c.key +
            "\" \"" + c.value + "\"\n}\n"
            "{\n\"classname\" \"weapon_shotgun\"\n\"origin\" \"64 0 0\"\n}\n";
        game.Write("maps/values.map", text);
        Server& s = Make();
        EXPECT_TRUE(s.StartUp({"map values"})) << Dump();
        EXPECT_EQ(s.MapName(), "values");
        std::string message = game.Path() + "/Trevik/maps/values.map:12: bad value \"" + c.value +
                              "\" for key \"" + c.key + "\" of \"" + c.className + "\" (" + c.reason +
                              "); entity skipped";
        EXPECT_EQ(s.CountOutput(message), 1u) << Dump();
        EXPECT_EQ(Count(c.className), 0);
        EXPECT_FALSE(s.OutputContains("keyvalue ")) << "nothing of it reached the game\n" << Dump();
        EXPECT_EQ(Count("weapon_shotgun"), 1);
        EXPECT_EQ(Count("info_player_deathmatch"), 1);
    }
}

TEST_F(ServerTest, ThinkersThinkWhenDueAndARemovedEntityKeepsItsObjectUntilTheCallReturns) {
    Server& s = MakeWithRoom();
    s.Console("testgame_objects");
    ASSERT_GE(Pos("objects "), 0);
    Edict* thinker = s.FindEntity("testgame_thinker");
    ASSERT_NE(thinker, nullptr);
    s.Advance(1.0);
    // every 0.1 s, at the first frame at or after the due time (frames of 1/30 s)
    EXPECT_GE(thinker->v.iUser[0], 7);
    EXPECT_LE(thinker->v.iUser[0], 10);
    EXPECT_GT(thinker->v.nextThink, s.Time());
    // the other one removed itself in its third think; the object outlived the call
    EXPECT_TRUE(s.OutputContains("thinker removed itself"));
    EXPECT_EQ(Count("testgame_thinker"), 1);

    s.Console("testgame_removecheck");
    EXPECT_TRUE(s.OutputContains("removed, object still there 42, free 0, linked out 1")) << Dump();
    s.ClearOutput();
    s.Console("testgame_objects");
    // world, two spawns, thinker, brush, item: the removed ones are gone
    EXPECT_TRUE(s.OutputContains("objects 6")) << Dump();
}

TEST_F(ServerTest, ConsoleAnswersUnknownAndOverlongLinesAndKeepsVariables) {
    Server& s = MakeWithRoom();
    // files that are not regular would hold the frame at the open or the read
    ASSERT_EQ(::mkfifo((game.Path() + "/Trevik/fifo.cfg").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", game.Path() + "/Trevik/zero.cfg");
    struct Case {
        std::string line;
        std::string answer;
    } cases[] = {
        {"frobnicate now", "Unknown command: frobnicate"},
        {"echo " + std::string(kMaxConsoleLine, 'x'), "Line too long (more than 1023 characters)"},
        {"sv_gravity", "\"sv_gravity\" is \"800\""},
        {"sv_maxspeed", "\"sv_maxspeed\" is \"320\""},
        {"sv_cheats", "\"sv_cheats\" is \"0\""},
        {"testgame_speed", "\"testgame_speed\" is \"300\""},   // registered by the game
        {"exec nothing.cfg", "exec: could not find Trevik/nothing.cfg"},
        {"exec ../escape.cfg", "exec: bad file name"},
        {"exec fifo.cfg", "exec: Trevik/fifo.cfg is not a regular file; not run"},
        {"exec zero.cfg", "exec: Trevik/zero.cfg is not a regular file; not run"},
        {"exec maps", "exec: Trevik/maps is not a regular file; not run"},
        {"maxplayers 4", "maxplayers can only be changed before the first map"},
        {"kick \"Nobody Here\"", "kick: no player named \"Nobody Here\""},
        {"advance soon", "usage: advance"},
    };
    for (const auto& c : cases) {
        s.ClearOutput();
        s.Console(c.line);
        EXPECT_TRUE(s.OutputContains(c.answer)) << c.line.substr(0, 40) << "\n" << Dump();
    }
    // a line at the limit is fine
    s.ClearOutput();
    s.Console("echo " + std::string(kMaxConsoleLine - 5, 'y'));
    EXPECT_TRUE(s.OutputContains(std::string(kMaxConsoleLine - 5, 'y')));

    s.Console("sv_gravity 600");
    EXPECT_EQ(s.Cvar("sv_gravity"), "600");
    s.Console("testgame_speed \"150\"");
    EXPECT_EQ(s.Cvar("testgame_speed"), "150");
    EXPECT_EQ(s.MaxPlayers(), 8);
}

TEST_F(ServerTest, MaxPlayersBeforeTheFirstMapOnly) {
    Server& s = Make();
    s.Console("maxplayers 33");
    EXPECT_TRUE(s.OutputContains("maxplayers: give a number from 1 to 32"));
    s.Console("maxplayers 2");
    EXPECT_EQ(s.MaxPlayers(), 2);
    EXPECT_EQ(s.Globals().maxClients, 2);
    s.Console("map room");
    s.Console("testgame_bots 3");
    EXPECT_TRUE(s.OutputContains("no free client slot"));
    EXPECT_NE(s.EntityOfIndex(2)->v.flags & kFlClient, 0);
    EXPECT_EQ(s.EntityOfIndex(3)->v.flags & kFlClient, 0);   // entities start above the slots
}

// The game learns how many entities it may still make without looking at every slot: the
// count follows each slot taken and freed, by the map, the game and clients alike.
TEST_F(ServerTest, TheFreeEntityCountFollowsEverySlotTakenAndFreed) {
    Server& s = Make();
    EngineApi api{};
    FillEngineApi(&api);
    auto scanned = [&] {
        int n = 0;
        for (int i = s.MaxPlayers() + 1; i < s.EntityCount(); ++i) n += s.EntityOfIndex(i)->free ? 1 : 0;
        return n;
    };
    EXPECT_EQ(api.FreeEntityCount(), s.EntityCount() - 1 - 8);
    s.Console("maxplayers 3");
    EXPECT_EQ(api.FreeEntityCount(), s.EntityCount() - 1 - 3);
    const std::vector<std::string> steps = {
        "map room", "testgame_bots 2", "testgame_spawn testgame_thinker 0 0 40", "testgame_spawn testgame_toss 0 -100 100",
        "testgame_removecheck", "testgame_remove 5", "map room", "testgame_remove 1", "kick \"Bot2\"", "map room"};
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        s.Console(step);
        s.RunFrame();
        EXPECT_EQ(api.FreeEntityCount(), scanned());
    }
    LocalClient* ada = s.ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(api.FreeEntityCount(), scanned());
    EXPECT_LT(api.FreeEntityCount(), s.EntityCount() - 1 - 3) << "the map's entities take slots";
}

TEST_F(ServerTest, ExecRunsModFolderFilesAndServerCfgAtStartUp) {
    game.Write("server.cfg", "echo from server.cfg\r\nsv_cheats 1\n");
    game.Write("more.cfg", "// a comment\necho first; echo second\n\nexec nested.cfg\necho last\n");
    game.Write("nested.cfg", "echo nested\n");
    Server& s = Make();
    ASSERT_TRUE(s.StartUp({"map room", "exec more.cfg"}));
    EXPECT_TRUE(s.OutputContains("from server.cfg"));
    EXPECT_EQ(s.Cvar("sv_cheats"), "1");   // the carriage return is not part of the value
    int first = Pos("first"), second = Pos("second"), nested = Pos("nested"), last = Pos("last");
    EXPECT_GE(first, 0) << Dump();
    EXPECT_LT(first, second);
    EXPECT_LT(second, nested);
    EXPECT_LT(nested, last);

    // a server.cfg that is no regular file is refused with a message, and start-up goes on
    TempGame other;
    other.Write("maps/room.map", kRoomMap);
    ASSERT_EQ(::mkfifo((other.Path() + "/Trevik/server.cfg").c_str(), 0600), 0);
    ServerOptions o;
    o.fast = true;
    o.port = -1;
    o.echo = false;
    o.gameFolder = other.Path();
    o.gameLibrary = TestLibrary();
    server = std::make_unique<Server>(o);
    ASSERT_TRUE(server->Start());
    EXPECT_TRUE(server->StartUp({"map room"}));
    EXPECT_EQ(server->MapName(), "room");
    EXPECT_TRUE(server->OutputContains("exec: Trevik/server.cfg is not a regular file; not run")) << Dump();
}

TEST_F(ServerTest, AdvanceHoldsTheLinesAfterIt) {
    Server& s = MakeWithRoom();
    double start = s.Time();
    s.Console("advance 2; echo after");
    EXPECT_GE(s.Time(), start + 2.0 - 1e-9);
    EXPECT_LT(s.Time(), start + 2.0 + 1.0 / 30 + 1e-9);
    EXPECT_TRUE(s.OutputContains("after"));
    // the clock is start + frames x frame time, without drift
    EXPECT_DOUBLE_EQ(s.Time(), s.Globals().time);
    EXPECT_NEAR(s.Time(), 1.0 + s.FrameCount() / 30.0, 1e-9);
}

TEST_F(ServerTest, ServerCommandsRunAfterTheGameCallReturnsAndASelfQueueingLineCannotHang) {
    Server& s = MakeWithRoom();
    s.Console("testgame_order");
    int start = Pos("handler start"), end = Pos("handler end"), queued = Pos("queued from handler");
    ASSERT_GE(start, 0);
    EXPECT_LT(start, end);
    EXPECT_LT(end, queued) << Dump();

    s.ClearOutput();
    s.Console("testgame_loop");
    s.Advance(0.5);
    EXPECT_EQ(s.CountOutput("More than 512 commands in one frame"), 1u) << Dump();
    s.Console("status");
    EXPECT_TRUE(s.OutputContains("map: room"));
}

TEST_F(ServerTest, CommandWordsAndQuotedWords) {
    Server& s = MakeWithRoom();
    s.Console("testgame_args one \"two words\"   three");
    EXPECT_TRUE(s.OutputContains("argc 4: [testgame_args] [one] [two words] [three] args [one \"two words\"   three]"))
        << Dump();
}

TEST_F(ServerTest, FakeClientsMoveThroughRunPlayerMoveWithPreAndPostThink) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 2");
    Edict* bot = s.EntityOfIndex(1);
    ASSERT_FALSE(bot->free);
    EXPECT_EQ(bot->v.flags & (kFlClient | kFlFakeClient), kFlClient | kFlFakeClient);
    EXPECT_EQ(std::string(bot->v.netName), "Bot1");
    EXPECT_FALSE(s.OutputContains("connect Bot1"));   // the engine does not connect bots
    Vec3 start = bot->v.origin;
    bot->v.nextThink = s.Time();   // clients never think through the dispatcher
    int frames = s.FrameCount();
    s.Advance(1.0);
    frames = s.FrameCount() - frames;
    EXPECT_EQ(bot->v.iUser[1], frames);   // pre-think once per frame
    EXPECT_EQ(bot->v.iUser[2], frames);   // post-think
    EXPECT_EQ(bot->v.iUser[3], 100);      // client data refreshed
    EXPECT_FALSE(s.OutputContains("client thought through the dispatcher"));
    EXPECT_GT((bot->v.origin - start).Length2D(), 10.0f) << "the bot walked";
}

TEST_F(ServerTest, ClientKeysAreSanitisedAndANameChangeReachesTheGame) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 1 \"" + std::string(40, 'B') + "\"");
    EXPECT_EQ(std::string(s.EntityOfIndex(1)->v.netName), std::string(31, 'B'));
    struct Case {
        const char* command;
        const char* expect;
    } cases[] = {
        {"testgame_setkey 1 team x\\name\\evil", "key team is \"x/name/evil\" name \"" },
        {"testgame_setkey 1 name \"New Name\"", "key name is \"New Name\" name \"New Name\""},
        {"testgame_setkey 1 name a\\b", "key name is \"a/b\" name \"a/b\""},
    };
    for (const auto& c : cases) {
        s.ClearOutput();
        s.Console(c.command);
        EXPECT_TRUE(s.OutputContains(c.expect)) << c.command << "\n" << Dump();
    }
    EXPECT_TRUE(s.OutputContains("userinfo a/b \\name\\a/b"));
    // the injected key did not become a key of its own
    s.ClearOutput();
    s.Console("testgame_setkey 1 probe 1");
    EXPECT_TRUE(s.OutputContains("name \"a/b\""));

    // names of humans are cleaned the same way
    struct NameCase {
        std::string given, kept;
    } names[] = {
        {"Ada \"the\" Great", "Ada 'the' Great"},
        {"line\nbreak", "line break"},
        {std::string(50, 'z'), std::string(31, 'z')},
    };
    for (const auto& n : names) {
        LocalClient* c = s.ConnectLocal(n.given);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::string(c->Entity()->v.netName), n.kept);
        c->Disconnect();
    }
}

// Every client, human or bot, joining or renamed, has a name no other client has, so that a
// kick by name is never ambiguous.
TEST_F(ServerTest, EveryClientGetsANameOfItsOwn) {
    Server& s = MakeWithRoom(8);
    const std::string n31(31, 'n');
    struct Step {
        const char* what;
        std::string human;     // joins under this name, or
        std::string console;   // this console line makes or renames a client
        int index;             // the client then named
        std::string name;
    } steps[] = {
        {"first of a name", "Ada", "", 1, "Ada"},
        {"a second human", "Ada", "", 2, "(1)Ada"},
        {"a bot", "", "testgame_bots 1 Ada", 3, "(2)Ada"},
        {"a long name", n31, "", 4, n31},
        {"a long name again, still cut", n31, "", 5, "(1)" + std::string(28, 'n')},
        {"a rename to a taken name", "", "testgame_setkey 4 name Ada", 4, "(3)Ada"},
        {"a rename to its own name", "", "testgame_setkey 3 name (2)Ada", 3, "(2)Ada"},
        {"a rename to a free name", "", "testgame_setkey 3 name Bea", 3, "Bea"},
        {"a name set free is taken again", "Ada", "", 6, "(2)Ada"},
    };
    std::vector<LocalClient*> humans;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.human.empty()) {
            LocalClient* c = s.ConnectLocal(step.human);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->Index(), step.index);
            EXPECT_EQ(c->Name(), step.name);
            EXPECT_EQ(c->PrintsContain("is taken; you play as \"" + step.name + "\""), step.name != step.human);
            humans.push_back(c);
        } else {
            s.Console(step.console);
        }
        EXPECT_EQ(std::string(s.EntityOfIndex(step.index)->v.netName), step.name);
        for (int i = 1; i <= 8; ++i) {
            Edict* other = s.EntityOfIndex(i);
            if (i == step.index || other->free) continue;
            EXPECT_NE(std::string(other->v.netName), step.name) << i;
        }
    }
    EXPECT_TRUE(s.OutputContains("userinfo (3)Ada \\name\\(3)Ada")) << Dump();
    s.Console("kick \"Ada\"");
    EXPECT_FALSE(humans[0]->Connected());
    EXPECT_TRUE(humans[1]->Connected());
    EXPECT_EQ(humans[1]->Name(), "(1)Ada");
}

TEST_F(ServerTest, KickByQuotedNameFreesTheSlotAndTheObject) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 1 \"Ada (Bot 1)\"");
    s.Console("testgame_bots 1 Other");
    s.Advance(0.2);
    s.ClearOutput();
    s.Console("testgame_objects");
    int before = std::stoi(s.Output().back().substr(8));
    Edict* e = s.EntityOfIndex(1);
    int serial = e->serialNumber;
    s.Console("kick \"Ada (Bot 1)\"");
    EXPECT_TRUE(s.OutputContains("disconnect Ada (Bot 1)"));
    EXPECT_TRUE(e->free);
    EXPECT_EQ(e->privateData, nullptr);
    EXPECT_EQ(e->v.flags, 0);
    EXPECT_NE(e->serialNumber, serial);
    s.Console("testgame_objects");
    EXPECT_EQ(std::stoi(s.Output().back().substr(8)), before - 1) << Dump();
    // not reused within the frame it was freed in; free again in a later frame
    s.Console("testgame_bots 1 Same");
    EXPECT_EQ(std::string(s.EntityOfIndex(3)->v.netName), "Same");
    s.RunFrame();
    s.Console("testgame_bots 1 Later");
    EXPECT_EQ(std::string(s.EntityOfIndex(1)->v.netName), "Later");
}

// A client entity the game removes itself (a bot that left the world) leaves through the
// game's disconnect: object freed once, slot free for a later client, gone from the status.
TEST_F(ServerTest, AClientEntityRemovedByTheGameFreesItsSlot) {
    struct Case {
        const char* what;
        bool human;
        const char* command;   // at the console
    } cases[] = {
        {"bot in its own frame think", false, "testgame_leaveworld Gone"},
        {"bot from a server command", false, "testgame_remove 1"},
        {"human from a server command", true, "testgame_remove 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Server& s = MakeWithRoom();
        LocalClient* human = nullptr;
        if (c.human) {
            human = s.ConnectLocal("Gone");
            ASSERT_NE(human, nullptr);
        } else {
            s.Console("testgame_bots 1 Gone");
        }
        s.Console("testgame_bots 1 Stays");
        s.Advance(0.2);
        Edict* e = s.EntityOfIndex(1);
        ASSERT_EQ(std::string(e->v.netName), "Gone");
        int serial = e->serialNumber;
        s.ClearOutput();
        s.Console("testgame_objects");
        int before = std::stoi(s.Output().back().substr(8));

        s.Console(c.command);
        s.RunFrame();
        EXPECT_TRUE(e->free) << Dump();
        EXPECT_EQ(e->privateData, nullptr);
        EXPECT_EQ(e->v.flags, 0);
        EXPECT_NE(e->serialNumber, serial);
        EXPECT_EQ(s.CountOutput("disconnect Gone"), 1u) << "it leaves as a client does";
        EXPECT_FALSE(s.OutputContains("prethink of removed")) << Dump();
        if (human) {
            EXPECT_FALSE(human->Connected());
            EXPECT_EQ(human->DropReason(), "removed");
        }
        s.ClearOutput();
        s.Console("testgame_objects");
        EXPECT_EQ(std::stoi(s.Output().back().substr(8)), before - 1) << "freed exactly once";
        s.Console("status");
        EXPECT_TRUE(s.OutputContains("players: 1 active")) << Dump();
        EXPECT_FALSE(s.OutputContains("\"Gone\""));
        EXPECT_TRUE(s.OutputContains("# 2 \"Stays\" bot"));

        // the slot serves the next fake client, which plays on
        s.RunFrame();
        s.Console("testgame_bots 1 Next");
        ASSERT_FALSE(e->free);
        EXPECT_EQ(std::string(e->v.netName), "Next");
        s.Advance(0.5);
        s.ClearOutput();
        s.Console("status");
        EXPECT_TRUE(s.OutputContains("# 1 \"Next\" bot")) << Dump();
        EXPECT_TRUE(s.OutputContains("players: 2 active"));
        EXPECT_GT(e->v.iUser[1], 0) << "the new bot is moved";
    }
}

TEST_F(ServerTest, AKickIssuedInsideAThinkWaitsUntilTheThinkReturns) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 2");
    s.Console("testgame_kickself Bot1");
    s.RunFrame();   // OnStartFrame queues the kick, then keeps using the bot's object
    EXPECT_TRUE(s.EntityOfIndex(1)->free);
    EXPECT_FALSE(s.EntityOfIndex(2)->free);
    LocalClient* c = s.ConnectLocal("Ada");
    ASSERT_NE(c, nullptr);
    c->Command("testgame_kickme");
    EXPECT_TRUE(c->PrintsContain("kick queued"));
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->DropReason(), "kicked");
}

TEST_F(ServerTest, LocalClientJoinsCommandsReceivesMessagesAndLeaves) {
    Server& s = MakeWithRoom();
    std::string reason;
    EXPECT_EQ(s.ConnectLocal("reject me", &reason), nullptr);
    EXPECT_EQ(reason, "Names like that are not welcome");
    EXPECT_TRUE(s.EntityOfIndex(1)->free);

    LocalClient* ada = s.ConnectLocal("Ada");
    LocalClient* bob = s.ConnectLocal("Bob");
    ASSERT_NE(ada, nullptr);
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(s.OutputContains("connect Ada 127.0.0.1"));
    EXPECT_TRUE(s.OutputContains("putinserver Ada"));
    EXPECT_EQ(ada->Index(), 1);
    EXPECT_EQ(ada->ViewEntity(), 1);
    s.Console("testgame_bots 1");   // a bot receives nothing and must not disturb the rest

    ada->Command("testgame_msg");
    auto msgs = ada->MessagesNamed("TestMsg");
    ASSERT_EQ(msgs.size(), 1u);
    const ReceivedMessage& m = msgs[0];
    ASSERT_EQ(m.fields.size(), 7u);
    EXPECT_EQ(m.fields[0].kind, MessageField::kByte);
    EXPECT_EQ(m.Int(0), 200);
    EXPECT_EQ(m.Int(1), -5);
    EXPECT_EQ(m.Int(2), -1234);
    EXPECT_EQ(m.Int(3), 123456789);
    EXPECT_FLOAT_EQ(m.Float(4), 1.5f);
    EXPECT_FLOAT_EQ(m.Float(5), 2.25f);
    EXPECT_EQ(m.Text(6), "hello \"x\"\nline");
    EXPECT_TRUE(bob->Messages().empty());   // to one client only

    bob->Command("testgame_all");
    EXPECT_EQ(ada->MessagesNamed("TestMsg").size(), 2u);
    EXPECT_EQ(bob->MessagesNamed("TestMsg").size(), 1u);

    ada->Command("kill");
    EXPECT_TRUE(s.OutputContains("clientkill Ada"));
    ada->Command("no_such_command");
    EXPECT_TRUE(ada->PrintsContain("Unknown command: no_such_command"));
    ada->Command("testgame_view 2");
    EXPECT_EQ(ada->ViewEntity(), 2);

    s.Console("say hello all");
    EXPECT_TRUE(bob->PrintsContain("Console: hello all"));
    s.Console("status");
    EXPECT_TRUE(s.OutputContains("# 1 \"Ada\" human frags 0")) << Dump();
    EXPECT_TRUE(s.OutputContains("# 3 \"Bot1\" bot frags 0"));

    // walking forward moves the client
    Vec3 start = ada->Entity()->v.origin;
    ada->SetMove({0, 45, 0}, 300, 0, 0, kInForward);
    s.Advance(0.5);
    EXPECT_GT((ada->Entity()->v.origin - start).Length2D(), 10.0f);
    EXPECT_EQ(ada->Entity()->v.viewAngles, (Vec3{0, 45, 0}));

    ada->Disconnect();
    EXPECT_FALSE(ada->Connected());
    EXPECT_TRUE(s.OutputContains("disconnect Ada"));
    EXPECT_TRUE(s.EntityOfIndex(1)->free);
    EXPECT_EQ(s.EntityOfIndex(1)->privateData, nullptr);
}

TEST_F(ServerTest, MapChangeKeepsClientsAndTheClockGoesOn) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 1");
    LocalClient* ada = s.ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    void* botObject = s.EntityOfIndex(1)->privateData;
    s.Advance(1.0);
    double before = s.Time();
    s.ClearOutput();
    s.Console("map room");
    EXPECT_GE(s.Time(), before);
    int deactivate = Pos("deactivate"), world = Pos("worldspawn spawned"), activate = Pos("activate "),
        putBot = Pos("putinserver Bot1"), putAda = Pos("putinserver Ada");
    ASSERT_GE(deactivate, 0) << Dump();
    EXPECT_LT(deactivate, world);
    EXPECT_LT(world, activate);
    EXPECT_LT(activate, putBot);
    EXPECT_LT(activate, putAda);
    EXPECT_EQ(s.EntityOfIndex(1)->privateData, botObject);
    EXPECT_TRUE(ada->Connected());
    EXPECT_EQ(Count("testgame_thinker"), 2);   // the map's entities are new
    s.Advance(0.5);
    EXPECT_GT(s.Time(), before + 0.5 - 1e-9);

    // every frame steps the clock by exactly one frame time, at any frame rate, and a map
    // change neither turns it back nor skips
    for (int fps : {30, 60, 7}) {
        SCOPED_TRACE(fps);
        Server& c = Make(8, 7, fps);
        c.Console("map room");
        const double start = c.Time();
        const int startFrame = c.FrameCount();
        for (int frame = 0; frame < 2 * fps; ++frame) {
            if (frame == fps) c.Console("map room");
            const double t = c.Time();
            const int n = c.FrameCount();
            c.RunFrame();
            ASSERT_EQ(c.FrameCount(), n + 1) << frame;
            ASSERT_NEAR(c.Time() - t, 1.0 / fps, 1e-9) << frame;
            ASSERT_DOUBLE_EQ(c.Globals().time, c.Time());
        }
        EXPECT_NEAR(c.Time(), start + 2.0, 1e-9);
        EXPECT_EQ(c.FrameCount(), startFrame + 2 * fps);
    }
}

// A level change the game asks for always ends in a map: one that cannot be loaded restarts
// the current map, so the game never waits for a map for ever.
TEST_F(ServerTest, ALevelChangeToAMapThatDoesNotLoadRestartsTheCurrentMap) {
    game.Write("maps/broken.map", "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 nope\"\n}\n");
    game.Write("maps/other.map", kRoomMap);
    struct Case {
        const char* next;
        const char* why;     // what is said about it
        std::string map;     // the map then
        bool restarted;
    } cases[] = {
        {"nowhere", "map: no map named \"nowhere\"", "room", true},
        {"broken", "broken.map:3: bad number", "room", true},
        {"bad name!", "ChangeLevel: bad map name \"bad name!\"", "room", true},
        {"", "ChangeLevel: bad map name \"\"", "room", true},
        {"other", "Map other", "other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        Server& s = MakeWithRoom();
        s.Console("testgame_bots 1");
        s.ClearOutput();
        s.Console(std::string("testgame_changelevel \"") + c.next + "\"");
        EXPECT_TRUE(s.OutputContains(c.why)) << Dump();
        EXPECT_EQ(s.MapName(), c.map);
        EXPECT_EQ(s.OutputContains("restarting room") || s.OutputContains("Restarting room"), c.restarted) << Dump();
        // a new map's entities and activation either way; the bot plays on
        EXPECT_EQ(s.CountOutput("activate "), 1u) << Dump();
        EXPECT_NE(s.FindEntity("testgame_thinker"), nullptr);
        EXPECT_TRUE(s.OutputContains("putinserver Bot1"));
    }
    // a map typed at the console that does not load keeps the map it has, as before
    Server& s = MakeWithRoom();
    s.ClearOutput();
    s.Console("map nowhere");
    EXPECT_FALSE(s.OutputContains("activate ")) << Dump();
    EXPECT_FALSE(s.OutputContains("restarting"));
}

TEST_F(ServerTest, TheGameTracesAgainstTheMapAndEntitiesTouchWhatTheyMeet) {
    Server& s = MakeWithRoom();
    struct Case {
        const char* command;
        const char* expect;
    } cases[] = {
        {"testgame_trace 50 0 50 200 0 50 0", "trace fraction 0.333 end 100.0 0.0 50.0"},     // glass stops it
        {"testgame_trace 50 0 50 200 0 50 1", "trace fraction 0.333 end 100.0 0.0 50.0"},     // a brush, not a monster
        {"testgame_trace 50 0 50 200 0 50 256", "trace fraction 1.000 end 200.0 0.0 50.0 hit -1"},
        {"testgame_trace 0 0 50 0 0 -50 0", "trace fraction 0.500 end 0.0 0.0 0.0 hit 0"},   // the floor
    };
    for (const auto& c : cases) {
        s.ClearOutput();
        s.Console(c.command);
        EXPECT_TRUE(s.OutputContains(c.expect)) << c.command << "\n" << Dump();
    }

    // a player walking over an item touches it; a thrown thing falls and touches the world
    LocalClient* ada = s.ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    ASSERT_EQ(ada->Entity()->v.origin, (Vec3{-150, -150, 36}));
    ada->SetMove({0, 0, 0}, 300, 0, 0, kInForward);
    s.Console("testgame_spawn testgame_toss 0 -100 100");
    Edict* toss = s.FindEntity("testgame_toss");
    ASSERT_NE(toss, nullptr);
    s.Advance(1.5);
    EXPECT_TRUE(s.OutputContains("touch item_healthkit by Ada")) << Dump();
    EXPECT_TRUE(s.OutputContains("touch testgame_toss by worldspawn")) << Dump();
    EXPECT_NEAR(toss->v.origin.z, 4.0f, 0.5f);
}

TEST_F(ServerTest, RandomDrawsRepeatWithTheSeedAndCoverTheClosedRange) {
    auto draws = [&](uint32_t seed) {
        Make(8, seed).Console("testgame_random 0 3 2000");
        return server->Output().back();
    };
    std::string a = draws(5), b = draws(5), c = draws(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    for (const char* v : {" 0", " 1", " 2", " 3"}) EXPECT_NE(a.find(v), std::string::npos) << v;
    EXPECT_EQ(a.find(" 4"), std::string::npos);
    EXPECT_EQ(a.find("-"), std::string::npos);
}

TEST_F(ServerTest, GameLibraryMissingOrWithoutEntryIsRefused) {
    for (const std::string& lib : {TestLibrary("no_such_library"), TestLibrary("engine_noentry")}) {
        ServerOptions o;
        o.port = -1;
        o.echo = false;
        o.gameFolder = game.Path();
        o.gameLibrary = lib;
        server = std::make_unique<Server>(o);
        std::string error;
        EXPECT_FALSE(server->Start(&error));
        EXPECT_NE(error.find(lib), std::string::npos) << error;
    }
}

// The clients' port is reachable from this machine only: the kernel's table of listening
// sockets shows it on 127.0.0.1 and on no other address.
TEST_F(ServerTest, TheClientPortListensOnLoopbackOnly) {
    ServerOptions o;
    o.port = 0;
    o.echo = false;
    o.gameFolder = game.Path();
    o.gameLibrary = TestLibrary();
    server = std::make_unique<Server>(o);
    ASSERT_TRUE(server->Start());
    int port = server->ListenPort();
    ASSERT_GT(port, 0);
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    std::ifstream table("/proc/self/net/tcp");
    ASSERT_TRUE(table.good());
    std::string line;
    std::getline(table, line);   // the heading
    std::vector<std::string> listening;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex) {
            listening.push_back(local.substr(0, local.size() - 5));
        }
    }
    EXPECT_EQ(listening, std::vector<std::string>{"0100007F"});
}

}  // namespace
}  // namespace trevik::engine
