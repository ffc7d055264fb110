// Windows of the OS layer handled on a thread of their own, as another process would: each
// message is recorded (window title and what came) and answered with 1.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/winmsg.h"

namespace window_test {

struct Seen {
    std::string window;
    uint32_t message;
    uint64_t param;     // dwData of a copy-data send, wParam of a post
    int64_t lParam;
    std::string data;   // copy-data bytes as sent
};

class WindowThread {
public:
    explicit WindowThread(std::vector<std::unique_ptr<trevik::os::Window>> windows) : windows_(std::move(windows)) {
        if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this] { Run(); });
    }
    ~WindowThread() { Stop(); }
    void Stop() {
        if (!thread_.joinable()) return;
        char byte = 0;
        if (write(stop_[1], &byte, 1) != 1) {
        }
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
        windows_.clear();
    }
    std::vector<Seen> Taken() {
        std::lock_guard<std::mutex> hold(mutex_);
        return seen_;
    }
    // Waits (a few seconds at most) until `count` messages came.
    std::vector<Seen> WaitFor(size_t count) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (seen_.size() >= count) return seen_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Taken();
    }

private:
    void Run() {
        for (;;) {
            std::vector<pollfd> fds;
            for (auto& window : windows_) fds.push_back({window->Fd(), POLLIN, 0});
            fds.push_back({stop_[0], POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds.back().revents) return;
            for (auto& window : windows_) {
                const std::string title = window->Title();
                window->Dispatch([&](const trevik::os::WindowMessage& m) {
                    std::lock_guard<std::mutex> hold(mutex_);
                    const bool copy = m.message == trevik::os::kWmCopyData;
                    seen_.push_back({title, m.message, copy ? m.dwData : m.wParam, m.lParam, m.data});
                    return int32_t{1};
                });
            }
        }
    }

    std::vector<std::unique_ptr<trevik::os::Window>> windows_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace window_test
