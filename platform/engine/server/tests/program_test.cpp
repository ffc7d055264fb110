// trevik-server as a program: a script on standard input, the exit status, and a human client
// over the loopback port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cmake/test_support.h"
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

// Runs the real server and client programs and judges them by their exit status and printed text.
// RunProgram covers the plain case: it sends a whole script, lets the program end and returns both
// results. Tests that need a dialogue keep a Program and alternate Send with WaitFor, whose output
// buffer only grows. Network tests take the port from the listening banner, then speak the line
// protocol over raw sockets through ReadUntil, PeerClosed and ReadCounting. The last test puts the
// server on a pseudo-terminal, because line editing needs a terminal on standard input.
struct RunResult {
    int status;
    std::string output;
};

// Wait closes the input and collects the output up to its end, so it must come before Output is
// copied. A program that is killed for overrunning, or dies from a signal, gives the status -1.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& script) {
    Program p(args);
    p.Send(script);
    int status = p.Wait();
    return {status, p.Output()};
}

// A game folder for the shipped game library with the shipped arena, this map cycle and one
// bot name; the server runs in it (the game reads the cycle from its working folder).
void WriteArenaCycle(const TempGame& dir, const std::string& cycle) {
    std::ifstream arena(ShippedGameDir() + "/Trevik/maps/arena.map", std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    const std::string arenaText((std::istreambuf_iterator<char>(arena)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as empty text, so this reports the missing arena here
    // and not later as a puzzling map error.
    EXPECT_FALSE(arenaText.empty());
    // Names given to Write lie below the folder's Trevik directory, so the cycle written next is
    // the Trevik/mapcycle.txt that the cycle test later replaces.
    dir.Write("maps/arena.map", arenaText);
    dir.Write("mapcycle.txt", cycle);
    dir.Write("bot_names.txt", "Ivo\n");
}

std::string ShippedLibrary() { return ShippedGameDir() + "/Trevik/dlls/Trevik.so"; }

// GoogleTest makes a new fixture for each test, so a test has a game folder of its own and files
// written by one are not seen by another.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.Write("maps/room.map", kRoomMap);
        // The bad number "nope" stands on the third line of the file, which is why the expected
        // messages say broken.map:3.
        game.Write("maps/broken.map", "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 nope\"\n}\n");
        game.Write("bots.cfg", "testgame_bots 1 \"Ada (Bot 1)\"\ntestgame_bots 1 Bob\n");
    }
    // The caller's options go last, so +map and other start-up commands follow the game folder and
    // the library. The fixed seed keeps runs alike.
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
    // "time: " is six characters long and stod stops at the line's end, so the number can be read
    // straight from the rest of the output.
    size_t t = r.output.find("time: ");
    ASSERT_NE(t, std::string::npos);
    EXPECT_GE(std::stod(r.output.substr(t + 6)), 2.0);
}

// The shipped game: in team play status shows each player's team (the game's own choice of
// team, not the model); help lists the console's commands, the game's and the variables.
TEST_F(ProgramTest, StatusShowsTeamsInTeamPlayAndHelpListsTheConsole) {
    struct Case {
        std::vector<std::string> settings;
        // An empty text is a real expectation here: the status line has to end right after the
        // frags.
        std::vector<std::string> teams;   // of the status lines of bots 1 and 2, "" for none
    } cases[] = {
        {{"+mp_teamplay", "1", "+mp_teamlist", "red;blue"}, {" team \"red\"", " team \"blue\""}},
        {{"+mp_teamplay", "0", "+mp_teamlist", "red;blue"}, {"", ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--fast", "--no-listen", "--seed", "3", "--game", ShippedGameDir()};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        args.insert(args.end(), {"+map", "arena"});
        RunResult r = RunProgram(args, "bot add 2\nadvance 2\nstatus\nhelp\nquit\n");
        ASSERT_EQ(r.status, 0) << r.output;
        for (int bot = 1; bot <= 2; ++bot) {
            // Numbers below ten are padded with a space, so bot 1 is found as # 1 followed by the
            // opening quote of its name.
            std::string head = "#" + std::string(bot < 10 ? " " : "") + std::to_string(bot) + " \"";
            size_t at = r.output.find(head);
            ASSERT_NE(at, std::string::npos) << r.output;
            std::string line = r.output.substr(at, r.output.find('\n', at) - at);
            std::string tail = " bot frags 0" + c.teams[static_cast<size_t>(bot - 1)];
            // Compares the end of the line only, as the bots' names are not fixed here. Without
            // the minimum, a line shorter than the tail would make the unsigned subtraction wrap
            // and substr throw.
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
        }
        EXPECT_EQ(r.output.find("Unknown command: help"), std::string::npos) << r.output;
        // The line break and two spaces in front tie an entry to the start of a help line, so the
        // word "exit" inside a description does not count.
        for (const char* expect : {"Console commands:\n", "\n  advance SECONDS ", "\n  echo TEXT ", "\n  exec FILE ",
                                   "\n  exit ", "\n  help ", "\n  kick \"NAME\" ", "\n  map NAME ",
                                   "\n  maxplayers N ", "\n  quit ", "\n  say TEXT ", "\n  status ",
                                   "\nCommands of the game: bot\n", " mp_teamplay", " sv_gravity"}) {
            EXPECT_NE(r.output.find(expect), std::string::npos) << expect << "\n" << r.output;
        }
    }
}

TEST_F(ProgramTest, StartUpFailuresExitNonZeroWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        // Must be in the output as well as the status being non-zero, so a program that fails for
        // some other reason does not pass.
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
        // Should the program start after all, quit ends it with status 0, and the case fails at
        // once instead of waiting for the time limit.
        RunResult r = RunProgram(c.args, "quit\n");
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(ProgramTest, ScriptedConsoleSession) {
    // One session carries on past its errors: a map that is refused, a file that is not there, an
    // unknown command and a line of 1100 characters. The lines after them must still run, and the
    // final status shows room, not broken. The advance lets the bots play for a second before one
    // is kicked.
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
    // The search includes the word bot after the quoted name, as in a status line; the name alone
    // also stands in the message about the kick.
    EXPECT_EQ(r.output.find("\"Ada (Bot 1)\" bot"), std::string::npos);
}

// Files that exec themselves end at the nesting limit with one message, and typed lines keep
// their turn whatever the buffer holds: start-up reaches +map and `quit` ends the program.
TEST_F(ProgramTest, ExecsThatExecThemselvesEndAndTypedLinesKeepTheirTurn) {
    const std::string shippedGame = ShippedLibrary();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string script;
        // The skill.cfg case needs the shipped library, since it is the shipped game that runs
        // that file.
        std::string library;
        size_t nestedMessages;
    } cases[] = {
        {"a typed exec of a file that execs itself", {{"self.cfg", "echo again\nexec self.cfg\n"}},
         "exec self.cfg\nstatus\nquit\n", TestLibrary(), 1},
        {"through another file", {{"a.cfg", "exec b.cfg\n"}, {"b.cfg", "exec a.cfg\n"}},
         "exec a.cfg\nstatus\nquit\n", TestLibrary(), 1},
        {"server.cfg", {{"server.cfg", "exec server.cfg\n"}}, "status\nquit\n", TestLibrary(), 1},
        {"skill.cfg, which the game runs", {{"skill.cfg", "exec skill.cfg\n"}}, "status\nquit\n",
         shippedGame, 1},
        // ten times over at every level: the buffer never runs dry, typed lines still run
        {"a file that execs itself ten times", {{"ten.cfg", [] {
             // Ten execs per file multiply: one run of the file at the first level, ten at the
             // second and ten million at the eighth. Typed lines that waited for an empty buffer
             // would never get their turn within the ten seconds allowed.
             std::string t;
             for (int i = 0; i < 10; ++i) t += "exec ten.cfg\n";
             return t;
         }()}},
         "exec ten.cfg\nstatus\nquit\n", TestLibrary(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so the server.cfg of one is not run at the start of the next.
        TempGame dir;
        dir.Write("maps/room.map", kRoomMap);
        for (const auto& [name, text] : c.files) dir.Write(name, text);
        Program p({"--fast", "--no-listen", "--game", dir.Path(), "--library", c.library, "+map", "room"});
        p.Send(c.script);
        // Ten seconds bound a server that never gets to quit: Wait then kills it and answers -1.
        // The output may be huge in that event, so only its first 4000 characters go into the
        // failure text.
        EXPECT_EQ(p.Wait(10000), 0) << p.Output().substr(0, 4000);
        EXPECT_EQ(p.Occurrences("not run: files nested more than 8 deep"), c.nestedMessages) << p.Output().substr(0, 4000);
        // Just one status line shows that start-up got as far as +map and that the typed status
        // ran once.
        EXPECT_EQ(p.Occurrences("\nmap: room\n"), 1u) << p.Output().substr(0, 4000);
        if (c.files[0].second == "echo again\nexec self.cfg\n") {
            // Neighbouring lines share a line break. Occurrences moves on by one character after a
            // hit, so the shared break still counts for the next line and eight lines in a row
            // give eight.
            EXPECT_EQ(p.Occurrences("\nagain\n"), 8u);   // eight files deep, not one more
        }
    }
}

// The shipped game ends a map on its time limit and goes to the next map of mapcycle.txt; one
// that is missing or malformed restarts the current map instead of leaving the game over. So
// does a cycle that is not a regular file of at most 64 KiB, with a word at every map end:
// the game never waits on a FIFO there nor reads a device.
TEST_F(ProgramTest, AMapOfTheCycleThatDoesNotLoadRestartsTheCurrentMap) {
    const std::string notRegular = "Trevik/mapcycle.txt is not a regular file that can be read: no map cycle";
    const std::string tooLarge = "Trevik/mapcycle.txt is larger than 65536 bytes: no map cycle";
    struct Case {
        const char* label;
        // Makes the cycle in its own way at the path it is given, where nothing may exist yet.
        std::function<void(const std::string& cycle)> make;
        // A text listed twice has to appear twice. The cases that repeat the warning after "Time
        // limit reached" thus check that it comes again at a later map end.
        std::vector<std::string> inOrder;   // texts of the output, in this order
    } cases[] = {
        {"a map that is missing",
         [](const std::string& cycle) { std::ofstream(cycle) << "arena\nnowhere\n"; },
         {"Next map: nowhere", "map: no map named \"nowhere\"", "restarting arena", "Time limit reached",
          "map: arena", "players: 1 active"}},
        {"a map that is malformed",
         [](const std::string& cycle) { std::ofstream(cycle) << "arena\nbroken\n"; },
         {"Next map: broken", "broken.map:3: bad number", "restarting arena", "Time limit reached", "map: arena",
          "players: 1 active"}},
        {"a FIFO", [](const std::string& cycle) { ASSERT_EQ(::mkfifo(cycle.c_str(), 0600), 0); },
         {notRegular, "Next map: arena", "Time limit reached", notRegular, "Next map: arena", "map: arena",
          "players: 1 active"}},
        {"a link to a device",
         [](const std::string& cycle) { ASSERT_EQ(::symlink("/dev/zero", cycle.c_str()), 0); },
         {notRegular, "Next map: arena", "Time limit reached", notRegular, "Next map: arena", "map: arena"}},
        {"a folder",
         [](const std::string& cycle) { ASSERT_EQ(::mkdir(cycle.c_str(), 0700), 0); },
         {notRegular, "Next map: arena"}},
        {"a file over 64 KiB",
         [](const std::string& cycle) {
             // Six bytes, 65536 slashes and eight more bytes make 65550, just over the limit of
             // 65536.
             std::ofstream(cycle) << "arena\n" << std::string(65536, '/') << "\nbroken\n";
         },
         {tooLarge, "Next map: arena", "Time limit reached", tooLarge, "Next map: arena", "map: arena"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempGame dir;   // the working folder is the game folder
        WriteArenaCycle(dir, "");
        dir.Write("maps/broken.map", "{\n\"classname\" \"worldspawn\"\n\"box\" \"0 0 0 1 1 nope\"\n}\n");
        // The cycle written above has to go first: mkfifo, symlink and mkdir fail when the name is
        // already taken.
        std::remove((dir.Path() + "/Trevik/mapcycle.txt").c_str());
        c.make(dir.Path() + "/Trevik/mapcycle.txt");
        // No --game is given: the server runs with dir as its working folder, and both the maps
        // and the cycle are found from there. The time limit is short enough for advance 20 to
        // pass more than one map end.
        Program p({"--fast", "--no-listen", "--library", ShippedLibrary(), "+mp_timelimit", "0.05", "+map", "arena"},
                  ServerPath(), dir.Path());
        p.Send("bot add 1\nadvance 20\nstatus\nquit\n");
        EXPECT_EQ(p.Wait(), 0) << p.Output();
        const std::string& out = p.Output();
        size_t at = 0;
        for (const std::string& text : c.inOrder) {
            // Searches from the end of the last hit, which is what makes the list an order and not
            // just a set.
            at = out.find(text, at);
            if (at == std::string::npos) {
                ADD_FAILURE() << "no \"" << text << "\" in order\n" << out;
                // After a miss the position is npos and means nothing for the texts that follow,
                // so the case ends here; the next case still runs.
                break;
            }
            at += text.size();
        }
    }
}

// A fast run waits for its script's lines: each runs at the frame the script fixes however late
// its bytes come, and once the input has ended the frames run on to --duration.
TEST_F(ProgramTest, AFastRunPlaysItsScriptAtTheFramesItFixes) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        // In the second case no piece holds quit. Wait closes the input after the last one, and
        // --duration has to end the run.
        std::vector<std::string> pieces;   // sent one after another, a pause before each
        // Times are compared as printed. The map starts at 1.033, so advance 0.5 leads to 1.533
        // and advance 1 to 2.033. The status after the map change still reads 2.033, since the
        // clock does not start over.
        std::vector<std::string> times;    // of the status lines, in order
    } cases[] = {
        {"pauses before and between the lines", {},
         {"status\n", "status\nadvance 0.5\n", "status\n", "status\nquit\n"},
         {"1.033", "1.033", "1.533", "1.533"}},
        {"the input ends: --duration ends the run and the clock goes on across maps", {"--duration", "3"},
         {"advance 1\nstatus\n", "map room\nstatus\n"}, {"2.033", "2.033"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"+map", "room"});
        Program p(Args(args));
        // The pause makes the bytes late in real time, while the game times expected are the same
        // as for a script sent at once.
        for (const std::string& piece : c.pieces) {
            ::usleep(50000);
            p.Send(piece);
        }
        EXPECT_EQ(p.Wait(), 0) << p.Output();
        std::vector<std::string> times;
        // Cuts the number out of each status: it starts six characters after the hit and runs to
        // the end of that line.
        for (size_t at = p.Output().find("time: "); at != std::string::npos; at = p.Output().find("time: ", at + 1))
            times.push_back(p.Output().substr(at + 6, p.Output().find('\n', at) - at - 6));
        EXPECT_EQ(times, c.times) << p.Output();
    }

    // waiting for its next line as long as it takes, it still ends on SIGTERM
    Program waiting(Args({"+map", "room"}));
    waiting.Send("status\n");
    // Seeing the status first makes sure that the line has been played and that the server has
    // nothing left to run when the signal comes. Its input is still open then, so the signal and
    // not the end of input has to finish it.
    ASSERT_TRUE(waiting.WaitFor("time: 1.033")) << waiting.Output();
    waiting.Signal(SIGTERM);
    EXPECT_EQ(waiting.Wait(), 0) << waiting.Output();

    // with no standard input at all nothing will come: the frames run on to --duration
    std::string command = "'" + ServerPath() + "'";
    // Each argument goes in single quotes because the command is run by a shell. The shell is
    // needed for <&-, which starts the server with standard input closed.
    for (const std::string& a : Args({"--duration", "1", "+map", "room"})) command += " '" + a + "'";
    int status = -1;
    std::string out = test_support::CommandOutput(command + " <&- 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // The game prints this when its map is shut down, so the run ended in order and was not cut
    // off.
    EXPECT_NE(out.find("deactivate"), std::string::npos) << out;
}

// `advance` alone holds console input until the map ends: the game asks for the next map after
// the limit and the intermission, and the next line runs on that map. A map that cannot end
// does not hold it.
TEST_F(ProgramTest, AdvanceAloneWaitsForTheMapsEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        // The text "map: arena" with "time: 9." on the next line ties both to a single status. In
        // the first case it shows that status ran only after the limit and the intermission, with
        // the clock carried over to the next map.
        std::vector<std::string> inOrder;   // in the output, one after another
        size_t limitsReached;
    } cases[] = {
        {"a time limit", {"+mp_timelimit", "0.05", "+map", "arena"},
         {"Time limit reached", "Next map: arena", "\nMap arena", "map: arena\ntime: 9.", "players: 1 active"}, 1},
        {"no limit", {"+map", "arena"},
         {"advance: the map has no end (mp_fraglimit and mp_timelimit are 0)", "map: arena\ntime: 1.033"}, 0},
        {"no map", {}, {"advance: no map is running", "map: (none)\ntime: 1.033"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempGame dir;
        WriteArenaCycle(dir, "arena\n");
        std::vector<std::string> args = {"--fast", "--no-listen", "--library", ShippedLibrary()};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        Program p(args, ServerPath(), dir.Path());
        // With no map running there is no game for a bot to join, so the bot line is left out in
        // that case.
        p.Send(std::string(c.settings.empty() ? "" : "bot add 1\n") + "advance\nstatus\nquit\n");
        EXPECT_EQ(p.Wait(), 0) << p.Output();
        size_t at = 0;
        for (const std::string& text : c.inOrder) {
            at = p.Output().find(text, at);
            ASSERT_NE(at, std::string::npos) << text << "\n" << p.Output();
        }
        // One limit in the first case: advance let go at the first map end and did not hold the
        // input through a second.
        EXPECT_EQ(p.Occurrences("limit reached"), c.limitsReached) << p.Output();
    }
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
        // The time left is worked out anew in each round, so a peer that sends a little at a time
        // cannot stretch the limit.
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

// Reads and throws away whatever the peer sent before closing, because the end of the stream comes
// only after that data. A reset connection counts as closed too.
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
    // The text searched for is ten characters long, so `at` points to the first digit of the port,
    // and stoi stops after the last.
    size_t at = p.Output().find("127.0.0.1:") + 10;
    int port = std::stoi(p.Output().substr(at));
    ASSERT_GT(port, 0);

    std::string err;
    int ada = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
    ASSERT_GE(ada, 0) << err;
    std::string adaIn;
    // SendAll takes a byte count, so the numbers next to literals in this test must match the text
    // with its line break: "hello Ada" and the break are ten.
    ASSERT_TRUE(os::tcp::SendAll(ada, "hello Ada\n", 10));
    ASSERT_TRUE(ReadUntil(ada, "welcome 1", &adaIn)) << adaIn;

    struct Garbage {
        const char* what;
        // Built with an explicit length where the bytes include a zero, which would otherwise end
        // the text: "hello x" with its break is eight bytes and the rest five, 13 in all.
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
    // Every kind of garbage comes over a connection of its own while Ada stays joined, so a fault
    // that spread to other clients would show in her checks after the loop.
    for (const auto& g : garbage) {
        int bad = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
        ASSERT_GE(bad, 0) << err;
        ASSERT_TRUE(os::tcp::SendAll(bad, g.bytes.data(), g.bytes.size()));
        // The server must do the closing: our own end is still open here. For the three bytes
        // without a line end this also shows that it does not wait for the rest of a line.
        EXPECT_TRUE(PeerClosed(bad)) << g.what;
        os::tcp::Close(bad);
        std::string dropped = std::string("dropped: ") + g.reason;
        // Output is taken in by WaitFor only, so the count before the call covers the earlier
        // drops and one more is awaited. The second "binary data" case, for example, needs two and
        // cannot pass on the first one's message.
        EXPECT_TRUE(p.WaitFor(dropped, 10000, p.Occurrences(dropped) + 1)) << g.what << "\n" << p.Output();
    }

    // the first client still plays
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd testgame_msg\n", 17));
    ASSERT_TRUE(ReadUntil(ada, "msg TestMsg", &adaIn)) << adaIn;
    // Fields are separated by tabs and each starts with its kind. The line break inside the string
    // travels as a backslash and an n, so a message stays one line of the protocol.
    EXPECT_NE(adaIn.find("msg TestMsg\tbyte 200\tchar -5\tshort -1234\tlong 123456789\tfloat 1.5\tcoord "
                         "2.25\tstring hello \"x\"\\nline"),
              std::string::npos)
        << adaIn;
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd nope\n", 9));
    ASSERT_TRUE(ReadUntil(ada, "print 0 Unknown command: nope", &adaIn)) << adaIn;
    // Seven numbers, as many as in the bad move above, where only the word "three" was wrong. Ada
    // must stay joined after this one, since the kick below has to find her.
    ASSERT_TRUE(os::tcp::SendAll(ada, "move 0 90 0 300 0 0 8\n", 22));

    // a refused name gets the reason
    int refused = os::tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &err);
    std::string refusedIn;
    ASSERT_TRUE(os::tcp::SendAll(refused, "hello reject me\n", 16));
    EXPECT_TRUE(ReadUntil(refused, "reject Names like that are not welcome", &refusedIn)) << refusedIn;
    os::tcp::Close(refused);

    // The status comes before the kick, so the check for "Ada" human at the end refers to this
    // one, and the check for 0 active players to the status sent after she has gone.
    p.Send("status\nkick Ada\n");
    EXPECT_TRUE(ReadUntil(ada, "bye kicked", &adaIn)) << adaIn;
    // Waiting for the close makes sure that the kick is over before the second status is asked
    // for.
    EXPECT_TRUE(PeerClosed(ada));
    os::tcp::Close(ada);
    p.Send("status\nquit\n");
    EXPECT_EQ(p.Wait(), 0) << p.Output();
    EXPECT_NE(p.Output().find("\"Ada\" human"), std::string::npos) << p.Output();
    EXPECT_NE(p.Output().find("players: 0 active"), std::string::npos) << p.Output();
}

// Reads from `fd` until `text` has come `times` times (counted in `seen` across calls), taking
// in the program's output meanwhile; false when the stream ends or the time runs out. Keeps only
// a short tail of what it read.
bool ReadCounting(Program& program, int fd, const std::string& text, size_t times, size_t* seen,
                  std::string* tail, int ms = 20000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (*seen < times) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        until - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) return false;
        // The server's own prints go into a pipe that only this test empties. Left full, it would
        // stop the server at its next print and the stream to `fd` with it.
        program.Drain();
        pollfd p{fd, POLLIN, 0};
        // Waits 50 ms at the most, so the program's output is drained again soon even while the
        // socket is silent.
        if (::poll(&p, 1, std::min(left, 50)) < 0) return false;
        // When poll ran out of time nothing is set here, and recv would block; going round again
        // checks the time and drains first.
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return false;
        tail->append(buf, static_cast<size_t>(r));
        size_t at = 0;
        // Each search goes on after the end of the last hit, and `at` is left just past the final
        // one for the cut below.
        for (size_t hit; (hit = tail->find(text, at)) != std::string::npos; at = hit + text.size()) ++*seen;
        // Drops everything up to the last hit, so it is not counted twice, and otherwise keeps as
        // many characters as the text is long. A text split between two reads is still found: for
        // one of 18 characters the last 18 are kept.
        tail->erase(0, std::max(at, tail->size() > text.size() ? tail->size() - text.size() : 0));
    }
    return true;
}

// One client's flood of commands ("bot help" prints 33 lines to every client) costs a client
// that reads nothing: each client's commands wait their turn, a few per frame, and only a peer
// that leaves its output unread for seconds is dropped.
TEST_F(ProgramTest, AFloodOfCommandsDropsNoReaderOnlyAPeerThatDoesNotRead) {
    Program p({"--fast", "--port", "0", "--game", ShippedGameDir(), "+map", "arena"});
    p.CloseInput();   // a fast server waits for its script's next line: with none, it plays on
    ASSERT_TRUE(p.WaitFor("Listening for clients on 127.0.0.1:")) << p.Output();
    ASSERT_TRUE(p.WaitFor("\n", 5000));
    uint16_t port = static_cast<uint16_t>(std::stoi(p.Output().substr(p.Output().find("127.0.0.1:") + 10)));
    std::string err, adaIn, bobIn;
    int ada = os::tcp::Connect("127.0.0.1", port, &err);
    ASSERT_GE(ada, 0) << err;
    ASSERT_TRUE(os::tcp::SendAll(ada, "hello Ada\n", 10));
    ASSERT_TRUE(ReadUntil(ada, "welcome 1", &adaIn)) << adaIn;
    int bob = os::tcp::Connect("127.0.0.1", port, &err);
    ASSERT_GE(bob, 0) << err;
    int small = 4096;   // Bob's side fills soon: he reads nothing
    ASSERT_EQ(::setsockopt(bob, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_TRUE(os::tcp::SendAll(bob, "hello Bob\n", 10));
    // This is the last read from Bob's socket; from here on what the server sends him piles up.
    ASSERT_TRUE(ReadUntil(bob, "welcome 2", &bobIn)) << bobIn;

    std::string line = "cmd bot help";
    size_t helpsPerLine = 1;
    // Starts at 12 characters and adds nine at a time while the line stays under 1000. That ends
    // at 993 characters holding 110 commands.
    while (line.size() + 9 < 1000) {
        line += ";bot help";
        ++helpsPerLine;
    }
    line += "\n";
    // 40 lines of 110 commands make 4400 help texts, and Ada has to receive every one.
    const size_t lines = 40, helps = lines * helpsPerLine;   // about 9 MB of output for each client
    std::string flood;
    for (size_t i = 0; i < lines; ++i) flood += line;
    ASSERT_TRUE(os::tcp::SendAll(bob, flood.data(), flood.size()));

    size_t seen = 0;
    std::string tail;
    // Ada reads all the while. Were she dropped along with Bob, her stream would end early and the
    // count would stop short.
    EXPECT_TRUE(ReadCounting(p, ada, "string Trevik Help", helps, &seen, &tail, 60000)) << seen << " of " << helps;
    EXPECT_TRUE(p.WaitFor("Client \"Bob\" dropped: not reading", 20000)) << p.Output();
    // The word appears once in the whole output, so Bob is the only client that was dropped.
    EXPECT_EQ(p.Occurrences("dropped"), 1u) << p.Output();
    // Ada plays on
    ASSERT_TRUE(os::tcp::SendAll(ada, "cmd bot about\n", 14));
    size_t about = 0;
    EXPECT_TRUE(ReadCounting(p, ada, "string About Trevik", 1, &about, &tail));
    os::tcp::Close(bob);
    os::tcp::Close(ada);
    // The input was closed at the start, so quit cannot be typed and the signal ends the server.
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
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
    // None of these sends a byte. They are kept in order of connecting, so idle[0] is the oldest.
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
    // Bob gets number 2 although 80 connections came before him: a connection takes no player slot
    // until it has said hello.
    EXPECT_TRUE(ReadUntil(bob, "welcome 2", &bobIn)) << bobIn << p.Output();
    // Ada's connection is older still, but she has said hello, so it is not hers that goes.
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
    // Turned into a number and back, so that only the digits are left of the output after the
    // colon.
    std::string port = std::to_string(std::stoi(server.Output().substr(server.Output().find("127.0.0.1:") + 10)));

    // The name is given as two words, and the server must see them joined by a space, as the
    // checks for Ada Lovelace below show.
    Program client({"--raw", "--port", port, "Ada", "Lovelace"}, ShippedGameDir() + "/trevik-client");
    ASSERT_TRUE(client.WaitFor("Joined as player 1.")) << client.Output();
    // Plain lines go to the server as commands, while those with a slash are for the client
    // itself. The two unknown ones are therefore answered by different programs: no_such_thing by
    // the server, /frobnicate by the client.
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
    // Awaited before Wait, which closes the client's input; the message thus shows that the kick
    // ended the session, not the end of input.
    EXPECT_TRUE(client.WaitFor("Disconnected: kicked")) << client.Output();
    EXPECT_EQ(client.Wait(), 0);
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(), 0) << server.Output();
}

// A terminal on standard input gets line editing and history.
TEST_F(ProgramTest, TerminalConsoleEditsLinesAndKeepsHistory) {
    // The test holds the master side and plays keyboard and screen, while the server gets the
    // slave as its terminal. O_NOCTTY keeps it from becoming the test's own controlling terminal,
    // and the slave can be opened only after grantpt and unlockpt.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        // Opened after setsid: a session leader without a terminal gets this one as its
        // controlling terminal on Linux.
        int fd = ::open(slave.c_str(), O_RDWR);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // execv wants writable character pointers, so the texts live in local strings that last
        // until the program is replaced.
        std::string path = ServerPath(), lib = TestLibrary(), dir = game.Path();
        char* argv[] = {path.data(), const_cast<char*>("--no-listen"), const_cast<char*>("--game"), dir.data(),
                        const_cast<char*>("--library"), lib.data(), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    std::string out;
    // Does for the terminal what WaitFor does for a pipe. It counts over all output so far, so
    // waiting for a repeated text needs the total number and not 1.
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
    // Writing to the master is like pressing keys, with \r as the Enter key. An ASSERT that fails
    // here leaves only this lambda, not the test.
    auto type = [&](const std::string& keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); };
    // Nothing is typed before the game has started, so the keys reach a console that is already
    // running.
    ASSERT_TRUE(waitFor("testgame init", 1)) << out;
    // After "wrld" three steps left put the cursor between w and r, so the o makes "world".
    type("echo wrld\x1b[D\x1b[D\x1b[Do\r");   // left three times, then insert
    // The erase sequence directly before the word tells the command's output from the typed line,
    // where "echo " comes before it.
    EXPECT_TRUE(waitFor("\x1b[Kworld\r\n", 1)) << out;
    // The literal is split because c is also a hex digit and would otherwise become part of the
    // escape \x7f.
    type("echo abx\x7f" "c\r");                  // backspace
    EXPECT_TRUE(waitFor("\x1b[Kabc\r\n", 1)) << out;
    // The first step back gives "echo abc", the second "echo world", so its output must now have
    // come twice in all.
    type("\x1b[A\x1b[A\r");                       // two lines back in the history
    EXPECT_TRUE(waitFor("\x1b[Kworld\r\n", 2)) << out;
    type("quit\r");
    int status = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The terminal is read while the server shuts down, so that its last prints cannot fill the
    // terminal's buffer and hold it up.
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        // Once the server has closed its side, poll reports at once and read fails; the short
        // sleep keeps the loop from spinning until the exit can be collected.
        if (::poll(&p, 1, 50) > 0 && ::read(master, buf, sizeof buf) <= 0) ::usleep(10000);
    }
    // If the loop has already collected the exit, this call answers -1 and not 0, so the branch is
    // taken only when the server is still running. The status then stays as the loop left it.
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
