// A tournament: two Mindlets, one per team, in a team-play game. The death handlers report
// every death to it; it keeps each team's score and counts, a tally per weapon and a grid of
// kills by height and range, and writes them as a key-value file and as an HTML page.
#pragma once

#include <ctime>
#include <memory>

// How a death changes a team's score (UpdateTeamScore).
enum : int { TEAMSCORE_KILL = 0, TEAMSCORE_SUICIDE = 1, TEAMSCORE_FRIENDLY = 2, TEAMSCORE_DEATH = 3 };

inline constexpr int kTournamentNameChars = 99;
inline constexpr int kTournamentMindletChars = 499;
inline constexpr int kTournamentFolderChars = 999;
inline constexpr int kMaxTalliedWeapons = 25;

class CWeaponTally {
public:
    explicit CWeaponTally(const char* weapon);

    char szWeapon[kTournamentNameChars + 1];
    int iKills = 0;
    int iSuicides = 0;
    int iFriendly = 0;
};

class CWeaponTallyTable {
public:
    CWeaponTallyTable() = default;
    // Counts one death of that kind (0 kill, 1 suicide, 2 friendly) with that weapon.
    void Tally(const char* weapon, int kind);

    int Count() const { return m_iCount; }
    const CWeaponTally& Record(int i) const { return *m_rgpRecords[i]; }

private:
    std::unique_ptr<CWeaponTally> m_rgpRecords[kMaxTalliedWeapons];
    int m_iCount = 0;
};

// Kills by the killer's height class (row: 0 above, 1 level, 2 below) and range class
// (column: 0 close, 1 medium, 2 far).
class CTacticalGrid {
public:
    CTacticalGrid() = default;
    int* operator[](int height) { return m_rgCells[height]; }
    const int* operator[](int height) const { return m_rgCells[height]; }

private:
    int m_rgCells[3][3] = {};
};

class CTournament {
public:
    struct TournamentTeam {
        char szName[kTournamentNameChars + 1] = {};
        char szMindlet[kTournamentMindletChars + 1] = {};
        int iScore = 0;
        int iKills = 0;
        int iDeaths = 0;
        int iSuicides = 0;
        int iFriendlyKills = 0;
        CWeaponTallyTable Weapons;
        CTacticalGrid Tactical;
    };

    CTournament(const char* team1, const char* mindlet1, const char* team2, const char* mindlet2);

    // Reports from the death handlers; each does nothing outside team play.
    void UpdateTeamScore(const char* team, int type, int amount);
    void TallyTactical(const char* team, int height, int range);
    void TallyWeapon(const char* team, const char* weapon, int kind);

    // Reads Trevik/tournament.txt: the report folder, then the tournament name.
    void LoadSettings();
    // The key-value report, "<folder>/bot_tourney_<name>.txt", a relative folder (an empty
    // one too) taken in the game folder.
    void DumpToFile();
    // The HTML page.
    void WriteHtmlReport(const char* path);

    TournamentTeam m_Team1;
    TournamentTeam m_Team2;
    bool m_bSettingsLoaded;
    bool m_bRestart;
    char m_szFolder[kTournamentFolderChars + 1] = {};
    char m_szName[kTournamentNameChars + 1] = {};

private:
    TournamentTeam* FindTeam(const char* name);
};

// The running tournament, or null. Visible outside the library so that tests running the real
// server can look into it.
extern CTournament* g_pTournament __attribute__((visibility("default")));

// Local time as the reports show it: "Tue Mar 05 07:08:09 2024\n" (English names, the day as
// two digits). `out` holds at least 26 characters.
void FormatReportTime(const std::tm& time, char* out, int size);
