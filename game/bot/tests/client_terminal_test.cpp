// A person at trevik-client in a terminal, on the shipped server: the bot menu, a page of a long
// list, adding and removing a bot from it, following a bot with the chase camera and flying
// the free camera.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A program of the game folder, its standard input and output on a terminal (a pty) or on
// pipes.
class Program {
public:
    Program(const std::vector<std::string>& args, bool terminal) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        std::string slave;
        if (terminal) {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master_, 0);
            EXPECT_EQ(::grantpt(master_), 0);
            EXPECT_EQ(::unlockpt(master_), 0);
            slave = ::ptsname(master_);
            input_ = output_ = master_;
        } else {
            EXPECT_EQ(::pipe(in), 0);
            EXPECT_EQ(::pipe(out), 0);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            if (terminal) {
                ::setsid();
                const int fd = ::open(slave.c_str(), O_RDWR);
                ::dup2(fd, 0);
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            } else {
                ::dup2(in[0], 0);
                ::dup2(out[1], 1);
                ::dup2(out[1], 2);
            }
            std::vector<std::string> copy = args;
            std::vector<char*> argv;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (!terminal) {
            ::close(in[0]);
            ::close(out[1]);
            input_ = in[1];
            output_ = out[0];
        }
    }
    ~Program() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0 && output_ != input_) ::close(output_);
    }

    void Type(const std::string& text) {
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Waits for `text` after the place of the previous match; moves that place past it.
    bool Expect(const std::string& text, int ms = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t at = seen_.find(text, mark_);
            if (at != std::string::npos) {
                mark_ = at + text.size();
                return true;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            if (left <= 0 || !ReadSome(left)) return false;
        }
    }
    // The text after the place of the previous match, up to the end of its line.
    std::string RestOfLine() {
        while (seen_.find('\n', mark_) == std::string::npos && ReadSome(5000)) {
        }
        const size_t end = seen_.find_first_of("\r\n", mark_);
        return seen_.substr(mark_, end == std::string::npos ? std::string::npos : end - mark_);
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = seen_.find(text); at != std::string::npos; at = seen_.find(text, at + 1)) ++n;
        return n;
    }
    int Wait(int ms = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            ReadSome(10);
            if (std::chrono::steady_clock::now() > until) return -1;
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Seen() const { return seen_; }

private:
    bool ReadSome(int ms) {
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(output_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1, input_ = -1, output_ = -1;
    bool reaped_ = false;
    std::string seen_;
    size_t mark_ = 0;
};

TEST(ClientTerminal, APersonCommandsBotsFromTheMenuAndFollowsOne) {
    Program server({"./trevik-server", "--port", "0", "+maxplayers", "16", "+map", "arena"}, false);
    ASSERT_TRUE(server.Expect("Listening for clients on 127.0.0.1:")) << server.Seen();
    const std::string port = server.RestOfLine();
    ASSERT_FALSE(port.empty()) << server.Seen();
    for (int i = 0; i < 9; ++i) server.Type("bot add\n");   // players 1 .. 9
    server.Type("echo nine bots\n");
    ASSERT_TRUE(server.Expect("nine bots")) << server.Seen();

    Program client({"./trevik-client", "--port", port, "Ada"}, true);
    ASSERT_TRUE(client.Expect("Joined as player 10.")) << client.Seen();

    client.Type("bot menu\n");
    ASSERT_TRUE(client.Expect("[menu] (answer with \"menuselect N\")")) << client.Seen();
    ASSERT_TRUE(client.Expect("Select an action:")) << client.Seen();
    ASSERT_TRUE(client.Expect("1. Add a bot")) << client.Seen();
    ASSERT_TRUE(client.Expect("8. Remove a bot")) << client.Seen();
    client.Type("menuselect 1\n");   // a tenth bot, player 11

    // Ten bots do not fit one page: key 0 shows the second, which holds the newest.
    // The person is told which line answers key 0.
    client.Type("bot menu\nmenuselect 8\n");
    ASSERT_TRUE(client.Expect("[menu] (answer with \"menuselect N\"; for 0 type \"menuselect 10\")")) << client.Seen();
    ASSERT_TRUE(client.Expect("Remove which bot?")) << client.Seen();
    ASSERT_TRUE(client.Expect("9. ")) << client.Seen();
    ASSERT_TRUE(client.Expect("0. More...")) << client.Seen();
    client.Type("menuselect 10\n");
    ASSERT_TRUE(client.Expect("Remove which bot?")) << client.Seen();
    ASSERT_TRUE(client.Expect("1. ")) << client.Seen();
    const std::string newest = client.RestOfLine();
    EXPECT_NE(newest.find("(Bot 11)"), std::string::npos) << client.Seen();
    client.Type("menuselect 1\n");
    ASSERT_TRUE(client.Expect("- " + newest + " has left the game")) << client.Seen();

    // The chase camera from the follow list; attack goes on to the next bot.
    client.Type("bot menu\nmenuselect 7\n");
    ASSERT_TRUE(client.Expect("Follow which player?")) << client.Seen();
    ASSERT_TRUE(client.Expect("1. ")) << client.Seen();
    const std::string first = client.RestOfLine();
    EXPECT_NE(first.find("(Bot 1)"), std::string::npos) << client.Seen();
    client.Type("menuselect 1\n");
    ASSERT_TRUE(client.Expect("You see through the chase camera.")) << client.Seen();
    ASSERT_TRUE(client.Expect("[hud] Chase cam is following " + first)) << client.Seen();
    ASSERT_TRUE(client.Expect("[hud] " + first + " [Health 100]")) << client.Seen();
    client.Type("/fire\n");
    ASSERT_TRUE(client.Expect("(Bot 2) [Health 100]")) << client.Seen();
    client.Type("bot chasecam off\n");
    ASSERT_TRUE(client.Expect("You see through your own eyes.")) << client.Seen();
    // The camera said the same line on every frame; the person read it once.
    EXPECT_EQ(client.Count("(Bot 2) [Health 100]"), 1u) << client.Seen();
    client.Type("bot freecam on\n");
    ASSERT_TRUE(client.Expect("You see through the free camera.")) << client.Seen();
    client.Type("bot freecam off\n");
    ASSERT_TRUE(client.Expect("You see through your own eyes.")) << client.Seen();
    EXPECT_EQ(client.Count("You see through entity"), 0u) << client.Seen();

    client.Type("/quit\n");
    EXPECT_EQ(client.Wait(), 0) << client.Seen();
    server.Type("quit\n");
    EXPECT_EQ(server.Wait(), 0) << server.Seen();
}

}  // namespace
