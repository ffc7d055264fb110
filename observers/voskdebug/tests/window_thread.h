// Windows of the OS layer handled on a thread of their own, as another process would: each
// message is recorded (window title and what came) and answered with 1.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/tests/window_thread.h"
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
    explicit WindowThread(std::vector<std::unique_ptr<trevik::os::Window>> windows)
        : thread_(std::move(windows), [this](size_t, const trevik::os::Window& to, const trevik::os::WindowMessage& m) {
              std::lock_guard<std::mutex> hold(mutex_);
              const bool copy = m.message == trevik::os::kWmCopyData;
              seen_.push_back({to.Title(), m.message, copy ? m.dwData : m.wParam, m.lParam, m.data});
              return int32_t{1};
          }) {}
    // Windows with these titles, on a thread of their own.
    static std::unique_ptr<WindowThread> Open(const std::vector<std::string>& titles) {
        std::vector<std::unique_ptr<trevik::os::Window>> windows;
        for (const std::string& title : titles) {
            std::string error;
            windows.push_back(trevik::os::Window::Open(title, &error));
            EXPECT_NE(windows.back(), nullptr) << error;
        }
        return std::make_unique<WindowThread>(std::move(windows));
    }

    void Stop() { thread_.Stop(); }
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
    std::mutex mutex_;
    std::vector<Seen> seen_;
    DispatchThread thread_;   // last: it stops before what its handler uses goes
};

}  // namespace window_test
