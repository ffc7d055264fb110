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

// The framework's server with the bot_names.txt each test writes, and the engine's own
// calls for the info keys.
class BotServer : public trevik::testing::FrameworkServer {
protected:
    void SetUp() override {
        FrameworkServer::SetUp();
        fs::remove(folder_ / "Trevik" / "bot_names.txt");
        ResetBotRuntime();   // a fresh server in this same process starts counting anew
        trevik::engine::FillEngineApi(&engine_);
    }

    void WriteNames(const std::string& text) {
        std::ofstream(folder_ / "Trevik" / "bot_names.txt", std::ios::binary) << text;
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
    std::string Key(int i, const char* key) {
        Edict* e = server_->EntityOfIndex(i);
        return engine_.InfoKeyValue(engine_.GetInfoKeyBuffer(e), key);
    }
    // Output lines printed since the last ClearOutput.
    std::vector<std::string> Lines() const { return server_->Output(); }
    // The texts of the "TextMsg" messages a client received, in order.
    static std::vector<std::string> Texts(const trevik::engine::LocalClient* client) {
        std::vector<std::string> out;
        for (const auto& m : client->MessagesNamed("TextMsg")) out.push_back(m.Text(1));
        return out;
    }

    EngineApi engine_{};
    trevik::engine::LocalClient* me_ = nullptr;
};

}  // namespace bot_server_test
