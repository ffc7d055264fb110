#include "observers/voskdebug/relay.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/clock.h"

namespace voskdebug {

bool g_bAnnounced[kVoskMaxBots];
uint32_t g_uNextLookup[kVoskMaxBots];
trevik::os::WindowHandle g_hStatusWindow[kVoskMaxBots];
trevik::os::WindowHandle g_hLateWindow[kVoskMaxBots];
int g_iSendTimeoutMs = kDefaultSendTimeoutMs;
uint32_t g_uLookupPause = kLookupPauseSeconds;
uint32_t (*g_pfnNowSeconds)() = trevik::os::SecondsSince1970;

namespace {

bool IsBotNumber(int player) {
    return player >= 1 && player <= kVoskMaxBots;
}

trevik::os::WindowHandle MonitorWindow() {
    return trevik::os::FindWindow(VOSK_MONITOR_WINDOW_TITLE);
}

// Once per bot, apart from the way of its lines.
[[gnu::noinline]] void AnnounceBot(int player) {
    if (trevik::os::WindowHandle monitor = MonitorWindow())
        trevik::os::PostMessage(monitor, kWmBotAnnounced, static_cast<uint64_t>(player), 0);
    g_hStatusWindow[player - 1] = 0;
    g_uNextLookup[player - 1] = NowSeconds();
    g_bAnnounced[player - 1] = true;
}

// The line as one copy-data block with its NUL; a line too long for one block is cut.
bool SendLine(trevik::os::WindowHandle window, const char* line) {
    size_t size = std::strlen(line) + 1;
    if (size <= trevik::os::kMaxCopyDataSize)
        return trevik::os::SendCopyData(window, 0, line, size, nullptr, g_iSendTimeoutMs);
    std::vector<char> cut(line, line + trevik::os::kMaxCopyDataSize);
    cut.back() = '\0';
    return trevik::os::SendCopyData(window, 0, cut.data(), cut.size(), nullptr, g_iSendTimeoutMs);
}

}  // namespace

uint32_t NowSeconds() {
    return g_pfnNowSeconds();
}

void ClearAnnouncements() {
    for (bool& announced : g_bAnnounced) announced = false;
}

namespace {

void ReadSendTimeout() {
    g_iSendTimeoutMs = kDefaultSendTimeoutMs;
    const char* text = std::getenv(kSendTimeoutSetting);
    if (!text || !*text) return;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0) {
        std::fprintf(stderr, "VoskDebug: %s \"%s\" is not a number of seconds; waiting %d s for a window\n",
                     kSendTimeoutSetting, text, kDefaultSendTimeoutMs / 1000);
        return;
    }
    const double ms = seconds * 1000.0;
    g_iSendTimeoutMs = ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void ReadLookupPause() {
    g_uLookupPause = kLookupPauseSeconds;
    const char* text = std::getenv(kLookupPauseSetting);
    if (!text || !*text) return;
    char* end = nullptr;
    errno = 0;
    const bool digit = std::isdigit(static_cast<unsigned char>(*text));
    const unsigned long seconds = digit ? std::strtoul(text, &end, 10) : 0;
    if (!end || *end != '\0' || errno != 0 || seconds > UINT32_MAX) {
        std::fprintf(stderr, "VoskDebug: %s \"%s\" is not a whole number of seconds; looking again after %u s\n",
                     kLookupPauseSetting, text, kLookupPauseSeconds);
        return;
    }
    g_uLookupPause = static_cast<uint32_t>(seconds);
}

}  // namespace

void ReadSettings() {
    ReadSendTimeout();
    ReadLookupPause();
}

void Reset() {
    if (trevik::os::WindowHandle monitor = MonitorWindow()) trevik::os::PostMessage(monitor, kWmDebugReset, 0, 0);
}

void BotRemoved(int player) {
    if (IsBotNumber(player)) g_bAnnounced[player - 1] = false;
}

namespace {

// Kept apart from the way of the lines, most of which go no further than the test of the
// window before it.
[[gnu::noinline]] void LookUpAndSend(int player, const char* line) {
    const int i = player - 1;
    char title[32];
    std::snprintf(title, sizeof title, VOSK_STATUS_WINDOW_TITLE_FORMAT, player);
    g_hStatusWindow[i] = trevik::os::FindWindow(title);
    g_uNextLookup[i] = NowSeconds() + g_uLookupPause;
    if (g_hStatusWindow[i] == 0) return;
    // The answer is not looked at. A window that is gone is absent until the next lookup; one
    // that did not handle the line in time is late.
    const trevik::os::WindowHandle window = g_hStatusWindow[i];
    if (SendLine(window, line)) return;
    g_hStatusWindow[i] = 0;
    g_uNextLookup[i] = NowSeconds() + g_uLookupPause;
    if (trevik::os::CheckLateAnswer(window) == trevik::os::LateAnswer::kOwed) {
        g_hLateWindow[i] = window;
        std::fprintf(stderr,
                     "VoskDebug: the window for bot %d did not answer within %g s; "
                     "its lines are dropped until it does\n",
                     player, g_iSendTimeoutMs / 1000.0);
    }
}

// A late window is asked at each line, without waiting, whether its answer has come. Until it
// has, the line is dropped and the title is not looked up again: a stopped window process
// still takes connections, and each new one would hold the game another time-out.
[[gnu::noinline]] bool StillLate(int player) {
    const int i = player - 1;
    switch (trevik::os::CheckLateAnswer(g_hLateWindow[i])) {
        case trevik::os::LateAnswer::kOwed:
            return true;
        case trevik::os::LateAnswer::kNone:
            g_hStatusWindow[i] = g_hLateWindow[i];  // awake again: the line goes to it
            break;
        case trevik::os::LateAnswer::kGone:
            break;  // a window opened at that title since is found by the lookup
    }
    g_hLateWindow[i] = 0;
    return false;
}

}  // namespace

void DebugMessage(int player, const char* line) {
    if (!IsBotNumber(player) || !line) return;
    const int i = player - 1;
    if (!g_bAnnounced[i]) AnnounceBot(player);
    if (g_hLateWindow[i] != 0 && StillLate(player)) return;
    if (g_hStatusWindow[i] == 0 && NowSeconds() < g_uNextLookup[i]) return;
    LookUpAndSend(player, line);
}

}  // namespace voskdebug
