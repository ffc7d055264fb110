// Bodies still to come: item knowledge, infopoint expiry, menus, cameras, tournaments. Each
// does nothing yet; its callers already call it where it belongs.
#include "game/bot/later_parts.h"

#include "game/bot/bot.h"

// ---- item knowledge
void CBot::ScanItems() {}

// ---- waypoints and infopoints
void CBot::ExpireInfopoints() {}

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
