// Every player's reports to the modules: where it is to the monitor modules every frame; to
// the stat modules an announcement on its first pre-think, then each stat that grew.
#pragma once

class CBasePlayer;

// The framework's steps of a player's pre-think: the monitor update, the announcement on
// first sight, the stat changes.
void ReportPlayerPreThink(CBasePlayer* player);
