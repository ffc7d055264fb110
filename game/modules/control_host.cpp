#include "game/modules/control_host.h"

#include <cstring>

#include "game/bot/bot_command.h"
#include "game/bot/players.h"
#include "game/modules/module_loading.h"

CVoskControlHost* g_pVoskControlHost = nullptr;
double g_flLastControlPoll = 0.0;

namespace {

const ModuleKind kControlKind = {"VoskControl", "dlls/VoskControl/", kVoskControlExportNames,
                                 kVoskControlExportCount};

// Lines handed over while there is no host yet (a module's load-time code runs while the host
// is being built): the first poll runs them first.
std::deque<std::string> g_earlyCommands;

// A line one character over the bot command's limit is enough for the bot command to refuse
// it with its own message; the queue keeps no more than that of any line.
constexpr size_t kKeptLineChars = kCommandLineChars + 1;

std::string Kept(const char* line) {
    return std::string(line, strnlen(line, kKeptLineChars));
}

struct HostOwner {
    ~HostOwner() {
        delete g_pVoskControlHost;
        g_pVoskControlHost = nullptr;
    }
} g_hostOwner;

}  // namespace

CVoskControlModule::CVoskControlModule()
    : m_bLoaded(false), m_hModule(nullptr), m_pfnListenForCommands(nullptr) {}

bool CVoskControlModule::Load(const char* path) {
    void* entries[kVoskControlExportCount] = {};
    if (!LoadModuleExports(kControlKind, path, &m_hModule, entries)) return false;
    m_pfnListenForCommands = reinterpret_cast<VoskListenForCommandsFn>(entries[0]);
    m_bLoaded = true;
    return true;
}

void CVoskControlModule::ListenForCommands() {
    if (m_bLoaded) m_pfnListenForCommands();
}

CVoskControlHost::CVoskControlHost() {
    ScanModuleFolder(
        kControlKind, [](void* host, const char* name) { static_cast<CVoskControlHost*>(host)->LoadModule(name); },
        this);
}

CVoskControlHost::~CVoskControlHost() {
    for (CVoskControlModule* module : m_Modules) delete module;
}

void CVoskControlHost::LoadModule(const char* fileName) {
    LoadModuleFile(kControlKind, fileName, m_Modules);
}

void CVoskControlHost::ListenForCommands() {
    for (size_t i = 0; i < m_Modules.size(); ++i) m_Modules[i]->ListenForCommands();
}

void CVoskControlHost::PushCommand(const char* line) {
    m_Commands.push_back(Kept(line));
}

bool CVoskControlHost::HasCommand() const {
    return !m_Commands.empty();
}

std::string CVoskControlHost::PopCommand() {
    std::string line = std::move(m_Commands.front());
    m_Commands.pop_front();
    return line;
}

extern "C" __attribute__((visibility("default"))) void VOSKCONTROL_SendCommand(const char* line) {
    if (!line) return;
    if (g_pVoskControlHost)
        g_pVoskControlHost->PushCommand(line);
    else
        g_earlyCommands.push_back(Kept(line));
}

void PollVoskControl() {
    const double now = GameTime();
    // Several bots think at one game time; only the first polls. A time before the last poll
    // means the clock started again, and polling goes on from there.
    if (now == g_flLastControlPoll) return;
    if (!g_pVoskControlHost) {
        g_pVoskControlHost = new CVoskControlHost;
        while (!g_earlyCommands.empty()) {
            g_pVoskControlHost->m_Commands.push_back(std::move(g_earlyCommands.front()));
            g_earlyCommands.pop_front();
        }
    }
    CVoskControlHost* host = g_pVoskControlHost;
    host->ListenForCommands();
    // Only the lines queued so far: a line that queues another cannot hold the frame for ever.
    for (size_t n = host->m_Commands.size(); n > 0 && host->HasCommand(); --n) {
        const std::string line = host->PopCommand();
        BotCommand(nullptr, line.c_str());
    }
    g_flLastControlPoll = now;
}
