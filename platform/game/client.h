// The game's entries for clients and frames (the game table's functions by their names).
#pragma once

#include "abi/engine.h"

class CBasePlayer;

extern int g_iSkillLevel;    // 1..3, from "skill"
extern float g_flTeamplay;   // mp_teamplay as read this frame
extern int g_iFrameCount;

void OnGameInit();
void OnStartFrame();
// Every command line a client sends; the words through the engine's CmdArgc / CmdArgv.
void OnClientCommand(Edict* e);
void OnClientDisconnect(Edict* e);
// The client's "kill" command: a player who is not alive has nothing to lose.
void OnClientKill(Edict* e);
void OnClientPrecache();

// "say" and "say_team".
void HostSay(CBasePlayer* player, bool teamOnly);
