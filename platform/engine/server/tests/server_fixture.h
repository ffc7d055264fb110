// The fixture of the server's tests in process: a game folder of the test's own with the room
// map, and the test game library.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/server/server.h"
#include "platform/engine/server/server_impl.h"
#include "platform/engine/server/tests/test_support.h"

namespace trevik::engine {

using testing::kRoomMap;
using testing::LineOf;
using testing::TempGame;
using testing::TestLibrary;

// Gives each test its own game folder holding the room map and builds servers on it. SetUp writes
// the map first, then a test calls Make or MakeWithRoom, which fill the shared server pointer.
// Pos, Dump and Count dereference that pointer, so they need one of those calls before them.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { game.Write("maps/room.map", kRoomMap); }

    Server& Make(int maxPlayers = 8, uint32_t seed = 7, int fps = 30) {
        ServerOptions o;
        o.fps = fps;
        o.fast = true;
        o.port = -1;
        o.gameFolder = game.Path();
        o.gameLibrary = TestLibrary();
        o.echo = false;
        o.seed = seed;
        o.maxPlayers = maxPlayers;
        // Destroys the old server before the next is constructed; assignment alone would overlap
        // the two. References from an earlier Make dangle afterwards.
        server.reset();
        server = std::make_unique<Server>(o);
        std::string error;
        // A failed start is recorded, yet the test continues with this server.
        EXPECT_TRUE(server->Start(&error)) << error;
        return *server;
    }
    Server& MakeWithRoom(int maxPlayers = 8) {
        Server& s = Make(maxPlayers);
        s.Console("map room");
        EXPECT_EQ(s.MapName(), "room");
        return s;
    }
    // Position of the first output line holding `text`, or -1.
    int Pos(const std::string& text) const {
        // Indexes give output order; a missing text's -1 sorts before every hit, so check for it
        // first.
        const auto& out = server->Output();
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }
    std::string Dump() const {
        std::string s;
        for (const auto& l : server->Output()) s += l + "\n";
        return s;
    }
    int Count(const std::string& className) const {
        int n = 0;
        // Passing e resumes the search after the last match.
        for (Edict* e = server->FindEntity(className); e; e = server->FindEntity(className, e)) ++n;
        return n;
    }

    // Declared before server, so it is destroyed after it.
    TempGame game;
    std::unique_ptr<Server> server;
};

}  // namespace trevik::engine
