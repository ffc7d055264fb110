// The game rules' death handlers as the framework runs them: the game's own steps in their
// order, with the statistic counters, the kill log lines and the tournament's reports between.
#include "game/bot/tournament/kill_accounting.h"

#include <cstring>

#include "game/bot/tournament/tournament.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

// Handles a death in two stages: the notice announces, logs and tallies the weapon, then
// OnPlayerKilled updates death counts, frags, statistics and tournament scores before sending the
// scores out. This variable carries the kind of kill from the team-play notice to the deathmatch
// notice it calls, so it must be set before that call. Tournament reports are skipped when there
// is no tournament.
int g_iKillKind = KILLKIND_NONE;

namespace {

// A missing entity or team name becomes an empty string, so the result can go straight into a %s
// or a tally.
const char* TeamOf(CDeathmatchRules* rules, EntVars* vars) {
    CBaseEntity* entity = CBaseEntity::Instance(vars);
    const char* team = entity ? rules->GetTeamName(entity) : "";
    return team ? team : "";
}

const char* NameOf(const EntVars* vars) { return vars && vars->netName ? vars->netName : ""; }

}  // namespace

// 0 means the killer stood more than 300 units above the victim, 2 more than 300 below, 1 anything
// between. The cast drops the fraction first, so a difference of 300.9 is still class 1.
int KillHeightClass(CBasePlayer* killer, CBasePlayer* victim) {
    const int dz = static_cast<int>(killer->pev->origin.z - victim->pev->origin.z);
    if (dz > 300) return 0;
    if (dz < -300) return 2;
    return 1;
}

// The distance loses its fraction before the test: 249.9 is class 0, 250 and 1000.9 are class 1,
// and 1001 is class 2.
int KillRangeClass(CBasePlayer* killer, CBasePlayer* victim) {
    const int d = static_cast<int>((killer->pev->origin - victim->pev->origin).Length());
    if (d < 250) return 0;
    if (d <= 1000) return 1;
    return 2;
}

void CDeathmatchRules::OnPlayerKilled(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) {
    OnDeathNotice(victim, killer, inflictor);
    // A player who watches through a camera was only taken out of the game to watch.
    const bool watching = victim->HasCamera();
    // The team's death is reported here, once for whatever cause, so the branches below must not
    // report it again.
    if (!watching) {
        CountDeath(victim);
        if (g_pTournament) g_pTournament->UpdateTeamScore(GetTeamName(victim), TEAMSCORE_DEATH, 1);
    }
    FireDeathTriggers(victim);
    CBasePlayer* killerPlayer = KillerPlayer(killer);
    // This test comes before the one for a killing player, so a suicide never reaches
    // PointsForKill. It raises the suicide statistic and not m_iStatDeaths, and a watching
    // player's changes neither.
    if (killer == victim->pev) {
        if (!watching) {
            ChangeFragsForSuicide(victim);
            if (g_pTournament)
                g_pTournament->UpdateTeamScore(GetTeamName(victim), TEAMSCORE_SUICIDE, -1);
            ++victim->m_iStatSuicides;
        }
    } else if (killerPlayer) {
        // The sign of the points decides the rest: above zero is a kill, while zero or less counts
        // as a friendly kill. A value of -1 is reported to the killer's team as TEAMSCORE_FRIENDLY
        // with -1, and gets no height or range tally.
        const int points = PointsForKill(killerPlayer, victim);
        ChangeFragsForKill(killerPlayer, points);
        ++victim->m_iStatDeaths;
        if (points > 0)
            ++killerPlayer->m_iStatKills;
        else
            ++killerPlayer->m_iStatFriendlyKills;
        if (g_pTournament) {
            const char* team = GetTeamName(killerPlayer);
            if (points > 0) {
                g_pTournament->UpdateTeamScore(team, TEAMSCORE_KILL, points);
                g_pTournament->TallyTactical(team, KillHeightClass(killerPlayer, victim),
                                             KillRangeClass(killerPlayer, victim));
            } else {
                g_pTournament->UpdateTeamScore(team, TEAMSCORE_FRIENDLY, points);
            }
        }
        FireKillTriggers(killerPlayer, victim);
    } else {
        // The world, a monster or a trap: the victim's team has its one death already.
        ChangeFragsForWorldKill(killer);
        ++victim->m_iStatDeaths;
    }
    // Sent after all the changes above, so that clients get the final numbers. killerPlayer is
    // null when no player did the killing.
    SendScores(victim, killerPlayer);
    FinishPlayerKilled(victim);
}

// The mark is set first, so even a silent death replaces the previous one. With death messages
// off, the return also skips the log lines and the weapon tally of the deathmatch notice. For a
// teammate's kill the word "teammate" is sent in place of the weapon, and the deathmatch notice
// still runs to log and tally it.
void CTeamplayRules::OnDeathNotice(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) {
    g_iKillKind = KILLKIND_KILL;
    if (!DeathMessagesEnabled()) return;
    if (victim && killer && (killer->flags & (kFlClient | kFlFakeClient))) {
        CBaseEntity* killerObject = CBaseEntity::Instance(killer);
        if (killerObject && killerObject != victim &&
            PlayerRelationship(victim, killerObject) == kGrTeammate) {
            g_iKillKind = KILLKIND_TEAMMATE;
            SendDeathMsg(killerObject->entindex(), victim->entindex(), "teammate");
        }
    }
    CDeathmatchRules::OnDeathNotice(victim, killer, inflictor);
}

void CDeathmatchRules::OnDeathNotice(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) {
    const bool teamplay = IsTeamplay();
    // Only team play marks kinds: a deathmatch game after a team-play game in the same
    // process must not inherit its last mark.
    int kind = teamplay ? g_iKillKind : KILLKIND_NONE;
    char weapon[64];
    // The one buffer is rewritten three times: for the death message, for display in the log
    // lines, and for the tally. Each use has to stay between its own rewrite and the next.
    DeathNoticeWeaponName(killer, inflictor, weapon, sizeof weapon);
    // A teammate kill has been announced by the team-play notice.
    if (kind != KILLKIND_TEAMMATE) SendDeathMsg(killer, victim, weapon);
    DisplayWeaponName(weapon, sizeof weapon);
    LogDeath(victim, killer, weapon);
    const char* victimName = victim ? NameOf(victim->pev) : "";
    if (victim && killer == victim->pev) {
        if (teamplay)
            ServerPrintf("<%s suicide>%s killed self with %s\n", TeamOf(this, killer), victimName,
                         weapon);
        // Replaces whatever mark team play left, so the weapon tally files this death as a
        // suicide.
        kind = KILLKIND_SUICIDE;
    } else if (killer && (killer->flags & kFlClient)) {
        if (teamplay) {
            ServerPrintf(kind != KILLKIND_TEAMMATE ? "<%s kill>%s killed %s with %s\n"
                                                   : "<%s friendly kill>%s killed %s with %s\n",
                         TeamOf(this, killer), NameOf(killer), victimName, weapon);
        }
    } else if (teamplay) {
        ServerPrintf("<world kill>%s killed by world with %s\n", victimName, weapon);
    }
    TallyWeaponName(weapon, sizeof weapon);
    // Compared after the last rewrite, so the name tested is the tally's own form. Deaths by
    // "worldspawn" are left out of the weapon tally.
    if (teamplay && g_pTournament && std::strcmp(weapon, "worldspawn") != 0)
        g_pTournament->TallyWeapon(TeamOf(this, killer), weapon, kind);
}
