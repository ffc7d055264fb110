// trevik-statlog as a child process of a test: started on a free port with an output file of
// the test's (and a limit to its size, if asked), its standard output and error collected,
// stopped or killed at will.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cmake/test_support.h"

namespace statlog_test {

inline std::filesystem::path StatlogProgram() { return test_support::StagedGame() / "trevik-statlog"; }

class StatlogProcess {
public:
    // Starts it; Port() is 0 when it did not come up. A file size limit above 0 holds every
    // file it writes to that many bytes.
    explicit StatlogProcess(const std::string& outFile, const std::vector<std::string>& extra = {},
                            rlim_t fileSizeLimit = 0) {
        std::vector<std::string> args{StatlogProgram().string(), "--port", "0", "--out", outFile};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        fcntl(err_, F_SETFL, O_NONBLOCK);
        // "trevik-statlog: listening on 127.0.0.1:PORT, ..."
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            Collect(10);
            const size_t at = stderr_.find("127.0.0.1:");
            if (at != std::string::npos && stderr_.find(',', at) != std::string::npos)
                port_ = std::atoi(stderr_.c_str() + at + 10);
            if (Exited()) break;
        }
    }
    ~StatlogProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    StatlogProcess(const StatlogProcess&) = delete;
    StatlogProcess& operator=(const StatlogProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    void Signal(int number) { kill(pid_, number); }

    // Waits (up to `seconds`) for it to end; its exit status, or -1 when it did not end.
    int Wait(double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Exited() && std::chrono::steady_clock::now() < end) Collect(10);
        // Picks up what the child wrote between the last read and its end.
        Collect(0);
        return exited_ ? status_ : -1;
    }
    // Waits until its standard error holds `text` (up to `seconds`).
    bool WaitForStderr(const std::string& text, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (stderr_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            Collect(10);
            // The text may have been the child's last words, so the pipe is read once more before
            // giving up.
            if (Exited()) Collect(0);
            if (exited_ && stderr_.find(text) == std::string::npos) return false;
        }
        return stderr_.find(text) != std::string::npos;
    }
    const std::string& Stdout() {
        Collect(0);
        return stdout_;
    }
    const std::string& Stderr() {
        Collect(0);
        return stderr_;
    }

private:
    bool Exited() {
        // A child can be reaped once, so the result is kept and later calls answer from it.
        if (exited_ || pid_ <= 0) return exited_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // A death by signal is told as 128 plus its number, as shells do: SIGKILL, 9, gives
            // 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exited_;
    }
    void Collect(int waitMs) {
        // poll skips negative descriptors, so with no pipes this is a plain wait.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        poll(fds, 2, waitMs);
        char chunk[4096];
        for (ssize_t n; out_ >= 0 && (n = read(out_, chunk, sizeof chunk)) > 0;) stdout_.append(chunk, n);
        for (ssize_t n; err_ >= 0 && (n = read(err_, chunk, sizeof chunk)) > 0;) stderr_.append(chunk, n);
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    int port_ = 0;
    bool exited_ = false;
    int status_ = -1;
    std::string stdout_, stderr_;
};

// A missing file gives no lines, so tests can poll before the logger has made it. A last line
// without its line feed counts too.
inline std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace statlog_test
