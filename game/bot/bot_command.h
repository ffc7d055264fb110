// The one interpreter of bot command lines ("bot add 3", "bot 2 dll solo.so", ...), whoever
// sends them: the server console, clients, menus, control modules and tournaments.
#pragma once

class CBasePlayer;

inline constexpr int kCommandLineChars = 499;   // a line is worked on in a 500-byte buffer
inline constexpr int kCommandMaxWords = 50;
inline constexpr int kCommandMaxTargets = 32;

// Runs one line; issuer is null for the console and for control modules.
void BotCommand(CBasePlayer* issuer, const char* text);

// The engine's current command words rejoined with single blanks ("bot", "add", "3" gives
// "bot add 3") and run as one line; a joined line over 499 characters is refused.
void BotCommandFromEngineWords(CBasePlayer* issuer);

// True for exactly the words "1" .. "32".
bool IsBotNumberWord(const char* word);

void PrintAbout();
void PrintHelp();

// The words of one line, split at blanks into a buffer of the caller's (never a static one,
// since a line can issue further lines while its own words are still in use).
struct CommandWords {
    enum Result { kOk, kTooLong, kTooManyWords };
    char szBuffer[kCommandLineChars + 1];
    const char* rgpWords[kCommandMaxWords];
    int cWords;
};
CommandWords::Result SplitCommandLine(const char* text, CommandWords& out);

// Set once the server command "bot" exists: a line whose first word is "bot" is then never
// handed back to the server console, where it would come straight back.
extern bool g_bBotServerCommandRegistered;
