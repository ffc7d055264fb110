// Entry points of the framework whose bodies are still to come. Each keeps the name and
// signature its callers use, so that filling one in leaves the callers' flow untouched.
// The CBot methods among them are declared in bot.h; their bodies are in later_parts.cpp too.
#pragma once

class CBasePlayer;


// ---- module hosts ------------------------------------------------------------------------
class CVoskStatHost {
public:
    CVoskStatHost();
    void UpdatePlayerName(int player, const char* name);
    void UpdateMindlet(int player, const char* mindletName);
};

extern CVoskStatHost* g_pVoskStatHost;
// The process-wide host, created on first use; it lives as long as the game library.
CVoskStatHost* VoskStatHost();

// Polls the control modules and runs their queued command lines, once per game time.
void PollVoskControl();
// One signal line of a player to the debug modules.
void DebugSignal(int player, const char* text);

// ---- player reports ----------------------------------------------------------------------
// The reports of every player's pre-think: monitor update, registration with the stat
// modules on first sight, counter changes.
void ReportPlayerPreThink(CBasePlayer* player);
