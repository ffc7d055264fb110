// The server's clients in process with the test game library: fake clients, client keys and
// names, kicks, local clients, map changes with clients, the client port.
#include "platform/engine/server/tests/server_fixture.h"

namespace trevik::engine {
namespace {

// Drives a server in process through console lines and local clients, then checks the edicts, the
// captured output and the messages a client received. A test makes its server, issues commands,
// steps the clock with RunFrame or Advance and compares state from before and after. Captured
// output piles up until ClearOutput, so a test clears it first where an older line could satisfy a
// later check. Clients take edicts from index 1 upwards as they join, and tests rely on that order
// when they address a client by number. The loopback test stands apart: it starts a listening
// server and reads the kernel's socket table.
TEST_F(ServerTest, FakeClientsMoveThroughRunPlayerMoveWithPreAndPostThink) {
    Server& s = MakeWithRoom();
    s.Console("testgame_bots 2");
    Edict* bot = s.EntityOfIndex(1);
    ASSERT_FALSE(bot->free);
    // Comparing the masked value with both bits demands both at once; a plain test for non-zero
    // would pass with only one of them set.
    EXPECT_EQ(bot->v.flags & (kFlClient | kFlFakeClient), kFlClient | kFlFakeClient);
    EXPECT_EQ(std::string(bot->v.netName), "Bot1");
    EXPECT_FALSE(s.OutputContains("connect Bot1"));   // the engine does not connect bots
    Vec3 start = bot->v.origin;
    // A think that is due now gives the dispatcher a reason to call it, so the later check for the
    // dispatcher's line can really fail.
    bot->v.nextThink = s.Time();   // clients never think through the dispatcher
    // Holds the starting count first and the difference after Advance. The counters in iUser are
    // compared with the frames that really ran, so no frame may run between making the bots and
    // this line.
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
    // Forty letters go in and 31 stay, the longest name a client keeps.
    s.Console("testgame_bots 1 \"" + std::string(40, 'B') + "\"");
    EXPECT_EQ(std::string(s.EntityOfIndex(1)->v.netName), std::string(31, 'B'));
    // A backslash separates keys and values in the key string. Stored as it is, x\name\evil would
    // end the team value at x and add a second name key; turned into x/name/evil it remains one
    // value.
    struct Case {
        const char* command;
        const char* expect;
    } cases[] = {
        {"testgame_setkey 1 team x\\name\\evil", "key team is \"x/name/evil\" name \"" },
        {"testgame_setkey 1 name \"New Name\"", "key name is \"New Name\" name \"New Name\""},
        {"testgame_setkey 1 name a\\b", "key name is \"a/b\" name \"a/b\""},
    };
    // The cases act on the same bot in turn, so the last one leaves it named a/b, and the checks
    // after the loop depend on that.
    for (const auto& c : cases) {
        s.ClearOutput();
        s.Console(c.command);
        EXPECT_TRUE(s.OutputContains(c.expect)) << c.command << "\n" << Dump();
    }
    // The output was last cleared before the final case, so this line can only come from the
    // rename to a/b.
    EXPECT_TRUE(s.OutputContains("userinfo a/b \\name\\a/b"));
    // the injected key did not become a key of its own
    s.ClearOutput();
    // Sets an unrelated key just to get the answer line again, which ends with the name the bot
    // has now.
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
    // Double quotes become single ones, a line break becomes a space and fifty letters are cut to
    // 31. Each client leaves before the next joins, so the names never meet on the server.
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
    // The longest name that fits whole. A number in front must therefore push letters out at the
    // end: "(1)" and 28 letters make 31 again.
    const std::string n31(31, 'n');
    // A step fills either human or console and leaves the other empty; the loop chooses its branch
    // by that.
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
    // The steps build on one another. After the two renames, Ada, (1)Ada and (3)Ada are in use
    // while (2)Ada is free again, so the last human gets number 2, the lowest one free. The rename
    // of client 3 to the name it already has shows that a client's own name does not count as
    // taken.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.human.empty()) {
            LocalClient* c = s.ConnectLocal(step.human);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->Index(), step.index);
            EXPECT_EQ(c->Name(), step.name);
            // Compares two truth values: the notice must come when the name was changed and must
            // be absent when it was kept, as for the first Ada.
            EXPECT_EQ(c->PrintsContain("is taken; you play as \"" + step.name + "\""), step.name != step.human);
            // Keeps the humans in order of joining, so humans[0] is Ada and humans[1] is (1)Ada in
            // the kick at the end.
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
    // Three other clients have names that contain Ada, so the kick has to match the whole name.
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
    // The count follows an eight-character lead-in on the last output line, so nothing may be
    // printed between the command and this read.
    int before = std::stoi(s.Output().back().substr(8));
    Edict* e = s.EntityOfIndex(1);
    // Kept from before the kick: a changed serial number tells a holder of the old one that the
    // edict no longer stands for the same client.
    int serial = e->serialNumber;
    s.Console("kick \"Ada (Bot 1)\"");
    EXPECT_TRUE(s.OutputContains("disconnect Ada (Bot 1)"));
    // The edict itself outlives its client, so the pointer taken before the kick can still be
    // read; only the object behind privateData is gone.
    EXPECT_TRUE(e->free);
    EXPECT_EQ(e->privateData, nullptr);
    EXPECT_EQ(e->v.flags, 0);
    EXPECT_NE(e->serialNumber, serial);
    s.Console("testgame_objects");
    EXPECT_EQ(std::stoi(s.Output().back().substr(8)), before - 1) << Dump();
    // not reused within the frame it was freed in; free again in a later frame
    s.Console("testgame_bots 1 Same");
    // The two bots had slots 1 and 2. Slot 1 was freed in this very frame, so the new bot goes to
    // 3.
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
        // A new server for each case puts the client called Gone in slot 1 again, the index the
        // commands and checks use.
        Server& s = MakeWithRoom();
        LocalClient* human = nullptr;
        if (c.human) {
            human = s.ConnectLocal("Gone");
            ASSERT_NE(human, nullptr);
        } else {
            s.Console("testgame_bots 1 Gone");
        }
        // A second bot that must survive: it shows that the removal takes one client only and
        // leaves the other its number 2.
        s.Console("testgame_bots 1 Stays");
        s.Advance(0.2);
        Edict* e = s.EntityOfIndex(1);
        ASSERT_EQ(std::string(e->v.netName), "Gone");
        int serial = e->serialNumber;
        s.ClearOutput();
        s.Console("testgame_objects");
        int before = std::stoi(s.Output().back().substr(8));

        // In the first case the bot is removed in its own think, so the frame that follows has to
        // run before anything is checked.
        s.Console(c.command);
        s.RunFrame();
        EXPECT_TRUE(e->free) << Dump();
        EXPECT_EQ(e->privateData, nullptr);
        EXPECT_EQ(e->v.flags, 0);
        EXPECT_NE(e->serialNumber, serial);
        // Exactly one such line: removing the entity and dropping the client must not each report
        // a disconnect.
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
        // A frame has passed since the removal, so slot 1 can be used again and the new bot
        // appears in the edict that e points to.
        s.Console("testgame_bots 1 Next");
        ASSERT_FALSE(e->free);
        EXPECT_EQ(std::string(e->v.netName), "Next");
        s.Advance(0.5);
        s.ClearOutput();
        s.Console("status");
        EXPECT_TRUE(s.OutputContains("# 1 \"Next\" bot")) << Dump();
        EXPECT_TRUE(s.OutputContains("players: 2 active"));
        // This counter rises with each pre-think, so a value above zero shows that the reused slot
        // is being moved again.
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
    // No frame is run after this command: the kick has taken effect by the time Command returns.
    // The print "kick queued" still arrives, so the client was connected while the game's handler
    // was running.
    c->Command("testgame_kickme");
    EXPECT_TRUE(c->PrintsContain("kick queued"));
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->DropReason(), "kicked");
}

TEST_F(ServerTest, LocalClientJoinsCommandsReceivesMessagesAndLeaves) {
    Server& s = MakeWithRoom();
    std::string reason;
    // A refusal answers null, fills in the reason and leaves slot 1 free, which is why Ada gets
    // index 1 below.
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
    // 200 would come out negative if a byte were read as signed, and the negative values that
    // follow would lose their sign if read as unsigned.
    EXPECT_EQ(m.Int(0), 200);
    EXPECT_EQ(m.Int(1), -5);
    EXPECT_EQ(m.Int(2), -1234);
    EXPECT_EQ(m.Int(3), 123456789);
    EXPECT_FLOAT_EQ(m.Float(4), 1.5f);
    EXPECT_FLOAT_EQ(m.Float(5), 2.25f);
    EXPECT_EQ(m.Text(6), "hello \"x\"\nline");
    EXPECT_TRUE(bob->Messages().empty());   // to one client only

    bob->Command("testgame_all");
    // Ada's first message is still recorded, so the broadcast makes two for her and one for Bob.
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
    // The same pointer after the map change shows that the client's game object was kept and not
    // made anew.
    void* botObject = s.EntityOfIndex(1)->privateData;
    s.Advance(1.0);
    double before = s.Time();
    s.ClearOutput();
    s.Console("map room");
    EXPECT_GE(s.Time(), before);
    // A text that is not found gives a negative position. Since deactivate is required to be at
    // least 0, the chain of comparisons also proves that the later texts are there.
    int deactivate = Pos("deactivate"), world = Pos("worldspawn spawned"), activate = Pos("activate "),
        putBot = Pos("putinserver Bot1"), putAda = Pos("putinserver Ada");
    ASSERT_GE(deactivate, 0) << Dump();
    EXPECT_LT(deactivate, world);
    EXPECT_LT(world, activate);
    EXPECT_LT(activate, putBot);
    EXPECT_LT(activate, putAda);
    EXPECT_EQ(s.EntityOfIndex(1)->privateData, botObject);
    EXPECT_TRUE(ada->Connected());
    // Two thinkers, not four: those of the old map are gone.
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
            // The map changes after one second, halfway through. The values t and n are taken
            // after that command, so a jump made by the change itself would show only in the
            // totals after the loop.
            if (frame == fps) c.Console("map room");
            const double t = c.Time();
            const int n = c.FrameCount();
            c.RunFrame();
            ASSERT_EQ(c.FrameCount(), n + 1) << frame;
            ASSERT_NEAR(c.Time() - t, 1.0 / fps, 1e-9) << frame;
            ASSERT_DOUBLE_EQ(c.Globals().time, c.Time());
        }
        // Twice fps frames of 1/fps seconds are two seconds at any rate, for example 14 frames at
        // 7 per second.
        EXPECT_NEAR(c.Time(), start + 2.0, 1e-9);
        EXPECT_EQ(c.FrameCount(), startFrame + 2 * fps);
    }
}

// The clients' port is reachable from this machine only: the kernel's table of listening
// sockets shows it on 127.0.0.1 and on no other address.
TEST_F(ServerTest, TheClientPortListensOnLoopbackOnly) {
    ServerOptions o;
    // Port 0 lets the system pick a free port, which ListenPort then answers.
    o.port = 0;
    o.echo = false;
    o.gameFolder = game.Path();
    o.gameLibrary = TestLibrary();
    server = std::make_unique<Server>(o);
    ASSERT_TRUE(server->Start());
    int port = server->ListenPort();
    ASSERT_GT(port, 0);
    char portHex[8];
    // The table writes a port as four upper-case hex digits, so 40000 is looked for as 9C40.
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
        // State 0A means listening. The local column is ADDRESS:PORT, so its last four characters
        // are the port, and the size check keeps the subtraction from wrapping on a short word.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex) {
            listening.push_back(local.substr(0, local.size() - 5));
        }
    }
    EXPECT_EQ(listening, std::vector<std::string>{"0100007F"});
}

}  // namespace
}  // namespace trevik::engine
