// The bot commands on the real server: the grammar of "bot", team lines and tournaments, the
// help, the client commands, the cameras' commands and the name file.
#include <utility>

#include "game/bot/tests/bot_server_fixture.h"

namespace bot_server_test {
namespace {

// One row of the grammar table: a console line, the orders it must leave in the message queue, and
// what it must print. A row with both expectations empty says that the line is ignored in silence.
struct GrammarCase {
    std::string line;
    // In queue order. The second field is the issuer: -1 for the server console, a client's index
    // when a client typed the line. "*none*" stands for a command without arguments.
    std::vector<Posted> posted;
    std::string printed;   // the whole output, exactly
};

// Runs each line against three bots in a game started without team play, where "bot team red"
// reaches all three. The lines near a limit are built in pairs, one at the limit and one just over
// it, so that an off-by-one in a check fails a row.
TEST_F(BotServer, GrammarTable) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot add 3");
    // Adds are paced: the first bot comes at once, the second with the next frame, the third over
    // 0.25 s later. One second covers them, and the rows rely on players 1 to 3 being there.
    server_->Advance(1.0);
    ASSERT_EQ(Bots().size(), 3u);

    // Each pair straddles a limit: a command word may have 99 characters and the arguments 399, so
    // 100 and 400 must be refused.
    const std::string word100(100, 'w'), args400(400, 'a'), args399(399, 'a');
    // "bot 2 skill" is 3 words, and the loop's 47 bring it to the 50 that are allowed; words51 has
    // one more.
    std::string words50 = "bot 2 skill", words51;
    for (int i = 0; i < 47; ++i) words50 += " w";
    words51 = words50 + " w";
    // The argument text that words50 must post: one "w" and 46 more, joined by single spaces.
    std::string args47 = "w";
    for (int i = 1; i < 47; ++i) args47 += " w";
    // With "pause" added, the longer line has 35 words, well under 50, so the limit on bot numbers
    // is the one it meets.
    std::string numbers33 = "bot", numbers32 = "bot";
    for (int i = 0; i < 33; ++i) numbers33 += " 1";
    for (int i = 0; i < 32; ++i) numbers32 += " 1";
    // A repeated number is not merged: 32 times "1" posts 32 equal orders to player 1.
    const std::vector<Posted> thirtyTwo(32, Posted{1, -1, "pause", "*none*"});
    // 10 + 495 = 505 characters. The arguments are over their own limit of 399 too, but the
    // expected answer is the one about the whole line, so the line's length has to be checked
    // first.
    const std::string tooLong = "bot 2 say " + std::string(495, 'x');
    const std::string word93(93, 'c');
    // The longest line taken. With arguments of 399, a word of 99 would make 505 characters, so
    // the word is cut to 93.
    const std::string fits499 = "bot 2 " + word93 + " " + args399;   // 6 + 93 + 1 + 399

    // A number counts when it is written plainly and lies in 1 to 32: 0, 33 and "01" post nothing,
    // while 7 and 32 are posted although no such bot is in the game. Spacing between words is
    // reduced to one space in the arguments. A line of numbers with no command is a wrong number
    // of arguments.
    const std::vector<GrammarCase> cases = {
        {"bot 2 3 pause on", {{2, -1, "pause", "on"}, {3, -1, "pause", "on"}}, ""},
        {"bot   2  2 skill   50", {{2, -1, "skill", "50"}, {2, -1, "skill", "50"}}, ""},
        {"bot 1", {}, "Unrecognized command. Wrong number of arguments.\n"},
        {"bot 1 2", {}, "Unrecognized command. Wrong number of arguments.\n"},
        {"bot 0 pause", {}, ""},
        {"bot 33 pause", {}, ""},
        {"bot 01 pause", {}, ""},
        {"bot 32 skill 40", {{32, -1, "skill", "40"}}, ""},
        {"bot 7 pause", {{7, -1, "pause", "*none*"}}, ""},
        {"bot 4 dll", {{4, -1, "dll", "*none*"}}, ""},
        {"bot 4 waypoint load a b", {{4, -1, "waypoint", "load a b"}}, ""},
        {"bot all pause", {{1, -1, "pause", "*none*"}, {2, -1, "pause", "*none*"}, {3, -1, "pause", "*none*"}}, ""},
        {"bot all skill 5 6", {{1, -1, "skill", "5 6"}, {2, -1, "skill", "5 6"}, {3, -1, "skill", "5 6"}}, ""},
        {"bot all", {}, ""},
        {"bot team red pause", {{1, -1, "pause", "*none*"}, {2, -1, "pause", "*none*"}, {3, -1, "pause", "*none*"}}, ""},
        {"bot team red", {}, ""},
        {"bot pause maybe", {}, ""},
        {"bot pause on now", {}, ""},
        {"bot debug off", {{1, -1, "debug", "off"}, {2, -1, "debug", "off"}, {3, -1, "debug", "off"}}, ""},
        {"bot menu", {}, "Menu command not issued by a valid player.\n"},
        {"bot chasecam 1", {}, ""},
        {"bot freecam on", {}, ""},
        {"bot remove 9", {}, ""},
        {"bot tournament a.so b.so", {}, "Couldn't find a bot on the opposing team for a tournament.\n"},
        {"bot tournament a.so", {}, ""},
        {"bot x pause", {}, ""},
        {"bot", {}, "Unrecognized command."},
        {fits499, {{2, -1, word93, args399}}, ""},
        {tooLong, {}, "Command refused: longer than 499 characters.\n"},
        {words50, {{2, -1, "skill", args47}}, ""},
        {words51, {}, "Bot command refused: more than 50 words.\n"},
        {numbers32, {}, "Unrecognized command. Wrong number of arguments.\n"},
        {numbers32 + " pause", thirtyTwo, ""},
        {(numbers33 + " pause"), {}, "Bot command refused: more than 32 bot numbers.\n"},
        {("bot 2 " + word100), {}, "Bot command refused: the command word is longer than 99 characters.\n"},
        {("bot 2 " + word100.substr(1)), {{2, -1, word100.substr(1), "*none*"}}, ""},
        {("bot 2 skill " + args400), {}, "Bot command refused: the arguments are longer than 399 characters.\n"},
        {("bot 2 skill " + args399), {{2, -1, "skill", args399}}, ""},
        {("bot all " + word100), {}, "Bot command refused: the command word is longer than 99 characters.\n"},
    };
    for (const GrammarCase& c : cases) {
        // No game time passes in this loop, so no bot takes its orders; without the clearing, each
        // row would also see those of the rows before.
        g_BotMessageQueue.Clear();
        server_->ClearOutput();
        server_->Console(c.line);
        server_->Console("echo --");   // closes any line printed without a line end
        EXPECT_EQ(Queue(), c.posted) << c.line.substr(0, 80);
        std::string output;
        // Lines come without their line ends, so they are joined again with "\n". A complete line
        // gives "text\n--"; the answer to "bot" alone has no line end and gives "Unrecognized
        // command.--". Both equal the expected text followed by "--".
        for (const std::string& l : Lines()) output += (output.empty() ? "" : "\n") + l;
        EXPECT_EQ(output, c.printed + "--") << c.line.substr(0, 80);
    }
    // No row may add, remove or schedule a bot, "bot remove 9" and the refused lines included.
    EXPECT_EQ(Bots().size(), 3u);
    EXPECT_EQ(g_iPendingBots, 0);
}

TEST_F(BotServer, TeamLinesAndTournamentsInTeamPlayCompareTeamNamesIgnoringCase) {
    WriteNames("Ann\nBea\nCid\nDee");
    Start(8, "mp_teamplay 1;mp_teamlist red,blue");
    server_->Console("bot add 4");
    server_->Advance(1.5);
    ASSERT_EQ(Bots().size(), 4u);
    std::vector<int> red, blue;
    // Walking the bots by number leaves both lists in ascending order, the order in which a team
    // line posts.
    for (int i : Bots()) (std::string(Bot(i)->TeamName()) == "red" ? red : blue).push_back(i);
    // A tournament needs a bot on each side; with one team empty it would print its refusal and
    // post nothing.
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    ASSERT_EQ(red.front(), 1);   // the first bot's team is team 1 of a tournament
    const auto to = [](const std::vector<int>& numbers, const char* command, const char* args) {
        std::vector<Posted> out;
        for (int i : numbers) out.push_back({i, -1, command, args});
        return out;
    };
    // The first team's orders come as a block before the second's, not by player number: with red
    // 1 and 3 and blue 2 and 4, the queue holds 1, 3, 2, 4. The third word after "tournament" is
    // ignored.
    std::vector<Posted> tournament = to(red, "dll", "a.so");
    for (const Posted& p : to(blue, "dll", "b.so")) tournament.push_back(p);

    const std::vector<std::pair<std::string, std::vector<Posted>>> cases = {
        {"bot team RED pause", to(red, "pause", "*none*")},
        {"bot team Blue skill 5 6", to(blue, "skill", "5 6")},
        {"bot team green pause", {}},
        {"bot tournament a.so b.so extra", tournament},
    };
    for (const auto& [line, posted] : cases) {
        g_BotMessageQueue.Clear();
        server_->Console(line);
        EXPECT_EQ(Queue(), posted) << line;
    }
    // Drops the tournament's dll orders, so none is left waiting for these bots when the test
    // ends.
    g_BotMessageQueue.Clear();
}

TEST_F(BotServer, HelpIsThirtyThreeLinesAndAboutNamesTheFramework) {
    WriteNames("Ann");
    Start();
    trevik::engine::LocalClient* me = server_->ConnectLocal("Reader");
    ASSERT_NE(me, nullptr);
    const std::vector<std::string> help = {
        "---------------\n",
        "Trevik Help\n",
        "---------------\n",
        "Available Trevik console commands:\n",
        "  bot add\n",
        "  bot add [n]\n",
        "  bot remove [player-number]\n",
        "  bot menu\n",
        "  bot pause [on/off]\n",
        "  bot debug [on/off]\n",
        "  bot freecam [on/off]\n",
        "  bot chasecam [player-number] [on/off]\n",
        "  bot about\n",
        "  bot help\n",
        " For individual bots:\n",
        "   bot [n] dll [filename]\n",
        "   bot [n] pause [on/off]\n",
        "   bot [n] debug [on/off]\n",
        "   bot [n] autodebug [on/off]\n",
        "   bot [n] waypoint add\n",
        "   bot [n] waypoint remove\n",
        "   bot [n] waypoint load [filename]\n",
        "   bot [n] waypoint export [filename]\n",
        "   bot [n] infopoint add [type]\n",
        "   bot [n] infopoint remove\n",
        "   bot [n] skill [skill-level: 0-100]\n",
        "  For all bots:\n",
        "   bot all [any bot command]\n",
        "   bot tournament [behavior 1] [behavior 2]\n",
        "  For groups of bots:\n",
        "   bot [bot 1] [bot 2] [bot n] [any bot command]\n",
        "  For teams of bots:\n",
        "   bot team [teamname] [any bot command]\n",
    };
    // Guards the list above, so a line lost from it is not taken for a change in the server's
    // help.
    ASSERT_EQ(help.size(), 33u);
    server_->ClearOutput();
    me->ClearReceived();
    server_->Console("bot help");
    EXPECT_EQ(Texts(me), help);   // each line one text, byte for byte
    std::vector<std::string> printed;
    // The client's texts keep their "\n", the server's output lines do not, so it is cut off
    // before comparing.
    for (const std::string& line : help) printed.push_back(line.substr(0, line.size() - 1));
    EXPECT_EQ(Lines(), printed);

    server_->ClearOutput();
    server_->Console("bot about now");   // further words do not matter
    const std::vector<std::string> about = Lines();
    ASSERT_GE(about.size(), 4u);
    EXPECT_EQ(about[1], "About Trevik");
    EXPECT_NE(about[3].find("framework for computer-controlled players"), std::string::npos);
}

TEST_F(BotServer, ClientCommandsOfTheFramework) {
    WriteNames("Ann\nBea\nCid");
    Start();
    trevik::engine::LocalClient* me = server_->ConnectLocal("Human");
    ASSERT_NE(me, nullptr);
    server_->Advance(0.5);
    // Orders typed by this client must carry this index as their issuer, where the console's carry
    // -1.
    const int human = me->Index();

    me->Command("bot pause");   // only a human: no first bot, nothing to post
    EXPECT_TRUE(Queue().empty());
    me->Command("addbot 3");   // one bot, whatever the words
    EXPECT_EQ(Bots().size(), 1u);
    EXPECT_EQ(g_iPendingBots, 0);

    me->Command("observer");
    EXPECT_TRUE(me->PrintsContain("observer is 0\n"));
    me->Command("observer 5");
    EXPECT_TRUE(me->PrintsContain("observer set to 5\n"));
    me->ClearReceived();
    me->Command("observer");
    EXPECT_TRUE(me->PrintsContain("observer is 5\n"));
    // A word that is not a number sets 0 instead of being refused.
    me->Command("observer x");
    EXPECT_TRUE(me->PrintsContain("observer set to 0\n"));

    g_BotMessageQueue.Clear();
    me->Command("bot 1 skill 50");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, human, "skill", "50"}}));

    server_->ClearOutput();
    // This opens the main menu for the client, and it has to stay open through the commands that
    // follow: "menuselect 2" near the end answers it.
    me->Command("bot menu");
    EXPECT_FALSE(server_->OutputContains("Menu command not issued"));
    // Each answer is a line of its own, on the server's output and at every client.
    for (const auto& [line, answer] : std::vector<std::pair<std::string, std::string>>{
             {"bot chasecam", "to use the chasecam enter the bot number of the bot you want to follow or off to  turn it off"},
             {"bot chasecam on", "There is no player with that client index."}}) {
        server_->ClearOutput();
        me->ClearReceived();
        me->Command(line);
        server_->Console("echo --");
        EXPECT_EQ(Lines(), (std::vector<std::string>{answer, "--"})) << line;
        ASSERT_FALSE(me->MessagesNamed("TextMsg").empty()) << line;
        EXPECT_EQ(me->MessagesNamed("TextMsg").back().Text(1), answer + "\n");
    }

    // The text goes to every client as well as to the server's output.
    me->ClearReceived();
    me->Command("bot help");
    EXPECT_EQ(me->MessagesNamed("TextMsg").size(), 33u);
    // The framework's text carries 1 as its first value; the rules' answer to an unknown command,
    // checked below, carries 2. That tells which of the two replied.
    EXPECT_EQ(me->MessagesNamed("TextMsg")[1].Int(0), 1);
    EXPECT_EQ(me->MessagesNamed("TextMsg")[1].Text(1), "Trevik Help\n");

    me->ClearReceived();
    me->Command("BOT add");   // not one of the framework's words: case matters
    ASSERT_FALSE(me->MessagesNamed("TextMsg").empty());
    EXPECT_EQ(me->MessagesNamed("TextMsg").back().Int(0), 2);
    EXPECT_EQ(me->MessagesNamed("TextMsg").back().Text(1), "Unknown a: BOT\n");
    EXPECT_EQ(Bots().size(), 1u);

    // "bot" alone is answered once; it does not come back through the server console.
    server_->ClearOutput();
    me->Command("bot");
    // Gives a forwarded command time to run, so that a second answer would be counted; the bare
    // echo then ends the line that the answer left open.
    server_->Advance(0.5);
    server_->Console("echo");
    EXPECT_EQ(server_->CountOutput("Unrecognized command."), 1u);

    me->Command("bot add 2");
    EXPECT_EQ(Bots().size(), 2u);
    // One bot was there and one came at once, so the other is pending. No time passes up to the
    // end of the test, which is why the last count is still two.
    EXPECT_EQ(g_iPendingBots, 1);
    // Menu answers are the framework's: neither goes on to the rules' "Unknown a: %s\n", and
    // an answer without a number does nothing at all; "menuselect 2" answers the main menu
    // opened above with the next one.
    me->ClearReceived();
    me->Command("menuselect");
    EXPECT_TRUE(me->Messages().empty());
    EXPECT_TRUE(me->Prints().empty());
    me->Command("menuselect 2");
    EXPECT_TRUE(me->Prints().empty());
    ASSERT_EQ(me->Messages().size(), 1u);
    EXPECT_EQ(me->Messages()[0].name, "ShowMenu");
    // Searching backwards from position 0 can match only at the start, so this tests the menu's
    // opening text.
    EXPECT_EQ(me->Messages()[0].Text(3).rfind("Which bot?\n\n", 0), 0u);
    EXPECT_EQ(Bots().size(), 2u);
}

// The cameras take their viewer's life as the "kill" command does: a dead viewer who asks
// again loses no frag and makes no death notice.
TEST_F(BotServer, CameraCommandsKillTheirIssuerOnlyWhileAlive) {
    WriteNames("Ann");
    Start();
    server_->Console("bot add");
    int viewers = 0;
    for (const char* line : {"bot chasecam 1", "bot freecam", "bot freecam on"}) {
        SCOPED_TRACE(line);
        // Each line needs a living viewer, and the one before died of its command, so a new client
        // joins under a new name.
        trevik::engine::LocalClient* me = server_->ConnectLocal("Viewer" + std::to_string(++viewers));
        ASSERT_NE(me, nullptr);
        server_->Advance(1.5);
        // The private data holds the entity as a CBaseEntity pointer, so the cast goes through
        // that type before going down to the player.
        auto* player = static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(me->Entity()->privateData));
        ASSERT_TRUE(player->IsAlive());
        me->ClearReceived();
        me->Command(line);
        EXPECT_FALSE(player->IsAlive());
        // Read after the first death, so the later comparisons measure just what the second
        // request does.
        const float frags = player->pev->frags;
        const int deaths = player->m_iDeaths;
        EXPECT_EQ(me->MessagesNamed("DeathMsg").size(), 1u);

        // Without this wait the second request might be turned down for coming too soon, and the
        // test would not show that being dead is enough.
        server_->Advance(1.5);   // past the time of the next allowed suicide, still dead
        ASSERT_FALSE(player->IsAlive());
        me->Command(line);
        EXPECT_EQ(player->pev->frags, frags);
        EXPECT_EQ(player->m_iDeaths, deaths);
        // The client's messages were not cleared in between, so one is still the notice of the
        // first death.
        EXPECT_EQ(me->MessagesNamed("DeathMsg").size(), 1u);
    }
}

TEST_F(BotServer, MissingNameFileShowsTheBoxAndAddsNoBot) {
    ::testing::internal::CaptureStderr();
    // The fixture has removed the file, and the message comes while the server starts, so the
    // capture has to begin before this call.
    Start();   // no bot_names.txt
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "[Tolen's Debug Message] Could not open the file bot_names.txt"),
              std::string::npos);
    server_->ClearOutput();
    server_->Console("bot add 2");
    EXPECT_TRUE(server_->OutputContains("Cannot add bots: the bot-name list is empty"));
    me_ = server_->ConnectLocal("Human");
    ASSERT_NE(me_, nullptr);
    me_->Command("addbot");
    EXPECT_TRUE(server_->OutputContains("Cannot add a bot: the bot-name list is empty"));
    // Time for a wrongly scheduled add to show itself as a bot.
    server_->Advance(1.0);
    EXPECT_TRUE(Bots().empty());
    EXPECT_EQ(g_iPendingBots, 0);
}

// 10 MB of names: the first 10000 are taken, with one notice; a bot still gets a name.
TEST_F(BotServer, AnOversizedNameFileIsCutWithOneNotice) {
    std::string names;
    // Each name takes 5 bytes with its line end, so 10000 names fill 50000 bytes and the limit on
    // names is reached long before 1 MiB.
    for (int i = 0; i < 1000000; ++i) names += "Ann" + std::to_string(i % 7) + "\n";
    // A further 8 MiB of empty lines, which must not bring a second notice.
    names += std::string(8 << 20, '\n');
    WriteNames(names);
    Start();
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Trevik/bot_names.txt: only its first 10000 names (1 MiB) are read; the rest is ignored"),
              1);
    server_->Console("bot add 1");
    server_->Advance(0.5);
    ASSERT_EQ(Bots().size(), 1u);
    // Just the start is compared, as a digit from the list and the bot's number follow, as in
    // "Ann3 (Bot 1)".
    EXPECT_EQ(Name(Bots()[0]).compare(0, 3, "Ann"), 0) << Name(Bots()[0]);
}

}  // namespace
}  // namespace bot_server_test
