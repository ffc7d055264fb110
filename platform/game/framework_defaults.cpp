// Weak defaults of the framework's hooks: without the framework the game runs as a plain
// deathmatch / team-play game. The framework's definitions of the same functions replace these.
#include <cstring>

#include "platform/game/framework_hooks.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

// Handles the death of a player and the thinking of fake clients, with empty bodies for the other
// hooks. The death handler runs the step methods of the game rules in a fixed order: notice, death
// count, triggers, frags, scores, clean-up. The team-play notice differs just for the kill of a
// teammate and passes other deaths on to the deathmatch notice.
#define TREVIK_WEAK __attribute__((weak))

TREVIK_WEAK void FrameworkGameInit() {}

TREVIK_WEAK void FrameworkStartFrame() {
    // Client entities think only from here, never by their next-think time.
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        Edict* e = g_engine->EntityOfIndex(i);
        // The privateData test has to come first, because the object is used below without a
        // check.
        if (!e || e->free || !(e->v.flags & kFlFakeClient) || !e->privateData) continue;
        CBaseEntity::Instance(e)->Think();
    }
}

TREVIK_WEAK bool FrameworkClientCommand(CBasePlayer*, const char*) { return false; }
TREVIK_WEAK void FrameworkClientDisconnect(CBasePlayer*) {}
TREVIK_WEAK void FrameworkClientPrecache() {}
TREVIK_WEAK void FrameworkPlayerPreThink(CBasePlayer*) {}
TREVIK_WEAK void FrameworkPlayerDestroyed(CBasePlayer*) {}
TREVIK_WEAK void FrameworkServerDeactivate() {}
TREVIK_WEAK void FrameworkServerActivate() {}
TREVIK_WEAK void FrameworkMapEnded() {}

TREVIK_WEAK void CDeathmatchRules::OnPlayerKilled(CBasePlayer* victim, EntVars* killer,
                                                  EntVars* inflictor) {
    OnDeathNotice(victim, killer, inflictor);
    CountDeath(victim);
    FireDeathTriggers(victim);
    CBasePlayer* killerPlayer = KillerPlayer(killer);
    // Suicide is tested first: such a killer is a player too and would otherwise gain the points
    // of a kill.
    if (killer == victim->pev) {
        ChangeFragsForSuicide(victim);
    } else if (killerPlayer) {
        ChangeFragsForKill(killerPlayer, PointsForKill(killerPlayer, victim));
        FireKillTriggers(killerPlayer, victim);
    } else {
        ChangeFragsForWorldKill(killer);
    }
    // Sent after the frags and the death count have changed, so clients get the new values.
    SendScores(victim, killerPlayer);
    FinishPlayerKilled(victim);
}

TREVIK_WEAK void CDeathmatchRules::OnDeathNotice(CBasePlayer* victim, EntVars* killer,
                                                 EntVars* inflictor) {
    char weapon[64];
    DeathNoticeWeaponName(killer, inflictor, weapon, sizeof weapon);
    SendDeathMsg(killer, victim, weapon);
    // The message above carries the short name, such as "egon", and the log below the display
    // name, "gluon gun", so the renaming has to stay between the two.
    DisplayWeaponName(weapon, sizeof weapon);
    LogDeath(victim, killer, weapon);
}

TREVIK_WEAK void CTeamplayRules::OnDeathNotice(CBasePlayer* victim, EntVars* killer,
                                               EntVars* inflictor) {
    if (!DeathMessagesEnabled()) return;
    CBasePlayer* killerPlayer = KillerPlayer(killer);
    if (victim && killerPlayer && killerPlayer != victim &&
        PlayerRelationship(victim, killerPlayer) == kGrTeammate) {
        // Clients see "teammate" in place of a weapon, while the log keeps the real one.
        SendDeathMsg(killerPlayer->entindex(), victim->entindex(), "teammate");
        char weapon[64];
        DeathNoticeWeaponName(killer, inflictor, weapon, sizeof weapon);
        DisplayWeaponName(weapon, sizeof weapon);
        LogDeath(victim, killer, weapon);
        return;
    }
    CDeathmatchRules::OnDeathNotice(victim, killer, inflictor);
}
