// signal-window TITLE: a window of the OS layer that prints what it receives, one line each:
// a copy-data line as it came (without its NUL), a posted message as "post 0xMSG WPARAM".
// It says on standard error when it is open, and ends on SIGINT or SIGTERM. For scripts that
// show a bot's signal lines without the status window.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/os/winmsg.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: signal-window TITLE\n");
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = OnSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::string error;
    auto window = trevik::os::Window::Open(argv[1], &error);
    if (!window) {
        std::fprintf(stderr, "signal-window: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "signal-window: \"%s\" is open\n", argv[1]);
    while (!g_stop) {
        pollfd wait{window->Fd(), POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        window->Dispatch([](const trevik::os::WindowMessage& m) {
            if (m.message == trevik::os::kWmCopyData) {
                std::string line = m.data;
                if (!line.empty() && line.back() == '\0') line.pop_back();
                std::printf("%s\n", line.c_str());
            } else {
                std::printf("post 0x%04x %llu\n", m.message, static_cast<unsigned long long>(m.wParam));
            }
            std::fflush(stdout);
            return int32_t{1};
        });
    }
    return 0;
}
