// The VoskStat modules: libraries that receive the reports about players, their Mindlets and
// their scores.
#pragma once

#include <vector>

#include "abi/vosk_stat.h"
#include "platform/os/library.h"

class CVoskStatModule {
public:
    CVoskStatModule();
    bool Load(const char* path);
    void AddPlayer(int player);
    void RemovePlayer(int player);
    void UpdatePlayerName(int player, const char* name);
    void UpdatePlayerTeam(int player, const char* team);
    void UpdateMindlet(int player, const char* mindlet);
    void GameStart();
    void UpdatePlayerStat(int player, const char* stat, const char* value);
    void UpdateTeamStat(int team, const char* stat, const char* value);
    void UpdateGameStat(int first, int second);

    bool m_bLoaded;
    trevik::os::LibraryHandle m_hModule;
    VoskAddPlayerFn m_pfnAddPlayer;
    VoskRemovePlayerFn m_pfnRemovePlayer;
    VoskUpdatePlayerNameFn m_pfnUpdatePlayerName;
    VoskUpdatePlayerTeamFn m_pfnUpdatePlayerTeam;
    VoskUpdateMindletFn m_pfnUpdateMindlet;
    VoskGameStartFn m_pfnGameStart;
    VoskUpdatePlayerStatFn m_pfnUpdatePlayerStat;
    VoskUpdateTeamStatFn m_pfnUpdateTeamStat;
    VoskUpdateGameStatFn m_pfnUpdateGameStat;
};

class CVoskStatHost {
public:
    CVoskStatHost();   // scans Trevik/dlls/VoskStat/ and keeps the modules that bind
    ~CVoskStatHost();
    void LoadModule(const char* fileName);
    void AddPlayer(int player);
    void RemovePlayer(int player);
    void UpdatePlayerName(int player, const char* name);
    void UpdatePlayerTeam(int player, const char* team);
    void UpdateMindlet(int player, const char* mindlet);
    void GameStart();
    void UpdatePlayerStat(int player, const char* stat, const char* value);
    void UpdateTeamStat(int team, const char* stat, const char* value);
    void UpdateGameStat(int first, int second);

    std::vector<CVoskStatModule*> m_Modules;
};

extern CVoskStatHost* g_pVoskStatHost;
// The process-wide host, made on first use; it lives as long as the game library.
CVoskStatHost* VoskStatHost();
