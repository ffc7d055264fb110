// The fixture of the game code's tests: the real engine and the real Trevik.so, with in-process
// human clients on the shipped maps.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"

namespace game_test {

using trevik::engine::LocalClient;
using trevik::engine::ReceivedMessage;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

inline std::string GameDir() {
    const char* dir = std::getenv("TREVIK_GAME_DIR");
    return dir ? dir : ".";
}

inline constexpr int Bit(int weapon) { return 1 << weapon; }

// Weapon numbers of the game: bit n of a player's weapon bits is weapon n.
inline constexpr int kCrowbar = 1, kHandgun = 2, kShotgun = 7;

class GameTest : public ::testing::Test {
protected:
    Server& Make(const std::vector<std::string>& settings = {}, const std::string& map = "arena",
                 const std::string& gameFolder = GameDir(), const std::string& library = "") {
        ServerOptions o;
        o.fast = true;
        o.port = -1;
        o.echo = false;
        o.seed = 11;
        o.maxPlayers = 8;
        o.gameFolder = gameFolder;
        if (!library.empty()) o.gameLibrary = library;
        server = std::make_unique<Server>(o);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        for (const std::string& line : settings) server->Console(line);
        server->Console("map " + map);
        EXPECT_EQ(server->MapName(), map) << Dump();
        return *server;
    }

    LocalClient* Join(const std::string& name) {
        LocalClient* c = server->ConnectLocal(name);
        EXPECT_NE(c, nullptr);
        return c;
    }

    static EntVars& V(LocalClient* c) { return c->Entity()->v; }

    // Puts a player somewhere, standing still.
    static void Place(LocalClient* c, const Vec3& origin) {
        V(c).origin = origin;
        V(c).velocity = Vec3();
    }
    static void Hold(LocalClient* c, float yaw, uint16_t buttons) {
        c->SetMove(Vec3(0, yaw, 0), 0, 0, 0, buttons);
    }

    // Runs frames until `done` holds or `seconds` have passed; answers `done`.
    template <class F>
    bool AdvanceUntil(double seconds, F done) {
        const double end = server->Time() + seconds;
        while (server->Time() < end) {
            server->RunFrame();
            if (done()) return true;
        }
        return done();
    }

    struct Score {
        int frags, deaths;
        bool operator==(const Score&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Score& s) {
            return os << s.frags << "/" << s.deaths;
        }
    };
    // The last "ScoreInfo" a client received for each player number.
    static std::map<int, Score> Scores(const LocalClient* c) {
        std::map<int, Score> scores;
        for (const ReceivedMessage& m : c->MessagesNamed("ScoreInfo"))
            scores[m.Int(0)] = Score{m.Int(1), m.Int(2)};
        return scores;
    }

    std::string Dump() const {
        std::string s;
        for (const auto& l : server->Output()) s += l + "\n";
        return s;
    }

    // On the arena: `killer` takes the shotgun lying at (0, -200) and shoots `victim` standing
    // 200 units east of it until the victim dies.
    void ShotgunKill(LocalClient* killer, LocalClient* victim) {
        server->Advance(0.2);
        Place(killer, Vec3(0, -200, 36));
        Hold(killer, 0, 0);
        server->Advance(0.2);
        ASSERT_TRUE(V(killer).weapons & Bit(kShotgun)) << "the shotgun was not picked up";
        Place(victim, Vec3(200, -200, 36));
        Hold(victim, 180, 0);
        Hold(killer, 0, kInAttack);
        bool died = AdvanceUntil(6.0, [&] { return V(victim).deadState != kDeadNo; });
        Hold(killer, 0, 0);
        ASSERT_TRUE(died) << "health left " << V(victim).health;
    }

    std::unique_ptr<Server> server;
};

}  // namespace game_test
