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

#include <unistd.h>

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
        voskdebug::g_uLookupPause = voskdebug::kLookupPauseSeconds;
        voskdebug::ClearAnnouncements();
        for (int i = 0; i < kVoskMaxBots; ++i) {
            voskdebug::g_uNextLookup[i] = 0;
            voskdebug::g_hStatusWindow[i] = 0;
            voskdebug::g_hLateWindow[i] = 0;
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

    // Bot 7's window, which takes lines but answers none, and the first line, which times out;
    // what the relay said meanwhile.
    static std::unique_ptr<os::Window> HungWindowTimesOut(std::string* said) {
        voskdebug::g_iSendTimeoutMs = 100;
        std::string error;
        std::unique_ptr<os::Window> hung = os::Window::Open("Vistrel - Bot 7", &error);
        EXPECT_NE(hung, nullptr) << error;
        ::testing::internal::CaptureStderr();
        voskdebug::DebugMessage(7, "a");
        *said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(voskdebug::g_hStatusWindow[6], 0);
        return hung;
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

// A window whose process stopped takes the line but does not answer: after the time-out its
// bot's lines are dropped without waiting and without a lookup, however long it stays so,
// until it has answered; then it gets lines again. The server is told once.
TEST_F(Relay, WindowThatDidNotAnswerGetsNoLinesUntilItHas) {
    std::string said;
    std::unique_ptr<os::Window> hung = HungWindowTimesOut(&said);
    ASSERT_NE(hung, nullptr);
    EXPECT_EQ(said, "VoskDebug: the window for bot 7 did not answer within 0.1 s; its lines are dropped until it does\n");
    ::testing::internal::CaptureStderr();
    for (uint32_t now : {1001u, 1010u, 1011u, 1100u}) {
        g_now = now;
        voskdebug::DebugMessage(7, "dropped");
    }
    voskdebug::BotRemoved(7);   // announced anew, which looks up at once, but not this window
    voskdebug::DebugMessage(7, "dropped");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "said more than once";

    std::vector<std::unique_ptr<os::Window>> windows;
    windows.push_back(std::move(hung));
    WindowThread awake(std::move(windows));   // the process goes on
    awake.WaitFor(1);
    // Its answer reaches the relay a moment after the line was handled: the lines before it
    // are dropped, the first one after it goes out, and so does every later one.
    for (int i = 0; i < 5000 && voskdebug::g_hLateWindow[6] != 0; ++i) {
        voskdebug::DebugMessage(7, "woken");
        usleep(1000);
    }
    voskdebug::DebugMessage(7, "b");
    voskdebug::DebugMessage(7, "c");
    EXPECT_EQ(Lines(awake.Taken(), "Vistrel - Bot 7"), (std::vector<std::string>{"a", "woken", "b", "c"}));
}

// A window that hung up while late is gone: one opened at that title since is a new window,
// found by the first lookup due.
TEST_F(Relay, NewWindowAtTheTitleOfALateOneIsFoundByTheLookup) {
    std::string said;
    std::unique_ptr<os::Window> hung = HungWindowTimesOut(&said);
    ASSERT_NE(hung, nullptr);
    hung.reset();
    auto window = WindowThread::Open({"Vistrel - Bot 7"});
    g_now = 1001;
    voskdebug::DebugMessage(7, "b");
    g_now = 1010;
    voskdebug::DebugMessage(7, "c");
    voskdebug::DebugMessage(7, "d");
    EXPECT_EQ(Lines(window->Taken(), "Vistrel - Bot 7"), (std::vector<std::string>{"c", "d"}));
}

TEST_F(Relay, Settings) {
    struct Case {
        const char* setting;
        const char* value;   // null: unset
        int timeoutMs;
        uint32_t pause;
        bool complaint;
    };
    const char* const timeout = voskdebug::kSendTimeoutSetting;
    const char* const pause = voskdebug::kLookupPauseSetting;
    const Case cases[] = {
        {timeout, nullptr, 30000, 10, false}, {timeout, "", 30000, 10, false},
        {timeout, "0.25", 250, 10, false},    {timeout, "2", 2000, 10, false},
        {timeout, "0", 0, 10, false},         {timeout, "1e12", INT_MAX, 10, false},
        {timeout, "abc", 30000, 10, true},    {timeout, "-1", 30000, 10, true},
        {timeout, "5s", 30000, 10, true},     {timeout, "nan", 30000, 10, true},
        {timeout, "inf", 30000, 10, true},    {pause, "", 30000, 10, false},
        {pause, "0", 30000, 0, false},        {pause, "3", 30000, 3, false},
        {pause, "-1", 30000, 10, true},       {pause, "1.5", 30000, 10, true},
        {pause, " 2", 30000, 10, true},       {pause, "99999999999", 30000, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + (c.value ? c.value : "(unset)"));
        unsetenv(timeout);
        unsetenv(pause);
        if (c.value) setenv(c.setting, c.value, 1);
        ::testing::internal::CaptureStderr();
        voskdebug::ReadSettings();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(voskdebug::g_iSendTimeoutMs, c.timeoutMs);
        EXPECT_EQ(voskdebug::g_uLookupPause, c.pause);
        EXPECT_EQ(!said.empty(), c.complaint) << said;
    }
    unsetenv(timeout);
    unsetenv(pause);
}

}  // namespace
