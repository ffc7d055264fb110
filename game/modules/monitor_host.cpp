/*
 * Passes player positions and state to the monitor libraries. VoskMonitorHost builds the host on
 * the first request, and the host's constructor loads the folder's modules before the pointer is
 * returned. PlayerUpdate then goes from host to module to the bound function with its values
 * unchanged.
 */
#include "game/modules/monitor_host.h"

#include "game/modules/module_loading.h"

CVoskMonitorHost* g_pVoskMonitorHost = nullptr;

namespace {

const ModuleKind kMonitorKind = {"VoskMonitor", "dlls/VoskMonitor/", kVoskMonitorExportNames,
                                 kVoskMonitorExportCount};

struct HostOwner {
    ~HostOwner() {
        delete g_pVoskMonitorHost;
        g_pVoskMonitorHost = nullptr;
    }
} g_hostOwner;

}  // namespace

CVoskMonitorModule::CVoskMonitorModule() : m_bLoaded(false), m_hModule(nullptr), m_pfnPlayerUpdate(nullptr) {}

bool CVoskMonitorModule::Load(const char* path) {
    // One slot per export name, because LoadModuleExports writes as many entries as the kind
    // counts.
    void* entries[kVoskMonitorExportCount] = {};
    if (!LoadModuleExports(kMonitorKind, path, &m_hModule, entries)) return false;
    m_pfnPlayerUpdate = reinterpret_cast<VoskPlayerUpdateFn>(entries[0]);
    // Reached only after binding succeeded, so PlayerUpdate does not call through the null pointer
    // set by the constructor.
    m_bLoaded = true;
    return true;
}

void CVoskMonitorModule::PlayerUpdate(int player, int x, int y, int z, int health, float yaw,
                                      float pitch, const char* weapon) {
    if (m_bLoaded) m_pfnPlayerUpdate(player, x, y, z, health, yaw, pitch, weapon);
}

CVoskMonitorHost::CVoskMonitorHost() {
    ScanModuleFolder(
        kMonitorKind,
        [](void* host, const char* name) { static_cast<CVoskMonitorHost*>(host)->LoadModule(name); }, this);
}

CVoskMonitorHost::~CVoskMonitorHost() {
    // The list owns its modules: LoadModuleFile made them with new and kept only those that
    // loaded.
    for (CVoskMonitorModule* module : m_Modules) delete module;
}

void CVoskMonitorHost::LoadModule(const char* fileName) {
    LoadModuleFile(kMonitorKind, fileName, m_Modules);
}

void CVoskMonitorHost::PlayerUpdate(int player, int x, int y, int z, int health, float yaw,
                                    float pitch, const char* weapon) {
    for (size_t i = 0; i < m_Modules.size(); ++i)
        m_Modules[i]->PlayerUpdate(player, x, y, z, health, yaw, pitch, weapon);
}

CVoskMonitorHost* VoskMonitorHost() {
    // A host that found no modules is kept as well, so the folder is not scanned again on later
    // calls.
    if (!g_pVoskMonitorHost) g_pVoskMonitorHost = new CVoskMonitorHost;
    return g_pVoskMonitorHost;
}
