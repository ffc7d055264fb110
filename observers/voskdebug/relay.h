// The relay of a bot's signal lines to its status window, and the notices to the monitoring
// window. One entry per player number 1 .. kVoskMaxBots in each table.
#pragma once

#include <cstdint>

#include "abi/vosk_debug.h"
#include "platform/os/winmsg.h"

namespace voskdebug {

// After a lookup that found no window, the lines of this many seconds are dropped unlooked.
inline constexpr uint32_t kLookupPauseSeconds = 10;
// The setting that changes it, in whole seconds: for tests that cannot wait that long.
inline constexpr char kLookupPauseSetting[] = "TREVIK_WINDOW_LOOKUP_PAUSE";
// A window that has not handled a line this long after it was sent is late: the bot's lines
// are dropped, and the window is not looked up again, until its answer has come.
inline constexpr int kDefaultSendTimeoutMs = 30000;
// The setting that changes it: seconds, fractions allowed.
inline constexpr char kSendTimeoutSetting[] = "TREVIK_WINDOW_TIMEOUT";

// The bot was announced to the monitoring window since load (or since its BotRemoved).
extern bool g_bAnnounced[kVoskMaxBots];
// While no window is cached for the bot, no lookup before this second.
extern uint32_t g_uNextLookup[kVoskMaxBots];
// The bot's status window as the last lookup found it; 0 for none.
extern trevik::os::WindowHandle g_hStatusWindow[kVoskMaxBots];
// The bot's window that did not answer a line in time and has not answered it since; 0 for none.
extern trevik::os::WindowHandle g_hLateWindow[kVoskMaxBots];
extern int g_iSendTimeoutMs;
extern uint32_t g_uLookupPause;
// Whole seconds since 1970; tests put a clock of their own here.
extern uint32_t (*g_pfnNowSeconds)();

uint32_t NowSeconds();
// Forgets every announcement: each bot's next line announces it again.
void ClearAnnouncements();
// Reads the time-out and lookup-pause settings; a bad one is reported on standard error and
// not used.
void ReadSettings();

// The three exports' work. Player numbers outside 1 .. kVoskMaxBots are ignored.
void Reset();
void BotRemoved(int player);
void DebugMessage(int player, const char* line);

}  // namespace voskdebug
