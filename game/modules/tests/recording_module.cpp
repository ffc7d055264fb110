// A module of every kind, for the hosts' tests. Each export it has appends one line to the
// file named by $TREVIK_TEST_MODULE_LOG: "<tag> <export> <arguments>", the tag being the
// library's own file name without ".so", so that copies in several folders tell themselves
// apart. Built once per missing export as well (RECORDING_WITHOUT_<name>).
//
// Control: at load it queues the lines of $TREVIK_TEST_CONTROL_AT_LOAD, at its first
// ListenForCommands those of $TREVIK_TEST_CONTROL_LINES (lines separated by '|'), and
// whenever the export named in $TREVIK_TEST_QUEUE_ON ("UpdatePlayerName:bot add 1") runs, that
// line. Monitor: with $TREVIK_TEST_MONITOR_QUERY set, each PlayerUpdate also logs what the
// game library's call-backs answer for that player ("<tag> Query ...").
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/vosk_control.h"
#include "abi/vosk_monitor.h"

#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef RECORDING_WITHOUT_BotRemoved
#define BotRemoved withheld_BotRemoved
#endif
#ifdef RECORDING_WITHOUT_GameStart
#define GameStart withheld_GameStart
#endif
#ifdef RECORDING_WITHOUT_Reset
#define Reset withheld_Reset
#endif

namespace {

char g_tag[128] = "module";
bool g_listened = false;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    const char* path = std::getenv("TREVIK_TEST_MODULE_LOG");
    if (!path) return;
    char line[1024];
    int n = std::snprintf(line, sizeof line, "%s ", g_tag);
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
    line[n++] = '\n';
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, line, n) != n) std::fputs("recording module: short write\n", stderr);
    close(fd);
}

// The game library the server runs, whatever its path (--game, --library): the loaded library
// that defines the engine's entry, opened again without loading anything. Listed first, asked
// afterwards: the loader is not to be re-entered while it lists.
void* GameLibrary() {
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle && dlsym(handle, "TrevikGameEntry")) return handle;
        if (handle) dlclose(handle);
    }
    return nullptr;
}

// A call-back of the game library, looked up afresh each time so that no reference to the
// game library is kept.
template <class Fn>
Fn GameCallback(const char* name, void** handle) {
    *handle = GameLibrary();
    return *handle ? reinterpret_cast<Fn>(dlsym(*handle, name)) : nullptr;
}

void Queue(const char* line) {
    void* game = nullptr;
    if (auto send = GameCallback<VoskControlSendCommandFn>(VOSKCONTROL_SEND_COMMAND_NAME, &game)) send(line);
    else Log("cannot queue \"%s\": no VOSKCONTROL_SendCommand", line);
    if (game) dlclose(game);
}

void QueueAll(const char* setting) {
    const char* lines = std::getenv(setting);
    if (!lines) return;
    std::string all = lines;
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find('|', start);
        if (end == std::string::npos) end = all.size();
        Queue(all.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void Called(const char* exportName) {
    const char* rule = std::getenv("TREVIK_TEST_QUEUE_ON");
    if (!rule) return;
    const char* colon = std::strchr(rule, ':');
    if (colon && std::strncmp(rule, exportName, colon - rule) == 0 && exportName[colon - rule] == '\0')
        Queue(colon + 1);
}

void Query(int player) {
    void* game = nullptr;
#define RECORDING_BIND_(result, name, params, args) auto name = GameCallback<name##_fn>(#name, &game); if (game) dlclose(game);
    TREVIK_VOSKMONITOR_CALLBACKS(RECORDING_BIND_)
#undef RECORDING_BIND_
    if (!VOSKMONITOR_CurrentMap || !VOSKMONITOR_PlayerDeaths) {
        Log("Query %d: call-backs missing", player);
        return;
    }
    Log("Query %d bot=%d mindlet=%s team=%s name=%s kills=%d deaths=%d map=%s type=%s", player,
        VOSKMONITOR_IsPlayerBot(player), VOSKMONITOR_MindletName(player), VOSKMONITOR_PlayerTeam(player),
        VOSKMONITOR_PlayerName(player), VOSKMONITOR_PlayerKills(player), VOSKMONITOR_PlayerDeaths(player),
        VOSKMONITOR_CurrentMap(), VOSKMONITOR_GameType());
}

}  // namespace

RECORDING_EXPORT int LibraryAttach(void) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&LibraryAttach), &self) && self.dli_fname) {
        const char* base = std::strrchr(self.dli_fname, '/');
        std::snprintf(g_tag, sizeof g_tag, "%s", base ? base + 1 : self.dli_fname);
        if (char* dot = std::strstr(g_tag, ".so")) *dot = '\0';
    }
    Log("Attach");
    QueueAll("TREVIK_TEST_CONTROL_AT_LOAD");
    return 1;
}

// ---- VoskControl
RECORDING_EXPORT void ListenForCommands(void) {
    Log("ListenForCommands");
    if (!g_listened) QueueAll("TREVIK_TEST_CONTROL_LINES");
    g_listened = true;
    Called("ListenForCommands");
}

// ---- VoskDebug
RECORDING_EXPORT void Reset(void) {
    Log("Reset");
    Called("Reset");
}
RECORDING_EXPORT void BotRemoved(int player) {
    Log("BotRemoved %d", player);
}
RECORDING_EXPORT void DebugMessage(int player, const char* line) {
    Log("DebugMessage %d %s", player, line);
    Called("DebugMessage");
}

// ---- VoskMonitor
RECORDING_EXPORT void PlayerUpdate(int player, int x, int y, int z, int health, float yaw, float pitch,
                                   const char* weapon) {
    Log("PlayerUpdate %d %d %d %d %d %g %g %s", player, x, y, z, health, static_cast<double>(yaw),
        static_cast<double>(pitch), weapon);
    if (std::getenv("TREVIK_TEST_MONITOR_QUERY")) Query(player);
    Called("PlayerUpdate");
}

// ---- VoskStat
RECORDING_EXPORT void AddPlayer(int player) {
    Log("AddPlayer %d", player);
    Called("AddPlayer");
}
RECORDING_EXPORT void RemovePlayer(int player) {
    Log("RemovePlayer %d", player);
}
RECORDING_EXPORT void UpdatePlayerName(int player, const char* name) {
    Log("UpdatePlayerName %d %s", player, name);
    Called("UpdatePlayerName");
}
RECORDING_EXPORT void UpdatePlayerTeam(int player, const char* team) {
    Log("UpdatePlayerTeam %d %s", player, team);
}
RECORDING_EXPORT void UpdateMindlet(int player, const char* mindlet) {
    Log("UpdateMindlet %d %s", player, mindlet);
}
RECORDING_EXPORT void GameStart(void) {
    Log("GameStart");
}
RECORDING_EXPORT void UpdatePlayerStat(int player, const char* stat, const char* value) {
    Log("UpdatePlayerStat %d %s %s", player, stat, value);
}
RECORDING_EXPORT void UpdateTeamStat(int team, const char* stat, const char* value) {
    Log("UpdateTeamStat %d %s %s", team, stat, value);
}
RECORDING_EXPORT void UpdateGameStat(int first, int second) {
    Log("UpdateGameStat %d %d", first, second);
}
