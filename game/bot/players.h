// The framework's view of the players and the engine services it uses by role.
#pragma once

class CBasePlayer;
class CBot;
struct Edict;

// The engine's maximum number of clients (read anew on every call).
int MaxClients();
// The player of number 1..MaxClients(); null for other numbers and free slots.
CBasePlayer* PlayerByNumber(int number);
// The player as a bot; null when it is none.
CBot* BotByNumber(int number);
// Player numbers that no client holds: room for that many more bots.
int FreePlayerSlots();
// The current game time in seconds.
double GameTime();

// The player's own team name and the game rules' team name of the player.
const char* PlayerTeamName(CBasePlayer* player);
const char* RulesTeamName(CBasePlayer* player);
// Outside team play any two names match; in team play both non-empty and equal ignoring case.
bool TeamsMatch(const char* a, const char* b);

// The client kill command for a player (the path of the client's "kill").
void KillPlayer(CBasePlayer* player);
// Hands a text to the server console (queued; runs after the current call returns).
void IssueServerCommand(const char* text);
