// The real engine in this process with the real game library (the tests' build, which shows
// the bot the sensor exports answer for) on the shipped maps. A test places the players,
// chooses the bot and asks the sensor exports as a Mindlet would.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "game/bot/host_tests/host_game_folder.h"
#include "game/bot/tests/framework_server.h"
#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"
#include "platform/game/beam.h"

extern "C" {
#define PERCEPTION_TEST_DECLARE_(result, name, params, args) result name params;
TREVIK_SENSOR_EXPORTS(PERCEPTION_TEST_DECLARE_)
#undef PERCEPTION_TEST_DECLARE_
}

namespace perception_test {

namespace fs = host_test::fs;
using trevik::engine::LocalClient;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

constexpr double kPi = 3.14159265358979323846;

// A point at a distance and angle (degrees, counter-clockwise) from `from`, on whole units.
inline Vec3 Around(const Vec3& from, double degrees, double distance) {
    const double a = degrees * kPi / 180.0;
    return Vec3(static_cast<float>(std::round(from.x + distance * std::cos(a))),
                static_cast<float>(std::round(from.y + distance * std::sin(a))), from.z);
}

class PerceptionServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
        previous_ = fs::current_path();
        fs::current_path(folder_.Path());   // the game library opens its files relative to here
        trevik::testing::ResetBotRuntime();
        trevik::engine::FillEngineApi(&engine_);
    }

    void TearDown() override {
        Stop();
        fs::current_path(previous_);
        folder_.Remove();
    }

    // Ends the server; the next Start begins afresh (bot counts, pacing, queue).
    void Stop() {
        g_pCurrentBot = nullptr;
        server_.reset();
        trevik::testing::ResetBotRuntime();
    }

    // A server on `map` after the settings lines, with `bots` bots standing still.
    void Start(const std::string& map, int bots, const std::vector<std::string>& settings = {},
               int maxPlayers = 8) {
        ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 7;
        options.maxPlayers = maxPlayers;
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        for (const std::string& line : settings) server_->Console(line);
        server_->Console("map " + map);
        ASSERT_EQ(server_->MapName(), map);
        if (bots > 0) {
            server_->Console("bot add " + std::to_string(bots));
            server_->Advance(0.3 * bots + 0.5);
        }
        for (int i = 1; i <= bots; ++i) ASSERT_NE(Bot(i), nullptr) << i;
    }

    CBot* Bot(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free && e->privateData && (e->v.flags & kFlFakeClient)
                   ? static_cast<CBot*>(static_cast<CBaseEntity*>(e->privateData))
                   : nullptr;
    }
    static CBasePlayer* PlayerOf(LocalClient* client) {
        return static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(client->Entity()->privateData));
    }

    // Stands a player at `origin` (the hull's centre) looking along `yaw` and `pitch`.
    static void Place(CBaseEntity* player, const Vec3& origin, float yaw = 0.0f, float pitch = 0.0f) {
        player->pev->origin = origin;
        player->pev->velocity = Vec3();
        player->pev->viewAngles = Vec3(pitch, yaw, 0.0f);
        player->pev->angles = Vec3(0.0f, yaw, 0.0f);
    }
    // The players' boxes follow them into the collision index with the next frame's move.
    void Settle() { server_->RunFrame(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) server_->RunFrame();
    }

    // The sensor exports answer for this bot from now on.
    CBot* Current(int i) {
        g_pCurrentBot = Bot(i);
        return g_pCurrentBot;
    }

    // Beams in use of one colour whose start point is `at`.
    int BeamsAt(const Vec3& at, const Vec3& colour) const {
        int n = 0;
        for (Edict* e = server_->FindEntity("beam"); e; e = server_->FindEntity("beam", e))
            if (!(e->v.flags & kFlKillMe) && e->v.origin == at && e->v.renderColor == colour) ++n;
        return n;
    }
    int Beams(const Vec3& colour) const {
        int n = 0;
        for (Edict* e = server_->FindEntity("beam"); e; e = server_->FindEntity("beam", e))
            if (!(e->v.flags & kFlKillMe) && e->v.renderColor == colour) ++n;
        return n;
    }

    // A console line for the server, then enough frames for every bot to take its order.
    void Order(const std::string& line) {
        server_->Console(line);
        Frames(2);
    }
    // Whether a line printed since the last ClearOutput holds `text`. Texts without a line end
    // are closed first.
    bool Printed(const std::string& text) {
        server_->Console("echo");
        return server_->OutputContains(text);
    }

    fs::path ModFile(const std::string& name) const { return folder_.Path() / "Trevik" / name; }

    host_test::GameFolder folder_;
    fs::path previous_;
    EngineApi engine_{};
    std::unique_ptr<Server> server_;
};

constexpr Vec3 kBlue(0, 0, 255), kGreen(0, 255, 0);

}  // namespace perception_test
