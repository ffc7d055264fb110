/* The boundary between the game library and a VoskDebug module, a library in
 * Trevik/dlls/VoskDebug/ that receives every bot's signal lines; and the window protocol by
 * which the shipped module hands them on (message numbers and packet in window_protocol.h).
 *
 * The game library binds the three exports by name in this order. It calls Reset once, right
 * before the first signal line of the process, and DebugMessage for every line: the player
 * number of the bot (1 .. maximum clients) and the line, "name value" or the word "spawn".
 * BotRemoved is bound but never called. Texts are lent for the call.
 *
 * Plain C functions (extern "C", default visibility). Plain C, so either side may include it.
 */
#pragma once

#include "abi/window_protocol.h"

typedef void (*VoskDebugResetFn)(void);
typedef void (*VoskDebugBotRemovedFn)(int player);
typedef void (*VoskDebugMessageFn)(int player, const char* line);

enum { kVoskDebugExportCount = 3 };
static const char* const kVoskDebugExportNames[kVoskDebugExportCount] = {"Reset", "BotRemoved",
                                                                         "DebugMessage"};

/* A bot's status window, titled with its player number in decimal. It receives each line as
 * a copy-data send: dwData 0, the line and its terminating NUL. */
#define VOSK_STATUS_WINDOW_TITLE_FORMAT "Vistrel - Bot %d"
/* The monitoring window, told by posted messages (no answer comes back). */
#define VOSK_MONITOR_WINDOW_TITLE "Wardick"
/* Posted to the monitoring window: a bot (wParam, its player number) starts sending lines. */
TREVIK_ABI_CONSTANT(uint32_t, kWmBotAnnounced, kWmApp + 2)
/* Posted to the monitoring window: the game library reset its debug output (wParam 0). */
TREVIK_ABI_CONSTANT(uint32_t, kWmDebugReset, kWmApp + 3)
/* Status windows exist for the player numbers 1 .. this. */
enum { kVoskMaxBots = 32 };
