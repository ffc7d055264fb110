// Plenwick bots in the real game: the engine in this process with the real game library (its
// tests' copy, which shows where signal lines go) and the real plenwick.so, in a game folder of
// the test's own. A recorder takes every signal line of every bot.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/bot/sensor_exports.h"
#include "platform/engine/server/server.h"

namespace plenwick_test {

namespace fs = std::filesystem;

inline fs::path StagedGame() {
    const char* game = std::getenv("TREVIK_GAME_DIR");
    return game ? fs::path(game) : fs::path(TREVIK_TEST_GAME_DIR);
}
inline fs::path TestLibs() {
    const char* libs = std::getenv("TREVIK_TESTLIBS");
    return libs ? fs::path(libs) : fs::path(TREVIK_TEST_TESTLIBS);
}
inline fs::path SourceRoot() {
    const char* root = std::getenv("TREVIK_SOURCE_ROOT");
    return root ? fs::path(root) : fs::path(TREVIK_TEST_SOURCE_ROOT);
}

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

// The game folder: the staged maps and data, the tests' game library, the staged plenwick.so
// and inert.so.
class GameFolder {
public:
    void Make() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("trevik_plenwick_") + std::to_string(::getpid()) + "_" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        const fs::path staged = StagedGame() / "Trevik";
        const fs::path mindlets = path_ / "Trevik" / "dlls" / "behavior_dlls";
        fs::create_directories(mindlets);
        for (const auto& entry : fs::directory_iterator(staged))
            if (entry.path().filename() != "dlls")
                fs::create_symlink(entry.path(), path_ / "Trevik" / entry.path().filename());
        fs::create_symlink(TestLibs() / "testing" / "Trevik.so", path_ / "Trevik" / "dlls" / "Trevik.so");
        for (const char* file : {"plenwick.so", "inert.so"})
            fs::copy_file(staged / "dlls" / "behavior_dlls" / file, mindlets / file);
    }
    void Remove() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A test with its own game folder as the working folder and a server made on demand.
class PlenwickGame : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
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

    GameFolder folder_;
    fs::path previous_;
    std::unique_ptr<trevik::engine::Server> server_;
};

}  // namespace plenwick_test
