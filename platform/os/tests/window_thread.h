// Windows of the OS layer dispatched on a thread of their own, as another process would: each
// message goes to the handler with the window it came to, and the handler's answer goes back.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/winmsg.h"

namespace window_test {

class DispatchThread {
 public:
  using Handler = std::function<int32_t(size_t window, const trevik::os::Window& to,
                                        const trevik::os::WindowMessage& message)>;
  DispatchThread(std::vector<std::unique_ptr<trevik::os::Window>> windows, Handler handler)
      : windows_(std::move(windows)), handler_(std::move(handler)) {
    if (pipe(stop_) != 0) ADD_FAILURE() << "pipe";
    thread_ = std::thread([this] { Run(); });
  }
  ~DispatchThread() { Stop(); }
  DispatchThread(const DispatchThread&) = delete;
  DispatchThread& operator=(const DispatchThread&) = delete;

  // Ends the thread and closes the windows.
  void Stop() {
    if (!thread_.joinable()) return;
    char byte = 0;
    if (write(stop_[1], &byte, 1) != 1) ADD_FAILURE() << "stop";
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
    windows_.clear();
  }

 private:
  void Run() {
    for (;;) {
      std::vector<pollfd> fds;
      for (auto& window : windows_) fds.push_back({window->Fd(), POLLIN, 0});
      fds.push_back({stop_[0], POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds.back().revents) return;
      for (size_t i = 0; i < windows_.size(); ++i) {
        const trevik::os::Window& window = *windows_[i];
        windows_[i]->Dispatch([&](const trevik::os::WindowMessage& m) { return handler_(i, window, m); });
      }
    }
  }

  std::vector<std::unique_ptr<trevik::os::Window>> windows_;
  Handler handler_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace window_test
