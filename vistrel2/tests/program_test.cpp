// The vistrel2 program itself, on the offscreen platform, driven through the window
// messaging as the debug module drives it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "abi/window_protocol.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/winmsg.h"
#include "vistrel2/tests/program.h"

namespace {

namespace os = trevik::os;
using vistrel2_test::Program;
using vistrel2_test::WaitForWindow;

// The length passed is one more than the text, so the closing null travels too: "speed 300" goes
// out as 10 bytes. The answer starts at -1, so a send that fails without setting it cannot be
// taken for the 0 or 1 the tests expect.
int32_t SendLine(os::WindowHandle window, const std::string& line, uint64_t dwData = 0) {
    int32_t answer = -1;
    EXPECT_TRUE(os::SendCopyData(window, dwData, line.c_str(), line.size() + 1, &answer)) << line;
    return answer;
}

// A sender in a process of its own, for sends that are expected to wait; it reports through
// a pipe "answer A" or "gone".
class BlockedSender {
public:
    // The parent returns right after the fork, without knowing whether the child has sent anything
    // yet. The child looks for the title once and does not wait, so the window has to be open
    // before this is constructed; otherwise the report is "gone".
    BlockedSender(const std::string& title, const std::string& line) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(out[0]);
            os::ForgetWindows();  // a connection of its own, not the parent's
            os::WindowHandle window = os::FindWindow(title);
            int32_t answer = 0;
            bool sent = window && os::SendCopyData(window, 0, line.c_str(), line.size() + 1, &answer);
            std::string report = sent ? "answer " + std::to_string(answer) : "gone";
            if (write(out[1], report.data(), report.size()) < 0) _exit(2);
            // _exit leaves out the exit handlers and buffered output the child inherited from the
            // test process. Ending also closes the child's end of the pipe, which is what finishes
            // the read loop in Report.
            _exit(0);
        }
        // Were the parent to keep this write end open, Report would never see the end of the pipe
        // and would hang.
        close(out[1]);
        out_ = out[0];
    }
    // A child still waiting for its answer is killed and reaped here. After Report the pid is -1,
    // so nothing is signalled twice.
    ~BlockedSender() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    // Reads nothing, so Report still gets the whole text afterwards. A child that ended without
    // writing also counts, because poll wakes on a hang-up. With 0 ms it only looks.
    bool Reported(int ms) {
        pollfd ready{out_, POLLIN, 0};
        return poll(&ready, 1, ms) > 0;
    }
    // Blocks until the child has ended, so call it only when the send is bound to finish, and
    // once.
    std::string Report() {
        std::string text;
        char chunk[64];
        ssize_t got;
        while ((got = read(out_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class Vistrel2Program : public testing::Test {
protected:
    // Program hands its environment on to the process it spawns, so both variables must be set
    // before a test constructs one.
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TREVIK_WINDOWS_DIR", (folder_ / "windows").c_str(), 1);
    }
    void TearDown() override {
        os::ForgetWindows();
        unsetenv("TREVIK_WINDOWS_DIR");
    }
    // The window's socket file, for packets no well-behaved sender makes.
    std::string SocketFile() {
        std::string dir = folder_ / "windows";
        std::string found;
        if (DIR* folder = opendir(dir.c_str())) {
            while (dirent* entry = readdir(folder)) {
                struct stat info;
                std::string path = dir + "/" + entry->d_name;
                // Skips ".", ".." and ordinary files. With several sockets the last one read wins,
                // so this suits a test with a single window open; with none the result is empty.
                if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) found = path;
            }
            closedir(folder);
        }
        return found;
    }
    TempFolder folder_;
};

TEST_F(Vistrel2Program, OpensTheWindowTheRelayLooksFor) {
    Program program({"12"});
    char title[32];
    snprintf(title, sizeof title, "Vistrel - Bot %d", 12);
    os::WindowHandle window = WaitForWindow(title);
    ASSERT_NE(window, 0);
    // This title is a prefix of "Vistrel - Bot 12", so the lookup has to compare whole titles.
    EXPECT_EQ(os::FindWindow("Vistrel - Bot 1"), 0);
    EXPECT_EQ(SendLine(window, "speed 300"), 1);
}

TEST_F(Vistrel2Program, OneWindowPerBot) {
    Program three({"3"}), four({"4"});
    os::WindowHandle a = WaitForWindow("Vistrel - Bot 3");
    os::WindowHandle b = WaitForWindow("Vistrel - Bot 4");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(SendLine(a, "see-enemy? TRUE"), 1);
    EXPECT_EQ(SendLine(b, "see-enemy? FALSE"), 1);
}

TEST_F(Vistrel2Program, AnswersByKindOfMessage) {
    Program program({"7"});
    os::WindowHandle window = WaitForWindow("Vistrel - Bot 7");
    ASSERT_NE(window, 0);
    struct Send {
        uint64_t dwData;
        std::string line;
        int32_t answer;
    };
    // A refusal is still a delivered message: SendLine expects the send itself to succeed in every
    // row, and only the answer differs.
    const Send sends[] = {
        {0, "enemy-yaw -12.500000", 1},
        {0, "bot-health 87", 1},
        {0, "spawn", 1},                        // one word: ignored
        {1, "anything", 1},                     // accepted, ignored
        {2, "speed 300", 0},                    // refused
        {0, "long " + std::string(300, 'v'), 1},  // cut to what a message holds
        {0, std::string(5000, 'x'), 1},
    };
    for (const Send& send : sends) EXPECT_EQ(SendLine(window, send.line, send.dwData), send.answer) << send.line;
    // Posted notifications are not the window's; they change nothing and the window goes on.
    EXPECT_TRUE(os::PostMessage(window, kWmApp + 2, 7, 0));
    EXPECT_TRUE(os::PostMessage(window, kWmApp + 3, 0, 0));
    // A successful post says nothing about how the window took it; this answered send shows it is
    // still serving.
    EXPECT_EQ(SendLine(window, "bot-health 80"), 1);
}

TEST_F(Vistrel2Program, MalformedPacketsDoNotStopTheWindow) {
    Program program({"8"});
    os::WindowHandle window = WaitForWindow("Vistrel - Bot 8");
    ASSERT_NE(window, 0);
    std::string path = SocketFile();
    ASSERT_FALSE(path.empty());
    auto connectRaw = [&] {
        // A SOCK_SEQPACKET socket keeps packet boundaries, so each send below reaches the window
        // as one packet of exactly that size.
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // Tells four outcomes apart: "none" after 10 seconds of silence, "closed" when the other side
    // hung up, the number itself, or "odd" for a failed read or a wrong size.
    auto answerOf = [](int fd) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) return std::string("none");
        int32_t answer = 0;
        ssize_t got = recv(fd, &answer, sizeof answer, 0);
        return got == 0 ? std::string("closed") : got == sizeof answer ? std::to_string(answer) : "odd";
    };

    // Shorter than a header: the window hangs up on that sender.
    int shortSender = connectRaw();
    // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would end the
    // whole test program.
    ASSERT_EQ(send(shortSender, "abc", 3, MSG_NOSIGNAL), 3);
    EXPECT_EQ(answerOf(shortSender), "closed");
    close(shortSender);

    // Larger than any message: answered 0 and dropped; the connection stays usable.
    int bigSender = connectRaw();
    // 100 bytes beyond a header plus the largest data. The header is then copied over the front,
    // so the packet is wrong in its size alone.
    std::vector<char> packet(sizeof(WindowPacketHeader) + kMaxCopyDataSize + 100, 'x');
    WindowPacketHeader header{kWmCopyData, kWindowPacketWantsAnswer, 0, 0};
    memcpy(packet.data(), &header, sizeof header);
    ASSERT_EQ(send(bigSender, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
    EXPECT_EQ(answerOf(bigSender), "0");
    std::string line = "speed 300";
    // The same header with 10 bytes of text, sent over the same socket, shows that the oversized
    // packet left nothing behind to spoil the next one.
    std::vector<char> good(sizeof header + line.size() + 1);
    memcpy(good.data(), &header, sizeof header);
    memcpy(good.data() + sizeof header, line.c_str(), line.size() + 1);
    ASSERT_EQ(send(bigSender, good.data(), good.size(), MSG_NOSIGNAL), static_cast<ssize_t>(good.size()));
    EXPECT_EQ(answerOf(bigSender), "1");
    close(bigSender);

    EXPECT_EQ(SendLine(window, "bot-health 87"), 1);
}

TEST_F(Vistrel2Program, AnOpenBoxHoldsEverySenderUntilTheWindowGoes) {
    Program program({"9"});
    ASSERT_NE(WaitForWindow("Vistrel - Bot 9"), 0);
    BlockedSender blank("Vistrel - Bot 9", "   ");  // opens the "Debug Message" box
    // Gives the blank line time to arrive and open the box before the second sender starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    BlockedSender next("Vistrel - Bot 9", "speed 300");
    EXPECT_FALSE(blank.Reported(300));
    // No further wait is needed, as this sender has already had the 300 ms spent on the line
    // above.
    EXPECT_FALSE(next.Reported(0));
    // Must come before the reports: both senders are held until the program's process is gone, and
    // Report would wait along with them.
    program.Stop();
    EXPECT_EQ(blank.Report(), "gone");
    EXPECT_EQ(next.Report(), "gone");
}

TEST_F(Vistrel2Program, CommandLineMistakes) {
    {
        Program program({});
        std::string errors;
        EXPECT_EQ(program.Wait(&errors), 2);
        EXPECT_NE(errors.find("usage: vistrel2 PLAYER-NUMBER"), std::string::npos) << errors;
    }
    Program first({"5"});
    // The first window has to be open before the second program starts, or the second could take
    // the title itself.
    ASSERT_NE(WaitForWindow("Vistrel - Bot 5"), 0);
    Program second({"5"});
    std::string errors;
    // Status 1 marks a title already taken, against 2 for a bad command line. Wait gives -1 for a
    // process ended by a signal, so a crash matches neither.
    EXPECT_EQ(second.Wait(&errors), 1);
    EXPECT_NE(errors.find("a window titled \"Vistrel - Bot 5\" is already open"), std::string::npos) << errors;
}

}  // namespace
