// The places where the bot framework (game/bot, game/modules) changes the game code.
//
// Status: ready. Each hook is called by the game code at one fixed point, named below. The
// game code carries weak default definitions (framework_defaults.cpp) that do nothing, or only
// the game's own part; the framework replaces them with ordinary (strong) definitions of the
// same functions in its own sources, and the linker keeps those.
//
// Besides these functions the framework replaces three game-rule handlers the same way (their
// defaults are weak, in framework_defaults.cpp): CDeathmatchRules::OnPlayerKilled,
// CDeathmatchRules::OnDeathNotice and CTeamplayRules::OnDeathNotice (gamerules.h). Each step the
// game itself owns in those handlers is a method of its own (gamerules.h, "steps of a death"),
// so a replacement calls them in the order it needs.
#pragma once

class CBasePlayer;

// OnGameInit: after the game's server variables are registered, before the game issues
// "exec skill.cfg\n". (The framework registers "bot" and reads the bot names here.)
void FrameworkGameInit();

// OnStartFrame, first step: run the think of every fake-client player. The game's own frame
// work (game rules' think, server variables, frame counter) follows. The default runs the
// current think function of each fake-client player in player-number order.
void FrameworkStartFrame();

// OnClientCommand: tried after "say", "say_team", "give" and "drop", before "fov". The words
// are the engine's (CmdArgc / CmdArgv, word 0 = `command`). Answers true when it took the
// command; then the game does nothing more with it. Only called for a client with a player
// object.
bool FrameworkClientCommand(CBasePlayer* player, const char* command);

// OnClientDisconnect: after the "- %s has left the game\n" notice and the sound-entry reset,
// before the leaver is made undamageable and not solid. (The framework stops the free camera,
// then the chase camera.) Not called when the game is over.
void FrameworkClientDisconnect(CBasePlayer* player);

// OnClientPrecache: after the game's own precaching.
void FrameworkClientPrecache();

// CBasePlayer::OnPreThink: first, before the game's own pre-think body. Runs for every player,
// bots included, every frame.
void FrameworkPlayerPreThink(CBasePlayer* player);

// CBasePlayer's destructor: the player object is going (the framework frees its menu).
void FrameworkPlayerDestroyed(CBasePlayer* player);

// ServerDeactivate: before the map's entities are freed (the framework drops beams and item
// lists that point at them).
void FrameworkServerDeactivate();

// ServerActivate: after the map's entities have spawned and the game rules are in place,
// before the clients are put in the server. (The framework makes the points' beams again.)
void FrameworkServerActivate();

// CDeathmatchRules::GoToIntermission: once when a map ends by its frag or time limit, after
// the game is marked over. (The framework writes a running tournament's reports.)
void FrameworkMapEnded();
