/* The boundary between the game library and a VoskControl module, a library in
 * Trevik/dlls/VoskControl/ that steers the game by queueing bot command lines.
 *
 * The game library binds the module's one export by name. Once per game time, while at least
 * one bot exists, it calls ListenForCommands; during that call (or at any other time on the
 * frame thread) the module may queue lines with the game library's call-back
 * VOSKCONTROL_SendCommand, which it looks up by name in the game library the server runs
 * (the loaded library that defines TrevikGameEntry, whatever its path). Queued lines
 * run after the module's call returns, oldest first, as bot command lines typed at the server
 * console ("bot add 2", "bot 3 dll solo.so"), with the limits of the bot command. A line is
 * copied; the text stays the module's.
 *
 * Plain C functions (extern "C", default visibility). Plain C, so either side may include it.
 */
#pragma once

/* The module's export. */
typedef void (*VoskListenForCommandsFn)(void);

enum { kVoskControlExportCount = 1 };
static const char* const kVoskControlExportNames[kVoskControlExportCount] = {"ListenForCommands"};

/* The game library's call-back. */
typedef void (*VoskControlSendCommandFn)(const char* line);
#define VOSKCONTROL_SEND_COMMAND_NAME "VOSKCONTROL_SendCommand"
