// The call-backs through which modules read game state, on the frame thread, while the game
// library calls into them. A number that names no player answers "*none*" or 0.
#include <type_traits>

#include "abi/vosk_monitor.h"
#include "game/bot/bot.h"
#include "game/bot/players.h"
#include "platform/game/gamerules.h"

#define VOSKMONITOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr char kNone[] = "*none*";
}  // namespace

VOSKMONITOR_EXPORT const char* VOSKMONITOR_CurrentMap(void) {
    return g_globals && g_globals->mapName ? g_globals->mapName : "";
}

VOSKMONITOR_EXPORT int VOSKMONITOR_IsPlayerBot(int player) {
    CBasePlayer* p = PlayerByNumber(player);
    return p && p->m_bIsBot ? 1 : 0;
}

VOSKMONITOR_EXPORT const char* VOSKMONITOR_MindletName(int player) {
    CBot* bot = BotByNumber(player);
    return bot ? bot->m_szMindletName : kNone;
}

VOSKMONITOR_EXPORT const char* VOSKMONITOR_PlayerTeam(int player) {
    CBasePlayer* p = PlayerByNumber(player);
    return p ? RulesTeamName(p) : kNone;
}

VOSKMONITOR_EXPORT const char* VOSKMONITOR_GameType(void) {
    return g_pGameRules && g_pGameRules->IsTeamplay() ? "teamplay" : "deathmatch";
}

VOSKMONITOR_EXPORT const char* VOSKMONITOR_PlayerName(int player) {
    CBasePlayer* p = PlayerByNumber(player);
    return p && p->pev->netName ? p->pev->netName : kNone;
}

VOSKMONITOR_EXPORT int VOSKMONITOR_PlayerKills(int player) {
    CBasePlayer* p = PlayerByNumber(player);
    return p ? p->m_iStatKills : 0;
}

VOSKMONITOR_EXPORT int VOSKMONITOR_PlayerDeaths(int player) {
    CBasePlayer* p = PlayerByNumber(player);
    return p ? p->m_iStatDeaths : 0;
}

// Each definition matches the boundary's declared type.
#define VOSKMONITOR_CHECK_(result, name, params, args) \
    static_assert(std::is_same_v<decltype(&name), name##_fn>, #name);
TREVIK_VOSKMONITOR_CALLBACKS(VOSKMONITOR_CHECK_)
#undef VOSKMONITOR_CHECK_
