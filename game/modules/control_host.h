// The VoskControl modules: libraries that steer the game by queueing bot command lines, and
// the poll that runs those lines.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "abi/vosk_control.h"
#include "platform/os/library.h"

class CVoskControlModule {
public:
    CVoskControlModule();
    bool Load(const char* path);
    void ListenForCommands();

    bool m_bLoaded;
    trevik::os::LibraryHandle m_hModule;
    VoskListenForCommandsFn m_pfnListenForCommands;
};

class CVoskControlHost {
public:
    CVoskControlHost();   // scans Trevik/dlls/VoskControl/ and keeps the modules that bind
    ~CVoskControlHost();
    void LoadModule(const char* fileName);
    void ListenForCommands();

    void PushCommand(const char* line);
    bool HasCommand() const;
    std::string PopCommand();

    std::vector<CVoskControlModule*> m_Modules;
    std::deque<std::string> m_Commands;
};

extern CVoskControlHost* g_pVoskControlHost;
// Game time of the last poll.
extern double g_flLastControlPoll;

// Once per game time (the first bot to think in a frame): asks every control module for
// lines, then runs the lines that are queued when the drain starts through the bot command,
// with the console's authority. Lines queued while they run wait for the next poll.
void PollVoskControl();
