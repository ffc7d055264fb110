// trevik-statlog as users run it: fed by a plain socket, and by the shipped server's VoskStat
// module in a real game; stopped by Ctrl-C, by the end of the stream, or killed mid-game.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/modules/tests/module_game_folder.h"
#include "platform/os/tcp.h"
#include "platform/os/tests/temp_folder.h"
#include "tools/statlog/tests/statlog_process.h"

namespace {

namespace tcp = trevik::os::tcp;
using statlog_test::FileLines;
using statlog_test::StatlogProcess;

// A failed connect marks the test failed but doesn't stop it, since a function that returns a
// value can't use ASSERT. The caller owns the descriptor and closes it, which is how a test ends a
// game's stream.
int Connect(int port) {
    std::string error;
    const int fd = tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &error);
    EXPECT_GE(fd, 0) << error;
    return fd;
}

// Adds nothing to the bytes, neither "start" nor a newline, so a test decides where a stream is
// cut into separate sends.
void Send(int fd, const std::string& bytes) {
    EXPECT_TRUE(tcp::SendAll(fd, bytes.data(), bytes.size()));
}

// The elements go in as they are, without escaping, which is how a name such as A<b&c reaches the
// logger raw. Line("AddPlayer", 1) gives <Stat><Type>AddPlayer</Type><Number>1</Number></Stat> and
// a newline.
std::string Line(const std::string& type, int number, const std::string& elements = "") {
    return "<Stat><Type>" + type + "</Type><Number>" + std::to_string(number) + "</Number>" + elements + "</Stat>\n";
}

// One whole record of the file: when it came, the logger's run, the game, the type, the fields.
bool IsRecord(const std::string& line) {
    // Static, so the pattern is compiled once for the hundreds of records some tests check. Inside
    // a string value a quote or backslash passes only as part of an escape; a bare value must be a
    // whole number.
    static const std::regex shape(
        R"re(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","run":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","game":\d+,"type":"[A-Za-z]+"(,"[a-z_]+":("([^"\\]|\\.)*"|-?\d+))*\})re");
    // The whole line has to match, so a record cut off or two records run together on one line
    // both fail.
    return std::regex_match(line, shape);
}

std::string RunOf(const std::string& record) {
    // The searched text is 7 characters long and a time like 2026-05-01T12:00:00.123Z is 24, hence
    // the two numbers below. A line without a run gives an empty string.
    const size_t at = record.find("\"run\":\"");
    return at == std::string::npos ? "" : record.substr(at + 7, 24);
}

// Two games at once, each with its own table; bytes that no stat line has are counted, kept
// in the file and skipped; the logger ends when both streams have.
TEST(StatlogProgram, StreamsFillTheTablesAndTheFile) {
    TempFolder folder;
    StatlogProcess logger(folder / "stats.jsonl");
    ASSERT_GT(logger.Port(), 0) << logger.Stderr();
    const int one = Connect(logger.Port());
    const int two = Connect(logger.Port());
    // Both games must be connected before either stream is closed: the logger ends once its
    // streams have ended, and could otherwise be gone before the second one counts.
    ASSERT_TRUE(logger.WaitForStderr("game 2 connected"));
    // The opening word is split over two sends, and the second send carries on straight into stat
    // lines, so the logger has to join and divide what it reads by itself.
    Send(one, "sta");
    Send(one, "rt" + Line("AddPlayer", 1) + Line("UpdatePlayerName", 1, "<Name>A<b&c</Name>"));
    // 40 bytes end inside a tag, after "<Stat><Type>UpdatePlayerStat</Type><Numb"; the next send
    // brings the rest of the same line.
    Send(one, Line("UpdatePlayerStat", 1, "<StatName>kills</StatName><StatValue>3</StatValue>").substr(0, 40));
    Send(one, Line("UpdatePlayerStat", 1, "<StatName>kills</StatName><StatValue>3</StatValue>").substr(40));
    Send(one, "not a stat line\n" + Line("UpdatePlayerBehavior", 1, "<Name>solo.so</Name>") +
                  Line("UpdatePlayerTeam", 1, "<Name>none</Name>"));
    Send(two, "start" + Line("AddPlayer", 4) + Line("UpdatePlayerName", 4, "<Name>Bo</Name>"));
    tcp::Close(one);
    tcp::Close(two);
    ASSERT_EQ(logger.Wait(), 0) << logger.Stderr();

    const std::string table = logger.Stdout();
    EXPECT_NE(table.find("game 1 (since "), std::string::npos) << table;
    // The malformed line counts among the 6: five stat lines and the one that is not. The opening
    // "start" is not counted as a line.
    EXPECT_NE(table.find("ended): 6 lines, 1 malformed"), std::string::npos) << table;
    EXPECT_NE(table.find("1  A<b&c  none  solo.so"), std::string::npos) << table;
    EXPECT_NE(table.find("ended): 2 lines, 0 malformed"), std::string::npos) << table;
    EXPECT_NE(table.find("4  Bo"), std::string::npos) << table;

    const std::vector<std::string> records = FileLines(folder / "stats.jsonl");
    // Game 1 leaves its start and 6 lines, game 2 its start and 2 lines: 7 + 3 = 10 records.
    ASSERT_EQ(records.size(), 10u);
    for (const std::string& record : records) {
        EXPECT_TRUE(IsRecord(record)) << record;
        EXPECT_EQ(RunOf(record), RunOf(records[0])) << record;
        EXPECT_TRUE(record.find("\"game\":1,") != std::string::npos || record.find("\"game\":2,") != std::string::npos);
    }
    size_t malformed = 0, start = 0;
    for (const std::string& record : records) {
        malformed += record.find("\"type\":\"malformed\",\"raw\":\"not a stat line\"") != std::string::npos;
        start += record.find("\"type\":\"start\"") != std::string::npos;
    }
    EXPECT_EQ(malformed, 1u);
    EXPECT_EQ(start, 2u);
    bool name = false;
    for (const std::string& record : records) name |= record.find("\"name\":\"A<b&c\"") != std::string::npos;
    EXPECT_TRUE(name);
}

// The table keeps the last 100 games that ended, the file every record of every game; the
// table says once how many it left out.
TEST(StatlogProgram, TheTableKeepsTheLastHundredEndedGames) {
    TempFolder folder;
    StatlogProcess logger(folder / "stats.jsonl");
    ASSERT_GT(logger.Port(), 0) << logger.Stderr();
    // This stream keeps the logger running while the short games come and go one at a time;
    // without it no stream would be open between two of them.
    const int keeper = Connect(logger.Port());   // game 1, open until the end
    Send(keeper, "start");
    // Waiting here makes sure that the keeper is game 1, on which the numbers in the loop rest.
    ASSERT_TRUE(logger.WaitForStderr("game 1 connected"));
    constexpr int kGames = 105;
    for (int i = 2; i <= kGames + 1; ++i) {
        const int fd = Connect(logger.Port());
        Send(fd, "start" + Line("AddPlayer", 1) + Line("UpdatePlayerName", 1, "<Name>in game " + std::to_string(i) + "</Name>"));
        tcp::Close(fd);
        // Each game has to end before the next connects, so that the games end in the order of
        // their numbers. The word after the number keeps game 10 from being taken for game 105.
        ASSERT_TRUE(logger.WaitForStderr("game " + std::to_string(i) + " ended")) << logger.Stderr();
    }
    tcp::Close(keeper);
    ASSERT_EQ(logger.Wait(), 0) << logger.Stderr();

    // Games 2 to 7 ended first: with the keeper's, 106 games ended.
    const std::string table = logger.Stdout();
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // table begins with the line.
    EXPECT_EQ(table.rfind("games left out of the table (the file has their records): 6 that ended before the last 100\n", 0),
              0u) << table.substr(0, 200);
    for (int i = 1; i <= kGames + 1; ++i) {
        // The keeper has the lowest number but ended last, so it stays: the 100 kept are games 8
        // to 106, which are 99, and game 1.
        const bool kept = i == 1 || i > 7;
        EXPECT_EQ(table.find("game " + std::to_string(i) + " (since ") != std::string::npos, kept) << i;
        if (i > 1) {
            // The newline ends the name, so "in game 10" is not found within "in game 105". Game 1
            // is passed over because it never named a player.
            EXPECT_EQ(table.find("in game " + std::to_string(i) + "\n") != std::string::npos, kept) << i;
        }
    }
    // The keeper wrote only its start; each of the 105 others wrote a start, an AddPlayer and a
    // name: 1 + 315 = 316 records.
    EXPECT_EQ(FileLines(folder / "stats.jsonl").size(), 1u + 3u * kGames);
}

TEST(StatlogProgram, InterruptPrintsTheTableAndEnds) {
    TempFolder folder;
    StatlogProcess logger(folder / "stats.jsonl");
    ASSERT_GT(logger.Port(), 0);
    const int fd = Connect(logger.Port());
    Send(fd, "start" + Line("AddPlayer", 2) + Line("UpdatePlayerName", 2, "<Name>Cy</Name>"));
    // The signal must not overtake the stream, so this waits up to about two seconds for the three
    // records to be in the file. If they don't come, the checks below fail.
    for (int i = 0; i < 200 && FileLines(folder / "stats.jsonl").size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    logger.Signal(SIGINT);
    EXPECT_EQ(logger.Wait(), 0);
    // The socket is still open at this point, so the table calls the game streaming and not ended;
    // closing it before the signal would change that word.
    EXPECT_NE(logger.Stdout().find("streaming): 2 lines, 0 malformed"), std::string::npos) << logger.Stdout();
    EXPECT_NE(logger.Stdout().find("2  Cy"), std::string::npos) << logger.Stdout();
    tcp::Close(fd);
}

// Runs appended to one file stay apart: each record names its run, and a run starts on a line
// of its own even after a record an earlier run left cut off.
TEST(StatlogProgram, RunsAppendedToOneFileStayApart) {
    struct Case {
        const char* title;
        bool earlierRun;
        std::string tail;   // left after the earlier run's records
    };
    const Case cases[] = {
        {"a new file", false, ""},
        {"after a run", true, ""},
        {"after a record cut off", true, "{\"time\":\"2026-05-01T12:00:00.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempFolder folder;
        const std::string file = folder / "stats.jsonl";
        // Each call is one complete run that adds two records, a start and an AddPlayer. An ASSERT
        // in here leaves only the lambda, so the test goes on to its comparisons even after a
        // failed run.
        auto run = [&] {
            StatlogProcess logger(file);
            ASSERT_GT(logger.Port(), 0) << logger.Stderr();
            const int fd = Connect(logger.Port());
            Send(fd, "start" + Line("AddPlayer", 1));
            tcp::Close(fd);
            ASSERT_EQ(logger.Wait(), 0) << logger.Stderr();
        };
        if (c.earlierRun) run();
        if (!c.tail.empty()) {
            // The temporary stream is closed at the end of this statement, so the tail is in the
            // file before it is read back. No newline follows it, just as with a record that was
            // cut off.
            std::ofstream(file, std::ios::app | std::ios::binary) << c.tail;
        }
        const std::vector<std::string> before = FileLines(file);
        run();
        const std::vector<std::string> after = FileLines(file);

        // The cut-off tail counts as a line of its own, so the sizes go from 0 to 2, from 2 to 4
        // and from 3 to 5. A record glued to the tail would give one line too few and change the
        // last earlier line.
        ASSERT_EQ(after.size(), before.size() + 2);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
        for (size_t i = before.size(); i < after.size(); ++i) {
            EXPECT_TRUE(IsRecord(after[i])) << after[i];
            EXPECT_NE(after[i].find("\"game\":1,"), std::string::npos) << after[i];
            EXPECT_EQ(RunOf(after[i]), RunOf(after.back()));
        }
        if (c.earlierRun) {
            EXPECT_NE(RunOf(after.front()), RunOf(after.back()));
        }
    }
}

// A write that the file takes only in part (a full disk, a size limit) leaves whole records:
// the logger says it failed, cuts the part record back and plays its stream out.
TEST(StatlogProgram, AWriteCutShortLeavesWholeRecords) {
    TempFolder folder;
    // Far less than the stream needs: the two times in each record alone take 48 characters, so
    // 1001 records pass 48,000 bytes.
    constexpr rlim_t kLimit = 20000;
    StatlogProcess logger(folder / "stats.jsonl", {}, kLimit);
    ASSERT_GT(logger.Port(), 0) << logger.Stderr();
    const int fd = Connect(logger.Port());
    std::string stream = "start";
    for (int i = 0; i < 1000; ++i)
        stream += Line("UpdatePlayerStat", i % 8 + 1, "<StatName>kills</StatName><StatValue>" + std::to_string(i) + "</StatValue>");
    Send(fd, stream);
    tcp::Close(fd);
    // Going over a file size limit raises SIGXFSZ, which by default ends a process, and Wait would
    // then give 128 plus the signal's number. Status 0 shows that the logger outlived the failed
    // write.
    EXPECT_EQ(logger.Wait(), 0) << logger.Stderr();
    EXPECT_NE(logger.Stderr().find("stats.jsonl failed: File too large"), std::string::npos) << logger.Stderr();
    // The table still counts all 1000 lines, though the file holds only the records that fitted.
    EXPECT_NE(logger.Stdout().find("1000 lines, 0 malformed"), std::string::npos) << logger.Stdout();

    std::ifstream in(folder / "stats.jsonl", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), kLimit);
    // Checked on the raw bytes because FileLines drops the newlines and would return a last record
    // the same with or without one.
    EXPECT_EQ(bytes.back(), '\n');
    for (const std::string& record : FileLines(folder / "stats.jsonl")) EXPECT_TRUE(IsRecord(record)) << record;
}

TEST(StatlogProgram, BadArgumentsAreRefused) {
    TempFolder folder;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 2 stands for a command line that is refused, 1 for a valid one whose file can't be
    // opened. An --out with no value after it is reported as an unknown argument, not as a missing
    // value.
    const Case cases[] = {
        {{"--port", "x"}, 2, "is not a port number"},
        {{"--port", "70000"}, 2, "is not a port number"},
        {{"--frob"}, 2, "unknown argument"},
        {{"--out"}, 2, "unknown argument"},
        {{"--out", folder / "missing/x.jsonl"}, 1, "cannot write the records"},
    };
    for (const Case& c : cases) {
        // Run through a shell, not StatlogProcess, which puts a valid port and output file of its
        // own in front. The single quotes keep spaces in a path together, so no argument may
        // contain one.
        std::string command = "'" + statlog_test::StatlogProgram().string() + "'";
        for (const std::string& arg : c.args) command += " '" + arg + "'";
        // popen passes on only standard output, so the error messages are sent there too.
        command += " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char chunk[1024];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
        const int status = ::pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// The shipped server in a game folder of its own, its console fed line by line.
class GameProcess {
public:
    // Standard output and error share one pipe, so Finish returns both in the order the server
    // wrote them. The port goes to the server in its environment, and its working directory is the
    // test's folder.
    GameProcess(const module_test::fs::path& folder, int statPort) {
        const std::string server = (test_support::StagedGame() / "trevik-server").string();
        const std::string port = std::to_string(statPort);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            // If the server kept its own copy of the writing end, its console would never come to
            // an end when Finish closes the test's copy.
            close(in[1]);
            close(out[0]);
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("TREVIK_STAT_PORT", port.c_str(), 1);
            execl(server.c_str(), server.c_str(), "--fast", "--no-listen", "--seed", "7", "+maxplayers", "8", "+map",
                  "arena", static_cast<char*>(nullptr));
            // Reached only when the program could not be started; _exit keeps the child from
            // running the test program's exit handlers or flushing its copied output buffers.
            _exit(127);
        }
        close(in[0]);
        // The test must not hold the writing end itself, or the read in Finish would wait forever
        // for the end of the output.
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    // Stops a server that a failed check left running. After Finish both in_ and pid_ are -1, and
    // only the output pipe is left to close.
    ~GameProcess() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Each command has to bring its own newline. Usable only before Finish, which closes the pipe.
    void Console(const std::string& lines) { EXPECT_EQ(write(in_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); }
    // Ends the console and collects everything the server printed; its exit status.
    int Finish(std::string* output) {
        // To be called once: a second call would pass -1 to waitpid, which waits for any child,
        // the logger included.
        close(in_);
        in_ = -1;
        char chunk[4096];
        // Read to the end before waiting for the process: a server that fills the pipe blocks
        // until someone reads, and would never exit.
        for (ssize_t n; (n = read(out_, chunk, sizeof chunk)) > 0;) output->append(chunk, n);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// Gives each test a fresh game folder with the shipped VoskStat module in it; the logger's file
// goes into the same folder.
class StatlogGame : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Make();
        folder_.AddShipped("VoskStat");
    }
    void TearDown() override { folder_.Remove(); }
    module_test::ModuleFolder folder_;
};

// A real game with bots fills the logger's table: a row per bot with its name, team, Mindlet
// and stats, as the server's status shows them.
TEST_F(StatlogGame, TableOfARealGame) {
    // The logger has to come first, because the server is told its port when it starts.
    StatlogProcess logger((folder_.Path() / "stats.jsonl").string());
    ASSERT_GT(logger.Port(), 0);
    std::string out;
    {
        GameProcess game(folder_.Path(), logger.Port());
        game.Console("bot add 3\nadvance 2\nbot all dll inert.so\nadvance 1\nstatus\nquit\n");
        EXPECT_EQ(game.Finish(&out), 0) << out;
    }
    // Nothing signals the logger here: it ends by itself once the server has quit and its stream
    // is closed.
    ASSERT_EQ(logger.Wait(), 0) << logger.Stderr();
    EXPECT_NE(out.find("\tInitialize succeeded."), std::string::npos) << out;
    const std::string table = logger.Stdout();
    EXPECT_NE(table.find("#  Name"), std::string::npos) << table;
    EXPECT_NE(table.find("kills  deaths  suicides  friendly_kills"), std::string::npos) << table;
    const std::regex status(R"re(# (\d+) "(.*)" bot frags)re");
    int rows = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), status), end; it != end; ++it, ++rows) {
        const std::string row = (*it)[1].str() + "  " + (*it)[2].str();
        const size_t at = table.find(row);
        ASSERT_NE(at, std::string::npos) << row << "\n" << table;
        // What is left of the row after the name, up to the end of its line: the team, the Mindlet
        // and the four stats, which are still 0 for each bot.
        const std::string rest = table.substr(at + row.size(), table.find('\n', at) - at - row.size());
        EXPECT_TRUE(std::regex_match(rest, std::regex(R"( +none  inert\.so +0 +0 +0 +0)"))) << rest;
    }
    // Without this count the test would pass when no status line matched, since the loop would
    // then check nothing.
    EXPECT_EQ(rows, 3) << out;
    // The space in front keeps a count such as 10 from passing as 0.
    EXPECT_NE(table.find(" 0 malformed"), std::string::npos) << table;
}

// The logger dies mid-game: the server says once that statistics are no longer sent, and the
// game goes on and ends normally.
TEST_F(StatlogGame, LoggerKilledMidGame) {
    // Held by pointer so that it can be destroyed in the middle of the test, while the game is
    // still running.
    auto logger = std::make_unique<StatlogProcess>((folder_.Path() / "stats.jsonl").string());
    ASSERT_GT(logger->Port(), 0);
    GameProcess game(folder_.Path(), logger->Port());
    game.Console("bot add 2\nadvance 1\n");
    // The logger may be killed only once the game is really streaming to it, which ten records
    // show. The loop gives up after about five seconds, so the count is asserted again below.
    for (int i = 0; i < 500 && FileLines(folder_.Path() / "stats.jsonl").size() < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(FileLines(folder_.Path() / "stats.jsonl").size(), 10u);
    logger->Signal(SIGKILL);
    // The destructor waits for the killed process, so the logger is gone before the server gets
    // its next commands.
    logger.reset();
    game.Console("bot add 1\nadvance 1\nbot all dll inert.so\nadvance 1\nstatus\nquit\n");
    std::string out;
    EXPECT_EQ(game.Finish(&out), 0) << out;
    // Two bots from before the kill and one added after it.
    EXPECT_NE(out.find("players: 3 active"), std::string::npos) << out;
    EXPECT_EQ(out.find("Socket error"), std::string::npos) << out;
    const std::string ended = "VoskStat: the statistics logger ended the connection; statistics are no longer sent\n";
    const size_t at = out.find(ended);
    EXPECT_NE(at, std::string::npos) << out;
    // The second search starts one character past the first find, so it succeeds only if the
    // message was printed again.
    EXPECT_EQ(out.find(ended, at + 1), std::string::npos) << out;
}

// With no logger at all the module says so once, when it is loaded, and the game plays on.
TEST_F(StatlogGame, NoLoggerAtTheStart) {
    std::string error;
    // Port 0 lets the system pick a free port. Its number is read while the socket is open; once
    // that is closed, nothing listens there and the module's connection is refused.
    const int fd = tcp::Listen(0, true, &error);
    const int unused = tcp::BoundPort(fd);
    tcp::Close(fd);
    GameProcess game(folder_.Path(), unused);
    game.Console("bot add 2\nadvance 1\nbot all dll inert.so\nadvance 1\nstatus\nquit\n");
    std::string out;
    EXPECT_EQ(game.Finish(&out), 0) << out;
    // Counts how often a text occurs, since the messages below must come exactly once and a plain
    // find would not notice a repeat.
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Client connecting to server: 127.0.0.1 on port: " + std::to_string(unused) + "\n"), 1u) << out;
    EXPECT_EQ(count("\nsocket(): 111\n"), 1u) << out;
    EXPECT_EQ(count("\tSocket error.\n"), 1u) << out;
    EXPECT_NE(out.find("players: 2 active"), std::string::npos) << out;
}

}  // namespace
