// A program of the game folder (trevik-server, trevik-client) run with pipes on its standard
// input and output, for the tests that drive the real programs.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/server/tests/test_support.h"

namespace trevik::engine::testing {

inline std::string ServerPath() { return ShippedGameDir() + "/trevik-server"; }
inline std::string ClientPath() { return ShippedGameDir() + "/trevik-client"; }

// A running trevik-server with pipes on its standard input and output.
class Program {
public:
    explicit Program(const std::vector<std::string>& args, const std::string& program = ServerPath(),
                     const std::string& workDir = "") {
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::signal(SIGPIPE, SIG_DFL);   // as a shell starts it, whatever the test ignores
            if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            std::string path = program;
            argv.push_back(path.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Program() {
        CloseInput();
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
    }
    // A program that has ended takes no more input: the test goes on to read what it said.
    void Send(const std::string& text) {
        ::signal(SIGPIPE, SIG_IGN);   // else the write would end the test program
        ssize_t r = ::write(stdin_, text.data(), text.size());
        if (r < 0 && errno == EPIPE) return;
        EXPECT_EQ(r, static_cast<ssize_t>(text.size()));
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    void CloseInput() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    // Reads until `text` appears in the output (true) or the time runs out / output ends.
    size_t Occurrences(const std::string& text) const {
        size_t n = 0;
        for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
        return n;
    }
    bool WaitFor(const std::string& text, int ms = 20000, size_t times = 1) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Occurrences(text) < times) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return false;
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) return false;
            char buf[4096];
            ssize_t r = ::read(stdout_, buf, sizeof buf);
            if (r <= 0) return Occurrences(text) >= times;
            output_.append(buf, static_cast<size_t>(r));
        }
        return true;
    }
    // Waits for the exit (kills after `ms`) and answers the status; the output is complete then.
    int Wait(int ms = 30000) {
        CloseInput();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        WaitFor("\x01never\x01", ms);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                reaped_ = true;
                return -1;
            }
            ::usleep(5000);
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Takes in what the program has written so far, without waiting: a program whose output
    // nobody reads stops at its next print.
    void Drain() {
        pollfd p{stdout_, POLLIN, 0};
        char buf[65536];
        while (::poll(&p, 1, 0) > 0) {
            ssize_t r = ::read(stdout_, buf, sizeof buf);
            if (r <= 0) return;
            output_.append(buf, static_cast<size_t>(r));
        }
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    bool reaped_ = false;
    std::string output_;
};

// Waits for the server's "Listening for clients on 127.0.0.1:PORT" and answers PORT (0 when it
// does not come).
inline int ListenPortOf(Program& server) {
    const std::string banner = "Listening for clients on 127.0.0.1:";
    if (!server.WaitFor(banner) || !server.WaitFor("\n", 5000)) return 0;
    return std::stoi(server.Output().substr(server.Output().find(banner) + banner.size()));
}

}  // namespace trevik::engine::testing
