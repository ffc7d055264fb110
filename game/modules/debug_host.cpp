/*
 * Loads the debug libraries on the first signal line and passes bot events on to them. DebugSignal
 * makes the host if there is none; the host's constructor scans the folder, and each file found
 * becomes a module object that is kept only if all its exports bind. From then on the host repeats
 * each call to its modules in load order.
 */
#include "game/modules/debug_host.h"

#include "game/modules/module_loading.h"

CVoskDebugHost* g_pVoskDebugHost = nullptr;

namespace {

const ModuleKind kDebugKind = {"VoskDebug", "dlls/VoskDebug/", kVoskDebugExportNames,
                               kVoskDebugExportCount};

// The destructor of the static object below runs at normal process exit; if no signal ever made a
// host, the pointer is null and the delete does nothing.
struct HostOwner {
    ~HostOwner() {
        delete g_pVoskDebugHost;
        g_pVoskDebugHost = nullptr;
    }
} g_hostOwner;

}  // namespace

CVoskDebugModule::CVoskDebugModule()
    : m_bLoaded(false), m_hModule(nullptr), m_pfnReset(nullptr), m_pfnBotRemoved(nullptr),
      m_pfnDebugMessage(nullptr) {}

bool CVoskDebugModule::Load(const char* path) {
    void* entries[kVoskDebugExportCount] = {};
    if (!LoadModuleExports(kDebugKind, path, &m_hModule, entries)) return false;
    // The indexes follow the order of kVoskDebugExportNames; a different order there would cast an
    // entry to the wrong function type.
    m_pfnReset = reinterpret_cast<VoskDebugResetFn>(entries[0]);
    m_pfnBotRemoved = reinterpret_cast<VoskDebugBotRemovedFn>(entries[1]);
    m_pfnDebugMessage = reinterpret_cast<VoskDebugMessageFn>(entries[2]);
    // Set last, so the calls below use the pointers only once all three are bound.
    m_bLoaded = true;
    return true;
}

void CVoskDebugModule::Reset() {
    if (m_bLoaded) m_pfnReset();
}

void CVoskDebugModule::BotRemoved(int player) {
    if (m_bLoaded) m_pfnBotRemoved(player);
}

void CVoskDebugModule::DebugMessage(int player, const char* line) {
    if (m_bLoaded) m_pfnDebugMessage(player, line);
}

CVoskDebugHost::CVoskDebugHost() {
    ScanModuleFolder(
        kDebugKind, [](void* host, const char* name) { static_cast<CVoskDebugHost*>(host)->LoadModule(name); },
        this);
}

CVoskDebugHost::~CVoskDebugHost() {
    for (CVoskDebugModule* module : m_Modules) delete module;
}

void CVoskDebugHost::LoadModule(const char* fileName) {
    LoadModuleFile(kDebugKind, fileName, m_Modules);
}

void CVoskDebugHost::Reset() {
    // The size is read again on each pass and an index survives growth of the vector, which an
    // iterator might not.
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->Reset();
}

void CVoskDebugHost::BotRemoved(int player) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->BotRemoved(player);
}

void CVoskDebugHost::DebugMessage(int player, const char* line) {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->DebugMessage(player, line);
}

namespace {

// Kept apart from the lines' way, which then needs no frame of its own.
[[gnu::noinline]] void MakeDebugHost() {
    g_pVoskDebugHost = new CVoskDebugHost;
    g_pVoskDebugHost->Reset();
}

}  // namespace

void DebugSignal(int player, const char* text) {
    if (!g_pVoskDebugHost) [[unlikely]] MakeDebugHost();
    g_pVoskDebugHost->DebugMessage(player, text);
}
