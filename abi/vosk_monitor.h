/* The boundary between the game library and a VoskMonitor module, a library in
 * Trevik/dlls/VoskMonitor/ that watches every player, every frame.
 *
 * The game library binds the one export by name and calls it for every player every frame
 * (a bot thinking and the pre-think of every player each report; a bot can so be reported
 * twice in one frame): the player number (1 .. maximum clients), the origin and health cut
 * toward zero, the view yaw in degrees, the view pitch with looking up positive, and the class
 * name of the weapon in hand ("weapon_shotgun") or "*none*".
 *
 * While the game library calls into it, on the frame thread, a module may read game state
 * through the call-backs below, looked up by name in the game library the server runs (the
 * loaded library that defines TrevikGameEntry, whatever its path). A number that
 * names no player answers "*none*" or 0. Returned texts belong to the game library and stay
 * readable until the thing they name changes: copy what you keep.
 *
 * Plain C functions (extern "C", default visibility). Plain C, so either side may include it.
 */
#pragma once

typedef void (*VoskPlayerUpdateFn)(int player, int x, int y, int z, int health, float yaw,
                                   float pitch, const char* weapon);

enum { kVoskMonitorExportCount = 1 };
static const char* const kVoskMonitorExportNames[kVoskMonitorExportCount] = {"PlayerUpdate"};

/* The game library's call-backs: X(result, name, (parameters), (arguments)) once each.
 *   VOSKMONITOR_CurrentMap     the map being played
 *   VOSKMONITOR_IsPlayerBot    1 for a bot, else 0
 *   VOSKMONITOR_MindletName    a bot's Mindlet file name ("unknown" before one loads);
 *                              "*none*" for anyone else
 *   VOSKMONITOR_PlayerTeam     the game rules' team name of the player ("" outside team play)
 *   VOSKMONITOR_GameType       "teamplay" or "deathmatch"
 *   VOSKMONITOR_PlayerName     the player's name
 *   VOSKMONITOR_PlayerKills    kills of other players that earned points
 *   VOSKMONITOR_PlayerDeaths   deaths caused by another player or the world */
#define TREVIK_VOSKMONITOR_CALLBACKS(X)                                \
    X(const char*, VOSKMONITOR_CurrentMap, (void), ())                 \
    X(int, VOSKMONITOR_IsPlayerBot, (int player), (player))            \
    X(const char*, VOSKMONITOR_MindletName, (int player), (player))    \
    X(const char*, VOSKMONITOR_PlayerTeam, (int player), (player))     \
    X(const char*, VOSKMONITOR_GameType, (void), ())                   \
    X(const char*, VOSKMONITOR_PlayerName, (int player), (player))     \
    X(int, VOSKMONITOR_PlayerKills, (int player), (player))            \
    X(int, VOSKMONITOR_PlayerDeaths, (int player), (player))

#define TREVIK_VOSKMONITOR_TYPEDEF_(result, name, params, args) typedef result(*name##_fn) params;
TREVIK_VOSKMONITOR_CALLBACKS(TREVIK_VOSKMONITOR_TYPEDEF_)
#undef TREVIK_VOSKMONITOR_TYPEDEF_
