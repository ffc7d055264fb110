// The framework's share of every death: the players' statistic counters, the kill log lines
// of team play and the reports to a running tournament. The handlers themselves are the game
// rules' own (gamerules.h); their framework versions live in kill_accounting.cpp.
#pragma once

class CBasePlayer;

// The kind of a death as the death notices see it (also the weapon tally's kinds).
enum : int { KILLKIND_NONE = -1, KILLKIND_KILL = 0, KILLKIND_SUICIDE = 1, KILLKIND_TEAMMATE = 2 };

// Set by the team-play death notice, read by the deathmatch notice of the same death.
extern int g_iKillKind;

// 0 when the killer stands more than 300 units above the victim, 2 more than 300 below,
// else 1.
int KillHeightClass(CBasePlayer* killer, CBasePlayer* victim);
// 0 under 250 units apart, 1 up to 1000, 2 farther.
int KillRangeClass(CBasePlayer* killer, CBasePlayer* victim);
