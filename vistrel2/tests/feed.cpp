// vistrel2_feed: a sender of signal lines to the window of one bot, through the window
// messaging a debug module uses. For tests, the screenshot and timed runs.
//
//   vistrel2_feed [--wait S] N LINE...    sends each LINE once; prints "answer A" per line
//   vistrel2_feed [--wait S] N --bot S    a bot's pass of lines 30 times a second, for S seconds
//   vistrel2_feed [--wait S] N --flat S   the same lines as fast as the window takes them
//
// It waits up to --wait seconds (default 10) for the window "Vistrel - Bot N" to open. Exit
// status 0; 1 when the window is not found or goes away; 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/winmsg.h"
#include "vistrel2/tests/feed_lines.h"

namespace os = trevik::os;
using Clock = std::chrono::steady_clock;

namespace {

int Usage() {
    fprintf(stderr, "usage: vistrel2_feed [--wait S] N LINE... | N --bot S | N --flat S\n");
    return 2;
}

// Sends a line with its NUL, as the debug module does; false when the window is gone.
bool Send(os::WindowHandle window, const std::string& line, int32_t* answer) {
    return os::SendCopyData(window, 0, line.c_str(), line.size() + 1, answer);
}

}  // namespace

int main(int argc, char** argv) {
    double wait = 10;
    int at = 1;
    if (at + 1 < argc && strcmp(argv[at], "--wait") == 0) {
        wait = atof(argv[at + 1]);
        at += 2;
    }
    if (at >= argc) return Usage();
    std::string title = std::string("Vistrel - Bot ") + argv[at++];

    os::WindowHandle window = 0;
    auto until = Clock::now() + std::chrono::duration<double>(wait);
    while (!(window = os::FindWindow(title))) {
        if (Clock::now() >= until) {
            fprintf(stderr, "vistrel2_feed: no window \"%s\"\n", title.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    bool bot = at < argc && strcmp(argv[at], "--bot") == 0;
    bool flat = at < argc && strcmp(argv[at], "--flat") == 0;
    if (!bot && !flat) {
        for (; at < argc; ++at) {
            int32_t answer = 0;
            if (!Send(window, argv[at], &answer)) {
                printf("gone\n");
                return 1;
            }
            printf("answer %d\n", answer);
            fflush(stdout);
        }
        return 0;
    }
    if (at + 1 >= argc) return Usage();
    double seconds = atof(argv[at + 1]);

    // Flat out, the lines are made beforehand so that the figure is the window's, not ours.
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; flat && pass < 600; ++pass) passes.push_back(BotPassLines(pass));

    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    long long sent = 0;
    std::vector<std::string> made;
    for (int pass = 0; Clock::now() < end; ++pass) {
        if (!flat) made = BotPassLines(pass);
        for (const std::string& line : flat ? passes[pass % passes.size()] : made) {
            int32_t answer = 0;
            if (!Send(window, line, &answer)) {
                printf("gone after %lld lines\n", sent);
                return 1;
            }
            ++sent;
        }
        if (bot) std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (pass + 1) / 30));
    }
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    printf("lines %lld seconds %.3f lines/s %.0f\n", sent, took, sent / took);
    return 0;
}
