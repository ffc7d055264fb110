/*
 * Thin free functions over the engine, the player class and the game rules, through which bot code
 * looks up players and acts on them. Nothing is cached here: each call reads the current state
 * again.
 */
#include "game/bot/players.h"

#include "game/bot/bot.h"
#include "platform/game/cbase.h"
#include "platform/game/client.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

int MaxClients() {
    return g_globals ? g_globals->maxClients : 0;
}

CBasePlayer* PlayerByNumber(int number) {
    return PlayerByIndex(number);
}

CBot* BotByNumber(int number) {
    CBasePlayer* player = PlayerByIndex(number);
    // A flagged player that is not a CBot still yields null, through the cast.
    return player && player->m_bIsBot ? dynamic_cast<CBot*>(player) : nullptr;
}

int FreePlayerSlots() {
    int free = 0;
    for (int i = 1; i <= MaxClients(); ++i) {
        const Edict* e = g_engine->EntityOfIndex(i);
        if (!e || e->free) ++free;
    }
    return free;
}

bool MayTakeBeamEntity() {
    // Strictly more than the reserve: with 32 clients, 1024 free entities refuse a beam, while
    // 1025 allow it and leave 1024.
    return g_engine->FreeEntityCount() > kBeamEntityReservePerPlayer * MaxClients();
}

double GameTime() {
    return g_globals ? g_globals->time : 0.0;
}

const char* PlayerTeamName(CBasePlayer* player) {
    return player->TeamName();
}

const char* RulesTeamName(CBasePlayer* player) {
    return g_pGameRules ? g_pGameRules->GetTeamName(player) : "";
}

bool TeamsMatch(const char* a, const char* b) {
    return SameTeam(a, b);
}

void KillPlayer(CBasePlayer* player) {
    OnClientKill(player->edict());   // as the "kill" command: a dead player is left alone
}

void IssueServerCommand(const char* text) {
    g_engine->ServerCommand(text);
}
