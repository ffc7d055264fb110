// The tournament's bookkeeping and its settings file.
#include "game/bot/tournament/tournament.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/bot/utilities.h"
#include "platform/game/gamerules.h"
#include "platform/game/cbase.h"
#include "platform/game/util.h"
#include "platform/os/files.h"

CTournament* g_pTournament = nullptr;

namespace {

// The last tournament goes with the game library.
struct TournamentOwner {
    // Runs while the static objects are torn down. The pointer is cleared after the delete so that
    // a later null test does not find the freed tournament.
    ~TournamentOwner() {
        delete g_pTournament;
        g_pTournament = nullptr;
    }
} g_tournamentOwner;

// Also false while no game rules exist, so reports arriving then are dropped.
bool TeamplayOn() { return g_pGameRules && g_pGameRules->IsTeamplay(); }

void StandardOutput(const char* text) {
    if (g_engine)
        g_engine->ServerPrint(text);
    else
        std::fputs(text, stdout);
}

// One line up to its line end (dropped, with a carriage return before it); at most `limit`
// characters are kept, the rest of a longer line is passed over.
void ReadSettingsLine(std::FILE* file, char* dest, size_t limit) {
    std::string line;
    size_t read = 0;
    bool lastWasReturn = false;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        // One character beyond the limit is kept, so that a line of exactly `limit` characters
        // plus a carriage return still has the return at its end. With limit 99 such a line gives
        // 100 kept characters, and the pop below leaves 99.
        if (line.size() <= limit) line.push_back(static_cast<char>(c));
        ++read;
        lastWasReturn = c == '\r';
    }
    // If characters were passed over, read exceeds the kept size and the last kept character is
    // not the one before the line end, so nothing is popped.
    if (c == '\n' && lastWasReturn && read == line.size()) line.pop_back();
    if (line.size() > limit) line.resize(limit);
    // Copies the terminator too, so dest needs room for limit + 1 characters.
    std::memcpy(dest, line.c_str(), line.size() + 1);
}

}  // namespace

CWeaponTally::CWeaponTally(const char* weapon) { CopyText(szWeapon, weapon); }

// Finds the weapon's record by exact name, or adds one at the end; records therefore stay in order
// of first use.
void CWeaponTallyTable::Tally(const char* weapon, int kind) {
    CWeaponTally* record = nullptr;
    for (int i = 0; i < m_iCount && !record; ++i) {
        if (std::strcmp(m_rgpRecords[i]->szWeapon, weapon) == 0) record = m_rgpRecords[i].get();
    }
    if (!record) {
        // With 25 different weapons recorded, a further one is not counted, while those already in
        // the table still are.
        if (m_iCount == kMaxTalliedWeapons) return;
        m_rgpRecords[m_iCount] = std::make_unique<CWeaponTally>(weapon);
        // The count rises only once the slot is filled, so each index below it holds a record, as
        // Record() needs.
        record = m_rgpRecords[m_iCount++].get();
    }
    switch (kind) {
        case 0: ++record->iKills; break;
        case 1: ++record->iSuicides; break;
        case 2: ++record->iFriendly; break;
        default:
            ServerPrintf("SCORING ERROR: Unable to tally kill of type %d\n", kind);
            break;
    }
}

// The two flags make the first DumpToFile read tournament.txt and start its report with the
// restart line.
CTournament::CTournament(const char* team1, const char* mindlet1, const char* team2,
                         const char* mindlet2)
    : m_bSettingsLoaded(false), m_bRestart(true) {
    CopyText(m_Team1.szName, team1);
    CopyText(m_Team1.szMindlet, mindlet1);
    CopyText(m_Team2.szName, team2);
    CopyText(m_Team2.szMindlet, mindlet2);
}

// The match is case-sensitive and tries team 1 first, so two teams of the same name would both
// count as team 1.
CTournament::TournamentTeam* CTournament::FindTeam(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, m_Team1.szName) == 0) return &m_Team1;
    if (std::strcmp(name, m_Team2.szName) == 0) return &m_Team2;
    return nullptr;
}

void CTournament::UpdateTeamScore(const char* name, int type, int amount) {
    StandardOutput("In UpdateTeamScore()\n");
    if (!TeamplayOn()) return;
    TournamentTeam* team = FindTeam(name);
    if (!team) return;
    switch (type) {
        case TEAMSCORE_KILL: {
            team->iKills += amount;
            char text[500];
            std::snprintf(text, sizeof text, "stat team %s kills %d\n", name, team->iKills);
            PrintToAll(text);
            StandardOutput("Send a kill message to the socket (maybe?)\n");
            team->iScore += amount;
            break;
        }
        case TEAMSCORE_SUICIDE:
            // Penalties come in as negative amounts: with -1 the suicide count goes from 0 to 1
            // while the score goes from 0 to -1. Friendly kills work the same way.
            team->iSuicides -= amount;
            team->iScore += amount;
            break;
        case TEAMSCORE_FRIENDLY:
            team->iFriendlyKills -= amount;
            team->iScore += amount;
            break;
        case TEAMSCORE_DEATH:
            // A death leaves the score alone.
            team->iDeaths += amount;
            break;
        default:
            break;
    }
}

void CTournament::TallyTactical(const char* name, int height, int range) {
    if (!TeamplayOn()) return;
    TournamentTeam* team = FindTeam(name);
    // The grid does not check its indexes, so both classes are held to 0..2 here.
    if (!team || height < 0 || height > 2 || range < 0 || range > 2) return;
    team->Tactical[height][range] += 1;
}

void CTournament::TallyWeapon(const char* name, const char* weapon, int kind) {
    if (!TeamplayOn()) return;
    TournamentTeam* team = FindTeam(name);
    if (!team) {
        ServerPrintf("SCORING ERROR: Unable to find team '%s' to mark kill with weapon '%s'\n",
                     name ? name : "", weapon);
        return;
    }
    team->Weapons.Tally(weapon, kind);
}

void CTournament::LoadSettings() {
    char path[kModPathSize];
    MakeModPath(path, "tournament.txt");
    std::FILE* file = trevik::os::OpenRegularFileStream(path);   // a regular file only
    if (!file) {
        StandardOutput("Could not open tournament.txt\n");
        PrintToAll("Could not open tournament.txt\n");
        return;
    }
    m_bSettingsLoaded = true;
    // The end is tested before each read: a last line without a line end has reached it.
    if (std::feof(file))
        m_bSettingsLoaded = false;
    else
        ReadSettingsLine(file, m_szFolder, kTournamentFolderChars);
    // If the file is one line without a line end, the folder read has already met the end. The
    // name is then not read and the flag drops to false, so the next DumpToFile loads again.
    if (std::feof(file))
        m_bSettingsLoaded = false;
    else
        ReadSettingsLine(file, m_szName, kTournamentNameChars);
    std::fclose(file);
    char text[kTournamentNameChars + 32];
    // The fixed words, a full 99-character name, the line end and the terminator take 120
    // characters of the 131.
    std::snprintf(text, sizeof text, "Loaded tournament: %s\n", m_szName);
    StandardOutput(text);
    PrintToAll(text);
}
