// The real server in this process with the real game library, in a game folder of the test's
// own, set up for tournaments: team play with the teams red and blue, two bots (one each) and
// three human players, Ada and Cid of red and Bob of blue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "game/bot/tests/framework_server.h"
#include "game/bot/tournament/tournament.h"
#include "platform/engine/server/server.h"
#include "platform/game/player.h"

namespace tourney_test {

namespace fs = std::filesystem;
using trevik::engine::LocalClient;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

using test_support::Lines;
using test_support::ReadFile;

// One "DeathMsg" as names: the killer ("" for index 0), the victim, the weapon text.
struct Notice {
    std::string killer, victim, weapon;
    bool operator==(const Notice& o) const {
        return std::tie(killer, victim, weapon) == std::tie(o.killer, o.victim, o.weapon);
    }
    friend std::ostream& operator<<(std::ostream& os, const Notice& n) {
        return os << "{" << n.killer << ", " << n.victim << ", " << n.weapon << "}";
    }
};

class TournamentServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = trevik::testing::MakeFrameworkFolder("trevik_tourney");
        std::ofstream(folder_ / "Trevik" / "bot_names.txt") << "Ann\nBea\n";
        previous_ = fs::current_path();
        fs::current_path(folder_);   // the game library opens its files relative to here
    }

    void TearDown() override {
        server_.reset();
        g_BotMessageQueue.Clear();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    Server& Start(const std::vector<std::string>& settings) {
        server_.reset();
        // A fresh server in this same process starts from no bots and no orders.
        trevik::testing::ResetBotRuntime();
        delete g_pTournament;   // nor from an earlier test's tournament
        g_pTournament = nullptr;
        ServerOptions o;
        o.fast = true;
        o.port = -1;
        o.echo = false;
        o.seed = 5;
        o.maxPlayers = 8;
        server_ = std::make_unique<Server>(o);
        std::string error;
        EXPECT_TRUE(server_->Start(&error)) << error;
        for (const std::string& line : settings) server_->Console(line);
        server_->Console("map arena");
        EXPECT_EQ(server_->MapName(), "arena");
        return *server_;
    }

    // Team play, the bots and the players, and a tournament of red against blue whose
    // Mindlets are named by `tournamentLine`'s words.
    void StartTournament(const std::string& tournamentLine = "bot tournament inert.so inert.so",
                         const std::string& teamList = "red;blue") {
        Start({"mp_teamplay 1", "mp_friendlyfire 1", "sv_cheats 1", "mp_teamlist \"" + teamList + "\""});
        server_->Console("bot add 2");
        server_->Advance(1.0);
        ada_ = Join("Ada");
        bob_ = Join("Bob");
        cid_ = Join("Cid");
        server_->Advance(0.5);
        server_->Console(tournamentLine);
        ASSERT_NE(g_pTournament, nullptr);
    }

    LocalClient* Join(const std::string& name) {
        LocalClient* c = server_->ConnectLocal(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static CBasePlayer* P(LocalClient* c) {
        return static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(c->Entity()->privateData));
    }

    std::string NameOf(int index) const {
        if (index == 0) return "";
        Edict* e = server_->EntityOfIndex(index);
        return e && e->v.netName ? e->v.netName : "?";
    }

    std::vector<Notice> Notices(const LocalClient* to) const {
        std::vector<Notice> out;
        for (const auto& m : to->MessagesNamed("DeathMsg"))
            out.push_back({NameOf(m.Int(0)), NameOf(m.Int(1)), m.Text(2)});
        return out;
    }

    // Output lines since the last ClearOutput that begin with `prefix`.
    std::vector<std::string> LinesStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : server_->Output())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    size_t CountLines(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : server_->Output()) n += line == text;
        return n;
    }

    // Ends the map by its time limit; a later map does not end by itself.
    void EndMap() {
        server_->Console("mp_timelimit 0.001");
        server_->Advance(0.2);
        server_->Console("mp_timelimit 0");
    }

    // Takes the bots and players to a fresh map at once.
    void NewMap() {
        server_->Console("map arena");
        server_->Advance(0.2);
    }

    fs::path folder_, previous_;
    std::unique_ptr<Server> server_;
    LocalClient* ada_ = nullptr;
    LocalClient* bob_ = nullptr;
    LocalClient* cid_ = nullptr;
};

}  // namespace tourney_test
