// The server in process with the test game library: maps, console, command buffer, entities,
// traces, random draws and the game library's loading.
#include "platform/engine/server/tests/server_fixture.h"

namespace trevik::engine {
namespace {

TEST_F(ServerTest, MapLoadingHandsKeysSkipsRefusedEntitiesAndRunsTheGameInOrder) {
    Server& s = MakeWithRoom();
    std::string path = game.Path() + "/Trevik/maps/room.map";
    // an unknown class is reported once per map, with its name
    EXPECT_EQ(s.CountOutput("unknown entity class \"monster_unknown\""), 1u) << Dump();
    // The line number is looked up in the map text itself, so the room map can be edited without
    // touching this expectation.
    EXPECT_TRUE(s.OutputContains(path + ":" + std::to_string(LineOf(kRoomMap, "monster_unknown"))));
    // a value the game refuses: file and line of the key, the entity skipped
    int badLine = LineOf(kRoomMap, "\"testgame_bad\"");
    EXPECT_TRUE(s.OutputContains(path + ":" + std::to_string(badLine) + ": bad value \"1\" for key \"testgame_bad\""))
        << Dump();
    EXPECT_EQ(Count("item_healthkit"), 1);
    EXPECT_EQ(Count("testgame_badspawn"), 0);   // Spawn answered -1
    // Both thinkers are still there because no time has been advanced; one of them removes itself
    // later, after a few thinks.
    EXPECT_EQ(Count("testgame_thinker"), 2);

    // a brush entity gets its model and the centre of its boxes before its own keys
    int model = Pos("keyvalue model *"), origin = Pos("keyvalue origin 105 0 50"),
        cls = Pos("keyvalue classname testgame_brush"), render = Pos("keyvalue rendermode 2");
    ASSERT_GE(model, 0) << Dump();
    // The origin is the midpoint of the brush's box: one from 100 -50 0 to 110 50 100 gives
    // (100+110)/2 = 105, (-50+50)/2 = 0 and (0+100)/2 = 50.
    EXPECT_LT(model, origin);
    EXPECT_LT(origin, cls);
    EXPECT_LT(cls, render);
    Edict* brush = s.FindEntity("testgame_brush");
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->v.origin, (Vec3{105, 0, 50}));

    // world spawn, then precache, then the other entities, then activation
    int world = Pos("worldspawn spawned"), precache = Pos("precache"), activate = Pos("activate ");
    EXPECT_GE(world, 0);
    // World before precache, precache before the brush's model, model before activation: each
    // comparison leans on the one before, starting from the check that the world line exists.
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
    // Kept over all cases: finding the same pointer after a refusal shows that the old map's
    // entities were not torn down and spawned again. It has to be the thinker that lives on, as
    // the other one removes itself while the cases advance time.
    Edict* thinker = s.FindEntity("testgame_thinker");
    for (const auto& c : cases) {
        // Every case overwrites the same file, so the server has to read it afresh at each map
        // command.
        game.Write("maps/broken.map", c.text);
        s.ClearOutput();
        double before = s.Time();
        s.Console("map broken");
        std::string where = game.Path() + "/Trevik/maps/broken.map:" + std::to_string(c.line) + ":";
        EXPECT_EQ(s.CountOutput(where), 1u) << c.what << "\n" << Dump();
        EXPECT_EQ(s.MapName(), "room") << c.what;
        EXPECT_FALSE(s.OutputContains("deactivate")) << c.what;
        EXPECT_EQ(s.FindEntity("testgame_thinker"), thinker) << c.what;
        // The refusal must leave a running server behind, so the clock is made to move on the old
        // map.
        s.Advance(0.5);
        EXPECT_GT(s.Time(), before);
    }
    // at start-up a refusal means the program must fail
    Server& fresh = Make();
    // Uses the broken.map left by the last case. StartUp stops at the first line that fails, so
    // the echo behind it must not run.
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
        // The text the message carries in parentheses after the rejected value. It tells a value
        // that is no number from one with too few numbers and from one out of range.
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
        // The game prints a line for the keys it is handed. None may appear even for the brush,
        // whose model would come first, so the engine's own keys have to be checked before
        // anything is passed on.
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
    // At 30 frames a second 0.1 s is three frames, which gives 30/3 = 10 thinks. If rounding puts
    // the due time just past the third frame, each think takes four frames, and 30/4 leaves 7.
    EXPECT_LE(thinker->v.iUser[0], 10);
    // A think that has run must have set its next time, otherwise the entity would stop after one.
    EXPECT_GT(thinker->v.nextThink, s.Time());
    // the other one removed itself in its third think; the object outlived the call
    EXPECT_TRUE(s.OutputContains("thinker removed itself"));
    EXPECT_EQ(Count("testgame_thinker"), 1);

    // The game removes an entity and reads it again within the same call: the object's field still
    // answers 42 and the entity is not yet marked free, but it is already linked out of the world.
    s.Console("testgame_removecheck");
    EXPECT_TRUE(s.OutputContains("removed, object still there 42, free 0, linked out 1")) << Dump();
    s.ClearOutput();
    s.Console("testgame_objects");
    // world, two spawns, thinker, brush, item: the removed ones are gone
    EXPECT_TRUE(s.OutputContains("objects 6")) << Dump();
}

TEST_F(ServerTest, ConsoleAnswersUnknownAndOverlongLinesAndKeepsVariables) {
    // A map has to be loaded first, because one of the cases expects maxplayers to be refused for
    // that reason.
    Server& s = MakeWithRoom();
    // files that are not regular would hold the frame at the open or the read
    ASSERT_EQ(::mkfifo((game.Path() + "/Trevik/fifo.cfg").c_str(), 0600), 0);
    // The link itself is an ordinary name in the folder, so the check for a regular file must
    // follow it to the device. Reading that device never comes to an end.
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
        // Cleared for each line, so an answer left by an earlier case cannot satisfy a later one.
        s.ClearOutput();
        s.Console(c.line);
        EXPECT_TRUE(s.OutputContains(c.answer)) << c.line.substr(0, 40) << "\n" << Dump();
    }
    // a line at the limit is fine
    s.ClearOutput();
    // "echo " takes 5 characters, so with kMaxConsoleLine - 5 more the whole line is exactly as
    // long as allowed. The case above, with kMaxConsoleLine characters after the echo, is 5 too
    // long.
    s.Console("echo " + std::string(kMaxConsoleLine - 5, 'y'));
    EXPECT_TRUE(s.OutputContains(std::string(kMaxConsoleLine - 5, 'y')));

    s.Console("sv_gravity 600");
    EXPECT_EQ(s.Cvar("sv_gravity"), "600");
    // The quotes group the word and are not stored: the value read back is the bare 150.
    s.Console("testgame_speed \"150\"");
    EXPECT_EQ(s.Cvar("testgame_speed"), "150");
    // The refused maxplayers line among the cases must have left the count from Make as it was.
    EXPECT_EQ(s.MaxPlayers(), 8);
}

TEST_F(ServerTest, MaxPlayersBeforeTheFirstMapOnly) {
    Server& s = Make();
    s.Console("maxplayers 33");
    EXPECT_TRUE(s.OutputContains("maxplayers: give a number from 1 to 32"));
    s.Console("maxplayers 2");
    EXPECT_EQ(s.MaxPlayers(), 2);
    // The game reads the count from the globals, so the command must change both places.
    EXPECT_EQ(s.Globals().maxClients, 2);
    s.Console("map room");
    s.Console("testgame_bots 3");
    // Two slots and three bots asked for: the first two get in, and the third request is turned
    // down.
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
    // The nested exec stands before the last echo on purpose. Its lines must run at that point,
    // ahead of the rest of this file; appended to the end of the buffer they would come after
    // "last".
    game.Write("more.cfg", "// a comment\necho first; echo second\n\nexec nested.cfg\necho last\n");
    game.Write("nested.cfg", "echo nested\n");
    Server& s = Make();
    // server.cfg is not among the lines given here; start-up runs it by itself.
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
    // Nothing writes to this pipe, so a plain open for reading would block start-up for good. The
    // kind of file has to be checked before it is opened that way.
    ASSERT_EQ(::mkfifo((other.Path() + "/Trevik/server.cfg").c_str(), 0600), 0);
    ServerOptions o;
    o.fast = true;
    o.port = -1;
    o.echo = false;
    o.gameFolder = other.Path();
    o.gameLibrary = TestLibrary();
    // Assigning here destroys the server that `s` refers to; from this line on the test goes
    // through `server`.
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
    // Time moves in whole frames, so an advance may overshoot by up to one frame but must not fall
    // short. The 1e-9 allows for rounding in the floating-point sums.
    EXPECT_LT(s.Time(), start + 2.0 + 1.0 / 30 + 1e-9);
    EXPECT_TRUE(s.OutputContains("after"));
    // the clock is start + frames x frame time, without drift
    EXPECT_DOUBLE_EQ(s.Time(), s.Globals().time);
    // The clock stands at 1.0 with no frame run and is worked out from the frame count: after 60
    // frames it reads 1.0 + 60/30 = 3.0.
    EXPECT_NEAR(s.Time(), 1.0 + s.FrameCount() / 30.0, 1e-9);
}

TEST_F(ServerTest, ServerCommandsRunAfterTheGameCallReturnsAndASelfQueueingLineCannotHang) {
    Server& s = MakeWithRoom();
    s.Console("testgame_order");
    int start = Pos("handler start"), end = Pos("handler end"), queued = Pos("queued from handler");
    ASSERT_GE(start, 0);
    EXPECT_LT(start, end);
    // The queued line shows up after the handler's end, so a command the game queues is not run
    // from inside the call that queued it.
    EXPECT_LT(end, queued) << Dump();

    s.ClearOutput();
    s.Console("testgame_loop");
    s.Advance(0.5);
    // The half second is 15 frames, yet the message appears once. The loop is therefore dropped
    // when it hits the limit; carried over to the next frame, it would hit the limit and report
    // again.
    EXPECT_EQ(s.CountOutput("More than 512 commands in one frame"), 1u) << Dump();
    s.Console("status");
    EXPECT_TRUE(s.OutputContains("map: room"));
}

TEST_F(ServerTest, CommandWordsAndQuotedWords) {
    Server& s = MakeWithRoom();
    // The count of 4 includes the command's own name. The words lose their quotes, while the
    // argument string keeps quotes and spacing as typed.
    s.Console("testgame_args one \"two words\"   three");
    EXPECT_TRUE(s.OutputContains("argc 4: [testgame_args] [one] [two words] [three] args [one \"two words\"   three]"))
        << Dump();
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
        // Whether the server falls back to the map it is on instead of loading the requested one.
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
        // The name is quoted so that the empty one and the one with a space reach the game as a
        // single argument.
        s.Console(std::string("testgame_changelevel \"") + c.next + "\"");
        EXPECT_TRUE(s.OutputContains(c.why)) << Dump();
        EXPECT_EQ(s.MapName(), c.map);
        EXPECT_EQ(s.OutputContains("restarting room") || s.OutputContains("Restarting room"), c.restarted) << Dump();
        // a new map's entities and activation either way; the bot plays on
        EXPECT_EQ(s.CountOutput("activate "), 1u) << Dump();
        EXPECT_NE(s.FindEntity("testgame_thinker"), nullptr);
        // The output was cleared after the bot was made, so this line comes from the level change
        // and shows the bot being put into the new or restarted map.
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
    // The fraction is the part of the way covered: from x 50 to 200 is 150 units, and the glass at
    // 100 stops it after 50, so 50/150 = 0.333. Down from z 50 to -50 the floor at 0 gives 50/100
    // = 0.5. An entity index of 0 is the world and -1 means nothing was hit.
    for (const auto& c : cases) {
        s.ClearOutput();
        s.Console(c.command);
        EXPECT_TRUE(s.OutputContains(c.expect)) << c.command << "\n" << Dump();
    }

    // a player walking over an item touches it; a thrown thing falls and touches the world
    LocalClient* ada = s.ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    // The walk below depends on this exact starting point, so the test stops here if it differs.
    // With yaw 0 she moves along x at y -150, while the thrown entity drops at y -100.
    ASSERT_EQ(ada->Entity()->v.origin, (Vec3{-150, -150, 36}));
    ada->SetMove({0, 0, 0}, 300, 0, 0, kInForward);
    s.Console("testgame_spawn testgame_toss 0 -100 100");
    Edict* toss = s.FindEntity("testgame_toss");
    ASSERT_NE(toss, nullptr);
    s.Advance(1.5);
    EXPECT_TRUE(s.OutputContains("touch item_healthkit by Ada")) << Dump();
    EXPECT_TRUE(s.OutputContains("touch testgame_toss by worldspawn")) << Dump();
    // The floor is at z 0, and the thing comes to rest with its origin about 4 units above it.
    EXPECT_NEAR(toss->v.origin.z, 4.0f, 0.5f);
}

TEST_F(ServerTest, RandomDrawsRepeatWithTheSeedAndCoverTheClosedRange) {
    // Each draw runs on a server of its own, started from the seed. The line is returned by value,
    // because the next call destroys the server that printed it.
    auto draws = [&](uint32_t seed) {
        Make(8, seed).Console("testgame_random 0 3 2000");
        return server->Output().back();
    };
    std::string a = draws(5), b = draws(5), c = draws(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // With 2000 draws over four values, missing one by chance is practically impossible, so this
    // shows both ends of the range being reached. The leading space makes the match begin at the
    // start of a number.
    for (const char* v : {" 0", " 1", " 2", " 3"}) EXPECT_NE(a.find(v), std::string::npos) << v;
    EXPECT_EQ(a.find(" 4"), std::string::npos);
    EXPECT_EQ(a.find("-"), std::string::npos);
}

TEST_F(ServerTest, GameLibraryMissingOrWithoutEntryIsRefused) {
    // Two ways to fail: no file of that name, and a library that is there but lacks the entry
    // point. In both, Start must return false with an error naming the library.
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

}  // namespace
}  // namespace trevik::engine
