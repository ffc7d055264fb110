// voskdebug.so: relays every bot's signal lines to its status window ("Vistrel - Bot N") and
// tells the monitoring window ("Wardick") when a bot starts sending and when the game resets
// its debug output.
#include <type_traits>

#include "abi/vosk_debug.h"
#include "observers/voskdebug/relay.h"

#define VOSKDEBUG_EXPORT extern "C" __attribute__((visibility("default")))

VOSKDEBUG_EXPORT void Reset(void) {
    voskdebug::Reset();
}

VOSKDEBUG_EXPORT void BotRemoved(int player) {
    voskdebug::BotRemoved(player);
}

VOSKDEBUG_EXPORT void DebugMessage(int player, const char* line) {
    voskdebug::DebugMessage(player, line);
}

// Loading forgets every announcement, so each bot's first line announces it.
VOSKDEBUG_EXPORT int LibraryAttach(void) {
    voskdebug::ClearAnnouncements();
    voskdebug::ReadSettings();
    return 1;
}

VOSKDEBUG_EXPORT void LibraryDetach(void) {
    voskdebug::ClearAnnouncements();
    trevik::os::ForgetWindows();
}

static_assert(std::is_same_v<decltype(&Reset), VoskDebugResetFn>);
static_assert(std::is_same_v<decltype(&BotRemoved), VoskDebugBotRemovedFn>);
static_assert(std::is_same_v<decltype(&DebugMessage), VoskDebugMessageFn>);
