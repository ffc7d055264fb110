// The Mindlet host with the engine in this process: the real Trevik.so (which this program
// links too, so it can look at the bots) and real Mindlet files loaded through "bot N dll".
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "game/bot/host_tests/host_game_folder.h"
#include "game/bot/tests/framework_server.h"
#include "platform/engine/server/server.h"
#include "platform/game/weapons.h"

extern "C" {
#define HOST_TEST_DECLARE_(result, name, params, args) result name params;
TREVIK_SENSOR_EXPORTS(HOST_TEST_DECLARE_)
#undef HOST_TEST_DECLARE_
}

namespace {

namespace fs = host_test::fs;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

constexpr double kFrameTime = 1.0 / 30.0;
constexpr const char* kProbeVariables[] = {"TREVIK_PROBE_OUTPUTS", "TREVIK_PROBE_SENSORS",
                                           "TREVIK_PROBE_LIFE_LOG"};

using test_support::ReadLines;

class HostServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
        previous_ = fs::current_path();
        fs::current_path(folder_.Path());   // the libraries open their files relative to here
        trevik::testing::ResetBotRuntime();   // a fresh server in this process paces its adds anew
        for (const char* name : kProbeVariables) unsetenv(name);
        ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 7;
        options.maxPlayers = 8;
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        server_->Console("map arena");
        ASSERT_EQ(server_->MapName(), "arena");
    }

    void TearDown() override {
        // Removed bots give their Mindlets back; a later test then loads its own copies.
        if (server_) {
            for (int i = 1; i <= server_->MaxPlayers(); ++i)
                if (Bot(i)) server_->Console("bot remove " + std::to_string(i));
            server_->Advance(0.2);
        }
        server_.reset();
        g_BotMessageQueue.Clear();
        for (const char* name : kProbeVariables) unsetenv(name);
        fs::current_path(previous_);
        folder_.Remove();
    }

    void AddBots(int n) {
        server_->Console("bot add " + std::to_string(n));
        server_->Advance(0.3 * n + 0.5);   // paced adds, then a landing
    }
    CBot* Bot(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free && e->privateData && (e->v.flags & kFlFakeClient)
                   ? static_cast<CBot*>(static_cast<CBaseEntity*>(e->privateData))
                   : nullptr;
    }
    // The order runs in the bot's next think cycle, where the new Mindlet thinks at once.
    void Load(int bot, const std::string& file, const std::string& outputs = "") {
        setenv("TREVIK_PROBE_OUTPUTS", outputs.c_str(), 1);
        server_->Console("bot " + std::to_string(bot) + " dll " + file);
        server_->RunFrame();
    }
    // Whether this folder's copy of the file is mapped into the process.
    bool Mapped(const std::string& file) const {
        const std::string path = fs::canonical(folder_.Mindlets() / file).string();
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
                return true;
        return false;
    }

    host_test::GameFolder folder_;
    fs::path previous_;
    std::unique_ptr<Server> server_;
};

// Each case loads its Mindlet afresh, with the view and the time since the previous think set
// just before, and reads what the outputs made of the bot in that same cycle.
TEST_F(HostServer, OutputsBecomeViewAnglesMovesAndButtons) {
    struct Case {
        const char* file;
        const char* outputs;
        float yaw, pitch, bodyRoll;
        double dt;
        float wantYaw, wantPitch, wantBodyPitch, wantBodyRoll, wantForward, wantSide;
        int wantButtons;
    };
    const Case cases[] = {
        // yaw: 355 + 0.1 s x 900 tenths/s = 364, wrapped once
        {"mindlet_probe.so", "rotate=900", 355, 0, 5, 0.1, 4, 0, 0, 0, 0, 0, kInForward},
        {"mindlet_turning_flag0.so", "rotate=900", 355, 0, 5, 0.1, 4, 0, 0, 0, 0, 0, kInForward},
        {"mindlet_turning_flag1.so", "rotate=900", 355, 0, 5, 0.1, 346, 0, 0, 0, 0, 0, kInForward},
        {"mindlet_probe.so", "rotate=-900", 5, 0, 5, 0.1, 356, 0, 0, 0, 0, 0, kInForward},
        // more than a full turn in one cycle: one correction only
        {"mindlet_probe.so", "rotate=2900", 10, 0, 5, 20.0, 5450, 0, 0, 0, 0, 0, kInForward},
        // no turn: the body roll stays
        {"mindlet_probe.so", "", 355, 0, 5, 0.1, 355, 0, 0, 5, 0, 0, kInForward},
        // pitch: x = -10 + 3 = -7
        {"mindlet_probe.so", "pitch=300", 0, 10, 0, 0.1, 0, 7, -2.3333334f, 0, 0, 0, kInForward},
        // the turning flag does not reverse the pitch output
        {"mindlet_turning_flag1.so", "pitch=300", 0, 10, 0, 0.1, 0, 7, -2.3333334f, 0, 0, 0, kInForward},
        // x = 170 + 50 = 220, clamped to 180
        {"mindlet_probe.so", "pitch=1000", 0, -170, 0, 0.5, 0, -180, 60, 0, 0, 0, kInForward},
        {"mindlet_probe.so", "pitch=-1000", 0, 170, 0, 0.5, 0, 180, -60, 0, 0, 0, kInForward},
        // levels: 0, 1, 2 -> 0, 50, 300; beyond the table clamped
        {"mindlet_probe.so", "translate=-1 strafe=1", 0, 0, 0, 0.1, 0, 0, 0, 0, -50, 50, kInBack},
        {"mindlet_probe.so", "translate=2 strafe=-2", 0, 0, 0, 0.1, 0, 0, 0, 0, 300, -300, kInForward},
        {"mindlet_probe.so", "translate=7 strafe=-9", 0, 0, 0, 0.1, 0, 0, 0, 0, 300, -300, kInForward},
        {"mindlet_probe.so", "translate=-2147483648 strafe=2147483647", 0, 0, 0, 0.1, 0, 0, 0, 0, -300, 300, kInBack},
        // buttons: the union of the true outputs plus forward or back
        {"mindlet_probe.so", "shoot=1 duck=1 jump=1 secondshoot=1 reload=1 use=1", 0, 0, 0, 0.1, 0, 0, 0, 0, 0, 0,
         kInAttack | kInDuck | kInJump | kInAttack2 | kInReload | kInUse | kInForward},
        // only the low byte of a boolean counts
        {"mindlet_probe.so", "shoot=256 duck=512 jump=768 secondshoot=1024 reload=256 use=65536", 0, 0, 0, 0.1, 0, 0,
         0, 0, 0, 0, kInForward},
        {"mindlet_probe.so", "shoot=257 translate=-1", 0, 0, 0, 0.1, 0, 0, 0, 0, -50, 0, kInAttack | kInBack},
    };
    AddBots(1);
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.outputs);
        bot->pev->viewAngles = Vec3(c.pitch, c.yaw, 0);
        bot->pev->angles = Vec3(0, c.yaw, c.bodyRoll);
        bot->m_flLastThinkTime = server_->Time() + kFrameTime - c.dt;
        Load(1, c.file, c.outputs);
        ASSERT_EQ(bot->m_fMindletActive, 1);
        EXPECT_NEAR(bot->pev->viewAngles.y, c.wantYaw, 1e-3);
        EXPECT_NEAR(bot->pev->angles.y, c.wantYaw, 1e-3);
        EXPECT_NEAR(bot->pev->angles.z, c.wantBodyRoll, 1e-6);
        EXPECT_NEAR(bot->pev->viewAngles.x, c.wantPitch, 1e-3);
        EXPECT_NEAR(bot->pev->angles.x, c.wantBodyPitch, 1e-3);
        EXPECT_EQ(bot->m_flForwardMove, c.wantForward);
        EXPECT_EQ(bot->m_flSideMove, c.wantSide);
        EXPECT_EQ(bot->pev->buttons, c.wantButtons);
    }
}

// A killed bot lies respawnable once its body has fallen and presses attack 4 s later, whatever
// its Mindlet held in its last living move.
TEST_F(HostServer, AShotBotRespawnsFourSecondsAfterItMayWhateverItHeld) {
    struct Case {
        const char* file;      // none: no Mindlet
        const char* outputs;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"mindlet_probe.so", "translate=2 shoot=1"},
        {"plenwick.so", ""},
    };
    fs::copy_file(host_test::StagedGame() / "Trevik" / "dlls" / "behavior_dlls" / "plenwick.so",
                  folder_.Mindlets() / "plenwick.so");
    AddBots(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no Mindlet");
        CBot* bot = Bot(1);
        ASSERT_NE(bot, nullptr);
        ASSERT_TRUE(bot->IsAlive());
        if (c.file) {
            setenv("TREVIK_PROBE_OUTPUTS", c.outputs, 1);
            server_->Console(std::string("bot all dll ") + c.file);
        }
        server_->Advance(3.0);   // in play: walking, turning, maybe fighting
        ASSERT_TRUE(bot->IsAlive());
        if (c.file) {
            ASSERT_STREQ(bot->m_szMindletName, c.file);
        }
        const float totalWhileDead = bot->m_flStatTotalTime;

        EntVars* world = &server_->EntityOfIndex(0)->v;
        bot->TakeDamage(world, world, 1000.0f, kDmgGeneric);
        ASSERT_FALSE(bot->IsAlive());
        const double killed = server_->Time();
        double respawnable = 0.0, respawned = 0.0;
        for (int i = 0; i < 15 * 30 && respawned == 0.0; ++i) {
            server_->RunFrame();
            if (respawnable == 0.0 && bot->pev->deadState == kDeadRespawnable) {
                respawnable = server_->Time();
                EXPECT_EQ(bot->m_flDeathTime, respawnable);
            }
            if (bot->IsAlive()) respawned = server_->Time();
            else EXPECT_EQ(bot->m_flStatTotalTime, totalWhileDead);   // no think cycle while dead
        }
        EXPECT_GT(respawnable, killed + 0.5);
        EXPECT_GT(respawned - respawnable, 4.0);
        EXPECT_LE(respawned - respawnable, 4.0 + kFrameTime + 1e-6);

        server_->RunFrame();
        ASSERT_EQ(Bot(1), bot);
        EXPECT_TRUE(bot->IsAlive());
        EXPECT_EQ(bot->pev->deadState, kDeadNo);
        EXPECT_GT(bot->pev->health, 0.0f);
        EXPECT_EQ(bot->pev->flags & ~(kFlOnGround | kFlDucking | kFlInWater), kBotSpawnFlags);
        // The first cycle after the respawn counts the time spent dead.
        EXPECT_GT(bot->m_flStatTotalTime, totalWhileDead + 5.0f);
        EXPECT_NEAR(bot->m_flNextItemScan, std::ceil(respawned) + 0.1, 1e-4);   // player 1
    }
}

TEST_F(HostServer, WeaponOutputSwitchesOnlyToACarriedWeaponOfTheTable) {
    AddBots(1);
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    // Walk the bot over the arena's shotgun and 357 so that it carries both.
    for (const Vec3 spot : {Vec3(0, -200, 36), Vec3(-200, 0, 36)}) {
        bot->pev->origin = spot;
        bot->pev->velocity = Vec3();
        server_->Advance(0.3);
    }
    ASSERT_TRUE(bot->HasWeapon(kWeaponShotgun));
    ASSERT_TRUE(bot->HasWeapon(kWeapon357));
    ASSERT_FALSE(bot->HasWeapon(kWeaponRpg));
    auto active = [&] { return bot->m_pActiveItem ? std::string(bot->m_pActiveItem->pev->className) : ""; };

    Load(1, "mindlet_probe.so", "weapon=7");
    EXPECT_EQ(active(), "weapon_shotgun");
    Load(1, "mindlet_probe.so", "weapon=3");
    EXPECT_EQ(active(), "weapon_357");
    for (const char* keep : {"weapon=5", "weapon=16", "weapon=0", "weapon=-1", "weapon=8"}) {
        Load(1, "mindlet_probe.so", keep);
        EXPECT_EQ(active(), "weapon_357") << keep;
    }
}

TEST_F(HostServer, BotsOnOneFileShareItsModuleUntilTheLastReleasesIt) {
    AddBots(3);
    CBot* one = Bot(1);
    CBot* two = Bot(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_FALSE(Mapped("mindlet_probe.so"));

    Load(1, "mindlet_probe.so");
    Load(2, "mindlet_probe.so");
    EXPECT_EQ(one->m_hMindlet, two->m_hMindlet);
    EXPECT_EQ(one->m_iMindletHandle, 0);
    EXPECT_EQ(two->m_iMindletHandle, 1);   // the second slot of the one instance table

    // Bot 1 changes Mindlet: its slot goes back, the module stays for bot 2.
    Load(1, "inert.so");
    EXPECT_TRUE(Mapped("mindlet_probe.so"));
    Load(1, "mindlet_probe.so");
    EXPECT_EQ(one->m_iMindletHandle, 0);
    EXPECT_EQ(two->m_iMindletHandle, 1);

    // Two removals of bot 1 before the kick takes effect release its load once.
    server_->Console("bot remove 1");
    server_->Console("bot remove 1");
    server_->Advance(0.2);
    EXPECT_EQ(Bot(1), nullptr);
    ASSERT_TRUE(Mapped("mindlet_probe.so"));
    const int thinks = two->m_iThinkCount;
    server_->Advance(0.2);
    EXPECT_GT(two->m_iThinkCount, thinks) << "bot 2's Mindlet stopped with bot 1's removal";

    // The kick of the last user unloads the file.
    server_->Console("bot remove 2");
    server_->Advance(0.2);
    EXPECT_EQ(Bot(2), nullptr);
    EXPECT_FALSE(Mapped("mindlet_probe.so"));

    // A later load starts from an empty instance table.
    Load(3, "mindlet_probe.so");
    EXPECT_EQ(Bot(3)->m_iMindletHandle, 0);
    // The next load of another file releases it too.
    Load(3, "inert.so");
    EXPECT_FALSE(Mapped("mindlet_probe.so"));
}

// However a bot leaves, its instance goes back to the Mindlet's table and its load of the file
// is released: forty bots on one file come and go while bot 1 keeps the file loaded, and
// each newcomer gets slot 1 again (a table of 32 slots would have run out otherwise).
TEST_F(HostServer, ABotThatLeavesGivesBackItsInstanceAndItsLoad) {
    struct Way {
        const char* label;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"kick at the console",
         [&] { server_->Console("kick \"" + std::string(Bot(2)->pev->netName) + "\""); }},
        {"bot remove", [&] { server_->Console("bot remove 2"); }},
        {"out of the world", [&] { Bot(2)->pev->origin = Vec3(40000, 0, 36); }},
    };
    AddBots(1);
    Load(1, "inert.so");
    ASSERT_EQ(Bot(1)->m_iMindletHandle, 0);
    for (const Way& way : ways) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(std::string(way.label) + ", round " + std::to_string(round));
            server_->Console("bot add 1");
            server_->Advance(0.4);
            ASSERT_NE(Bot(2), nullptr);
            Load(2, "inert.so");
            ASSERT_EQ(Bot(2)->m_fMindletActive, 1);
            ASSERT_EQ(Bot(2)->m_iMindletHandle, 1);
            way.leave();
            server_->Advance(0.1);
            ASSERT_EQ(Bot(2), nullptr);
        }
    }
    // The file still loads, and the last bot's leaving unloads it.
    Load(1, "inert.so");
    EXPECT_EQ(Bot(1)->m_fMindletActive, 1);
    server_->Console("kick \"" + std::string(Bot(1)->pev->netName) + "\"");
    server_->Advance(0.1);
    EXPECT_EQ(Bot(1), nullptr);
    EXPECT_FALSE(Mapped("inert.so"));
}

TEST_F(HostServer, ShuttingTheServerDownReleasesEveryMindlet) {
    AddBots(2);
    Load(1, "inert.so");
    Load(2, "mindlet_probe.so");
    ASSERT_TRUE(Mapped("inert.so"));
    server_.reset();
    EXPECT_FALSE(Mapped("inert.so"));
    EXPECT_FALSE(Mapped("mindlet_probe.so"));
}

// A behaviour's constructor and destructor ask about the bot that is given or gives back the
// instance, not the bot that thought last; the sensors answer for that one again afterwards,
// and never for a bot that has gone.
TEST_F(HostServer, SensorsAnswerForTheBotBeingGivenOrReleasedItsMindlet) {
    const fs::path log = folder_.Path() / "life.log";
    setenv("TREVIK_PROBE_LIFE_LOG", log.c_str(), 1);
    setenv("TREVIK_PROBE_SENSORS", "PlayerNum", 1);
    AddBots(3);
    Load(3, "inert.so");   // bot 3 thinks last in every frame from now on
    Load(1, "mindlet_probe.so");
    Load(2, "mindlet_probe.so");
    EXPECT_EQ(BOTEXP_PlayerNum(), 3);
    server_->Console("bot remove 1");
    EXPECT_EQ(BOTEXP_PlayerNum(), 3) << "after bot 1's release";
    server_->Console("kick \"" + std::string(Bot(2)->pev->netName) + "\"");
    server_->Advance(0.1);
    EXPECT_EQ(BOTEXP_PlayerNum(), 3) << "after bot 2's release";
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"create slot=0 PlayerNum=1", "create slot=1 PlayerNum=2",
                                                        "remove slot=0 PlayerNum=1", "remove slot=1 PlayerNum=2"}));

    // The bot that thought last leaves: no sensor reaches it afterwards.
    server_->Console("kick \"" + std::string(Bot(3)->pev->netName) + "\"");
    EXPECT_EQ(Bot(3), nullptr);
    EXPECT_EQ(BOTEXP_PlayerNum(), 0);
    EXPECT_EQ(BOTEXP_GetHealth(), 0);
}

TEST_F(HostServer, AFailedLoadStopsTheBotAndKeepsTheLastName) {
    AddBots(1);
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    Load(1, "mindlet_turning_flag1.so");
    server_->Advance(0.5);
    ASSERT_EQ(bot->m_fMindletActive, 1);
    EXPECT_STREQ(bot->m_szMindletName, "mindlet_turning_flag1.so");
    EXPECT_EQ(bot->m_bUsesNewTurningValues, 1);
    EXPECT_GT(bot->m_iThinkCount, 10);

    // Missing export: the library stays loaded, bound so far, with its flag; no instance.
    Load(1, "mindlet_without_GetUse.so");
    EXPECT_EQ(bot->m_fMindletActive, 0);
    EXPECT_STREQ(bot->m_szMindletName, "mindlet_turning_flag1.so");
    EXPECT_EQ(bot->m_bUsesNewTurningValues, 0);
    EXPECT_FALSE(Mapped("mindlet_turning_flag1.so"));
    EXPECT_TRUE(Mapped("mindlet_without_GetUse.so"));
    EXPECT_NE(bot->m_pfnGetReload, nullptr);
    EXPECT_EQ(bot->m_pfnGetUse, nullptr);

    // CreateMindlet fails: loaded and bound, no instance; the next load releases it.
    Load(1, "mindlet_create_fails.so");
    EXPECT_EQ(bot->m_fMindletActive, 0);
    EXPECT_FALSE(Mapped("mindlet_without_GetUse.so"));
    EXPECT_TRUE(Mapped("mindlet_create_fails.so"));

    // A file that cannot be loaded leaves the flag and the name.
    Load(1, "mindlet_turning_flag1.so");
    Load(1, "missing.so");
    EXPECT_EQ(bot->m_fMindletActive, 0);
    EXPECT_EQ(bot->m_hMindlet, nullptr);
    EXPECT_EQ(bot->m_bUsesNewTurningValues, 1);
    EXPECT_FALSE(Mapped("mindlet_turning_flag1.so"));

    // A bot without a running Mindlet stands still and keeps taking orders.
    const Vec3 before = bot->pev->origin;
    server_->Advance(0.5);
    EXPECT_EQ(bot->m_flForwardMove, 0.0f);
    EXPECT_LT((bot->pev->origin - before).Length(), 1.0f);

    // A successful load counts its own thinks only.
    Load(1, "inert.so");
    EXPECT_EQ(bot->m_fMindletActive, 1);
    EXPECT_EQ(bot->m_iThinkCount, 1);
    EXPECT_STREQ(bot->m_szMindletName, "inert.so");
}

TEST_F(HostServer, AnInertBotStandsStillAndKeepsThinking) {
    AddBots(2);
    server_->Console("bot all dll inert.so");
    server_->Advance(0.5);
    for (int i : {1, 2}) {
        CBot* bot = Bot(i);
        ASSERT_NE(bot, nullptr);
        ASSERT_EQ(bot->m_fMindletActive, 1) << i;
        const Vec3 origin = bot->pev->origin, view = bot->pev->viewAngles;
        const int thinks = bot->m_iThinkCount;
        server_->Advance(1.0);
        EXPECT_EQ(bot->m_iThinkCount - thinks, 30) << i;
        EXPECT_LT((bot->pev->origin - origin).Length(), 0.01f) << i;
        EXPECT_EQ(bot->pev->viewAngles.y, view.y) << i;
        EXPECT_EQ(bot->pev->buttons, kInForward) << i;   // level 0 still presses forward
    }
}

// The sensor exports answer for the bot that thought last, as a Mindlet calling back sees.
TEST_F(HostServer, SensorExportsAnswerForTheThinkingBot) {
    AddBots(2);
    Load(1, "mindlet_turning_flag1.so");
    Load(2, "mindlet_probe.so");
    server_->RunFrame();   // bot 2 thinks last
    CBot* two = Bot(2);
    EXPECT_EQ(BOTEXP_PlayerNum(), 2);
    EXPECT_EQ(BOTEXP_GetHealth(), two->m_iClientHealth);
    EXPECT_EQ(BOTEXP_GetYaw(), two->pev->viewAngles.y);
    EXPECT_EQ(BOTEXP_GetX(), static_cast<int>(two->pev->origin.x));
    EXPECT_EQ(BOTEXP_GetZ(), static_cast<int>(two->pev->origin.z));

    // Bot 1 last: its flag reverses the pitch sensor.
    server_->Console("bot 2 pause on");
    server_->RunFrame();
    Bot(1)->pev->viewAngles.x = 12.5f;
    EXPECT_EQ(BOTEXP_PlayerNum(), 1);
    EXPECT_EQ(BOTEXP_GetPitch(), -12.5f);
    two->pev->viewAngles.x = 12.5f;
    server_->Console("bot 2 pause off");
    server_->Console("bot 1 pause on");
    server_->RunFrame();
    server_->RunFrame();
    EXPECT_EQ(BOTEXP_PlayerNum(), 2);
    EXPECT_EQ(BOTEXP_GetPitch(), 12.5f);
}

}  // namespace
