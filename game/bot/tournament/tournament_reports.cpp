// The tournament's two reports, written whenever a map ends while a tournament runs: the
// key-value file named by tournament.txt and the HTML page Trevik/tournament.html. Each
// replaces the last one only once it is complete, so a full disk keeps the previous report.
#include <cstdio>
#include <ctime>
#include <string>

#include "game/bot/tournament/tournament.h"
#include "game/bot/utilities.h"
#include "platform/game/framework_hooks.h"
#include "platform/game/cbase.h"
#include "platform/game/util.h"
#include "platform/os/files.h"

namespace {

// localtime_r fills the struct given here and not the static one that localtime shares between
// callers. The text ends with its own line end.
void CurrentTimeText(char* out, int size) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    FormatReportTime(local, out, size);
}

// Names come from clients (team models) and command lines (Mindlet files): on the page they
// stay text, whatever they hold.
std::string Html(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Each source character is looked at once, so the ampersands added here are not escaped
        // again. A name holding "&lt;" becomes "&amp;lt;" and shows on the page as it was typed.
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += *p; break;
        }
    }
    return out;
}

// Writes one team's totals as "key = value" lines, with n in each key to keep the two teams apart
// in one file.
void WriteTeamBlock(std::FILE* file, const CTournament::TournamentTeam& team, int n) {
    std::fprintf(file, "team%dname = %s\n", n, team.szName);
    std::fprintf(file, "team%ddll = %s\n", n, team.szMindlet);
    std::fprintf(file, "team%dscore = %d\n", n, team.iScore);
    std::fprintf(file, "team%dkills = %d\n", n, team.iKills);
    std::fprintf(file, "team%ddeaths = %d\n", n, team.iDeaths);
    std::fprintf(file, "team%dsuicides = %d\n", n, team.iSuicides);
    std::fprintf(file, "team%dfriendly_kills = %d\n", n, team.iFriendlyKills);
    // Only weapons that have a record get lines, three each and in order of first use, so the
    // length of this part varies. The grid below gives nine lines even where the counts are 0.
    for (int i = 0; i < team.Weapons.Count(); ++i) {
        const CWeaponTally& w = team.Weapons.Record(i);
        std::fprintf(file, "team%dweapon_%s_kills = %d\n", n, w.szWeapon, w.iKills);
        std::fprintf(file, "team%dweapon_%s_suicides = %d\n", n, w.szWeapon, w.iSuicides);
        std::fprintf(file, "team%dweapon_%s_friendly = %d\n", n, w.szWeapon, w.iFriendly);
    }
    // The words must stay in the order of the grid's row and column numbers. For team 1, a count
    // of 4 in Tactical[0][2] is written as "team1tactical_above_far_kill = 4".
    static const char* const kHeights[3] = {"above", "level", "below"};
    static const char* const kRanges[3] = {"close", "medium", "far"};
    for (int h = 0; h < 3; ++h) {
        for (int r = 0; r < 3; ++r) {
            std::fprintf(file, "team%dtactical_%s_%s_kill = %d\n", n, kHeights[h], kRanges[r],
                         team.Tactical[h][r]);
        }
    }
}

}  // namespace

void FormatReportTime(const std::tm& time, char* out, int size) {
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The fields index the name tables, so a day or month out of range falls back to the first
    // entry.
    const int day = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
    const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
    // tm_year counts from 1900, so 124 prints as 2024. With a four-digit year the text is 25
    // characters and its terminator, which is where the minimum of 26 comes from.
    std::snprintf(out, static_cast<size_t>(size), "%s %s %02d %02d:%02d:%02d %d\n", kDays[day],
                  kMonths[month], time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                  time.tm_year + 1900);
}

void CTournament::DumpToFile() {
    // Settings are read at the first report and kept. After a successful load this method does not
    // read tournament.txt again; after a failed one it tries at the next map end and writes no
    // report until then.
    if (!m_bSettingsLoaded) {
        PrintToAll("Loading tournament settings...\n");
        LoadSettings();
        if (!m_bSettingsLoaded) return;
    }
    // The folder and the file are joined with "/" here. A relative folder is one of the game
    // folder, and no folder at all the game folder itself.
    const std::string path = GameFolderPath(m_szFolder) + "/bot_tourney_" + m_szName + ".txt";
    trevik::os::ReplacingFile report;
    if (!report.Open(path)) {
        PrintToAll("Can't open the tournament preferences file.\n");
        return;
    }
    std::FILE* file = report.Stream();
    // Marks the first report of this tournament object, for whoever reads the file.
    if (m_bRestart) std::fputs("restart\n\n", file);
    WriteTeamBlock(file, m_Team1, 1);
    std::fputs("\n", file);
    WriteTeamBlock(file, m_Team2, 2);
    char now[32];
    CurrentTimeText(now, sizeof now);
    // The time text brings the line end that closes this last line.
    std::fprintf(file, "\ntimestamp = %s", now);
    if (!report.Commit()) {
        // Not written: the next report still starts the tournament's file.
        PrintToAll("Can't write the tournament preferences file.\n");
        return;
    }
    // Cleared only after the commit. Later reports leave out the restart line but still hold the
    // totals since the tournament began, because nothing here resets the counts.
    m_bRestart = false;
    PrintToAll("Dumped tournament info to file.\n");
}

// Needs nothing from tournament.txt, so the page is written even when DumpToFile gave up for want
// of settings.
void CTournament::WriteHtmlReport(const char* path) {
    trevik::os::ReplacingFile page;
    if (!page.Open(path)) {
        ServerPrintf("Can't open the file %s\n", path);
        return;
    }
    std::FILE* file = page.Stream();
    const std::string name1 = Html(m_Team1.szName), mindlet1 = Html(m_Team1.szMindlet);
    const std::string name2 = Html(m_Team2.szName), mindlet2 = Html(m_Team2.szMindlet);
    // Kills decide the colours, not the score. Team 1 needs strictly more: at 5 to 5 team 2 gets
    // the lead colour.
    const bool team1Leads = m_Team1.iKills > m_Team2.iKills;
    const char* lead = "#CCFF00";
    const char* other = "#0000FF";
    const char* colour1 = team1Leads ? lead : other;
    const char* colour2 = team1Leads ? other : lead;
    char now[32];
    CurrentTimeText(now, sizeof now);

    std::fputs("<html>\n", file);
    std::fputs("<head>\n", file);
    std::fputs("<title>Bot Tournament</title>\n", file);
    std::fputs("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n", file);
    std::fputs("</head>\n <body  bgcolor=\"#000000\" align= \"center\">\n<br><br>", file);
    // The names go in as arguments and not as part of the format, so a percent sign in one prints
    // as itself.
    std::fprintf(file, "<font color=\"#d6061b\" size=\"+2\"> %s(%s) vs. %s(%s) </font><br><br>",
                 name1.c_str(), mindlet1.c_str(), name2.c_str(), mindlet2.c_str());
    std::fprintf(file,
                 "<font color=\"%s\" size=\"+1\">TEAM 1: %s (%s)\n<br><br></font><font color=\"%s\">",
                 colour1, name1.c_str(), mindlet1.c_str(), colour1);
    std::fprintf(file, "SCORE: %d\n<br>", m_Team1.iScore);
    std::fprintf(file, "\tKILLS: %d\n<br>", m_Team1.iKills);
    std::fprintf(file, "\tDEATHS: %d\n<br>", m_Team1.iDeaths);
    std::fprintf(file, "\tSUICIDES: %d\n<br>", m_Team1.iSuicides);
    std::fprintf(file, "\tFRIENDLY KILLS: %d\n <br></font>", m_Team1.iFriendlyKills);
    std::fputs("\n<br><br><br>", file);
    std::fprintf(file,
                 "<font color=\"%s\" size=\"+1\">TEAM 2: %s (%s)\n<br><br></font><font color=\"%s\">",
                 colour2, name2.c_str(), mindlet2.c_str(), colour2);
    std::fprintf(file, "SCORE: %d\n<br>", m_Team2.iScore);
    std::fprintf(file, "\tKILLS: %d\n<br>", m_Team2.iKills);
    std::fprintf(file, "\tDEATHS: %d\n<br>", m_Team2.iDeaths);
    std::fprintf(file, "\tSUICIDES: %d\n<br>", m_Team2.iSuicides);
    std::fprintf(file, "\tFRIENDLY KILLS: %d\n<br><br><br>", m_Team2.iFriendlyKills);
    std::fprintf(file, "\nLast updated: %s<br>", now);
    std::fputs("</body>\n", file);
    std::fputs("</html>", file);
    // The results of the single writes above are not looked at; a failure is reported from here.
    if (!page.Commit()) {
        ServerPrintf("Can't write the file %s\n", path);
        return;
    }
    PrintToAll("Dumped tournament info to file.\n");
    g_engine->ServerPrint("Dumped tournament info to file.\n");
}

// Called at the end of a map, and does nothing without a tournament. The two reports are
// independent, so a failure of the first does not stop the second.
void FrameworkMapEnded() {
    if (!g_pTournament) return;
    g_pTournament->DumpToFile();
    char path[kModPathSize];
    MakeModPath(path, "tournament.html");
    g_pTournament->WriteHtmlReport(path);
}
