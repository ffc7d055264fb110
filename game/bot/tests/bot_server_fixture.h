// The fixture of the bot tests on the real server: the engine runs in the test's process and
// loads the real Trevik.so, whose message queue and pending count the tests can look at.
#pragma once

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

namespace bot_server_test {

namespace fs = std::filesystem;
using trevik::engine::Server;
using trevik::engine::ServerOptions;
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

}  // namespace bot_server_test
