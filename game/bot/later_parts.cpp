// Bodies still to come: Mindlet loading and output application, the message handler, item
// knowledge, infopoint expiry, menus, cameras, tournaments, the module hosts and the player
// reports. Each does nothing yet; its callers already call it where it belongs.
#include "game/bot/later_parts.h"

#include "game/bot/bot.h"

// ---- Mindlet loading and binding
bool CBot::LoadMindlet(const char* /*fileName*/) { return false; }
void CBot::UnloadMindlet() {}

// ---- Mindlet output application
void CBot::ApplyRotate(int) {}
void CBot::ApplyTranslate(int) {}
void CBot::ApplyStrafe(int) {}
void CBot::ApplyPitch(int) {}
void CBot::ApplyShoot(unsigned char) {}
void CBot::ApplyDuck(unsigned char) {}
void CBot::ApplyJump(unsigned char) {}
void CBot::ApplySecondShoot(unsigned char) {}
void CBot::ApplyWeapon(int) {}
void CBot::ApplyReload(unsigned char) {}
void CBot::ApplyUse(unsigned char) {}

// ---- the bot message handler
void CBot::HandleMessage() {}

// ---- item knowledge
void CBot::ScanItems() {}

// ---- waypoints and infopoints
void CBot::ExpireInfopoints() {}

// ---- player statistics and monitor reports
void CBot::SendMonitorUpdate() {}
void CBot::SendStatChanges() {}
void CBasePlayer::SendMonitorUpdate() {}
void CBasePlayer::SendStatChanges() {}
void ReportPlayerPreThink(CBasePlayer*) {}

// ---- in-game menus
void CBotMenu::Show(CBasePlayer*) {}
void NewBotMenu(CBasePlayer*, int, const char*, int) {}
void FillMainMenu(CBotMenu*) {}
void BotMenuSelect(CBasePlayer*, int) {}

// ---- chase and free cameras
void CChaseCam::SetTarget(CBasePlayer*) {}
void CChaseCam::Stop() {}
void CFreeCam::Stop() {}
CChaseCam* CreateChaseCam(CBasePlayer*, CBasePlayer*) { return nullptr; }
CFreeCam* CreateFreeCam(CBasePlayer*) { return nullptr; }

// ---- tournaments
CTournament* g_pTournament = nullptr;
CTournament::CTournament(const char*, const char*, const char*, const char*) {}

// ---- module hosts, control polling, debug signals
CVoskStatHost* g_pVoskStatHost = nullptr;
CVoskStatHost::CVoskStatHost() {}
void CVoskStatHost::UpdatePlayerName(int, const char*) {}
void PollVoskControl() {}
void DebugSignal(int, const char*) {}
