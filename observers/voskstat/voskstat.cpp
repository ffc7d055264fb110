// voskstat.so: writes one stat line into a TCP connection to a statistics logger on this
// machine for each report the game library makes about players, Mindlets and scores.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "abi/vosk_stat.h"
#include "observers/voskstat/stat_lines.h"
#include "observers/voskstat/tcp_client.h"
#include "platform/os/msgbox.h"

// C linkage keeps the names unmangled and default visibility keeps them in the dynamic symbol
// table, even in a build that hides symbols, so a loader can find them by name.
#define VOSKSTAT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using voskstat::CTcpClient;
using voskstat::FormatStatLine;
using voskstat::TextElement;

// Owned here: made by InitStatClient or by a Write that finds it null, deleted by LibraryDetach.
CTcpClient* g_pStatClient = nullptr;
// Keeps a second LibraryAttach from replacing the client and sending "start" again.
bool g_bStatClientStarted = false;

// The logger's port: the setting when it names one, else 5441.
uint16_t StatPort() {
    const char* text = std::getenv(VOSK_STAT_PORT_SETTING);
    if (!text || !*text) return kVoskStatDefaultPort;
    char* end = nullptr;
    // strtol sets errno only on failure, so an older error must be cleared before the check below.
    errno = 0;
    const long port = std::strtol(text, &end, 10);
    // The whole text must be a number in range: "5500" passes, while "55x" stops at the x and
    // "70000" is above 65535, so both give the default port.
    if (end == text || *end != '\0' || errno != 0 || port < 0 || port > 65535) {
        std::fprintf(stderr, "VoskStat: %s \"%s\" is not a port number (0 to 65535); using %d\n",
                     VOSK_STAT_PORT_SETTING, text, kVoskStatDefaultPort);
        return kVoskStatDefaultPort;
    }
    return static_cast<uint16_t>(port);
}

void InitStatClient() {
    g_pStatClient = new CTcpClient(StatPort());
    if (g_pStatClient->IsConnected()) g_pStatClient->Send(VOSK_STAT_STREAM_START);
}

// The one path by which reports reach the connection. The texts are borrowed from the caller and
// used only during the call.
void Write(const char* type, const char* numberTag, int number, const TextElement* texts = nullptr,
           size_t count = 0) {
    if (!g_pStatClient) g_pStatClient = new CTcpClient(StatPort());
    if (!g_pStatClient->IsConnected()) return;   // dropped: not even formatted
    char line[voskstat::kLineBufferSize];
    FormatStatLine(line, type, numberTag, number, texts, count);
    g_pStatClient->Send(line);
}

// Shared by the reports that carry one text: whatever the text means, it is labelled "Name".
void WriteName(const char* type, int player, const char* name) {
    const TextElement text[] = {{"Name", name}};
    Write(type, "Number", player, text, 1);
}

}  // namespace

VOSKSTAT_EXPORT void AddPlayer(int player) {
    Write("AddPlayer", "Number", player);
}

VOSKSTAT_EXPORT void RemovePlayer(int player) {
    Write("RemovePlayer", "Number", player);
}

VOSKSTAT_EXPORT void UpdatePlayerName(int player, const char* name) {
    WriteName("UpdatePlayerName", player, name);
}

VOSKSTAT_EXPORT void UpdatePlayerTeam(int player, const char* team) {
    WriteName("UpdatePlayerTeam", player, team);
}

VOSKSTAT_EXPORT void UpdateMindlet(int player, const char* mindlet) {
    // The line's type is "UpdatePlayerBehavior", unlike the function's name; a reader of the
    // stream has to match that text.
    WriteName("UpdatePlayerBehavior", player, mindlet);
}

VOSKSTAT_EXPORT void GameStart(void) {}

VOSKSTAT_EXPORT void UpdatePlayerStat(int player, const char* stat, const char* value) {
    // The count passed to Write must equal the number of elements here.
    const TextElement texts[] = {{"StatName", stat}, {"StatValue", value}};
    Write("UpdatePlayerStat", "Number", player, texts, 2);
}

VOSKSTAT_EXPORT void UpdateTeamStat(int team, const char* stat, const char* value) {
    trevik::os::MessageBox("THE", "MEAN STAT");
    const TextElement texts[] = {{"StatName", stat}, {"StatValue", value}};
    // The number is labelled "Team" here, where the player reports use "Number".
    Write("UpdateTeamStat", "Team", team, texts, 2);
}

VOSKSTAT_EXPORT void UpdateGameStat(int, int) {}

// Loading connects (once per process) and opens the stream with "start".
VOSKSTAT_EXPORT int LibraryAttach(void) {
    if (!g_bStatClientStarted) {
        InitStatClient();
        g_bStatClientStarted = true;
    }
    // Reports success even without a connection; Write then drops each report.
    return 1;
}

// Only a test unloads the module; the game keeps it until the process ends.
VOSKSTAT_EXPORT void LibraryDetach(void) {
    delete g_pStatClient;
    // Write tests this pointer, so it must not keep pointing at the deleted client.
    g_pStatClient = nullptr;
}

// C symbols carry no parameter types, so a signature that drifted from the ABI header would still
// link; these checks stop the build instead.
static_assert(std::is_same_v<decltype(&AddPlayer), VoskAddPlayerFn>);
static_assert(std::is_same_v<decltype(&RemovePlayer), VoskRemovePlayerFn>);
static_assert(std::is_same_v<decltype(&UpdatePlayerName), VoskUpdatePlayerNameFn>);
static_assert(std::is_same_v<decltype(&UpdatePlayerTeam), VoskUpdatePlayerTeamFn>);
static_assert(std::is_same_v<decltype(&UpdateMindlet), VoskUpdateMindletFn>);
static_assert(std::is_same_v<decltype(&GameStart), VoskGameStartFn>);
static_assert(std::is_same_v<decltype(&UpdatePlayerStat), VoskUpdatePlayerStatFn>);
static_assert(std::is_same_v<decltype(&UpdateTeamStat), VoskUpdateTeamStatFn>);
static_assert(std::is_same_v<decltype(&UpdateGameStat), VoskUpdateGameStatFn>);
