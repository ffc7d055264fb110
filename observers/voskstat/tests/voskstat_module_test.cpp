// voskstat.so loaded into this process as the game library loads it, writing to a plain
// listener or to a real trevik-statlog: the connection lines, "start" and every line form,
// and a logger that is missing, closes, stops reading or dies, and what the module says then.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "abi/vosk_stat.h"
#include "cmake/test_support.h"
#include "platform/os/library.h"
#include "platform/os/tcp.h"
#include "platform/os/tests/temp_folder.h"
#include "tools/statlog/tests/statlog_process.h"

namespace {

namespace os = trevik::os;
namespace tcp = trevik::os::tcp;

constexpr char kEnded[] = "VoskStat: the statistics logger ended the connection; statistics are no longer sent\n";

std::string ModulePath() { return (test_support::StagedGame() / "Trevik/dlls/VoskStat/voskstat.so").string(); }

// The module, loaded and bound; released (and unloaded) at the end.
class Module {
public:
    Module() {
        std::string error;
        library_ = os::LoadLibrary(ModulePath(), &error);
        EXPECT_NE(library_, nullptr) << error;
        if (!library_) return;
        add = Bind<VoskAddPlayerFn>("AddPlayer");
        remove = Bind<VoskRemovePlayerFn>("RemovePlayer");
        name = Bind<VoskUpdatePlayerNameFn>("UpdatePlayerName");
        team = Bind<VoskUpdatePlayerTeamFn>("UpdatePlayerTeam");
        mindlet = Bind<VoskUpdateMindletFn>("UpdateMindlet");
        start = Bind<VoskGameStartFn>("GameStart");
        stat = Bind<VoskUpdatePlayerStatFn>("UpdatePlayerStat");
        teamStat = Bind<VoskUpdateTeamStatFn>("UpdateTeamStat");
        gameStat = Bind<VoskUpdateGameStatFn>("UpdateGameStat");
    }
    ~Module() {
        if (library_) os::FreeLibrary(library_);
    }
    template <class Fn>
    Fn Bind(const char* name) {
        auto entry = reinterpret_cast<Fn>(os::FindSymbol(library_, name));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    VoskAddPlayerFn add = nullptr;
    VoskRemovePlayerFn remove = nullptr;
    VoskUpdatePlayerNameFn name = nullptr;
    VoskUpdatePlayerTeamFn team = nullptr;
    VoskUpdateMindletFn mindlet = nullptr;
    VoskGameStartFn start = nullptr;
    VoskUpdatePlayerStatFn stat = nullptr;
    VoskUpdateTeamStatFn teamStat = nullptr;
    VoskUpdateGameStatFn gameStat = nullptr;

private:
    os::LibraryHandle library_ = nullptr;
};

class VoskStatModule : public ::testing::Test {
protected:
    void TearDown() override {
        if (accepted_ >= 0) tcp::Close(accepted_);
        if (listener_ >= 0) tcp::Close(listener_);
        unsetenv(VOSK_STAT_PORT_SETTING);
    }
    int Listen(uint16_t port = 0) {
        std::string error;
        listener_ = tcp::Listen(port, true, &error);
        EXPECT_GE(listener_, 0) << error;
        const int bound = tcp::BoundPort(listener_);
        setenv(VOSK_STAT_PORT_SETTING, std::to_string(bound).c_str(), 1);
        return bound;
    }
    // What arrived on the module's connection so far; "" while it has not connected.
    std::string Received() {
        if (accepted_ < 0) accepted_ = tcp::Accept(listener_);
        if (accepted_ < 0) return received_;
        char chunk[4096];
        for (ssize_t n; (n = tcp::Receive(accepted_, chunk, sizeof chunk)) > 0;) received_.append(chunk, n);
        return received_;
    }
    // A port nothing listens on.
    static int UnusedPort() {
        std::string error;
        const int fd = tcp::Listen(0, true, &error);
        const int port = tcp::BoundPort(fd);
        tcp::Close(fd);
        return port;
    }

    int listener_ = -1, accepted_ = -1;
    std::string received_;
};

TEST_F(VoskStatModule, ConnectsAtLoadAndWritesEveryLineForm) {
    const int port = Listen();
    ::testing::internal::CaptureStdout();
    Module module;
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "\nClient connecting to server: 127.0.0.1 on port: " + std::to_string(port) +
                        "\n\tInitialize succeeded.\n");
    ASSERT_NE(module.gameStat, nullptr);

    module.add(1);
    module.name(1, "A<b&c");
    module.team(1, "blue");
    module.mindlet(1, "solo.so");
    module.stat(1, "kills", "3");
    module.start();
    module.gameStat(1, 2);
    module.remove(1);
    ::testing::internal::CaptureStderr();
    module.teamStat(2, "score", "10");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[MEAN STAT] THE\n");
    EXPECT_EQ(Received(),
              "start"
              "<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n"
              "<Stat><Type>UpdatePlayerName</Type><Number>1</Number><Name>A<b&c</Name></Stat>\n"
              "<Stat><Type>UpdatePlayerTeam</Type><Number>1</Number><Name>blue</Name></Stat>\n"
              "<Stat><Type>UpdatePlayerBehavior</Type><Number>1</Number><Name>solo.so</Name></Stat>\n"
              "<Stat><Type>UpdatePlayerStat</Type><Number>1</Number><StatName>kills</StatName><StatValue>3</StatValue></Stat>\n"
              "<Stat><Type>RemovePlayer</Type><Number>1</Number></Stat>\n"
              "<Stat><Type>UpdateTeamStat</Type><Team>2</Team><StatName>score</StatName><StatValue>10</StatValue></Stat>\n");
}

// Without a logger the module says so once, at load, and drops every line without a word; a
// logger that starts later gets nothing.
TEST_F(VoskStatModule, WithoutALoggerAtLoadEveryLineIsDropped) {
    const int port = UnusedPort();
    setenv(VOSK_STAT_PORT_SETTING, std::to_string(port).c_str(), 1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Module module;
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\nClient connecting to server: 127.0.0.1 on port: " + std::to_string(port) + "\n\tSocket error.\n");
    EXPECT_EQ(err, "\nsocket(): 111\n");   // connection refused

    Listen(static_cast<uint16_t>(port));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    module.add(1);
    module.stat(1, "kills", "1");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tcp::Accept(listener_), -1) << "connected again";
}

// Once the logger has closed the connection the next line fails, the module says so once, and
// nothing more goes out, even to a logger listening again on the same port.
TEST_F(VoskStatModule, AfterTheLoggerClosesNothingMoreIsSent) {
    const int port = Listen();
    Module module;
    module.add(1);
    ASSERT_EQ(Received(), "start<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n");
    tcp::Close(accepted_);
    tcp::Close(listener_);
    accepted_ = listener_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the close reaches the module's side

    Listen(static_cast<uint16_t>(port));
    ::testing::internal::CaptureStderr();
    module.add(2);
    module.add(3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), kEnded);
    EXPECT_EQ(tcp::Accept(listener_), -1);
}

// A logger that is stopped (SIGSTOP) reads nothing; once the lines waiting for it fill what
// the system holds, the module ends the connection instead of waiting, and says so once. The
// game never waits, and the logger, woken, finds only whole lines: a prefix of what was
// written, no gaps.
TEST_F(VoskStatModule, StoppedLoggerEndsTheStreamWithWholeLines) {
    TempFolder folder;
    statlog_test::StatlogProcess logger(folder / "stats.jsonl");
    ASSERT_GT(logger.Port(), 0) << logger.Stderr();
    setenv(VOSK_STAT_PORT_SETTING, std::to_string(logger.Port()).c_str(), 1);
    Module module;
    ASSERT_TRUE(logger.WaitForStderr("game 1 connected"));
    logger.Signal(SIGSTOP);

    constexpr int kLines = 400000;   // far more than any system holds for a stopped reader
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < kLines; ++i) module.stat(1, "kills", std::to_string(i).c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VoskStat: the statistics logger stopped reading; statistics are no longer sent\n");
    logger.Signal(SIGCONT);
    ASSERT_TRUE(logger.WaitForStderr("game 1 ended after")) << logger.Stderr();
    EXPECT_EQ(logger.Wait(), 0);
    EXPECT_NE(logger.Stderr().find("(0 malformed)"), std::string::npos) << logger.Stderr();

    const std::vector<std::string> records = statlog_test::FileLines(folder / "stats.jsonl");
    ASSERT_GT(records.size(), 2u);
    EXPECT_NE(records[0].find("\"type\":\"start\""), std::string::npos);
    EXPECT_LT(records.size(), static_cast<size_t>(kLines) + 1) << "nothing was dropped: the test did not fill the queue";
    for (size_t i = 1; i < records.size(); ++i) {
        const std::string value = "\"stat_value\":\"" + std::to_string(i - 1) + "\"}";
        ASSERT_NE(records[i].find(value), std::string::npos) << "record " << i << ": " << records[i];
    }
}

// The module's own connection: the socket of this process whose peer is the logger's port.
int ModuleSocket(int loggerPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == loggerPort)
            return fd;
    }
    return -1;
}

// A logger that dies mid-game: the module says once that the stream ended and drops the rest,
// and no broken pipe ever reaches the game (SIGPIPE is left at its default here, which would
// end this test program). A logger killed outright is seen before the next send; one that goes
// between that look and the send breaks the send itself, as a write side shut under the module
// does.
TEST_F(VoskStatModule, LoggerKilledMidStream) {
    struct sigaction pipe {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &pipe), 0);
    ASSERT_EQ(pipe.sa_handler, SIG_DFL);

    {
        SCOPED_TRACE("killed");
        TempFolder folder;
        statlog_test::StatlogProcess logger(folder / "stats.jsonl");
        ASSERT_GT(logger.Port(), 0);
        setenv(VOSK_STAT_PORT_SETTING, std::to_string(logger.Port()).c_str(), 1);
        Module module;
        module.add(1);
        ASSERT_TRUE(logger.WaitForStderr("game 1 connected"));
        for (int i = 0; i < 500 && statlog_test::FileLines(folder / "stats.jsonl").size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(statlog_test::FileLines(folder / "stats.jsonl").size(), 2u) << "the stream was not live";
        logger.Signal(SIGKILL);
        logger.Wait();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 1000; ++i) module.stat(1, "kills", std::to_string(i).c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), kEnded);
    }
    {
        SCOPED_TRACE("gone under the send");
        const int port = Listen();
        Module module;
        module.add(1);
        ASSERT_EQ(Received(), "start<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n");
        const int fd = ModuleSocket(port);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 1000; ++i) module.stat(1, "kills", std::to_string(i).c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "VoskStat: sending to the statistics logger failed (Broken pipe); statistics are no longer sent\n");
        EXPECT_EQ(Received(), "start<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n");
    }
}

TEST_F(VoskStatModule, PortSetting) {
    struct Case {
        const char* value;
        const char* port;     // as the connect line shows it
        bool complaint;
    };
    const Case cases[] = {
        {"65535", "65535", false}, {"0", "0", false},       {"5441x", "5441", true},
        {"-1", "5441", true},      {"65536", "5441", true}, {"", "5441", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv(VOSK_STAT_PORT_SETTING, c.value, 1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            Module module;
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(std::string("on port: ") + c.port + "\n"), std::string::npos) << out;
        EXPECT_EQ(err.find("is not a port number") != std::string::npos, c.complaint) << err;
    }
}

}  // namespace
