// Helpers of the game code over the engine's services: players by index, traces, entity
// searches, angles, printing to clients, screen texts, team names.
#pragma once

#include <cstddef>
#include <string>

#include "abi/engine.h"

class CBaseEntity;
class CBasePlayer;

// User message ids, registered at game initialisation.
extern int g_msgTextMsg;     // byte destination (kHudNotify, kHudConsole, ...), string text
extern int g_msgSayText;     // byte sender index, string text
extern int g_msgHudText;     // string text
extern int g_msgShowMenu;    // short key mask, char time, byte more-follows, string piece
extern int g_msgDeathMsg;    // byte killer index, byte victim index, string weapon name
extern int g_msgScoreInfo;   // byte index, short frags, short deaths
extern int g_msgHealth;      // byte health
extern int g_msgBattery;     // short armour
extern int g_msgCurWeapon;   // byte active, byte weapon id, char clip (-1: no clip)
extern int g_msgAmmoX;       // byte ammunition index, byte amount
extern int g_msgWeaponList;  // byte weapon id, string class name, byte primary ammunition
                             // index (0: none), string its name, the same for the secondary
extern int g_msgWeapPickup;  // byte weapon id
extern int g_msgAmmoPickup;  // byte ammunition index, byte amount taken
extern int g_msgItemPickup;  // string class name
extern int g_msgInView;      // for each player in view: byte number, short distance, short
                             // bearing (degrees, positive to the left), short elevation
                             // (degrees, positive above); no fields: nobody in view
extern int g_msgHit;         // byte attacker number (0: not a player), short damage to health,
                             // and when it came from somewhere, short bearing

// Destinations of "TextMsg".
enum : int { kHudNotify = 1, kHudConsole = 2, kHudTalk = 3, kHudCenter = 4 };

// The player of index 1..maximum clients; null outside that range, for a free slot and for an
// entity without a player object.
CBasePlayer* PlayerByIndex(int index);

void TraceLine(const Vec3& start, const Vec3& end, int flags, Edict* skip, TraceResult* out);
void TraceHull(const Vec3& start, const Vec3& end, int flags, int hull, Edict* skip,
               TraceResult* out);

// The next entity with an object after `start` (null: from the first) whose box reaches
// within `radius` of `centre`.
CBaseEntity* FindEntityInSphere(CBaseEntity* start, const Vec3& centre, float radius);
CBaseEntity* FindEntityByClassName(CBaseEntity* start, const char* className);

// Pitch (positive upward) and yaw of a direction, in degrees.
Vec3 VectorToAngles(const Vec3& direction);
// Unit vectors of view angles (view pitch positive downward, as players keep it).
void AngleVectors(const Vec3& angles, Vec3* forward, Vec3* right, Vec3* up);

// "TextMsg" to every client / to one client.
void ClientPrintAll(int destination, const char* text);
void ClientPrint(CBaseEntity* client, int destination, const char* text);
// The engine's print to one client's console (print type 0).
void ClientConsolePrint(CBaseEntity* client, const char* text);
// "HudText" to one player, only when it is a network client (bots never get it).
void ShowHudText(CBaseEntity* player, const char* text);
// Formats into one static buffer, valid until the next call.
const char* FormatStatic(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line on the server's standard output.
void ServerPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Outside team play any two names are one team; in team play both must be non-empty and
// equal ignoring case.
bool SameTeam(const char* a, const char* b);
// The team-play half of SameTeam, for callers that know team play is on.
bool SameTeamName(const char* a, const char* b);

// A player's entry in the list of sounds others hear (its weapon volume) goes quiet.
void ResetClientSound(CBasePlayer* player);

// Creates an entity of a class, lets it precache, removes it again.
void PrecacheOtherEntity(const char* className);

// Damage to every damageable entity within `radius` of `origin` that a line from the origin
// reaches, falling off linearly with distance.
void RadiusDamage(const Vec3& origin, EntVars* inflictor, EntVars* attacker, float damage,
                  float radius, int damageType, CBaseEntity* ignore = nullptr);

// A path under the game folder the engine uses (the working folder unless the server was
// started with --game): as given while that is the working folder, else joined to it; an
// empty path is the folder itself, an absolute path stays as it is.
std::string GameFolderPath(const std::string& relative);

// Case-insensitive comparison of ASCII texts.
bool EqualNoCase(const char* a, const char* b);
// Copies at most size - 1 characters and always terminates.
void CopyText(char* dest, size_t size, const char* source);
template <size_t N>
inline void CopyText(char (&dest)[N], const char* source) {
    CopyText(dest, N, source);
}
