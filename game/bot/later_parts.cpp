// Bodies still to come: item knowledge and infopoint expiry. Each does nothing yet; its
// callers already call it where it belongs.
#include "game/bot/later_parts.h"

#include "game/bot/bot.h"

// ---- item knowledge
void CBot::ScanItems() {}

// ---- waypoints and infopoints
void CBot::ExpireInfopoints() {}
