// Reading and writing a bot's waypoints as a file of the mod folder. Any player may name the
// file, so only plain names in the top of the folder are used, and an export never replaces
// a file the server runs on.
#include "game/bot/perception/waypoint_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/bot/bot.h"
#include "game/bot/utilities.h"
#include "platform/game/util.h"
#include "platform/os/files.h"

namespace {

const char* const kRefusedExportSuffixes[] = {".so", ".cfg", ".map"};
const char* const kRefusedExportNames[] = {"bot_names.txt", "mapcycle.txt", "skill.cfg", "server.cfg",
                                           "tournament.txt", "tournament.html"};
// The tournament's key-value reports, "bot_tourney_<name>.txt".
constexpr char kReportPrefix[] = "bot_tourney_";
constexpr char kReportSuffix[] = ".txt";

bool EndsWith(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

bool IsTournamentReportName(const char* name) {
    const size_t prefix = sizeof kReportPrefix - 1, suffix = sizeof kReportSuffix - 1;
    return std::strncmp(name, kReportPrefix, prefix) == 0 && std::strlen(name) >= prefix + suffix &&
           EndsWith(name, kReportSuffix);
}

// Reads a float as "%f" does; a number that is not finite is no number here.
bool ReadFloat(const char*& p, float* out) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    *out = v;
    p = end;
    return true;
}

bool ReadInt(const char*& p, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    p = end;
    return true;
}

bool Expect(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

// One line without its LF or CR-LF; false at the end of the file.
bool ReadLine(std::FILE* file, std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

// A folder or a link of that name stays what it is: the rename would replace it.
bool IsSomethingElse(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// A file order's answer: to everyone when a player gave the order, else on the server's
// output only.
void Answer(int sender, const char* format, const char* name) {
    char text[kModPathSize];
    std::snprintf(text, sizeof text, format, name);
    if (sender >= 1)
        PrintToAll(text);
    else
        ServerPrintf("%s", text);
}

void CannotOpen(const char* name, int sender) { Answer(sender, "Can't open the file %s\n", name); }

}  // namespace

bool IsPlainModFileName(const char* name) {
    if (!name || !*name || name[0] == '.') return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool IsWaypointExportName(const char* name) {
    if (!IsPlainModFileName(name)) return false;
    for (const char* suffix : kRefusedExportSuffixes)
        if (EndsWith(name, suffix)) return false;
    for (const char* refused : kRefusedExportNames)
        if (std::strcmp(name, refused) == 0) return false;
    return !IsTournamentReportName(name);
}

bool ParseWaypointLine(const char* line, Vec3* position, int* value) {
    const char* p = line;
    float x, y, z;
    if (!ReadFloat(p, &x) || !Expect(p, ',') || !ReadFloat(p, &y) || !Expect(p, ',') || !ReadFloat(p, &z) ||
        !Expect(p, ','))
        return false;
    if (!ReadInt(p, value)) return false;
    *position = Vec3(x, y, z);
    return true;
}

// Loaded waypoints fill deleted slots first, then append; the bot's own stay. Reading stops
// at the first line that is not a waypoint.
void CBot::LoadWaypoints(const char* fileName, int sender) {
    const char* name = fileName ? fileName : "";
    char path[kModPathSize];
    // a regular file only: a folder or a pipe of that name is no waypoint file
    std::FILE* file = IsPlainModFileName(name) && MakeModPath(path, name) ? trevik::os::OpenRegularFileStream(path) : nullptr;
    if (!file) {
        CannotOpen(name, sender);
        return;
    }
    std::string line;
    while (ReadLine(file, &line)) {
        Vec3 position;
        int value;
        if (!ParseWaypointLine(line.c_str(), &position, &value)) break;
        AddWaypoint(position, value);
    }
    std::fclose(file);
}

// Written beside the target under a name no player can give (".NAME.part"), and renamed over
// it only once complete: a failed export leaves the old file as it was. Only a regular file is
// replaced.
void CBot::ExportWaypoints(const char* fileName, int sender) {
    const char* name = fileName ? fileName : "";
    char path[kModPathSize];
    trevik::os::ReplacingFile file;
    if (!IsWaypointExportName(name) || !MakeModPath(path, name) || IsSomethingElse(path) || !file.Open(path)) {
        CannotOpen(name, sender);
        return;
    }
    for (int i = 0; i < m_iWaypointCount; ++i) {
        const Waypoint& w = m_rgWaypoints[i];
        if (w.bDeleted) continue;
        std::fprintf(file.Stream(), "%f,%f,%f,%d\n", static_cast<double>(w.vecOrigin.x),
                     static_cast<double>(w.vecOrigin.y), static_cast<double>(w.vecOrigin.z), w.iValue);
    }
    if (!file.Commit()) Answer(sender, "Can't write the file %s\n", name);
}
