// The in-game bot menus through the real engine: what a human client is shown ("ShowMenu"),
// how it pages, and the bot command lines its selections run.
#include <algorithm>
#include <string>
#include <vector>

#include "game/bot/tests/framework_server.h"
#include "platform/os/files.h"

namespace trevik::testing {
namespace {

using engine::LocalClient;

// One menu page as the client put it together from its "ShowMenu" pieces.
struct Page {
    std::string text;
    int mask = -1;
    std::vector<size_t> pieces;
};

// The pages received since the last ClearReceived; every piece is checked on the way: display
// time -1, the same key mask on every piece of a page, more-follows on all pieces but the last.
std::vector<Page> Pages(const LocalClient* client) {
    std::vector<Page> pages;
    Page page;
    for (const engine::ReceivedMessage& m : client->MessagesNamed("ShowMenu")) {
        EXPECT_EQ(m.Int(1), -1);
        if (page.pieces.empty()) page.mask = m.Int(0);
        EXPECT_EQ(m.Int(0), page.mask);
        EXPECT_LE(m.Text(3).size(), 127u);
        page.text += m.Text(3);
        page.pieces.push_back(m.Text(3).size());
        if (m.Int(2) == 0) {
            pages.push_back(page);
            page = Page{};
        } else {
            EXPECT_EQ(m.Int(2), 1);
        }
    }
    EXPECT_TRUE(page.pieces.empty()) << "a page without its last piece";
    return pages;
}

// Opens the main menu and answers it with each selection in turn.
void Choose(LocalClient* client, const std::vector<int>& selections) {
    client->Command("bot menu");
    for (int s : selections) client->Command("menuselect " + std::to_string(s));
}

// The page that one more selection (or "bot menu") shows.
Page Shows(LocalClient* client, const std::string& line) {
    client->ClearReceived();
    client->Command(line);
    const std::vector<Page> pages = Pages(client);
    EXPECT_EQ(pages.size(), 1u) << line;
    return pages.empty() ? Page{} : pages.back();
}

std::string Listed(const std::string& title, const std::vector<std::string>& labels, bool more = false) {
    std::string text = title + "\n\n";
    for (size_t i = 0; i < labels.size(); ++i) text += std::to_string(i + 1) + ". " + labels[i] + "\n";
    return more ? text + "\n0. More..." : text;
}

class Menus : public FrameworkServer {};

TEST_F(Menus, PagesGoOutInPiecesOf127WithTheirKeys) {
    Start();
    LocalClient* ada = Join("Ada");
    ASSERT_NE(ada, nullptr);

    Page main = Shows(ada, "bot menu");   // no bot: no pause and debug entries
    EXPECT_EQ(main.text, Listed("Select an action:", {"Add a bot", "Command a bot", "Set bot skill level",
                                                      "Use the free camera", "Use the chase camera", "Remove a bot"}));
    EXPECT_EQ(main.pieces, (std::vector<size_t>{127, 8}));
    EXPECT_EQ(main.mask, 63);

    AddBots(1);   // not paused, debugging
    main = Shows(ada, "bot menu");
    EXPECT_EQ(main.text, Listed("Select an action:",
                                {"Add a bot", "Command a bot", "Pause all bots", "Stop debugging all bots",
                                 "Set bot skill level", "Use the free camera", "Use the chase camera", "Remove a bot"}));
    EXPECT_EQ(main.pieces, (std::vector<size_t>{127, 53}));
    EXPECT_EQ(main.mask, 255);

    // A selection without a number selects nothing; taken as the first entry it would add a
    // bot at once, none being pending. The menu stays open.
    auto bots = [&] {
        std::vector<int> numbers;
        for (int i = 1; i <= server_->MaxPlayers(); ++i)
            if (Player(i) && Player(i)->m_bIsBot) numbers.push_back(i);
        return numbers;
    };
    ASSERT_EQ(g_iPendingBots, 0);
    ada->ClearReceived();
    ada->Command("menuselect");
    Frames(2);
    EXPECT_TRUE(ada->Messages().empty());
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(g_iPendingBots, 0);
    EXPECT_EQ(bots(), std::vector<int>{2});

    const Page skill = Shows(ada, "menuselect 5");
    EXPECT_EQ(skill.text, Listed("Choose bot skill level:", {"100 - Best", "80", "60", "50", "40", "20", "0 - Worst"}));
    EXPECT_EQ(skill.pieces, (std::vector<size_t>{82}));
    EXPECT_EQ(skill.mask, 127);
    // Key 0 and a number past the entries do nothing in a skill menu.
    for (const char* line : {"menuselect 10", "menuselect 8", "menuselect 0"}) {
        ada->ClearReceived();
        ada->Command(line);
        EXPECT_TRUE(ada->Messages().empty()) << line;
        EXPECT_TRUE(Queue().empty()) << line;
    }
    // A player who never opened a menu is not answered.
    LocalClient* bob = Join("Bob");
    bob->ClearReceived();
    bob->Command("menuselect 1");
    EXPECT_TRUE(bob->Messages().empty());
    EXPECT_TRUE(Queue().empty());
}

TEST_F(Menus, LongListsPageOnKeyZeroAndSelectionsReachLaterPages) {
    Start(16);
    LocalClient* ada = Join("Ada");   // player 1
    AddBots(12);                       // players 2 .. 13
    std::vector<std::string> names;
    for (int i = 2; i <= 13; ++i) names.push_back(Name(i));

    ada->Command("bot menu");
    Page page = Shows(ada, "menuselect 2");
    EXPECT_EQ(page.text, Listed("Which bot?", std::vector<std::string>(names.begin(), names.begin() + 9), true));
    EXPECT_EQ(page.mask, 1023);

    // Selection 11 on page 1 is the eleventh entry: bot 12.
    EXPECT_EQ(Shows(ada, "menuselect 11").text.rfind("Give a command:\n\n", 0), 0u);
    ada->Command("menuselect 2");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{12, 1, "pause", "*none*"}}));
    g_BotMessageQueue.Clear();

    ada->Command("bot menu");
    ada->Command("menuselect 2");
    page = Shows(ada, "menuselect 10");
    EXPECT_EQ(page.text, Listed("Which bot?", {names[9], names[10], names[11]}));
    EXPECT_EQ(page.mask, 7);
    Shows(ada, "menuselect 1");   // page 2's first entry, the tenth: bot 11
    ada->Command("menuselect 3");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{11, 1, "debug", "*none*"}}));
    g_BotMessageQueue.Clear();

    // Paging past the end, asked by hand, leaves a page with the title alone, whose every
    // answer names nothing; so do numbers of any size.
    ada->Command("bot menu");
    ada->Command("menuselect 2");
    ada->Command("menuselect 10");
    page = Shows(ada, "menuselect 10");
    EXPECT_EQ(page.text, "Which bot?\n\n");
    EXPECT_EQ(page.mask, 0);
    for (const char* line : {"menuselect 1", "menuselect 9", "menuselect 11", "menuselect 0", "menuselect -1",
                             "menuselect 2147483647", "menuselect -2147483648", "menuselect 99999999999",
                             "menuselect -99999999999"}) {
        ada->ClearReceived();
        ada->Command(line);
        EXPECT_TRUE(ada->Messages().empty()) << line;
        EXPECT_TRUE(ada->Prints().empty()) << line;
    }
    EXPECT_TRUE(Queue().empty());
    ada->Command("bot menu");
    ada->Command("menuselect 2");
    for (const char* line : {"menuselect -2147483648", "menuselect 2147483647", "menuselect 99999999999"}) {
        ada->ClearReceived();
        ada->Command(line);
        EXPECT_TRUE(ada->Messages().empty()) << line;
    }
    EXPECT_EQ(Shows(ada, "menuselect 12").text.rfind("Give a command:", 0), 0u);   // still page 1
}

struct SelectionCase {
    std::vector<int> path;   // answers to the main menu and the menus it opens
    std::vector<Posted> posted;
};

TEST_F(Menus, SelectionsRunTheLinesOfTheirEntries) {
    Start();
    AddBots(3);   // players 1 .. 3, debugging, not paused
    LocalClient* ada = Join("Ada");
    const int me = ada->Index();
    ASSERT_EQ(me, 4);
    const std::string firstMindlet = os::FindFiles("Trevik/dlls/behavior_dlls", "*.so").at(0);
    const auto all = [](int sender, const char* command, const char* args) {
        std::vector<Posted> out;
        for (int i = 1; i <= 3; ++i) out.push_back({i, sender, command, args});
        return out;
    };

    const std::vector<SelectionCase> cases = {
        {{2, 3, 2}, {{3, me, "pause", "*none*"}}},          // "bot 3 pause"
        {{2, 1, 3}, {{1, me, "debug", "*none*"}}},          // "bot 1 debug"
        {{2, 2, 4, 2}, {{2, me, "skill", "80"}}},           // "bot 2 skill 80"
        {{2, 2, 4, 7}, {{2, me, "skill", "0"}}},            // "bot 2 skill 0"
        {{2, 2, 1, 1}, {{2, me, "dll", firstMindlet}}},     // "bot 2 dll <first Mindlet>"
        {{3}, all(-1, "pause", "on")},                      // "bot pause on"
        {{4}, all(-1, "debug", "off")},                     // "bot debug off"
        {{5, 1}, all(me, "skill", "100")},                  // "bot all skill 100"
        {{5, 6}, all(me, "skill", "20")},                   // "bot all skill 20"
        {{2, 3, 8}, {}},                                    // past the four commands
        {{2, 8}, {}},                                       // past the three bots
        {{5, 10}, {}},
        {{9}, {}},
    };
    for (const SelectionCase& c : cases) {
        std::string path;
        for (int s : c.path) path += " " + std::to_string(s);
        g_BotMessageQueue.Clear();
        Choose(ada, c.path);
        EXPECT_EQ(Queue(), c.posted) << "selections" << path;
    }
    g_BotMessageQueue.Clear();

    // The paused bot's and the debugging bot's entries read the other way, and run the other
    // line; the first bot's state names the entries for all.
    Bot(1)->m_bPaused = 1;
    Bot(1)->m_bDebug = 0;
    EXPECT_NE(Shows(ada, "bot menu").text.find("3. Unpause all bots\n4. Start debugging all bots\n"), std::string::npos);
    ada->Command("menuselect 3");
    EXPECT_EQ(Queue(), all(-1, "pause", "off"));
    g_BotMessageQueue.Clear();
    Choose(ada, {4});
    EXPECT_EQ(Queue(), all(-1, "debug", "on"));
    g_BotMessageQueue.Clear();
    ada->Command("bot menu");
    ada->Command("menuselect 2");
    EXPECT_EQ(Shows(ada, "menuselect 1").text,
              Listed("Give a command:", {"Load a behavior DLL", "Unpause the bot", "Start debugging the bot", "Set skill level"}));
}

TEST_F(Menus, SelectionsThatAddRemoveAndWatch) {
    Start();
    AddBots(3);
    LocalClient* ada = Join("Ada");
    CBasePlayer* viewer = Player(ada);

    Choose(ada, {1});   // "bot add"
    EXPECT_NE(Player(5), nullptr);
    EXPECT_TRUE(Player(5)->m_bIsBot);

    ada->Command("bot menu");
    const Page remove = Shows(ada, "menuselect 8");
    EXPECT_EQ(remove.text, Listed("Remove which bot?", {Name(1), Name(2), Name(3), Name(5)}));
    ada->Command("menuselect 2");   // "bot remove 2"
    Frames(1);
    EXPECT_EQ(Player(2), nullptr);

    // The follow list holds the players who can be hurt, not the one asking.
    ada->Command("bot menu");
    const Page follow = Shows(ada, "menuselect 7");
    EXPECT_EQ(follow.text, Listed("Follow which player?", {Name(1), Name(3), Name(5)}));
    ada->Command("menuselect 2");   // "bot chasecam 3"
    ASSERT_NE(viewer->m_pChaseCam, nullptr);
    EXPECT_EQ(CountEntities("entity_chasecam"), 1u);
    Frames(2);
    ada->Command("bot menu");
    EXPECT_EQ(Shows(ada, "menuselect 7").text,
              Listed("Follow which player?", {"Stop using the chase cam", Name(1), Name(3), Name(5)}));
    ada->Command("menuselect 1");   // "bot chasecam off"
    EXPECT_EQ(viewer->m_pChaseCam, nullptr);
    Frames(1);
    EXPECT_EQ(CountEntities("entity_chasecam"), 0u);

    Choose(ada, {6});   // "bot freecam on"
    ASSERT_NE(viewer->m_pFreeCam, nullptr);
    Choose(ada, {6});   // "bot freecam off"
    EXPECT_EQ(viewer->m_pFreeCam, nullptr);
}

TEST_F(Menus, TheChosenBotIsSharedAndMayHaveLeft) {
    Start();
    AddBots(3);
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");

    // Ada chooses bot 3, Bob then bot 2: Ada's "Pause the bot" pauses bot 2.
    ada->Command("bot menu");
    ada->Command("menuselect 2");
    ada->Command("menuselect 3");
    bob->Command("bot menu");
    bob->Command("menuselect 2");
    bob->Command("menuselect 2");
    ada->Command("menuselect 2");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{2, ada->Index(), "pause", "*none*"}}));
    g_BotMessageQueue.Clear();

    // Bot 3 leaves after the list was shown: its commands read as for no bot at all, and the
    // line still goes out (the order waits for a bot 3).
    ada->Command("bot menu");
    ada->Command("menuselect 2");
    server_->Console("bot remove 3");
    Frames(1);
    ASSERT_EQ(Player(3), nullptr);
    EXPECT_EQ(Shows(ada, "menuselect 3").text,
              Listed("Give a command:", {"Load a behavior DLL", "Pause the bot", "Start debugging the bot", "Set skill level"}));
    ada->Command("menuselect 3");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{3, ada->Index(), "debug", "*none*"}}));
}

TEST_F(Menus, TheMindletMenuListsTheFolder) {
    Start();
    AddBots(1);
    LocalClient* ada = Join("Ada");
    const fs::path mindlets = "Trevik/dlls/behavior_dlls";
    fs::remove(mindlets);   // the test's own, empty folder instead of the shipped one
    fs::create_directory(mindlets);

    // Main menu, "Command a bot", bot 1, "Load a behavior DLL".
    const auto open = [&] {
        ada->Command("bot menu");
        ada->Command("menuselect 2");
        ada->Command("menuselect 1");
        return Shows(ada, "menuselect 1");
    };
    const Page empty = open();
    EXPECT_EQ(empty.text, "Load behavior DLL:\n\n");
    EXPECT_EQ(empty.mask, 0);
    ada->Command("menuselect 1");
    EXPECT_TRUE(Queue().empty());

    // Names as long as a file name can be. Nine fill a page with nothing more to show.
    std::vector<std::string> names;
    for (char c = 'a'; c < 'a' + 10; ++c) names.push_back(std::string(252, c) + ".so");
    for (int i = 0; i < 9; ++i) std::ofstream(mindlets / names[i]) << "";
    const Page nine = open();
    EXPECT_EQ(nine.text, Listed("Load behavior DLL:", std::vector<std::string>(names.begin(), names.begin() + 9)));
    EXPECT_EQ(nine.mask, 511);

    // A tenth: nine full labels and "More" on a page of 19 pieces.
    std::ofstream(mindlets / names[9]) << "";
    const Page full = open();
    EXPECT_EQ(full.text, Listed("Load behavior DLL:", std::vector<std::string>(names.begin(), names.begin() + 9), true));
    EXPECT_EQ(full.text.size(), 2362u);
    EXPECT_EQ(full.pieces.size(), 19u);
    EXPECT_EQ(full.pieces.back(), 76u);
    EXPECT_EQ(full.mask, 1023);
    EXPECT_EQ(Shows(ada, "menuselect 10").text, Listed("Load behavior DLL:", {names[9]}));
    ada->Command("menuselect 1");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, ada->Index(), "dll", names[9]}}));
}

}  // namespace
}  // namespace trevik::testing
