// The relay on a clock of the test's own, with real windows of the OS layer handled on a
// thread of their own: the lookups and their 10-second pause, what a window receives, the
// notices to the monitoring window, and windows that are gone or hang.
#include "observers/voskdebug/relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "observers/voskdebug/tests/window_thread.h"
#include "platform/os/tests/temp_folder.h"

namespace {

namespace os = trevik::os;
using window_test::Seen;
using window_test::WindowThread;

uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

class Relay : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TREVIK_WINDOWS_DIR", (folder_ / "windows").c_str(), 1);
        voskdebug::g_pfnNowSeconds = TestClock;
        voskdebug::g_iSendTimeoutMs = voskdebug::kDefaultSendTimeoutMs;
        voskdebug::ClearAnnouncements();
        for (int i = 0; i < kVoskMaxBots; ++i) {
            voskdebug::g_uNextLookup[i] = 0;
            voskdebug::g_hStatusWindow[i] = 0;
        }
        g_now = 1000;
    }
    void TearDown() override {
        os::ForgetWindows();
        unsetenv("TREVIK_WINDOWS_DIR");
    }

    static std::vector<std::string> Lines(const std::vector<Seen>& seen, const std::string& window) {
        std::vector<std::string> lines;
        for (const Seen& s : seen) {
            if (s.window != window) continue;
            EXPECT_EQ(s.message, os::kWmCopyData);
            EXPECT_EQ(s.param, 0u);
            EXPECT_TRUE(!s.data.empty() && s.data.back() == '\0') << "the line comes with its NUL";
            lines.push_back(s.data.empty() ? "" : s.data.substr(0, s.data.size() - 1));
        }
        return lines;
    }
    static std::vector<std::string> Notices(const std::vector<Seen>& seen) {
        std::vector<std::string> notices;
        for (const Seen& s : seen)
            if (s.window == "Wardick")
                notices.push_back(std::to_string(s.message) + " " + std::to_string(s.param) + " " +
                                  std::to_string(s.lParam));
        return notices;
    }

    TempFolder folder_;
};

uint32_t NextLookup(int bot) { return voskdebug::g_uNextLookup[bot - 1]; }

// A lookup that finds nothing drops the lines of the next 10 seconds without looking again;
// while the window exists every line looks it up again, so a window closed and opened again
// is found as soon as the pause is over.
TEST_F(Relay, LookupsPauseTenSecondsAfterAWindowIsNotFound) {
    voskdebug::DebugMessage(3, "a");
    EXPECT_EQ(voskdebug::g_hStatusWindow[2], 0);
    EXPECT_EQ(NextLookup(3), 1010u);
    g_now = 1002;
    voskdebug::DebugMessage(3, "b");
    EXPECT_EQ(NextLookup(3), 1010u) << "looked up again within the pause";

    auto window = WindowThread::Open({"Vistrel - Bot 3"});
    g_now = 1009;
    voskdebug::DebugMessage(3, "c");
    g_now = 1010;
    voskdebug::DebugMessage(3, "d");
    EXPECT_EQ(NextLookup(3), 1020u);
    voskdebug::DebugMessage(3, "e");
    EXPECT_EQ(Lines(window->Taken(), "Vistrel - Bot 3"), (std::vector<std::string>{"d", "e"}));

    window.reset();   // closed
    g_now = 1011;
    voskdebug::DebugMessage(3, "f");
    EXPECT_EQ(voskdebug::g_hStatusWindow[2], 0);
    EXPECT_EQ(NextLookup(3), 1021u);
    window = WindowThread::Open({"Vistrel - Bot 3"});   // opened again
    g_now = 1020;
    voskdebug::DebugMessage(3, "g");
    g_now = 1021;
    voskdebug::DebugMessage(3, "h");
    voskdebug::DebugMessage(3, std::string(70000, 'x').c_str());
    const std::vector<std::string> lines = Lines(window->Taken(), "Vistrel - Bot 3");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "h");
    EXPECT_EQ(lines[1], std::string(os::kMaxCopyDataSize - 1, 'x')) << "a line too long for one block is cut";
}

// The monitoring window hears of a bot's first line, again after BotRemoved or a fresh load,
// and of every reset, which announces no one anew.
TEST_F(Relay, MonitoringWindowIsToldOfNewBotsAndResets) {
    auto windows = WindowThread::Open({"Wardick", "Vistrel - Bot 3"});
    voskdebug::Reset();
    voskdebug::DebugMessage(3, "x");
    voskdebug::DebugMessage(3, "y");
    voskdebug::Reset();
    voskdebug::DebugMessage(3, "z");
    voskdebug::BotRemoved(3);
    voskdebug::DebugMessage(3, "w");
    voskdebug::ClearAnnouncements();   // what loading the library does
    voskdebug::DebugMessage(5, "v");
    voskdebug::DebugMessage(3, "u");
    const std::vector<Seen> seen = windows->WaitFor(11);
    const std::string reset = std::to_string(kWmDebugReset) + " 0 0";
    const std::string announce = std::to_string(kWmBotAnnounced) + " ";
    EXPECT_EQ(Notices(seen), (std::vector<std::string>{reset, announce + "3 0", reset, announce + "3 0",
                                                       announce + "5 0", announce + "3 0"}));
    EXPECT_EQ(Lines(seen, "Vistrel - Bot 3"), (std::vector<std::string>{"x", "y", "z", "w", "u"}));
}

// Only player numbers a status window can have are taken; the rest are ignored.
TEST_F(Relay, NumbersOutsideOneToThirtyTwoAreIgnored) {
    auto windows = WindowThread::Open({"Wardick"});
    for (int player : {0, -1, 33, INT_MIN, INT_MAX}) {
        voskdebug::DebugMessage(player, "x");
        voskdebug::BotRemoved(player);
    }
    voskdebug::DebugMessage(32, nullptr);
    voskdebug::DebugMessage(32, "last");
    EXPECT_EQ(Notices(windows->WaitFor(1)), std::vector<std::string>{std::to_string(kWmBotAnnounced) + " 32 0"});
}

// A window whose process stopped takes the line but never answers: after the time-out it
// counts as absent, and no line waits on it again before the next lookup.
TEST_F(Relay, WindowThatDoesNotAnswerIsAbsentUntilTheNextLookup) {
    voskdebug::g_iSendTimeoutMs = 100;
    std::string error;
    std::unique_ptr<os::Window> hung = os::Window::Open("Vistrel - Bot 7", &error);
    ASSERT_NE(hung, nullptr) << error;
    voskdebug::DebugMessage(7, "a");
    EXPECT_EQ(voskdebug::g_hStatusWindow[6], 0);
    EXPECT_EQ(NextLookup(7), 1010u);
    g_now = 1001;
    voskdebug::DebugMessage(7, "b");
    EXPECT_EQ(NextLookup(7), 1010u) << "waited on the hung window again";

    std::vector<std::unique_ptr<os::Window>> windows;
    windows.push_back(std::move(hung));
    WindowThread awake(std::move(windows));   // the process goes on
    g_now = 1010;
    voskdebug::DebugMessage(7, "c");
    const std::vector<std::string> lines = Lines(awake.Taken(), "Vistrel - Bot 7");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "c"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "b"), lines.end());
}

TEST_F(Relay, SendTimeOutSetting) {
    struct Case {
        const char* value;   // null: unset
        int timeoutMs;
        bool complaint;
    };
    const Case cases[] = {
        {nullptr, 30000, false}, {"", 30000, false},      {"0.25", 250, false},   {"2", 2000, false},
        {"0", 0, false},         {"1e12", INT_MAX, false}, {"abc", 30000, true},  {"-1", 30000, true},
        {"5s", 30000, true},     {"nan", 30000, true},     {"inf", 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv(voskdebug::kSendTimeoutSetting, c.value, 1);
        else
            unsetenv(voskdebug::kSendTimeoutSetting);
        ::testing::internal::CaptureStderr();
        voskdebug::ReadSettings();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(voskdebug::g_iSendTimeoutMs, c.timeoutMs);
        EXPECT_EQ(!said.empty(), c.complaint) << said;
    }
    unsetenv(voskdebug::kSendTimeoutSetting);
}

}  // namespace
