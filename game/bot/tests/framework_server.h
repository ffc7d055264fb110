// The real engine in this process on a game folder of the test's own (the shipped maps and
// Mindlets, the tests' game library, a bot_names.txt), with human clients joining in process;
// and what every test that runs such a server starts from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cmake/test_support.h"
#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "platform/engine/server/server.h"

namespace trevik::testing {

namespace fs = std::filesystem;

struct Posted {
    int target, sender;
    std::string command, args;
    bool operator==(const Posted& o) const {
        return target == o.target && sender == o.sender && command == o.command && args == o.args;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p) {
    return os << "{" << p.target << ", " << p.sender << ", \"" << p.command << "\", \"" << p.args << "\"}";
}

// The orders waiting in the bot message queue, oldest first.
inline std::vector<Posted> Queue() {
    std::vector<Posted> out;
    for (const auto& m : g_BotMessageQueue.Messages())
        out.push_back({m->m_iTarget, m->m_iSender, m->m_szCommand, m->m_szArgs});
    return out;
}

// The bot runtime as a fresh game library has it: no orders queued, no adds pending, bot
// numbers and add pacing from the start. A server made anew in this same process needs it.
inline void ResetBotRuntime() {
    g_BotMessageQueue.Clear();
    g_iPendingBots = 0;
    g_iBotCounter = 0;
    g_flLastBotAdd = 0.0;
}

// A game folder of the test's own: the staged maps and Mindlets linked in, and the game
// library built for tests, which shows the bot runtime's message queue and counters.
inline fs::path MakeFrameworkFolder(const std::string& prefix) {
    const fs::path folder = test_support::FreshTestFolder(prefix);
    const fs::path staged = test_support::StagedGame() / "Trevik";
    fs::create_directories(folder / "Trevik" / "dlls");
    fs::create_directory_symlink(staged / "maps", folder / "Trevik" / "maps");
    fs::create_symlink(test_support::TestLibs() / "testing" / "Trevik.so", folder / "Trevik" / "dlls" / "Trevik.so");
    fs::create_directory_symlink(staged / "dlls" / "behavior_dlls", folder / "Trevik" / "dlls" / "behavior_dlls");
    return folder;
}

class FrameworkServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeFrameworkFolder("trevik_fw");
        std::ofstream(folder_ / "Trevik" / "bot_names.txt", std::ios::binary) << "Ann\nBea\nCid";
        previous_ = fs::current_path();
        fs::current_path(folder_);   // the game library opens its files relative to here
    }

    void TearDown() override {
        server_.reset();
        g_BotMessageQueue.Clear();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    // A fresh server on the arena map.
    void Start(int maxPlayers = 8, const std::string& extra = "", int fps = 30) {
        server_.reset();
        ResetBotRuntime();
        engine::ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 7;
        options.maxPlayers = maxPlayers;
        options.fps = fps;
        server_ = std::make_unique<engine::Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        if (!extra.empty()) server_->Console(extra);
        server_->Console("map arena");
        ASSERT_EQ(server_->MapName(), "arena");
    }

    // A human who has joined and spawned.
    engine::LocalClient* Join(const std::string& name) {
        engine::LocalClient* client = server_->ConnectLocal(name);
        EXPECT_NE(client, nullptr) << name;
        if (client) Frames(2);
        return client;
    }

    // `count` bots, added one by one so that each has its number at once.
    void AddBots(int count) {
        for (int i = 0; i < count; ++i) server_->Console("bot add");
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) server_->RunFrame();
    }

    Edict* Entity(int index) const { return server_->EntityOfIndex(index); }
    CBasePlayer* Player(int index) const {
        Edict* e = Entity(index);
        return e && !e->free && e->privateData
                   ? static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(e->privateData))
                   : nullptr;
    }
    CBasePlayer* Player(const engine::LocalClient* client) const { return Player(client->Index()); }
    CBot* Bot(int index) const { return static_cast<CBot*>(Player(index)); }
    std::string Name(int index) const { return Entity(index)->v.netName; }

    size_t CountEntities(const std::string& className) const {
        size_t n = 0;
        for (Edict* e = server_->FindEntity(className); e; e = server_->FindEntity(className, e)) ++n;
        return n;
    }

    fs::path folder_, previous_;
    std::unique_ptr<engine::Server> server_;
};

}  // namespace trevik::testing
