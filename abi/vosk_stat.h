/* The boundary between the game library and a VoskStat module, a library in
 * Trevik/dlls/VoskStat/ that receives the reports about players, their Mindlets and their
 * scores; and the stat stream by which the shipped module hands them on.
 *
 * The game library binds all nine exports by name in this order (a module lacking any one is
 * not used) and calls AddPlayer, UpdatePlayerName, UpdatePlayerTeam, UpdateMindlet and
 * UpdatePlayerStat: a player is announced on its first pre-think (AddPlayer; the stats
 * "kills", "deaths", "suicides", "friendly_kills" at "0"; its name; its Mindlet file name,
 * "unknown" or "Human"; its team, "none" outside team play), a bot's name also when it is
 * made and its Mindlet whenever one loads, and each stat again with its new total as decimal
 * text when it grew. Texts are lent for the call.
 *
 * Plain C functions (extern "C", default visibility). Plain C, so either side may include it.
 */
#pragma once

typedef void (*VoskAddPlayerFn)(int player);
typedef void (*VoskRemovePlayerFn)(int player);
typedef void (*VoskUpdatePlayerNameFn)(int player, const char* name);
typedef void (*VoskUpdatePlayerTeamFn)(int player, const char* team);
typedef void (*VoskUpdateMindletFn)(int player, const char* mindlet);
typedef void (*VoskGameStartFn)(void);
typedef void (*VoskUpdatePlayerStatFn)(int player, const char* stat, const char* value);
typedef void (*VoskUpdateTeamStatFn)(int team, const char* stat, const char* value);
/* Two 32-bit values, passed through; nothing in the system calls it. */
typedef void (*VoskUpdateGameStatFn)(int first, int second);

enum { kVoskStatExportCount = 9 };
static const char* const kVoskStatExportNames[kVoskStatExportCount] = {
    "AddPlayer",        "RemovePlayer", "UpdatePlayerName", "UpdatePlayerTeam", "UpdateMindlet",
    "GameStart",        "UpdatePlayerStat", "UpdateTeamStat", "UpdateGameStat",
};

/* The stat stream: one TCP connection to a logger on 127.0.0.1, this port unless the setting
 * names another. It carries "start" (no line end), then one line per report:
 *   <Stat><Type>TYPE</Type>ELEMENTS</Stat> and a line feed, at most 255 characters,
 * texts inserted without any escaping (a name may hold "<" or "&"). */
enum { kVoskStatDefaultPort = 5441 };
#define VOSK_STAT_PORT_SETTING "TREVIK_STAT_PORT"
#define VOSK_STAT_STREAM_START "start"
enum { kVoskStatMaxLine = 255 };
