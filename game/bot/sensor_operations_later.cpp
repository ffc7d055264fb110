// The bot's point and comms operations behind the sensor exports and the point orders,
// with the answers they give until their bodies come: what a query gives for something that
// does not exist (-1 for a number or index, -1.0 for an infopoint's pitch, 0 otherwise); the
// point edits change nothing.
#include "game/bot/bot.h"

// ---- waypoints and infopoints
float CBot::YawToWaypoint(int) { return 0.0f; }
int CBot::DistanceToWaypoint(int) { return 0; }
float CBot::PitchToWaypoint(int) { return 0.0f; }
int CBot::NearestWaypoint() { return -1; }
float CBot::YawToInfopoint(int, int) { return 0.0f; }
int CBot::DistanceToInfopoint(int, int) { return -1; }
int CBot::NearestInfopoint(int) { return -1; }
int CBot::NextIPToExpire(int) { return -1; }
float CBot::PitchToInfopoint(int, int) { return -1.0f; }
void CBot::AddWaypointHere() {}
void CBot::AddInfopointHere(int, int) {}
void CBot::AddWaypoint(const Vec3&, int) {}
void CBot::DeleteWaypoint(const Waypoint&) {}
void CBot::LoadWaypoints(const char*) {}
void CBot::ExportWaypoints(const char*) {}
void CBot::AddInfopoint(const Infopoint&) {}
void CBot::DeleteInfopoint(const Infopoint&) {}

// ---- the comms blackboard
void CBot::CommsSetInt(int, int) {}
void CBot::CommsSetFloat(int, float) {}
void CBot::CommsSetBool(int, bool) {}
int CBot::CommsGetInt(int, int) { return 0; }
float CBot::CommsGetFloat(int, int) { return 0.0f; }
bool CBot::CommsGetBool(int, int) { return false; }
