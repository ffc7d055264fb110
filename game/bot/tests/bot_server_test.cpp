// The bots on the real server: the engine runs in this process and loads the real Trevik.so,
// whose message queue and pending count this test can look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "game/bot/tests/framework_server.h"
#include "platform/game/beam.h"
#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"

namespace fs = std::filesystem;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

namespace {

using trevik::testing::Posted;
using trevik::testing::Queue;
using trevik::testing::ResetBotRuntime;

// A game folder of its own: the shipped maps and libraries, and this test's bot_names.txt.
class BotServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = trevik::testing::MakeFrameworkFolder("trevik_bots");
        previous_ = fs::current_path();
        fs::current_path(folder_);   // the game library opens its files relative to here
        ResetBotRuntime();   // a fresh server in this same process starts counting anew
        trevik::engine::FillEngineApi(&engine_);
    }

    void TearDown() override {
        server_.reset();
        g_BotMessageQueue.Clear();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    void WriteNames(const std::string& text) {
        std::ofstream(folder_ / "Trevik" / "bot_names.txt", std::ios::binary) << text;
    }

    // A server of its own (any earlier one of this test goes first) on the arena map.
    void Start(int maxPlayers = 8, const std::string& extra = "", int fps = 30) {
        server_.reset();
        ResetBotRuntime();
        ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 7;
        options.maxPlayers = maxPlayers;
        options.fps = fps;
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        if (!extra.empty()) server_->Console(extra);
        server_->Console("map arena");
        ASSERT_EQ(server_->MapName(), "arena");
    }

    // The bots in the game by player number.
    std::vector<int> Bots() const {
        std::vector<int> out;
        for (int i = 1; i <= server_->MaxPlayers(); ++i) {
            Edict* e = server_->EntityOfIndex(i);
            if (e && !e->free && (e->v.flags & kFlFakeClient) && e->privateData) out.push_back(i);
        }
        return out;
    }
    CBot* Bot(int i) const {
        return static_cast<CBot*>(static_cast<CBaseEntity*>(server_->EntityOfIndex(i)->privateData));
    }
    std::string Name(int i) const { return server_->EntityOfIndex(i)->v.netName; }
    std::string Key(int i, const char* key) {
        Edict* e = server_->EntityOfIndex(i);
        return engine_.InfoKeyValue(engine_.GetInfoKeyBuffer(e), key);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) server_->RunFrame();
    }
    // Output lines printed since the last ClearOutput.
    std::vector<std::string> Lines() const { return server_->Output(); }
    // The texts of the "TextMsg" messages a client received, in order.
    static std::vector<std::string> Texts(const trevik::engine::LocalClient* client) {
        std::vector<std::string> out;
        for (const auto& m : client->MessagesNamed("TextMsg")) out.push_back(m.Text(1));
        return out;
    }
    size_t CountEntities(const std::string& className) const {
        size_t n = 0;
        for (Edict* e = server_->FindEntity(className); e; e = server_->FindEntity(className, e)) ++n;
        return n;
    }

    fs::path folder_, previous_;
    EngineApi engine_{};
    std::unique_ptr<Server> server_;
    trevik::engine::LocalClient* me_ = nullptr;
};

TEST_F(BotServer, BotsAreNamedFromTheListWithTheirNumberAndModel) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot add 5");
    server_->Advance(2.0);
    ASSERT_EQ(Bots(), (std::vector<int>{1, 2, 3, 4, 5}));

    std::vector<std::string> base;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = Name(i), suffix = " (Bot " + std::to_string(i) + ")";
        ASSERT_GT(name.size(), suffix.size()) << name;
        ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
        base.push_back(name.substr(0, name.size() - suffix.size()));
    }
    EXPECT_EQ(std::set<std::string>(base.begin(), base.begin() + 3), (std::set<std::string>{"Ann", "Bea", "Cid"}));
    EXPECT_EQ(base[3], base[0]);
    EXPECT_EQ(base[4], base[1]);

    const char* models[] = {"barney", "gina", "gman", "gordon", "helmet"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Key(i, "model"), models[i - 1]) << i;
        for (const char* colour : {"topcolor", "bottomcolor"}) {
            const int c = std::atoi(Key(i, colour).c_str());
            EXPECT_TRUE(c >= 0 && c <= 50 && !Key(i, colour).empty()) << colour << " " << Key(i, colour);
        }
        const CBot* bot = Bot(i);
        EXPECT_EQ(bot->m_iPlayerNum, i);
        EXPECT_EQ(bot->m_bIsBot, 1);
        EXPECT_EQ(bot->m_bPaused, 0);
        EXPECT_EQ(bot->m_bDebug, 1);
        EXPECT_EQ(bot->m_iSkill, 100);
        EXPECT_STREQ(bot->m_szMindletName, "unknown");
        EXPECT_EQ(bot->pev->flags & ~(kFlOnGround | kFlDucking), kBotSpawnFlags);
    }
}

TEST_F(BotServer, PendingBotsArePacedByGameTimeAlsoAfterAMapChange) {
    WriteNames("Ann\nBea\nCid");
    // A paced add comes in the first frame more than 0.25 s after the previous one: at 90 fps
    // that pins the interval to a ninetieth of a second.
    for (const int fps : {30, 90}) {
        SCOPED_TRACE(fps);
        const double frame = 1.0 / fps;
        Start(16, "", fps);
        // Frames until the bots number `count`; answers the game time of that frame.
        const auto until = [&](size_t count) {
            for (int i = 0; i < 3 * fps && Bots().size() < count; ++i) Frames(1);
            EXPECT_EQ(Bots().size(), count);
            return server_->Time();
        };
        server_->Console("bot add 3");
        EXPECT_EQ(Bots().size(), 1u);   // the first at once
        EXPECT_EQ(g_iPendingBots, 2);
        Frames(1);
        EXPECT_EQ(Bots().size(), 2u);   // the first bot's first cycle adds the second
        double last = g_flLastBotAdd;
        EXPECT_EQ(last, server_->Time());
        double at = until(3);
        EXPECT_GT(at - last, 0.25 - 1e-6);
        EXPECT_LE(at - frame - last, 0.25 + 1e-6);
        EXPECT_EQ(g_iPendingBots, 0);

        server_->Console("bot add 3");   // none pending: one at once, two to come
        EXPECT_EQ(Bots().size(), 4u);
        server_->Console("bot add 3");   // two pending: none at once, five to come
        EXPECT_EQ(Bots().size(), 4u);
        EXPECT_EQ(g_iPendingBots, 5);
        for (const char* line : {"bot add 0", "bot add -2", "bot add x"}) {
            server_->Console(line);
            EXPECT_EQ(g_iPendingBots, 5) << line;
        }
        // Four bots think in every frame, yet each paced add waits its 0.25 s.
        last = g_flLastBotAdd;
        for (size_t count = 5; count <= 9; ++count) {
            at = until(count);
            EXPECT_GT(at - last, 0.25 - 1e-6) << count;
            EXPECT_LE(at - frame - last, 0.25 + 1e-6) << count;
            last = at;
        }
        EXPECT_EQ(g_iPendingBots, 0);

        const double before = server_->Time();
        server_->Console("map arena");
        EXPECT_GT(server_->Time(), before - 1e-9);   // the clock goes on
        server_->Console("bot add 2");
        EXPECT_EQ(Bots().size(), 10u);
        server_->Advance(0.5);
        EXPECT_EQ(Bots().size(), 11u);
    }
}

// With no bot left in the game nothing would run the pending adds: a new add starts afresh.
TEST_F(BotServer, AddsStillWorkAfterTheOnlyBotLeftBeforeThePendingOnesCame) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot add 3");
    server_->Console("bot remove 1");
    server_->Advance(1.0);
    ASSERT_TRUE(Bots().empty());

    server_->Console("bot add");
    EXPECT_EQ(Bots().size(), 1u);   // at once, as if nothing were pending
    EXPECT_EQ(g_iPendingBots, 0);
    server_->Advance(1.0);
    EXPECT_EQ(Bots().size(), 1u);
    server_->Console("bot add 2");
    server_->Advance(1.0);
    EXPECT_EQ(Bots().size(), 3u);
}

// Pending adds never outnumber the free slots: a full server ends them, a freed slot stays
// free for a human, and a refused fake client leaves the bot count as it was.
TEST_F(BotServer, AddsStopWhenTheServerIsFull) {
    WriteNames("Ann\nBea\nCid");
    Start(4);
    trevik::engine::LocalClient* me = server_->ConnectLocal("Human");
    ASSERT_NE(me, nullptr);
    server_->ClearOutput();
    me->Command("bot add 99999999999");
    EXPECT_EQ(g_iPendingBots, 2);   // three free slots, one of them filled at once
    server_->Advance(2.0);
    EXPECT_EQ(Bots().size(), 3u);
    EXPECT_EQ(g_iPendingBots, 0);
    EXPECT_EQ(server_->CountOutput("NULL Ent in CREATE_FAKE_CLIENT!"), 0u);

    server_->Console("bot remove 2");
    server_->Advance(2.0);
    EXPECT_EQ(Bots().size(), 2u);
    EXPECT_NE(server_->ConnectLocal("Second"), nullptr);

    // Full: the engine refuses the fake client; the refusal is said once per add.
    const int counter = g_iBotCounter;
    for (const char* line : {"addbot", "bot add 5", "bot add"}) {
        server_->ClearOutput();
        me->Command(line);
        server_->Advance(1.0);
        EXPECT_EQ(server_->CountOutput("NULL Ent in CREATE_FAKE_CLIENT!"), 1u) << line;
        EXPECT_EQ(g_iBotCounter, counter) << line;
        EXPECT_EQ(g_iPendingBots, 0) << line;
        EXPECT_EQ(Bots().size(), 2u) << line;
    }

    // A human takes the slot a pending bot waited for: that add is dropped, not refused.
    for (int i : Bots()) server_->Console("bot remove " + std::to_string(i));
    server_->Advance(0.5);
    ASSERT_TRUE(Bots().empty());
    server_->ClearOutput();
    me->Command("bot add 3");
    EXPECT_EQ(Bots().size(), 1u);
    EXPECT_EQ(g_iPendingBots, 1);
    ASSERT_NE(server_->ConnectLocal("Third"), nullptr);
    server_->Advance(1.0);
    EXPECT_EQ(Bots().size(), 1u);
    EXPECT_EQ(g_iPendingBots, 0);
    EXPECT_EQ(server_->CountOutput("NULL Ent in CREATE_FAKE_CLIENT!"), 0u);
}

TEST_F(BotServer, AShotBotDiesAndRespawnsSomeSecondsLater) {
    WriteNames("Ann");
    Start();
    server_->Console("bot add");
    server_->Advance(0.5);
    ASSERT_EQ(Bots(), std::vector<int>{1});
    CBot* bot = Bot(1);
    const float movingBefore = bot->m_flStatTotalTime;
    EXPECT_GT(movingBefore, 0.3f);

    EntVars* world = &server_->EntityOfIndex(0)->v;
    bot->TakeDamage(world, world, 1000.0f, kDmgGeneric);
    EXPECT_FALSE(bot->IsAlive());
    const double killed = server_->Time();
    const float totalWhileDead = bot->m_flStatTotalTime;

    // Respawnable once the body has fallen; the attack press, and so the respawn, comes 4 s
    // after that change.
    double respawnable = 0.0, respawned = 0.0;
    for (int i = 0; i < 15 * 30 && respawned == 0.0; ++i) {
        Frames(1);
        if (respawnable == 0.0 && bot->pev->deadState == kDeadRespawnable) {
            respawnable = server_->Time();
            EXPECT_EQ(bot->m_flDeathTime, respawnable);
        }
        if (bot->IsAlive()) respawned = server_->Time();
        else EXPECT_EQ(bot->m_flStatTotalTime, totalWhileDead);   // no think cycle while dead
    }
    EXPECT_GT(respawnable, killed + 0.5);
    EXPECT_GT(respawned - respawnable, 4.0);
    EXPECT_LE(respawned - respawnable, 4.0 + 1.0 / 30 + 1e-6);

    Frames(1);
    ASSERT_EQ(Bot(1), bot);
    EXPECT_TRUE(bot->IsAlive());
    EXPECT_EQ(bot->pev->deadState, kDeadNo);
    EXPECT_GT(bot->pev->health, 0.0f);
    EXPECT_EQ(bot->pev->flags & ~(kFlOnGround | kFlDucking), kBotSpawnFlags);
    // The first cycle after the respawn counts the time spent dead.
    EXPECT_GT(bot->m_flStatTotalTime, totalWhileDead + 5.0f);
    EXPECT_NEAR(bot->m_flNextItemScan, std::ceil(respawned) + 0.1, 1e-4);   // player 1
}

TEST_F(BotServer, AnUndamageableBotIsMadeDeadAndItsCycleStopsThere) {
    WriteNames("Ann");
    Start();
    server_->Console("bot add");
    server_->Advance(0.5);
    CBot* bot = Bot(1);
    const double last = bot->m_flLastThinkTime;
    bot->pev->takeDamage = kDamageNo;
    bot->m_iWeaponVolume = 400;   // its entry in the list of client sounds
    server_->Console("bot 1 pause on");
    const std::vector<Posted> waiting = {{1, -1, "pause", "on"}};
    Frames(3);
    EXPECT_EQ(bot->pev->deadState, kDeadDead);
    EXPECT_EQ(bot->pev->health, 0.0f);
    EXPECT_EQ(bot->m_iWeaponVolume, 0);
    EXPECT_EQ(bot->m_flLastThinkTime, last);   // nothing after the dead-state step ran
    EXPECT_EQ(Queue(), waiting);               // orders wait while the bot is dead
    EXPECT_EQ(bot->m_bPaused, 0);

    // Damageable again but not alive: shrunk to nothing, and the cycle still stops.
    bot->pev->takeDamage = kDamageAim;
    Frames(1);
    EXPECT_EQ(bot->pev->mins, Vec3());
    EXPECT_EQ(bot->pev->maxs, Vec3());
    EXPECT_EQ(bot->m_flLastThinkTime, last);
    EXPECT_EQ(Queue(), waiting);
}

// The in-world test agrees with the engine's clamp of 2000 on each velocity component; a bot
// that is out of the world leaves as a client does: notice, the rules' clean-up, slot freed.
TEST_F(BotServer, ABotAtTheVelocityClampStaysOneFasterLeavesAsAClient) {
    WriteNames("Ann\nBea");
    Start();
    trevik::engine::LocalClient* me = server_->ConnectLocal("Human");
    ASSERT_NE(me, nullptr);
    server_->Console("bot add 2");
    server_->Advance(1.0);
    ASSERT_EQ(Bots().size(), 2u);
    const int stays = Bots()[0], leaves = Bots()[1];
    const std::string name = Name(leaves);
    const size_t crowbars = CountEntities("weapon_crowbar");   // every player carries one

    // The fall ends in a fatal landing, so it comes last.
    for (const Vec3& velocity : {Vec3(2000, 0, 0), Vec3(0, -2000, 0), Vec3(0, 0, -2000)}) {
        Bot(stays)->pev->velocity = velocity;
        Frames(1);
        ASSERT_EQ(Bots(), (std::vector<int>{stays, leaves}))
            << velocity.x << " " << velocity.y << " " << velocity.z;
    }

    me->ClearReceived();
    Bot(leaves)->pev->velocity = Vec3(0, 0, -2000.5f);
    Frames(1);
    EXPECT_EQ(Bots(), std::vector<int>{stays});
    const std::vector<std::string> texts = Texts(me);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "- " + name + " has left the game\n"), texts.end());
    EXPECT_EQ(CountEntities("weapon_crowbar"), crowbars - 1);   // the rules took its weapons
    Frames(1);
    server_->Console("bot add");
    EXPECT_EQ(Bots(), (std::vector<int>{stays, leaves}));   // the slot serves the next bot
}

TEST_F(BotServer, VisionBeamsWhileDebuggingDroppedAtTheMapsEndRemovedWithTheBot) {
    WriteNames("Ann\nBea");
    Start();
    server_->Console("bot add 2");
    server_->Advance(1.0);
    ASSERT_EQ(Bots().size(), 2u);
    CBot* bot = Bot(2);

    bot->m_bDebug = 0;
    bot->m_bCenterBeam = bot->m_bLeftBeam = 1;
    server_->Advance(0.2);
    EXPECT_EQ(bot->m_pCenterBeam, nullptr);   // not while debugging is off
    EXPECT_EQ(server_->FindEntity("beam"), nullptr);

    bot->m_bDebug = 1;
    Frames(1);
    ASSERT_NE(bot->m_pCenterBeam, nullptr);
    ASSERT_NE(bot->m_pLeftBeam, nullptr);
    EXPECT_EQ(bot->m_pRightBeam, nullptr);
    const CBeam* centre = bot->m_pCenterBeam;
    EXPECT_STREQ(centre->pev->className, "beam");
    EXPECT_EQ(centre->pev->renderColor, Vec3(255, 0, 0));
    EXPECT_EQ(bot->m_pLeftBeam->pev->renderColor, Vec3(0, 255, 255));
    EXPECT_EQ(centre->pev->renderAmount, 255.0f);
    EXPECT_EQ(centre->GetWidth(), 7);
    EXPECT_EQ(centre->GetEndEntity(), 2);
    EXPECT_EQ(centre->GetEndAttachment(), 1);
    Frames(3);
    EXPECT_EQ(bot->m_pCenterBeam, centre);   // made once, then kept

    // The map frees the beams; the bot forgets them and makes new ones on the next map.
    server_->Console("map arena");
    EXPECT_EQ(bot->m_pCenterBeam, nullptr);
    EXPECT_EQ(bot->m_pLeftBeam, nullptr);
    Frames(1);
    ASSERT_NE(bot->m_pCenterBeam, nullptr);
    EXPECT_EQ(bot->m_pCenterBeam->pev->containingEntity->privateData, static_cast<CBaseEntity*>(bot->m_pCenterBeam));

    // A kicked bot takes its beams with it.
    server_->Console("bot remove 2");
    server_->Advance(0.2);
    EXPECT_EQ(Bots(), std::vector<int>{1});
    EXPECT_EQ(server_->FindEntity("beam"), nullptr);
}

TEST_F(BotServer, RemoveKicksThatPlayerOnly) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot add 3");
    server_->Advance(1.0);
    ASSERT_EQ(Bots(), (std::vector<int>{1, 2, 3}));
    const std::string kicked = Name(2);
    server_->Console("bot remove 2");
    server_->Advance(0.1);
    EXPECT_EQ(Bots(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(server_->OutputContains("Kicked \"" + kicked + "\""));
    server_->Console("bot remove 7");
    server_->Console("bot remove");
    server_->Advance(0.1);
    EXPECT_EQ(Bots(), (std::vector<int>{1, 3}));
}

TEST_F(BotServer, PauseAndDebugOfAllBotsFollowTheFirstBot) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot pause");   // no bot: nothing
    EXPECT_TRUE(Queue().empty());
    server_->Console("bot add 3");
    server_->Advance(1.0);
    g_BotMessageQueue.Clear();

    server_->Console("bot pause");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, -1, "pause", "on"}, {2, -1, "pause", "on"}, {3, -1, "pause", "on"}}));
    g_BotMessageQueue.Clear();
    Bot(1)->m_bPaused = 1;
    server_->Console("bot pause");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, -1, "pause", "off"}, {2, -1, "pause", "off"}, {3, -1, "pause", "off"}}));
    g_BotMessageQueue.Clear();
    server_->Console("bot debug");   // the first bot debugs from its start
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, -1, "debug", "off"}, {2, -1, "debug", "off"}, {3, -1, "debug", "off"}}));
    g_BotMessageQueue.Clear();
    server_->Console("bot debug on");
    EXPECT_EQ(Queue().size(), 3u);
    EXPECT_EQ(Queue()[2], (Posted{3, -1, "debug", "on"}));

    // A paused bot with no Mindlet still moves under the engine and keeps its place.
    Bot(2)->m_bPaused = 1;
    server_->Advance(1.0);
    EXPECT_EQ(Bot(2)->pev->buttons, 0);
    EXPECT_EQ(Bot(2)->m_flForwardMove, 0.0f);
    EXPECT_GT(Bot(2)->m_flStatTotalTime, 1.5f);
}

// A Mindlet made of this program's own functions, bound straight into a bot's members.
namespace fake {
Server* server = nullptr;
CBot* bot = nullptr;
std::vector<std::string> calls;
std::vector<int> clocks;
int slotSeen = -1;
int rotate = 0;             // what GetRotate answers
int thinkSleepMs = 0;       // how long Think takes
float turnFrom = -1.0f;     // >= 0: Think sets this view yaw, half a second since the last cycle
void Think(int slot, int nowMs) {
    calls.push_back("Think");
    clocks.push_back(nowMs);
    // The clock the Mindlet sees: floor(game time x 1000).
    EXPECT_EQ(nowMs, static_cast<int>(std::floor(server->Time() * 1000.0)));
    slotSeen = slot;
    if (thinkSleepMs > 0) ::usleep(static_cast<useconds_t>(thinkSleepMs) * 1000);
    if (turnFrom >= 0.0f) {
        bot->pev->viewAngles.y = turnFrom;
        bot->m_flLastThinkTime = server->Time() - 0.5;   // exactly: both lie in [1, 4)
    }
}
#define FAKE_GETTER(name, type, answer)    \
    type name(int slot) {                  \
        calls.push_back(#name);            \
        EXPECT_EQ(slot, slotSeen);         \
        return answer;                     \
    }
FAKE_GETTER(GetRotate, int, rotate)
FAKE_GETTER(GetTranslate, int, 0)
FAKE_GETTER(GetStrafe, int, 0)
FAKE_GETTER(GetPitch, int, 0)
FAKE_GETTER(GetShoot, unsigned char, 0)
FAKE_GETTER(GetJump, unsigned char, 0)
FAKE_GETTER(GetDuck, unsigned char, 0)
FAKE_GETTER(GetSecondShoot, unsigned char, 0)
FAKE_GETTER(GetWeapon, int, 0)
FAKE_GETTER(GetReload, unsigned char, 0)
FAKE_GETTER(GetUse, unsigned char, 0)
#undef FAKE_GETTER

void Bind(Server* s, CBot* b) {
    server = s;
    bot = b;
    calls.clear();
    clocks.clear();
    slotSeen = -1;
    rotate = 0;
    thinkSleepMs = 0;
    turnFrom = -1.0f;
    b->m_iMindletHandle = 5;
    b->m_pfnMindletThink = Think;
    b->m_pfnGetRotate = GetRotate;
    b->m_pfnGetTranslate = GetTranslate;
    b->m_pfnGetStrafe = GetStrafe;
    b->m_pfnGetPitch = GetPitch;
    b->m_pfnGetShoot = GetShoot;
    b->m_pfnGetJump = GetJump;
    b->m_pfnGetDuck = GetDuck;
    b->m_pfnGetSecondShoot = GetSecondShoot;
    b->m_pfnGetWeapon = GetWeapon;
    b->m_pfnGetReload = GetReload;
    b->m_pfnGetUse = GetUse;
    b->m_fMindletActive = 1;
}
}  // namespace fake

TEST_F(BotServer, TheThinkCycleDrivesAnActiveUnpausedMindletInOrder) {
    WriteNames("Ann");
    // The engine's player move is given the frame time in whole milliseconds, cut: 33 at
    // 30 fps, and 16 (not 17) at 60.
    for (const auto& [fps, moveMs] : {std::pair{30, 33}, std::pair{60, 16}}) {
        SCOPED_TRACE(fps);
        Start(8, "", fps);
        server_->Console("bot add");
        server_->Advance(0.5);
        CBot* bot = Bot(1);
        fake::Bind(server_.get(), bot);
        bot->pev->buttons = kInAttack | kInJump;   // cleared before the Mindlet thinks

        Frames(1);
        const std::vector<std::string> order = {"Think", "GetRotate", "GetTranslate", "GetStrafe",
                                                "GetPitch", "GetShoot", "GetDuck", "GetJump",
                                                "GetSecondShoot", "GetWeapon", "GetReload", "GetUse"};
        EXPECT_EQ(fake::calls, order);
        EXPECT_EQ(fake::slotSeen, 5);
        EXPECT_EQ(bot->m_iThinkCount, 1);
        EXPECT_EQ(bot->pev->buttons, kInForward);   // only what the outputs pressed: level 0 is forward

        Frames(fps - 1);
        EXPECT_EQ(bot->m_iThinkCount, fps);
        ASSERT_EQ(fake::clocks.size(), static_cast<size_t>(fps));
        EXPECT_NEAR(fake::clocks.back() - fake::clocks.front(), (fps - 1) * 1000 / fps, 1);

        // The Think call is timed on the wall clock.
        const int thinkMs = bot->m_iThinkMsTotal;
        fake::thinkSleepMs = 3;
        Frames(1);
        fake::thinkSleepMs = 0;
        EXPECT_GE(bot->m_iThinkMsTotal - thinkMs, 2);

        // The view turns by the rate over the time since the last cycle, wrapped into [0, 360):
        // here 0.5 s, so a rate of 200 tenths of a degree per second turns 10 degrees.
        const struct { float from; int rotate; float yaw; } turns[] = {
            {350, 200, 0}, {10, -200, 0}, {355, 200, 5}, {0, -100, 355},
        };
        for (const auto& t : turns) {
            fake::turnFrom = t.from;
            fake::rotate = t.rotate;
            Frames(1);
            EXPECT_EQ(bot->pev->viewAngles.y, t.yaw) << t.from << " turned by " << t.rotate;
        }
        fake::turnFrom = -1.0f;
        fake::rotate = 0;

        // In the air from rest, one move adds the gravity of exactly its milliseconds.
        bot->pev->origin.z += 40.0f;
        bot->pev->flags &= ~kFlOnGround;
        bot->pev->velocity = Vec3();
        Frames(1);
        const float gravity = std::stof(server_->Cvar("sv_gravity"));
        EXPECT_NEAR(bot->pev->velocity.z, -gravity * static_cast<float>(moveMs) / 1000.0f, 1e-3);

        // Paused: no Think at all, and no moves; the cycle goes on.
        fake::calls.clear();
        bot->m_bPaused = 1;
        bot->m_flForwardMove = 300.0f;
        const float total = bot->m_flStatTotalTime;
        Frames(10);
        EXPECT_TRUE(fake::calls.empty());
        EXPECT_EQ(bot->m_flForwardMove, 0.0f);
        EXPECT_GT(bot->m_flStatTotalTime, total + 9.5f / fps);

        bot->m_bPaused = 0;
        bot->m_fMindletActive = 0;   // no Mindlet to drive
        Frames(2);
        EXPECT_TRUE(fake::calls.empty());
        bot->m_fMindletActive = 1;
        Frames(1);
        EXPECT_EQ(fake::calls.size(), order.size());
        bot->m_fMindletActive = 0;
    }
}

struct GrammarCase {
    std::string line;
    std::vector<Posted> posted;
    std::string printed;   // the whole output, exactly
};

TEST_F(BotServer, GrammarTable) {
    WriteNames("Ann\nBea\nCid");
    Start();
    server_->Console("bot add 3");
    server_->Advance(1.0);
    ASSERT_EQ(Bots().size(), 3u);

    const std::string word100(100, 'w'), args400(400, 'a'), args399(399, 'a');
    std::string words50 = "bot 2 skill", words51;
    for (int i = 0; i < 47; ++i) words50 += " w";
    words51 = words50 + " w";
    std::string args47 = "w";
    for (int i = 1; i < 47; ++i) args47 += " w";
    std::string numbers33 = "bot", numbers32 = "bot";
    for (int i = 0; i < 33; ++i) numbers33 += " 1";
    for (int i = 0; i < 32; ++i) numbers32 += " 1";
    const std::vector<Posted> thirtyTwo(32, Posted{1, -1, "pause", "*none*"});
    const std::string tooLong = "bot 2 say " + std::string(495, 'x');
    const std::string word93(93, 'c');
    const std::string fits499 = "bot 2 " + word93 + " " + args399;   // 6 + 93 + 1 + 399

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
        g_BotMessageQueue.Clear();
        server_->ClearOutput();
        server_->Console(c.line);
        server_->Console("echo --");   // closes any line printed without a line end
        EXPECT_EQ(Queue(), c.posted) << c.line.substr(0, 80);
        std::string output;
        for (const std::string& l : Lines()) output += (output.empty() ? "" : "\n") + l;
        EXPECT_EQ(output, c.printed + "--") << c.line.substr(0, 80);
    }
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
    for (int i : Bots()) (std::string(Bot(i)->TeamName()) == "red" ? red : blue).push_back(i);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    ASSERT_EQ(red.front(), 1);   // the first bot's team is team 1 of a tournament
    const auto to = [](const std::vector<int>& numbers, const char* command, const char* args) {
        std::vector<Posted> out;
        for (int i : numbers) out.push_back({i, -1, command, args});
        return out;
    };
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
    ASSERT_EQ(help.size(), 33u);
    server_->ClearOutput();
    me->ClearReceived();
    server_->Console("bot help");
    EXPECT_EQ(Texts(me), help);   // each line one text, byte for byte
    std::vector<std::string> printed;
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
    me->Command("observer x");
    EXPECT_TRUE(me->PrintsContain("observer set to 0\n"));

    g_BotMessageQueue.Clear();
    me->Command("bot 1 skill 50");
    EXPECT_EQ(Queue(), (std::vector<Posted>{{1, human, "skill", "50"}}));

    server_->ClearOutput();
    me->Command("bot menu");
    EXPECT_FALSE(server_->OutputContains("Menu command not issued"));
    me->Command("bot chasecam");
    server_->Console("echo --");
    EXPECT_TRUE(server_->OutputContains(
        "to use the chasecam enter the bot number of the bot you want to follow or off to  turn it off--"));
    server_->ClearOutput();
    me->Command("bot chasecam on");
    server_->Console("echo --");
    EXPECT_TRUE(server_->OutputContains("There is no player with that client index.--"));

    // The text goes to every client as well as to the server's output.
    me->ClearReceived();
    me->Command("bot help");
    EXPECT_EQ(me->MessagesNamed("TextMsg").size(), 33u);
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
    server_->Advance(0.5);
    server_->Console("echo");
    EXPECT_EQ(server_->CountOutput("Unrecognized command."), 1u);

    me->Command("bot add 2");
    EXPECT_EQ(Bots().size(), 2u);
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
        trevik::engine::LocalClient* me = server_->ConnectLocal("Viewer" + std::to_string(++viewers));
        ASSERT_NE(me, nullptr);
        server_->Advance(1.5);
        auto* player = static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(me->Entity()->privateData));
        ASSERT_TRUE(player->IsAlive());
        me->ClearReceived();
        me->Command(line);
        EXPECT_FALSE(player->IsAlive());
        const float frags = player->pev->frags;
        const int deaths = player->m_iDeaths;
        EXPECT_EQ(me->MessagesNamed("DeathMsg").size(), 1u);

        server_->Advance(1.5);   // past the time of the next allowed suicide, still dead
        ASSERT_FALSE(player->IsAlive());
        me->Command(line);
        EXPECT_EQ(player->pev->frags, frags);
        EXPECT_EQ(player->m_iDeaths, deaths);
        EXPECT_EQ(me->MessagesNamed("DeathMsg").size(), 1u);
    }
}

TEST_F(BotServer, MissingNameFileShowsTheBoxAndAddsNoBot) {
    ::testing::internal::CaptureStderr();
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
    server_->Advance(1.0);
    EXPECT_TRUE(Bots().empty());
    EXPECT_EQ(g_iPendingBots, 0);
}

// 10 MB of names: the first 10000 are taken, with one notice; a bot still gets a name.
TEST_F(BotServer, AnOversizedNameFileIsCutWithOneNotice) {
    std::string names;
    for (int i = 0; i < 1000000; ++i) names += "Ann" + std::to_string(i % 7) + "\n";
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
    EXPECT_EQ(Name(Bots()[0]).compare(0, 3, "Ann"), 0) << Name(Bots()[0]);
}

}  // namespace
