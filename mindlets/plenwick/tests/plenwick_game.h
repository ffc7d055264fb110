// Plenwick bots in the real game: the engine in this process with the real game library (its
// tests' copy, which shows where signal lines go) and the real plenwick.so, in a game folder of
// the test's own. A recorder takes every signal line of every bot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/bot/host_tests/host_game_folder.h"
#include "game/bot/sensor_exports.h"
#include "platform/engine/server/server.h"

namespace plenwick_test {

namespace fs = std::filesystem;

using test_support::SourceRoot;
using test_support::StagedGame;

// Where every signal line of the run goes: each line with its bot's player number.
class SignalRecorder {
public:
    using Listener = std::function<void(int player, const char* text)>;

    static SignalRecorder& Instance();
    void Listen(Listener listener) { listener_ = std::move(listener); }
    void Stop() { listener_ = nullptr; }

    static void Receive(int player, const char* text) {
        if (Instance().listener_) Instance().listener_(player, text);
    }

private:
    Listener listener_;
};

inline SignalRecorder& SignalRecorder::Instance() {
    static SignalRecorder recorder;
    return recorder;
}

// A test with its own game folder as the working folder and a server made on demand.
class PlenwickGame : public ::testing::Test {
protected:
    // The game folder: the staged maps and data, the tests' game library, the staged
    // plenwick.so and inert.so.
    void SetUp() override {
        folder_.MakeWithoutMindlets("trevik_plenwick");
        for (const char* file : {"plenwick.so", "inert.so"})
            fs::copy_file(StagedGame() / "Trevik" / "dlls" / "behavior_dlls" / file, folder_.Mindlets() / file);
        previous_ = fs::current_path();
        fs::current_path(folder_.Path());
        g_pfnMindletSignalSink = SignalRecorder::Receive;
        g_pfnSensorEchoSink = SignalRecorder::Receive;
    }
    void TearDown() override {
        StopServer();
        SignalRecorder::Instance().Stop();
        fs::current_path(previous_);
        folder_.Remove();
    }

    // A server on `map` with the engine's generator seeded; team play when `teams` is given.
    void StartServer(const std::string& map, uint32_t seed, int maxPlayers, const std::string& teams = "",
                     int fps = 30) {
        trevik::engine::ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = seed;
        options.fps = fps;
        options.maxPlayers = maxPlayers;
        server_ = std::make_unique<trevik::engine::Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        if (!teams.empty()) {
            server_->Console("mp_teamplay 1");
            server_->Console("mp_teamlist \"" + teams + "\"");
        }
        server_->Console("map " + map);
        ASSERT_EQ(server_->MapName(), map);
    }
    void StopServer() {
        if (!server_) return;
        // Removed bots give their Mindlets back before the server goes.
        for (int i = 1; i <= server_->MaxPlayers(); ++i)
            if (IsBot(i)) server_->Console("bot remove " + std::to_string(i));
        server_->Advance(0.2);
        server_.reset();
    }

    bool IsBot(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free && (e->v.flags & kFlFakeClient);
    }
    const EntVars* Vars(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free ? &e->v : nullptr;
    }

    host_test::GameFolder folder_;
    fs::path previous_;
    std::unique_ptr<trevik::engine::Server> server_;
};

}  // namespace plenwick_test
