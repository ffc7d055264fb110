// trevik-server as a program: a script on standard input, the exit status, and a human client
// over the loopback port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/server/tests/program.h"
#include "platform/engine/server/tests/test_support.h"
#include "platform/os/tcp.h"

namespace trevik::engine {
namespace {

using testing::kRoomMap;
using testing::Program;
using testing::ServerPath;
using testing::ShippedGameDir;
using testing::TempGame;
using testing::TestLibrary;

struct RunResult {
    int status;
    std::string output;
};

RunResult RunProgram(const std::vector<std::string>& args, const std::string& script) {
    Program p(args);
    p.Send(script);
    int status = p.Wait();
    return {status, p.Output()};
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.Write("maps/room.map", kRoomMap);
        game.Write("maps/broken.map", "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 nope\"\n}\n");
        game.Write("bots.cfg", "testgame_bots 1 \"Ada (Bot 1)\"\ntestgame_bots 1 Bob\n");
    }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> a = {"--fast", "--no-listen", "--seed", "3", "--game", game.Path(),
                                      "--library", TestLibrary()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    TempGame game;
};

TEST_F(ProgramTest, AdvanceThenStatusOnAShippedMap) {
    RunResult r = RunProgram({"--fast", "--no-listen", "--library", TestLibrary(), "--game", ShippedGameDir(),
                       "+map", "arena"},
                      "advance 2\nstatus\nquit\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("map: arena"), std::string::npos) << r.output;
    size_t t = r.output.find("time: ");
    ASSERT_NE(t, std::string::npos);
    EXPECT_GE(std::stod(r.output.substr(t + 6)), 2.0);
}

TEST_F(ProgramTest, StartUpFailuresExitNonZeroWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {Args({"+map", "broken"}), "broken.map:3: bad number"},
        {Args({"+map", "nowhere"}), "map: no map named \"nowhere\""},
        {{"--fast", "--no-listen", "--game", game.Path(), "--library", TestLibrary("missing_game")},
         "could not be loaded"},
        {{"--fast", "--no-listen", "--game", game.Path(), "--library", TestLibrary("engine_noentry")},
         "has no entry TrevikGameEntry"},
        {{"--fps", "zero"}, "--fps needs"},
        {{"--bogus"}, "unknown option"},
    };
    for (const auto& c : cases) {
        RunResult r = RunProgram(c.args, "quit\n");
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(ProgramTest, ScriptedConsoleSession) {
    RunResult r = RunProgram(Args({"+maxplayers", "4", "+map", "room"}),
                      "map broken\n"               // refused later: stays on room
                      "exec bots.cfg\n"
                      "exec missing.cfg\n"
                      "no_such_command\n" +
                          std::string(1100, 'x') + "\n"
                      "advance 1\n"
                      "sv_gravity 500\n"
                      "sv_gravity\n"
                      "kick \"Ada (Bot 1)\"\n"
                      "testgame_objects\n"
                      "status\n"
                      "quit\n");
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* expect : {"broken.map:3:", "exec: could not find Trevik/missing.cfg",
                               "Unknown command: no_such_command", "Line too long",
                               "\"sv_gravity\" is \"500\"", "disconnect Ada (Bot 1)", "Kicked \"Ada (Bot 1)\"",
                               "map: room", "players: 1 active (4 max)", "\"Bob\" bot"}) {
        EXPECT_NE(r.output.find(expect), std::string::npos) << expect << "\n" << r.output;
    }
    EXPECT_EQ(r.output.find("\"Ada (Bot 1)\" bot"), std::string::npos);
}

TEST_F(ProgramTest, DurationEndsTheRunAndTheClockGoesOnAcrossMaps) {
    RunResult r = RunProgram(Args({"--duration", "3", "+map", "room"}), "advance 1\nstatus\nmap room\nstatus\n");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t first = r.output.find("time: ");
    size_t second = r.output.find("time: ", first + 1);
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_GE(std::stod(r.output.substr(second + 6)), std::stod(r.output.substr(first + 6)));
}

// Reads lines from a socket until one starts with `prefix`.
bool ReadUntil(int fd, const std::string& prefix, std::string* got, int ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        size_t start = 0, nl;
        while ((nl = got->find('\n', start)) != std::string::npos) {
            if (got->compare(start, prefix.size(), prefix) == 0) return true;
            start = nl + 1;
        }
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        until - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return false;
        got->append(buf, static_cast<size_t>(r));
    }
}

bool PeerClosed(int fd, int ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char buf[4096];
            if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
        }
    }
    return false;
}

TEST_F(ProgramTest, TcpClientPlaysAndPeersSendingGarbageAreDropped) {
    Program p({"--port", "0", "--seed", "1", "--game", game.Path(), "--library", TestLibrary(), "+map", "room"});
    ASSERT_TRUE(p.WaitFor("Listening for clients on 127.0.0.1:")) << p.Output();
    ASSERT_TRUE(p.WaitFor("\n", 5000));
    size_t at = p.Output().find("127.0.0.1:") + 10;
    int port = std::stoi(p.Output().substr(at));
    ASSERT_GT(port, 0);

    std::string err;
    int ada = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
    ASSERT_GE(ada, 0) << err;
    std::string adaIn;
    ASSERT_TRUE(os::tcp::SendAll(ada, "hello Ada\n", 10));
    ASSERT_TRUE(ReadUntil(ada, "welcome 1", &adaIn)) << adaIn;

    struct Garbage {
        const char* what;
        std::string bytes;
        const char* reason;
    } garbage[] = {
        {"binary after joining", std::string("hello x\n\x00\x01\x02\xff\n", 13), "binary data"},
        {"binary without a line end", std::string("\x00\x7f\x03", 3), "binary data"},
        {"over-long line", "hello B\n" + std::string(5000, 'a') + "\n", "line too long"},
        {"unknown line", "hello C\nfly away\n", "unknown line"},
        {"no hello", "cmd say hi\n", "expected \"hello NAME\""},
        {"bad move", "hello D\nmove 1 2 three 4 5 6 7\n", "bad number in a move line"},
        {"a key other than the model", "hello E\tcolour red\n", "bad hello line"},
    };
    for (const auto& g : garbage) {
        int bad = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
        ASSERT_GE(bad, 0) << err;
        ASSERT_TRUE(os::tcp::SendAll(bad, g.bytes.data(), g.bytes.size()));
        EXPECT_TRUE(PeerClosed(bad)) << g.what;
        os::tcp::Close(bad);
        std::string dropped = std::string("dropped: ") + g.reason;
        EXPECT_TRUE(p.WaitFor(dropped, 10000, p.Occurrences(dropped) + 1)) << g.what << "\n" << p.Output();
    }

    // the first client still plays
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd testgame_msg\n", 17));
    ASSERT_TRUE(ReadUntil(ada, "msg TestMsg", &adaIn)) << adaIn;
    EXPECT_NE(adaIn.find("msg TestMsg\tbyte 200\tchar -5\tshort -1234\tlong 123456789\tfloat 1.5\tcoord "
                         "2.25\tstring hello \"x\"\\nline"),
              std::string::npos)
        << adaIn;
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd nope\n", 9));
    ASSERT_TRUE(ReadUntil(ada, "print 0 Unknown command: nope", &adaIn)) << adaIn;
    ASSERT_TRUE(os::tcp::SendAll(ada, "move 0 90 0 300 0 0 8\n", 22));

    // a refused name gets the reason
    int refused = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
    std::string refusedIn;
    ASSERT_TRUE(os::tcp::SendAll(refused, "hello reject me\n", 16));
    EXPECT_TRUE(ReadUntil(refused, "reject Names like that are not welcome", &refusedIn)) << refusedIn;
    os::tcp::Close(refused);

    p.Send("status\nkick Ada\n");
    EXPECT_TRUE(ReadUntil(ada, "bye kicked", &adaIn)) << adaIn;
    EXPECT_TRUE(PeerClosed(ada));
    os::tcp::Close(ada);
    p.Send("status\nquit\n");
    EXPECT_EQ(p.Wait(), 0) << p.Output();
    EXPECT_NE(p.Output().find("\"Ada\" human"), std::string::npos) << p.Output();
    EXPECT_NE(p.Output().find("players: 0 active"), std::string::npos) << p.Output();
}

// Connections that never say hello cannot keep a player out: the oldest of them goes.
TEST_F(ProgramTest, IdleConnectionsDoNotLockOutAPlayer) {
    Program p({"--port", "0", "--game", game.Path(), "--library", TestLibrary(), "+map", "room"});
    ASSERT_TRUE(p.WaitFor("Listening for clients on 127.0.0.1:")) << p.Output();
    ASSERT_TRUE(p.WaitFor("\n", 5000));
    uint16_t port = static_cast<uint16_t>(std::stoi(p.Output().substr(p.Output().find("127.0.0.1:") + 10)));
    std::string err, in;
    int ada = os::tcp::Connect("127.0.0.1", port, &err);
    ASSERT_GE(ada, 0) << err;
    ASSERT_TRUE(os::tcp::SendAll(ada, "hello Ada\n", 10));
    ASSERT_TRUE(ReadUntil(ada, "welcome", &in)) << in;
    std::vector<int> idle;
    for (int i = 0; i < 80; ++i) {
        int fd = os::tcp::Connect("127.0.0.1", port, &err);
        ASSERT_GE(fd, 0) << err;
        idle.push_back(fd);
    }
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd nope\n", 9));   // the server has taken them in
    ASSERT_TRUE(ReadUntil(ada, "print 0 Unknown command: nope", &in)) << in;

    int bob = os::tcp::Connect("127.0.0.1", port, &err);
    ASSERT_GE(bob, 0) << err;
    std::string bobIn;
    ASSERT_TRUE(os::tcp::SendAll(bob, "hello Bob\n", 10));
    EXPECT_TRUE(ReadUntil(bob, "welcome 2", &bobIn)) << bobIn << p.Output();
    EXPECT_TRUE(PeerClosed(idle[0])) << "the oldest idle connection made room";
    EXPECT_TRUE(p.WaitFor("dropped: too many connections without")) << p.Output();
    for (int fd : idle) os::tcp::Close(fd);
    os::tcp::Close(bob);
    os::tcp::Close(ada);
    p.Send("quit\n");
    EXPECT_EQ(p.Wait(), 0) << p.Output();
}

TEST_F(ProgramTest, TerminalClientShowsWhatItReceivesAndSendsMovement) {
    Program server({"--port", "0", "--game", game.Path(), "--library", TestLibrary(), "+map", "room"});
    ASSERT_TRUE(server.WaitFor("Listening for clients on 127.0.0.1:")) << server.Output();
    ASSERT_TRUE(server.WaitFor("\n", 5000));
    std::string port = std::to_string(std::stoi(server.Output().substr(server.Output().find("127.0.0.1:") + 10)));

    Program client({"--raw", "--port", port, "Ada", "Lovelace"}, ShippedGameDir() + "/trevik-client");
    ASSERT_TRUE(client.WaitFor("Joined as player 1.")) << client.Output();
    client.Send("testgame_msg\nno_such_thing\n/look yaw 90\n/move forward\n/frobnicate\n");
    EXPECT_TRUE(client.WaitFor("[TestMsg] byte 200 char -5 short -1234 long 123456789 float 1.5 coord 2.25 string "
                               "\"hello \"x\"\nline\""))
        << client.Output();
    EXPECT_TRUE(client.WaitFor("Unknown command: no_such_thing")) << client.Output();
    EXPECT_TRUE(client.WaitFor("Not understood: /frobnicate")) << client.Output();
    // a control byte typed by mistake is refused here, and the client stays joined
    client.Send("say \x1b[Ahi\nstill_here\n");
    EXPECT_TRUE(client.WaitFor("holds control characters")) << client.Output();
    EXPECT_TRUE(client.WaitFor("Unknown command: still_here")) << client.Output();
    EXPECT_TRUE(server.WaitFor("connect Ada Lovelace 127.0.0.1")) << server.Output();

    server.Send("kick \"Ada Lovelace\"\n");
    EXPECT_TRUE(client.WaitFor("Disconnected: kicked")) << client.Output();
    EXPECT_EQ(client.Wait(), 0);
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(), 0) << server.Output();
}

// A terminal on standard input gets line editing and history.
TEST_F(ProgramTest, TerminalConsoleEditsLinesAndKeepsHistory) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int fd = ::open(slave.c_str(), O_RDWR);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::string path = ServerPath(), lib = TestLibrary(), dir = game.Path();
        char* argv[] = {path.data(), const_cast<char*>("--no-listen"), const_cast<char*>("--game"), dir.data(),
                        const_cast<char*>("--library"), lib.data(), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    std::string out;
    auto waitFor = [&](const std::string& text, size_t times) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto count = [&] {
            size_t n = 0;
            for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
            return n;
        };
        while (count() < times && std::chrono::steady_clock::now() < until) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                ssize_t r = ::read(master, buf, sizeof buf);
                if (r <= 0) break;
                out.append(buf, static_cast<size_t>(r));
            }
        }
        return count() >= times;
    };
    auto type = [&](const std::string& keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); };
    ASSERT_TRUE(waitFor("testgame init", 1)) << out;
    type("echo wrld\x1b[D\x1b[D\x1b[Do\r");   // left three times, then insert
    EXPECT_TRUE(waitFor("\x1b[Kworld\r\n", 1)) << out;
    type("echo abx\x7f" "c\r");                  // backspace
    EXPECT_TRUE(waitFor("\x1b[Kabc\r\n", 1)) << out;
    type("\x1b[A\x1b[A\r");                       // two lines back in the history
    EXPECT_TRUE(waitFor("\x1b[Kworld\r\n", 2)) << out;
    type("quit\r");
    int status = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(master, buf, sizeof buf) <= 0) ::usleep(10000);
    }
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the server did not quit\n" << out;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(master);
}

}  // namespace
}  // namespace trevik::engine
