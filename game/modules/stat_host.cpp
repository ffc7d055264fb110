/*
 * Loads the VoskStat libraries and passes each player, team and game report on to them.
 * VoskStatHost() makes the one host on first use, and its constructor scans the module folder and
 * fills m_Modules. A report then goes from the host to each module object in turn, and from there
 * through a function pointer into the library. Load must have succeeded on a module before its
 * calls have any effect.
 */
#include "game/modules/stat_host.h"

#include "game/modules/module_loading.h"

CVoskStatHost* g_pVoskStatHost = nullptr;

namespace {

const ModuleKind kStatKind = {"VoskStat", "dlls/VoskStat/", kVoskStatExportNames, kVoskStatExportCount};

// Ties the host's life to this library's static objects: when they are destroyed, the host goes
// too, and the pointer returns to null so that it does not dangle.
struct HostOwner {
    ~HostOwner() {
        delete g_pVoskStatHost;
        g_pVoskStatHost = nullptr;
    }
} g_hostOwner;

template <class Fn>
Fn Entry(void* address) {
    return reinterpret_cast<Fn>(address);
}

}  // namespace

CVoskStatModule::CVoskStatModule()
    : m_bLoaded(false), m_hModule(nullptr), m_pfnAddPlayer(nullptr), m_pfnRemovePlayer(nullptr),
      m_pfnUpdatePlayerName(nullptr), m_pfnUpdatePlayerTeam(nullptr), m_pfnUpdateMindlet(nullptr),
      m_pfnGameStart(nullptr), m_pfnUpdatePlayerStat(nullptr), m_pfnUpdateTeamStat(nullptr),
      m_pfnUpdateGameStat(nullptr) {}

bool CVoskStatModule::Load(const char* path) {
    // The indexes below must follow the order of kVoskStatExportNames. The casts accept any
    // address, so a swapped pair would still compile and call the wrong function with the wrong
    // arguments.
    void* entries[kVoskStatExportCount] = {};
    if (!LoadModuleExports(kStatKind, path, &m_hModule, entries)) return false;
    m_pfnAddPlayer = Entry<VoskAddPlayerFn>(entries[0]);
    m_pfnRemovePlayer = Entry<VoskRemovePlayerFn>(entries[1]);
    m_pfnUpdatePlayerName = Entry<VoskUpdatePlayerNameFn>(entries[2]);
    m_pfnUpdatePlayerTeam = Entry<VoskUpdatePlayerTeamFn>(entries[3]);
    m_pfnUpdateMindlet = Entry<VoskUpdateMindletFn>(entries[4]);
    m_pfnGameStart = Entry<VoskGameStartFn>(entries[5]);
    m_pfnUpdatePlayerStat = Entry<VoskUpdatePlayerStatFn>(entries[6]);
    m_pfnUpdateTeamStat = Entry<VoskUpdateTeamStatFn>(entries[7]);
    m_pfnUpdateGameStat = Entry<VoskUpdateGameStatFn>(entries[8]);
    // Set only after every pointer is bound. A module whose load failed returns earlier and keeps
    // false, which turns its report methods into no-ops instead of calls through null.
    m_bLoaded = true;
    return true;
}

void CVoskStatModule::AddPlayer(int player) {
    if (m_bLoaded) m_pfnAddPlayer(player);
}
void CVoskStatModule::RemovePlayer(int player) {
    if (m_bLoaded) m_pfnRemovePlayer(player);
}
void CVoskStatModule::UpdatePlayerName(int player, const char* name) {
    if (m_bLoaded) m_pfnUpdatePlayerName(player, name);
}
void CVoskStatModule::UpdatePlayerTeam(int player, const char* team) {
    if (m_bLoaded) m_pfnUpdatePlayerTeam(player, team);
}
void CVoskStatModule::UpdateMindlet(int player, const char* mindlet) {
    if (m_bLoaded) m_pfnUpdateMindlet(player, mindlet);
}
void CVoskStatModule::GameStart() {
    if (m_bLoaded) m_pfnGameStart();
}
void CVoskStatModule::UpdatePlayerStat(int player, const char* stat, const char* value) {
    if (m_bLoaded) m_pfnUpdatePlayerStat(player, stat, value);
}
void CVoskStatModule::UpdateTeamStat(int team, const char* stat, const char* value) {
    if (m_bLoaded) m_pfnUpdateTeamStat(team, stat, value);
}
void CVoskStatModule::UpdateGameStat(int first, int second) {
    if (m_bLoaded) m_pfnUpdateGameStat(first, second);
}

CVoskStatHost::CVoskStatHost() {
    // The lambda captures nothing, so it can serve as a plain callback; the host travels as the
    // void pointer and is cast back for LoadModule.
    ScanModuleFolder(
        kStatKind, [](void* host, const char* name) { static_cast<CVoskStatHost*>(host)->LoadModule(name); },
        this);
}

CVoskStatHost::~CVoskStatHost() {
    // The host owns the module objects. CVoskStatModule declares no destructor, so the delete
    // leaves m_hModule as it is.
    for (CVoskStatModule* module : m_Modules) delete module;
}

void CVoskStatHost::LoadModule(const char* fileName) {
    LoadModuleFile(kStatKind, fileName, m_Modules);
}

// Fan-out: every module in load order, each call finished before the next starts.
void CVoskStatHost::AddPlayer(int player) {
    // The size is read again on each pass, so a module appended during a call is still reached.
    // With a.so loaded before b.so, AddPlayer(1) finishes in a.so first.
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->AddPlayer(player);
}
void CVoskStatHost::RemovePlayer(int player) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->RemovePlayer(player);
}
void CVoskStatHost::UpdatePlayerName(int player, const char* name) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdatePlayerName(player, name);
}
void CVoskStatHost::UpdatePlayerTeam(int player, const char* team) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdatePlayerTeam(player, team);
}
void CVoskStatHost::UpdateMindlet(int player, const char* mindlet) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdateMindlet(player, mindlet);
}
void CVoskStatHost::GameStart() {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->GameStart();
}
void CVoskStatHost::UpdatePlayerStat(int player, const char* stat, const char* value) {
    // Each module gets the same two pointers, not copies, so the caller's strings must stay valid
    // until the last module returns.
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdatePlayerStat(player, stat, value);
}
void CVoskStatHost::UpdateTeamStat(int team, const char* stat, const char* value) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdateTeamStat(team, stat, value);
}
void CVoskStatHost::UpdateGameStat(int first, int second) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->UpdateGameStat(first, second);
}

CVoskStatHost* VoskStatHost() {
    // The folder scan happens inside this first call, so a library added to the folder later is
    // not picked up.
    if (!g_pVoskStatHost) g_pVoskStatHost = new CVoskStatHost;
    return g_pVoskStatHost;
}
