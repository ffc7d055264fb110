// Bodies still to come: the module hosts and the player reports. Each does nothing yet;
// its callers already call it where it belongs.
#include "game/bot/later_parts.h"

#include "game/bot/bot.h"

// ---- player statistics and monitor reports
void CBot::SendMonitorUpdate() {}
void CBot::SendStatChanges() {}
void CBasePlayer::SendMonitorUpdate() {}
void CBasePlayer::SendStatChanges() {}
void ReportPlayerPreThink(CBasePlayer*) {}


// ---- module hosts, control polling, debug signals
CVoskStatHost* g_pVoskStatHost = nullptr;
namespace {
struct HostsOwner {
    ~HostsOwner() {
        delete g_pVoskStatHost;
        g_pVoskStatHost = nullptr;
    }
} g_hostsOwner;
}  // namespace
CVoskStatHost* VoskStatHost() {
    if (!g_pVoskStatHost) g_pVoskStatHost = new CVoskStatHost;
    return g_pVoskStatHost;
}
CVoskStatHost::CVoskStatHost() {}
void CVoskStatHost::UpdatePlayerName(int, const char*) {}
void CVoskStatHost::UpdateMindlet(int, const char*) {}
void PollVoskControl() {}
void DebugSignal(int, const char*) {}
