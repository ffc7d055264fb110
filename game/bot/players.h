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

// Beams only show where things are: they leave free the entities a full server needs to play,
// this many per player slot (1 024 with 32 slots): a player's whole armoury of 14 weapons, the
// box its last death left behind holding as many (15 with the box), and 3 projectiles in
// flight. Players themselves have slots of their own.
inline constexpr int kBeamEntityReservePerPlayer = 32;
// Whether a beam may take an entity now: it leaves at least the reserve free.
bool MayTakeBeamEntity();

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
