// The module hosts with the engine in this process: the real Trevik.so (which this program
// links too, so that it can look at the players) and real module libraries in the test's game
// folder: the recording module, and the shipped VoskStat module writing to a plain listener.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/vosk_monitor.h"
#include "game/bot/bot.h"
#include "game/modules/tests/module_game_folder.h"
#include "platform/engine/server/server.h"
#include "platform/os/tcp.h"

namespace {

namespace fs = module_test::fs;
namespace tcp = trevik::os::tcp;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

const char* const kSettings[] = {"TREVIK_TEST_CONTROL_AT_LOAD", "TREVIK_TEST_CONTROL_LINES", "TREVIK_TEST_QUEUE_ON",
                                 "TREVIK_TEST_MONITOR_QUERY"};

// Each test runs in a process of its own, as CTest runs them: the hosts and the modules they
// loaded last as long as the process.
class ModuleServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
        previous_ = fs::current_path();
        fs::current_path(folder_.Path());
        setenv("TREVIK_TEST_MODULE_LOG", folder_.Log().c_str(), 1);
        for (const char* setting : kSettings) unsetenv(setting);
    }
    void TearDown() override {
        server_.reset();
        if (listener_ >= 0) tcp::Close(listener_);
        if (stream_ >= 0) tcp::Close(stream_);
        for (const char* setting : kSettings) unsetenv(setting);
        fs::current_path(previous_);
        folder_.Remove();
    }

    void Start(int maxPlayers = 8, const std::string& map = "arena") {
        ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 7;
        options.maxPlayers = maxPlayers;
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        server_->Console("map " + map);
    }

    CBasePlayer* Player(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free && e->privateData ? static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(e->privateData))
                                               : nullptr;
    }
    CBot* Bot(int i) const {
        CBasePlayer* p = Player(i);
        return p && p->m_bIsBot ? static_cast<CBot*>(p) : nullptr;
    }
    int BotCount() const {
        int n = 0;
        for (int i = 1; i <= server_->MaxPlayers(); ++i) n += Bot(i) ? 1 : 0;
        return n;
    }
    size_t Count(const std::string& prefix) const { return folder_.LogLines(prefix).size(); }

    // A plain listener standing in for the logger; the stat module connects to it.
    void Listen() {
        std::string error;
        listener_ = tcp::Listen(0, true, &error);
        ASSERT_GE(listener_, 0) << error;
        setenv("TREVIK_STAT_PORT", std::to_string(tcp::BoundPort(listener_)).c_str(), 1);
    }
    // Everything the stream carried so far.
    std::string Received() {
        if (stream_ < 0) stream_ = tcp::Accept(listener_);
        if (stream_ < 0) return received_;
        char chunk[4096];
        for (ssize_t n; (n = tcp::Receive(stream_, chunk, sizeof chunk)) > 0;) received_.append(chunk, n);
        return received_;
    }
    // The stat lines that went out since the last call.
    std::vector<std::string> NewStatLines() {
        const std::string all = Received();
        std::vector<std::string> lines;
        std::istringstream in(all.substr(consumed_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        consumed_ = all.size();
        return lines;
    }

    module_test::ModuleFolder folder_;
    fs::path previous_;
    std::unique_ptr<Server> server_;
    int listener_ = -1, stream_ = -1;
    std::string received_;
    size_t consumed_ = 0;
};

std::string Stat(const std::string& type, int number, const std::string& elements = "") {
    return "<Stat><Type>" + type + "</Type><Number>" + std::to_string(number) + "</Number>" + elements + "</Stat>";
}
std::string Named(const std::string& type, int number, const std::string& name) {
    return Stat(type, number, "<Name>" + name + "</Name>");
}
std::string Counter(int number, const std::string& name, const std::string& value) {
    return Stat("UpdatePlayerStat", number, "<StatName>" + name + "</StatName><StatValue>" + value + "</StatValue>");
}

// Each bot's spawn asks for one more bot. The lines queued while the poll runs its lines wait
// for the next poll, so one bot joins per frame instead of the server filling in one frame.
TEST_F(ModuleServer, LinesQueuedWhileThePollRunsWaitForTheNextPoll) {
    folder_.AddRecording("VoskControl", "control.so");
    folder_.AddRecording("VoskDebug", "debug.so");
    setenv("TREVIK_TEST_QUEUE_ON", "DebugMessage:bot add 1", 1);
    Start();
    server_->Console("bot add 1");   // its spawn queues a line before the control host exists
    ASSERT_EQ(BotCount(), 1);
    ASSERT_EQ(Count("control ListenForCommands"), 0u);
    server_->RunFrame();
    EXPECT_EQ(Count("control ListenForCommands"), 1u);
    EXPECT_EQ(BotCount(), 2);
    server_->RunFrame();
    server_->RunFrame();
    EXPECT_EQ(BotCount(), 4);
    EXPECT_EQ(Count("control ListenForCommands"), 3u);
}

// However many bots think in a frame, the modules are asked once per game time; and on the
// next map as well.
TEST_F(ModuleServer, ModulesArePolledOncePerFrameAlsoAfterAMapChange) {
    folder_.AddRecording("VoskControl", "control.so");
    setenv("TREVIK_TEST_QUEUE_ON", "ListenForCommands:echo polled", 1);
    Start();
    server_->Console("bot add 3");
    server_->Advance(1.5);
    ASSERT_EQ(BotCount(), 3);
    const size_t before = Count("control ListenForCommands");
    for (int i = 0; i < 5; ++i) server_->RunFrame();
    EXPECT_EQ(Count("control ListenForCommands"), before + 5);

    server_->Console("map depot");
    ASSERT_EQ(server_->MapName(), "depot");
    server_->ClearOutput();
    const size_t atMapStart = Count("control ListenForCommands");
    for (int i = 0; i < 5; ++i) server_->RunFrame();
    EXPECT_EQ(Count("control ListenForCommands"), atMapStart + 5);
    EXPECT_GE(server_->CountOutput("polled"), 4u);   // each poll runs what the previous one queued
}

// The first signal line of the process makes the debug host, which resets its modules once;
// then every line reaches every module, first-loaded first, unchanged.
TEST_F(ModuleServer, FirstSignalLineResetsTheDebugModulesOnce) {
    folder_.AddRecording("VoskDebug", "b.so");
    folder_.AddRecording("VoskDebug", "a.so");
    Start();
    EXPECT_TRUE(folder_.LogLines().empty());
    server_->Console("bot add 2");
    server_->Advance(1.0);
    ASSERT_EQ(BotCount(), 2);
    std::vector<std::string> calls;
    for (const std::string& line : folder_.LogLines())
        if (line.find(" Attach") == std::string::npos) calls.push_back(line);
    const std::vector<std::string> expected = {"a Reset", "b Reset", "a DebugMessage 1 spawn", "b DebugMessage 1 spawn",
                                               "a DebugMessage 2 spawn", "b DebugMessage 2 spawn"};
    EXPECT_EQ(calls, expected);
}

// Every player, human or bot, every frame; the bot also from its think, where its weapon
// shows even while it is dead. The call-backs answer from the live game.
TEST_F(ModuleServer, MonitorModuleSeesEveryPlayerEveryFrame) {
    folder_.AddRecording("VoskMonitor", "monitor.so");
    setenv("TREVIK_TEST_MONITOR_QUERY", "1", 1);
    Start();
    server_->Console("bot add 1");
    server_->Advance(0.5);
    trevik::engine::LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    const int human = ada->Index();
    server_->Advance(0.5);
    CBasePlayer* player = Player(human);
    CBot* bot = Bot(1);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bot, nullptr);

    const size_t humanBefore = Count("monitor PlayerUpdate " + std::to_string(human) + " ");
    const size_t botBefore = Count("monitor PlayerUpdate 1 ");
    for (int i = 0; i < 10; ++i) server_->RunFrame();
    EXPECT_EQ(Count("monitor PlayerUpdate " + std::to_string(human) + " "), humanBefore + 10);
    EXPECT_EQ(Count("monitor PlayerUpdate 1 "), botBefore + 20);   // its think and its pre-think

    // Cut toward zero; the view pitch turned so that up is positive.
    player->pev->origin = Vec3(10.9f, -3.7f, 0.2f);
    player->pev->health = 99.6f;
    player->pev->viewAngles = Vec3(20.0f, 45.5f, 0.0f);
    ada->SetMove(Vec3(20.0f, 45.5f, 0.0f), 0, 0, 0, 0);
    folder_.Remove();   // only what follows
    fs::create_directories(folder_.Path());
    server_->RunFrame();
    const std::string prefix = "monitor PlayerUpdate " + std::to_string(human) + " ";
    ASSERT_EQ(folder_.LogLines(prefix).size(), 1u);
    EXPECT_EQ(folder_.LogLines(prefix)[0], prefix + "10 -3 0 99 45.5 -20 weapon_9mmhandgun");
    const std::string query = "monitor Query " + std::to_string(human) + " ";
    ASSERT_EQ(folder_.LogLines(query).size(), 1u);
    EXPECT_EQ(folder_.LogLines(query)[0], query + "bot=0 mindlet=*none* team= name=Ada kills=0 deaths=0 map=arena "
                                                  "type=deathmatch");
    const std::vector<std::string> botQueries = folder_.LogLines("monitor Query 1 ");
    ASSERT_FALSE(botQueries.empty());
    EXPECT_EQ(botQueries[0], "monitor Query 1 bot=1 mindlet=unknown team= name=" + std::string(bot->pev->netName) +
                                 " kills=0 deaths=0 map=arena type=deathmatch");

    // A dead human has no weapon to show; a dead bot's think still shows its own.
    bot->pev->health = 0.0f;
    player->pev->health = 0.0f;
    folder_.Remove();
    fs::create_directories(folder_.Path());
    server_->RunFrame();
    const std::vector<std::string> dead = folder_.LogLines(prefix);
    ASSERT_FALSE(dead.empty());
    EXPECT_NE(dead[0].find(" 0 45.5 -20 *none*"), std::string::npos) << dead[0];
    const std::vector<std::string> botLines = folder_.LogLines("monitor PlayerUpdate 1 ");
    ASSERT_FALSE(botLines.empty());
    EXPECT_NE(botLines[0].find(" weapon_9mmhandgun"), std::string::npos) << botLines[0];
}

// The call-backs for numbers that name no player.
TEST_F(ModuleServer, MonitorCallBacksForNumbersWithoutAPlayer) {
    Start();
    server_->Console("bot add 1");
    server_->Advance(0.5);
    void* game = dlopen("Trevik/dlls/Trevik.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(game, nullptr);
    auto mindlet = reinterpret_cast<VOSKMONITOR_MindletName_fn>(dlsym(game, "VOSKMONITOR_MindletName"));
    auto kills = reinterpret_cast<VOSKMONITOR_PlayerKills_fn>(dlsym(game, "VOSKMONITOR_PlayerKills"));
    auto name = reinterpret_cast<VOSKMONITOR_PlayerName_fn>(dlsym(game, "VOSKMONITOR_PlayerName"));
    auto team = reinterpret_cast<VOSKMONITOR_PlayerTeam_fn>(dlsym(game, "VOSKMONITOR_PlayerTeam"));
    auto isBot = reinterpret_cast<VOSKMONITOR_IsPlayerBot_fn>(dlsym(game, "VOSKMONITOR_IsPlayerBot"));
    ASSERT_TRUE(mindlet && kills && name && team && isBot);
    for (int number : {0, -1, 5, 9, 33, 1 << 30}) {
        SCOPED_TRACE(number);
        EXPECT_STREQ(mindlet(number), "*none*");
        EXPECT_STREQ(name(number), "*none*");
        EXPECT_STREQ(team(number), "*none*");
        EXPECT_EQ(kills(number), 0);
        EXPECT_EQ(isBot(number), 0);
    }
    Bot(1)->m_iStatKills = 3;
    EXPECT_EQ(kills(1), 3);
    dlclose(game);
}

// A bot made is reported under the name it plays under: the engine's clean-up of the formed
// name and its making it unique come first.
TEST_F(ModuleServer, ABotIsReportedUnderTheNameItPlaysUnder) {
    folder_.AddRecording("VoskStat", "s.so");
    fs::remove(folder_.Path() / "Trevik" / "bot_names.txt");   // a link to the staged list
    std::ofstream(folder_.Path() / "Trevik" / "bot_names.txt", std::ios::binary) << "Bo \"q\" \\back";
    Start();
    ASSERT_NE(server_->ConnectLocal("Bo 'q' /back (Bot 3)"), nullptr);   // player 1
    server_->Console("bot add 2");
    server_->Advance(1.0);
    const struct {
        int number;
        std::string name;
    } cases[] = {{2, "Bo 'q' /back (Bot 2)"}, {3, "(1)Bo 'q' /back (Bot 3)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_NE(Bot(c.number), nullptr);
        EXPECT_EQ(Bot(c.number)->pev->netName, c.name);
        const std::string prefix = "s UpdatePlayerName " + std::to_string(c.number) + " ";
        const std::vector<std::string> reported = folder_.LogLines(prefix);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), prefix + c.name);
    }
}

// A human's and a bot's reports as the shipped module writes them: on the first pre-think the
// announcement, in order; a bot's name (already sent when it was made) and its Mindlet as they
// stand then; later only the stats that grew, each once with its total.
TEST_F(ModuleServer, StatStreamAnnouncesEachPlayerOnceThenItsChanges) {
    folder_.AddShipped("VoskStat");
    Listen();
    Start();
    server_->Console("bot add 1");
    server_->Console("bot 1 dll inert.so");   // runs in the bot's first think, before its pre-think
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    const std::string botName = bot->pev->netName;
    ASSERT_EQ(Received().substr(0, 5), "start");
    received_.erase(0, 5);
    EXPECT_EQ(NewStatLines(), std::vector<std::string>{Named("UpdatePlayerName", 1, botName)});

    server_->RunFrame();
    const std::vector<std::string> botAnnounced = {
        Named("UpdatePlayerBehavior", 1, "inert.so"),
        Stat("AddPlayer", 1),
        Counter(1, "kills", "0"),
        Counter(1, "deaths", "0"),
        Counter(1, "suicides", "0"),
        Counter(1, "friendly_kills", "0"),
        Named("UpdatePlayerName", 1, botName),
        Named("UpdatePlayerBehavior", 1, "inert.so"),
        Named("UpdatePlayerTeam", 1, "none"),
    };
    EXPECT_EQ(NewStatLines(), botAnnounced);

    trevik::engine::LocalClient* human = server_->ConnectLocal("A<b&c");
    ASSERT_NE(human, nullptr);
    const int n = human->Index();
    server_->RunFrame();
    const std::vector<std::string> humanAnnounced = {
        Stat("AddPlayer", n),
        Counter(n, "kills", "0"),
        Counter(n, "deaths", "0"),
        Counter(n, "suicides", "0"),
        Counter(n, "friendly_kills", "0"),
        Named("UpdatePlayerName", n, "A<b&c"),
        Named("UpdatePlayerBehavior", n, "Human"),
        Named("UpdatePlayerTeam", n, "none"),
    };
    EXPECT_EQ(NewStatLines(), humanAnnounced);
    server_->RunFrame();
    EXPECT_TRUE(NewStatLines().empty());

    // Two kills between two reports are one report of the total; a suicide (the game's own
    // count of it) touches no other stat.
    bot->m_iStatKills = 2;
    human->Command("kill");
    ASSERT_EQ(Player(n)->m_iStatSuicides, 1);
    server_->RunFrame();
    const std::vector<std::string> changes = NewStatLines();
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Counter(1, "kills", "2")), 1) << ::testing::PrintToString(changes);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Counter(n, "suicides", "1")), 1);
    EXPECT_EQ(changes.size(), 2u) << ::testing::PrintToString(changes);
    server_->RunFrame();
    EXPECT_TRUE(NewStatLines().empty());
}

// In team play the team is the one the game rules give the player.
TEST_F(ModuleServer, StatStreamReportsTheRulesTeamInTeamPlay) {
    folder_.AddShipped("VoskStat");
    Listen();
    Start();
    server_->Console("mp_teamplay 1");
    server_->Console("map arena");
    server_->Console("bot add 1");
    server_->RunFrame();
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    const std::string team = bot->m_szTeamName;
    ASSERT_FALSE(team.empty());
    const std::vector<std::string> lines = NewStatLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Named("UpdatePlayerTeam", 1, team));
}

// Modules are found once: a library put into the folder after its host was made is not seen.
TEST_F(ModuleServer, LibraryAddedAfterTheHostWasMadeIsNotLoaded) {
    folder_.AddRecording("VoskMonitor", "first.so");
    Start();
    server_->Console("bot add 1");
    server_->Advance(0.5);
    ASSERT_GT(Count("first PlayerUpdate 1"), 0u);
    folder_.AddRecording("VoskMonitor", "late.so");
    server_->Advance(0.5);
    EXPECT_EQ(Count("late "), 0u);
    EXPECT_FALSE(server_->OutputContains("late.so"));
}

}  // namespace
