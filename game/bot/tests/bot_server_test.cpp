// The bots on the real server: names, paced adds, dying and respawning, leaving, pausing
// and debugging, and the think cycle that drives a Mindlet.
#include "game/bot/tests/bot_server_fixture.h"

namespace bot_server_test {
namespace {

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

// After a map change every player stands where its hull meets no other player and no wall, and
// can walk away from there, whoever joined first and whether the bots play or are paused; the
// arena has fewer spots than players.
TEST_F(BotServer, AfterAMapChangeEveryPlayerStandsClearAndCanWalk) {
    WriteNames("Ann\nBea\nCid\nDee\nEva\nFay\nGus\nHal\nIda\nJon\nKim\nLev\nMia\nNed\nOla");
    struct Case {
        bool humanFirst, paused;
        int bots;
        std::vector<std::string> maps;
    };
    const Case cases[] = {
        {true, true, 11, {"depot", "arena", "depot"}},
        {false, true, 11, {"depot", "arena"}},
        {true, false, 11, {"depot", "arena", "depot"}},
        {false, false, 15, {"arena", "depot", "arena"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.humanFirst ? "human first" : "bots first") + (c.paused ? ", paused" : ", playing") +
                     ", " + std::to_string(c.bots) + " bots");
        Start(16);
        trevik::engine::LocalClient* human = nullptr;
        if (c.humanFirst) human = Join("Person");
        server_->Console("bot add " + std::to_string(c.bots));
        if (!c.humanFirst) {
            Frames(3);
            human = Join("Person");
        }
        server_->Advance(0.3 * c.bots + 0.5);
        server_->Console("bot all dll plenwick.so");
        Frames(2);
        if (c.paused) server_->Console("bot pause on");
        server_->Advance(1.0);
        ASSERT_EQ(Bots().size(), static_cast<size_t>(c.bots));
        for (const std::string& map : c.maps) {
            SCOPED_TRACE("map " + map);
            server_->Console("map " + map);
            ASSERT_EQ(server_->MapName(), map);
            Frames(2);
            std::vector<CBasePlayer*> living;
            for (int i = 1; i <= server_->MaxPlayers(); ++i)
                if (CBasePlayer* p = Player(i); p && p->IsAlive()) living.push_back(p);
            ASSERT_EQ(living.size(), static_cast<size_t>(c.bots + 1));
            for (CBasePlayer* p : living) {
                const EntVars& v = *p->pev;
                SCOPED_TRACE(std::string(v.netName) + " at " + std::to_string(v.origin.x) + " " +
                             std::to_string(v.origin.y) + " " + std::to_string(v.origin.z));
                for (CBasePlayer* q : living) {
                    if (q == p) continue;
                    const EntVars& w = *q->pev;
                    bool overlap = true;
                    for (int a = 0; a < 3; ++a)
                        overlap = overlap && v.absMin[a] < w.absMax[a] && w.absMin[a] < v.absMax[a];
                    EXPECT_FALSE(overlap) << "overlaps " << w.netName << " at " << w.origin.x << " " << w.origin.y
                                          << " " << w.origin.z;
                }
                TraceResult tr;
                const int hull = (v.flags & kFlDucking) ? kHullHead : kHullHuman;
                engine_.TraceHull(&v.origin, &v.origin, 0, hull, p->edict(), &tr);
                EXPECT_FALSE(tr.startSolid) << "stuck";
                int free = 0;
                for (int k = 0; k < 8; ++k) {
                    const float a = static_cast<float>(k) * 3.14159265f / 4.0f;
                    const Vec3 to = v.origin + Vec3(16.0f * std::cos(a), 16.0f * std::sin(a), 0.0f);
                    engine_.TraceHull(&v.origin, &to, 0, hull, p->edict(), &tr);
                    if (!tr.startSolid && tr.fraction > 0.5f) ++free;
                }
                EXPECT_GT(free, 0) << "cannot walk";
            }
            // The person walks: 300 units a second for half a second.
            const Vec3 before = human->Entity()->v.origin;
            float best = 0.0f;
            for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
                const Vec3 from = human->Entity()->v.origin;
                human->SetMove(Vec3(0, yaw, 0), 300, 0, 0, kInForward);
                server_->Advance(0.5);
                best = std::fmax(best, (human->Entity()->v.origin - from).Length());
            }
            human->SetMove(Vec3(0, 0, 0), 0, 0, 0, 0);
            EXPECT_GT(best, 60.0f) << "the person could not walk from " << before.x << " " << before.y;
        }
    }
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

}  // namespace
}  // namespace bot_server_test
