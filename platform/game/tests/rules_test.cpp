// The game's rules through the real engine and the real Trevik.so: commands good and bad,
// spawns, a map's end by its limits, map changes, map loading and scores.
#include "platform/game/tests/game_fixture.h"

namespace game_test {
namespace {

// One row: the sv_cheats setting the server starts with, the line Ada sends, and a piece of text
// that must turn up in what is printed to her.
struct CommandCase {
    bool cheats;
    const char* line;
    const char* answer;
};

class BadCommandTest : public GameTest, public ::testing::WithParamInterface<CommandCase> {};

// The weapon bits are saved before the command and compared 0.2 seconds after it, so an item
// handed over a little late is noticed too. The search for a weaponbox catches a drop that was
// answered with a refusal but carried out all the same.
TEST_P(BadCommandTest, IsAnsweredAndChangesNothing) {
    const CommandCase& c = GetParam();
    Make({c.cheats ? "sv_cheats 1" : "sv_cheats 0"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    const int weapons = V(ada).weapons;
    ada->Command(c.line);
    EXPECT_TRUE(ada->PrintsContain(c.answer));
    server->Advance(0.2);
    EXPECT_EQ(V(ada).weapons, weapons);
    EXPECT_EQ(server->FindEntity("weaponbox"), nullptr);
}

// The first row stops at the cheat check; the other give rows switch cheats on to get past it.
// "worldspawn" is a class that maps do use, which shows that being a known class is not enough to
// be given. A new player carries the crowbar and the handgun, so the rpg in the last row is not
// carried.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadCommandTest,
    ::testing::Values(CommandCase{false, "give weapon_shotgun", "\"give\" needs sv_cheats 1"},
                      CommandCase{true, "give weapon_nothing", "Unknown item \"weapon_nothing\""},
                      CommandCase{true, "give worldspawn", "Unknown item \"worldspawn\""},
                      CommandCase{true, "give", "Usage: give"},
                      CommandCase{true, "drop weapon_rpg", "You carry no \"weapon_rpg\""}));

TEST_F(GameTest, DroppingWithNothingInHandSaysSo) {
    Make();
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    // A new player has two weapons and each drop takes one, so two drops leave no weapon bits and
    // the third finds nothing in hand.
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
    // Other TextMsg messages may have arrived as well, so one match among them is enough. Field 0
    // is the destination and field 1 the text, the order in which ClientPrint writes them.
    bool answered = false;
    for (const ReceivedMessage& m : ada->MessagesNamed("TextMsg"))
        answered = answered || (m.Int(0) == 2 && m.Text(1) == "Unknown a: frobnicate\n");
    EXPECT_TRUE(answered);

    ada->Command("say hello there");
    // Bob must get the line exactly once. The message carries the speaker's index first, then the
    // text with the name put in front and a newline at the end.
    std::vector<ReceivedMessage> said = bob->MessagesNamed("SayText");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].Int(0), ada->Index());
    EXPECT_EQ(said[0].Text(1), "Ada: hello there\n");

    ada->Command("fov");
    EXPECT_TRUE(ada->PrintsContain("\"fov\" is \"90\""));
}

TEST_F(GameTest, PlayersSpawnApartFromEachOther) {
    Make();
    std::vector<LocalClient*> players;
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}) players.push_back(Join(name));
    server->Advance(0.2);
    for (size_t i = 0; i < players.size(); ++i) {
        // Starting at i + 1 compares each pair once, 28 pairs for eight players. Height is left
        // out of the distance, so players standing one above the other would count as too close.
        for (size_t j = i + 1; j < players.size(); ++j) {
            Vec3 d = V(players[i]).origin - V(players[j]).origin;
            EXPECT_GT(d.Length2D(), 32.0f) << players[i]->Name() << " and " << players[j]->Name();
        }
    }
}

// One way to end a map: the console line that sets the limit, and the text the server must print
// as the reason.
struct LimitCase {
    const char* setting;
    const char* reason;
};

class MapEndTest : public GameTest, public ::testing::WithParamInterface<LimitCase> {};

// Both rows run the same body. Ada's one kill reaches the frag limit of 1, while in the other row
// the clock has to end the map within the 15 seconds waited.
TEST_P(MapEndTest, ALimitEndsTheMapAndTheNextOneStarts) {
    const LimitCase& c = GetParam();
    Make({c.setting});
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    ShotgunKill(ada, bob);
    // the shipped map cycle follows arena with depot
    EXPECT_TRUE(AdvanceUntil(15.0, [&] { return server->OutputContains("Map depot"); })) << Dump();
    EXPECT_TRUE(server->OutputContains("Next map: depot"));
    EXPECT_TRUE(server->OutputContains(c.reason));
    // The players stay and play on.
    server->Advance(0.5);
    // Bob was shot on the old map, so this shows that the change leaves nobody dead. Ada must hold
    // exactly the two starting weapons, with nothing carried over.
    EXPECT_EQ(V(bob).deadState, kDeadNo);
    EXPECT_EQ(V(ada).weapons, Bit(kCrowbar) | Bit(kHandgun));
}

INSTANTIATE_TEST_SUITE_P(Limits, MapEndTest,
                         ::testing::Values(LimitCase{"mp_fraglimit 1", "Frag limit reached by Ada"},
                                           LimitCase{"mp_timelimit 0.1", "Time limit reached"}));

TEST_F(GameTest, AMapWithAnUnknownClassAndABadKeyValueLoadsTheRest) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/trevik-game-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path folder(tmpl);
    std::filesystem::create_directories(folder / "Trevik" / "maps");
    {
        // The block closes the stream, which puts the whole map on disk before the server reads
        // it.
        std::ofstream map(folder / "Trevik" / "maps" / "bad.map");
        map << "{\n\"classname\" \"worldspawn\"\n\"box\" \"-512 -512 -32 512 512 0\"\n}\n"
               "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 36\"\n}\n"
               "{\n\"classname\" \"weapon_shotgun\"\n\"origin\" \"0 zero 16\"\n}\n"
               "{\n\"classname\" \"monster_gargantua\"\n\"origin\" \"0 0 0\"\n}\n"
               "{\n\"classname\" \"monster_gargantua\"\n\"origin\" \"8 0 0\"\n}\n"
               "{\n\"classname\" \"weapon_357\"\n\"origin\" \"64 0 16\"\n}\n";
    }
    // The temporary folder holds nothing but the map, so the game library is named by its full
    // path.
    Make({}, "bad", folder.string(), GameDir() + "/Trevik/dlls/Trevik.so");
    // The map holds two of these, yet the class is reported once.
    EXPECT_EQ(server->CountOutput("unknown entity class \"monster_gargantua\""), 1u) << Dump();
    EXPECT_EQ(server->CountOutput("bad.map:11: bad value \"0 zero 16\" for key \"origin\" of "
                                  "\"weapon_shotgun\""),
              1u)
        << Dump();
    // An entity with an unreadable value is left out altogether, not placed at a half-read origin.
    EXPECT_EQ(server->FindEntity("weapon_shotgun"), nullptr);
    EXPECT_NE(server->FindEntity("weapon_357"), nullptr);
    // The server goes first, so that it is no longer running on the folder when that is deleted.
    server.reset();
    std::filesystem::remove_all(folder);
}

// Where a player stands now is a spawn point of the running map (on it or on the floor below).
bool OnASpawnPoint(const Server& server, const EntVars& v) {
    for (Edict* s = server.FindEntity("info_player_deathmatch"); s;
         s = server.FindEntity("info_player_deathmatch", s)) {
        // The height may differ by just under 2 units: for a spawn point at z 36 a player at 35
        // passes and one at 33 does not.
        Vec3 d = v.origin - s->v.origin;
        if (d.Length2D() < 0.5f && std::fabs(d.z) < 2.0f) return true;
    }
    return false;
}

// Looks through the client slots, which start at 1, and returns null when no bot is there. Free
// slots are passed over before their flags are looked at.
Edict* FirstBot(const Server& server) {
    for (int i = 1; i <= server.MaxPlayers(); ++i) {
        Edict* e = server.EntityOfIndex(i);
        if (!e->free && (e->v.flags & kFlFakeClient)) return e;
    }
    return nullptr;
}

TEST_F(GameTest, AMapChangePutsHumansAndBotsOnTheNewMapsSpawnPoints) {
    // The server is built by hand here because the bot has to be added before any map is loaded.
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
    // Kept apart from the edict, since the same slot could come back holding a new object.
    void* botObject = bot->privateData;
    server->Console("map arena");
    ASSERT_EQ(server->MapName(), "arena");
    EXPECT_TRUE(OnASpawnPoint(*server, bot->v)) << bot->v.origin.x << " " << bot->v.origin.y;

    LocalClient* ada = Join("Ada");
    server->Advance(0.5);
    // both away from anything that is a spawn point of either map, one of them dead
    Place(ada, Vec3(-300, 250, 36));
    bot->v.origin = Vec3(300, -250, 36);
    bot->v.velocity = Vec3();
    ada->Command("kill");
    server->Advance(0.2);
    ASSERT_NE(V(ada).deadState, kDeadNo);
    const double before = server->Time();

    server->Console("map depot");
    ASSERT_EQ(server->MapName(), "depot") << Dump();
    EXPECT_GE(server->Time(), before);
    ASSERT_EQ(FirstBot(*server), bot);
    EXPECT_EQ(bot->privateData, botObject) << "the bot keeps its object";
    // The dead human and the living bot must meet the same demands: on a spawn point, alive and at
    // full health.
    for (const EntVars* v : {&V(ada), &bot->v}) {
        EXPECT_TRUE(OnASpawnPoint(*server, *v))
            << v->netName << " at " << v->origin.x << " " << v->origin.y << " " << v->origin.z;
        EXPECT_EQ(v->deadState, kDeadNo) << v->netName;
        EXPECT_EQ(v->health, 100.0f) << v->netName;
    }
    EXPECT_GT((V(ada).origin - bot->v.origin).Length2D(), 32.0f);

    // they play on: alive, still connected, and the clock goes on
    server->Advance(1.0);
    EXPECT_GT(server->Time(), before + 1.0 - 1e-9);
    EXPECT_TRUE(ada->Connected());
    EXPECT_EQ(FirstBot(*server), bot);
    EXPECT_EQ(V(ada).deadState, kDeadNo);
    EXPECT_EQ(bot->v.deadState, kDeadNo);
    // Emptied so that the lines found below can only come from this status command.
    server->ClearOutput();
    server->Console("status");
    EXPECT_TRUE(server->OutputContains("\"Ada\" human")) << Dump();
    EXPECT_TRUE(server->OutputContains("bot frags")) << Dump();
}

// Returns 0 for an entity in no client slot, as these are numbered from 1.
int IndexOf(const Server& server, const Edict* e) {
    for (int i = 1; i <= server.MaxPlayers(); ++i) {
        if (server.EntityOfIndex(i) == e) return i;
    }
    return 0;
}

// Puts the only bot out of the way, in the arena's north-west corner, paused.
Edict* ParkedBot(Server& server) {
    // The pause comes before the move, or the bot could walk off again. Without a bot the result
    // is null, which the callers assert on.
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
    // A standing origin is at z 36, so the bot has 164 units to fall; at 1400 units a second that
    // takes about 0.12 seconds, far less than the 2 allowed.
    bot->v.velocity = Vec3(0, 0, -1400);
    bot->v.flags &= ~kFlOnGround;
    ASSERT_TRUE(AdvanceUntil(2.0, [&] { return bot->v.deadState != kDeadNo; }));
    // Writing the field sends no message, so Bob still has the bot at 0 frags and 1 death below.
    // The server's own value is now one that the map change must clear.
    bot->v.frags = -3.0f;
    ShotgunKill(ada, bob);
    const int botIndex = IndexOf(*server, bot);
    EXPECT_EQ(Scores(bob)[botIndex], (Score{0, 1}));
    // Emptied so that the scores compared after the change come from messages sent since then.
    ada->ClearReceived();
    bob->ClearReceived();

    ASSERT_TRUE(AdvanceUntil(15.0, [&] { return server->MapName() == "depot"; })) << Dump();
    for (const EntVars* v : {&V(ada), &V(bob), &bot->v}) EXPECT_EQ(v->frags, 0.0f) << v->netName;
    const std::map<int, Score> zero{
        {ada->Index(), {0, 0}}, {bob->Index(), {0, 0}}, {botIndex, {0, 0}}};
    EXPECT_EQ(Scores(ada), zero);
    EXPECT_EQ(Scores(bob), zero);

    // the old limit is not reached again
    server->Advance(3.0);
    // The limit is still 1, so a frag left over from the old map would end this one too and raise
    // the count.
    EXPECT_EQ(server->CountOutput("Frag limit reached"), 1u) << Dump();
    EXPECT_EQ(server->MapName(), "depot");
    // deaths count from 0 again too
    bob->Command("kill");
    // Killing oneself costs a frag and counts as a death. Bob had already died once on the old
    // map, so a kept count would show 2 here.
    EXPECT_EQ(Scores(ada)[bob->Index()], (Score{-1, 1}));
}

TEST_F(GameTest, ANewClientIsSentEveryonesScores) {
    Make({"bot add 1"});
    Edict* bot = ParkedBot(*server);
    ASSERT_NE(bot, nullptr) << Dump();
    const int botIndex = IndexOf(*server, bot);
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    ShotgunKill(ada, bob);
    // Set without a message: Bob goes on seeing 0 for the bot, while Cid, who joins later, must be
    // sent the current 2.
    bot->v.frags = 2.0f;
    // Bob was told the bot's score when he joined, and both new ones after the kill
    EXPECT_EQ(Scores(bob), (std::map<int, Score>{
                               {botIndex, {0, 0}}, {ada->Index(), {1, 0}}, {bob->Index(), {0, 1}}}));

    LocalClient* cid = Join("Cid");
    EXPECT_EQ(Scores(cid), (std::map<int, Score>{{ada->Index(), {1, 0}},
                                                 {bob->Index(), {0, 1}},
                                                 {botIndex, {2, 0}},
                                                 {cid->Index(), {0, 0}}}));
}

}  // namespace
}  // namespace game_test
