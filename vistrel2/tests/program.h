// The vistrel2 program of the staged game as a process of its own, and the wait for its window.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cmake/test_support.h"
#include "platform/os/winmsg.h"

extern char** environ;

namespace vistrel2_test {

inline std::string ProgramPath() { return (test_support::StagedGame() / "vistrel2").string(); }

// A running vistrel2 with its standard error in a pipe.
class Program {
public:
    explicit Program(const std::vector<std::string>& args) {
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> words = {ProgramPath()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        err_ = err[0];
    }
    ~Program() {
        Stop();
        close(err_);
    }
    void Signal(int number) { kill(pid_, number); }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit status once it ends by itself, and what it wrote to standard error.
    int Wait(std::string* errors) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        char chunk[512];
        ssize_t got;
        while ((got = read(err_, chunk, sizeof chunk)) > 0) errors->append(chunk, static_cast<size_t>(got));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
};

// The window once it is open; 0 when it does not open within 20 seconds.
inline trevik::os::WindowHandle WaitForWindow(const std::string& title) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (trevik::os::WindowHandle window = trevik::os::FindWindow(title)) return window;
        if (std::chrono::steady_clock::now() > until) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vistrel2_test
