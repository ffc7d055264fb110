// The VoskMonitor modules: libraries that receive every player's position, health, view and
// weapon every frame.
#pragma once

#include <vector>

#include "abi/vosk_monitor.h"
#include "platform/os/library.h"

class CVoskMonitorModule {
public:
    CVoskMonitorModule();
    bool Load(const char* path);
    void PlayerUpdate(int player, int x, int y, int z, int health, float yaw, float pitch,
                      const char* weapon);

    bool m_bLoaded;
    trevik::os::LibraryHandle m_hModule;
    VoskPlayerUpdateFn m_pfnPlayerUpdate;
};

class CVoskMonitorHost {
public:
    CVoskMonitorHost();   // scans Trevik/dlls/VoskMonitor/ and keeps the modules that bind
    ~CVoskMonitorHost();
    void LoadModule(const char* fileName);
    void PlayerUpdate(int player, int x, int y, int z, int health, float yaw, float pitch,
                      const char* weapon);

    std::vector<CVoskMonitorModule*> m_Modules;
};

extern CVoskMonitorHost* g_pVoskMonitorHost;
// The process-wide host, made on first use.
CVoskMonitorHost* VoskMonitorHost();
