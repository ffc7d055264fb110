// The control poll's game-time stamp and queue, on a copy of the framework linked into this
// program, with a clock of the test's own and no control module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "abi/vosk_control.h"
#include "game/modules/control_host.h"
#include "platform/game/cbase.h"
#include "platform/os/tests/temp_folder.h"

extern "C" void VOSKCONTROL_SendCommand(const char* line);

namespace {

// How many "bot about" lines ran.
int Answers(const std::string& out) {
    int n = 0;
    for (size_t at = out.find("About Trevik"); at != std::string::npos; at = out.find("About Trevik", at + 1)) ++n;
    return n;
}

TEST(ControlPoll, PollsOncePerGameTimeAndAgainWhenTheClockStartsOver) {
    // No Trevik/ here: an empty host.
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    GlobalVars globals;
    g_globals = &globals;

    VOSKCONTROL_SendCommand("bot about");   // before the host exists
    ASSERT_EQ(g_pVoskControlHost, nullptr);
    globals.time = 5.0;
    ::testing::internal::CaptureStdout();
    PollVoskControl();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("About Trevik"), std::string::npos);
    ASSERT_NE(g_pVoskControlHost, nullptr);
    EXPECT_FALSE(g_pVoskControlHost->HasCommand());
    EXPECT_EQ(g_flLastControlPoll, 5.0);

    struct Step {
        double time;
        int lines;   // queued before the poll
        bool polls;
    };
    const Step steps[] = {
        {5.0, 1, false},   // another bot in the same frame
        {5.1, 3, true},    // a poll runs every line queued
        {5.1, 1, false},
        {0.2, 1, true},    // a clock that started again
        {0.3, 2, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        for (int i = 0; i < step.lines; ++i) VOSKCONTROL_SendCommand("bot about");
        globals.time = step.time;
        ::testing::internal::CaptureStdout();
        PollVoskControl();
        EXPECT_EQ(Answers(::testing::internal::GetCapturedStdout()), step.polls ? step.lines : 0);
        EXPECT_EQ(g_pVoskControlHost->HasCommand(), !step.polls);
        EXPECT_EQ(g_flLastControlPoll, step.time);
        while (g_pVoskControlHost->HasCommand()) g_pVoskControlHost->PopCommand();
    }

    // The queue keeps one character beyond what the bot command takes, enough for it to refuse.
    VOSKCONTROL_SendCommand(std::string(100000, 'x').c_str());
    EXPECT_EQ(g_pVoskControlHost->PopCommand().size(), 500u);
    VOSKCONTROL_SendCommand(nullptr);
    EXPECT_FALSE(g_pVoskControlHost->HasCommand());

    g_globals = nullptr;
    std::filesystem::current_path(previous);
}

}  // namespace
