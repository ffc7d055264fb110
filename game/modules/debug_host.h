// The VoskDebug modules: libraries that receive every bot's signal lines.
#pragma once

#include <vector>

#include "abi/vosk_debug.h"
#include "platform/os/library.h"

class CVoskDebugModule {
public:
    CVoskDebugModule();
    bool Load(const char* path);
    void Reset();
    void BotRemoved(int player);
    void DebugMessage(int player, const char* line);

    bool m_bLoaded;
    trevik::os::LibraryHandle m_hModule;
    VoskDebugResetFn m_pfnReset;
    VoskDebugBotRemovedFn m_pfnBotRemoved;
    VoskDebugMessageFn m_pfnDebugMessage;
};

class CVoskDebugHost {
public:
    CVoskDebugHost();   // scans Trevik/dlls/VoskDebug/ and keeps the modules that bind
    ~CVoskDebugHost();
    void LoadModule(const char* fileName);
    void Reset();
    void BotRemoved(int player);
    void DebugMessage(int player, const char* line);

    std::vector<CVoskDebugModule*> m_Modules;
};

extern CVoskDebugHost* g_pVoskDebugHost;

// One signal line of a bot to every debug module, unchanged. The first line of the process
// makes the host and resets its modules first.
void DebugSignal(int player, const char* text);
