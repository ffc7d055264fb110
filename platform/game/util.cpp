// Helpers over the engine's services.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/game/cbase.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

// Message numbers, 0 until they are set. The senders below pass them to MessageBegin, so they must
// be filled in before the first message goes out.
int g_msgTextMsg = 0;
int g_msgSayText = 0;
int g_msgHudText = 0;
int g_msgShowMenu = 0;
int g_msgDeathMsg = 0;
int g_msgScoreInfo = 0;
int g_msgHealth = 0;
int g_msgBattery = 0;
int g_msgCurWeapon = 0;
int g_msgAmmoX = 0;
int g_msgWeaponList = 0;
int g_msgWeapPickup = 0;
int g_msgAmmoPickup = 0;
int g_msgItemPickup = 0;
int g_msgInView = 0;
int g_msgHit = 0;

// Returns null for an index outside 1 to maxClients, for a free slot and for an object that is not
// a player, so callers can loop over the slots and test just the result.
CBasePlayer* PlayerByIndex(int index) {
    if (index < 1 || index > g_globals->maxClients) return nullptr;
    Edict* e = g_engine->EntityOfIndex(index);
    if (!e || e->free) return nullptr;
    // Asked for every player many times per bot and frame: the virtual test costs far less than
    // a dynamic cast across libraries, which compares type names.
    CBaseEntity* object = CBaseEntity::Instance(e);
    return object && object->IsPlayer() ? static_cast<CBasePlayer*>(object) : nullptr;
}

// An absolute path comes back unchanged; anything else is put under the game folder. With the
// folder "game" or "game/", "maps/a.txt" becomes "game/maps/a.txt".
std::string GameFolderPath(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    // Both the engine table and its entry are tested, so this also works before the engine is
    // there; the path then stays relative to the working directory.
    const char* folder = g_engine && g_engine->GameFolder ? g_engine->GameFolder() : nullptr;
    if (!folder || !*folder || std::strcmp(folder, ".") == 0) return relative.empty() ? "." : relative;
    std::string path = folder;
    if (relative.empty()) return path;
    if (path.back() != '/') path += '/';
    return path + relative;
}

void TraceLine(const Vec3& start, const Vec3& end, int flags, Edict* skip, TraceResult* out) {
    g_engine->TraceLine(&start, &end, flags, skip, out);
}

void TraceHull(const Vec3& start, const Vec3& end, int flags, int hull, Edict* skip,
               TraceResult* out) {
    g_engine->TraceHull(&start, &end, flags, hull, skip, out);
}

// Pass null to begin and the last result to go on, until null comes back. Edicts without a game
// object are stepped over inside the loop, so they do not end the search early.
CBaseEntity* FindEntityInSphere(CBaseEntity* start, const Vec3& centre, float radius) {
    Edict* e = start ? start->edict() : nullptr;
    while ((e = g_engine->FindEntityInSphere(e, &centre, radius)) != nullptr) {
        if (CBaseEntity* object = CBaseEntity::Instance(e)) return object;
    }
    return nullptr;
}

CBaseEntity* FindEntityByClassName(CBaseEntity* start, const char* className) {
    Edict* e = start ? start->edict() : nullptr;
    while ((e = g_engine->FindEntityByClassName(e, className)) != nullptr) {
        if (CBaseEntity* object = CBaseEntity::Instance(e)) return object;
    }
    return nullptr;
}

Vec3 VectorToAngles(const Vec3& direction) {
    Vec3 angles;
    g_engine->VecToAngles(&direction, &angles);
    return angles;
}

// Angles are degrees: x pitch, y yaw, z roll. Each output may be null. For (0, 90, 0) forward is
// (0, 1, 0), right is (1, 0, 0) and up is (0, 0, 1).
void AngleVectors(const Vec3& angles, Vec3* forward, Vec3* right, Vec3* up) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    float sp = std::sin(angles.x * kDegToRad), cp = std::cos(angles.x * kDegToRad);
    float sy = std::sin(angles.y * kDegToRad), cy = std::cos(angles.y * kDegToRad);
    float sr = std::sin(angles.z * kDegToRad), cr = std::cos(angles.z * kDegToRad);
    // View pitch is positive looking down.
    if (forward) *forward = Vec3(cp * cy, cp * sy, -sp);
    if (right) *right = Vec3(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
    if (up) *up = Vec3(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

void ClientPrintAll(int destination, const char* text) {
    g_engine->MessageBegin(kMsgAll, g_msgTextMsg, nullptr, nullptr);
    g_engine->WriteByte(destination);
    g_engine->WriteString(text);
    g_engine->MessageEnd();
}

// Writes the same fields in the same order as ClientPrintAll, as the receiver reads both alike;
// they differ in who is addressed.
void ClientPrint(CBaseEntity* client, int destination, const char* text) {
    if (!client) return;
    g_engine->MessageBegin(kMsgOne, g_msgTextMsg, nullptr, client->edict());
    g_engine->WriteByte(destination);
    g_engine->WriteString(text);
    g_engine->MessageEnd();
}

void ClientConsolePrint(CBaseEntity* client, const char* text) {
    if (client) g_engine->ClientPrintf(client->edict(), kPrintConsole, text);
}

void ShowHudText(CBaseEntity* player, const char* text) {
    // Players without a network client behind them are left out, as the message is addressed to
    // one client.
    if (!player || !player->IsNetworkClient()) return;
    g_engine->MessageBegin(kMsgOne, g_msgHudText, nullptr, player->edict());
    g_engine->WriteString(text);
    g_engine->MessageEnd();
}

// The result points to one shared buffer that the next call overwrites, so use or copy it before
// then. Text beyond 1023 characters is cut off.
const char* FormatStatic(const char* format, ...) {
    static char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void ServerPrintf(const char* format, ...) {
    // A buffer of its own, so printing does not disturb text still held from FormatStatic.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_engine->ServerPrint(buffer);
}

bool SameTeam(const char* a, const char* b) {
    if (!g_pGameRules || !g_pGameRules->IsTeamplay()) return true;
    return SameTeamName(a, b);
}

// A missing or empty name matches nothing, so two players without a team are not team mates. "Red"
// and "red" are the same team.
bool SameTeamName(const char* a, const char* b) {
    if (!a || !b || !*a || !*b) return false;
    return EqualNoCase(a, b);
}

void ResetClientSound(CBasePlayer* player) {
    if (player) player->m_iWeaponVolume = 0;
}

// Precache is a method of the object, so a short-lived entity is made to call it on and is then
// removed, whether or not it had an object.
void PrecacheOtherEntity(const char* className) {
    Edict* e = g_engine->CreateNamedEntity(className);
    if (!e) return;
    if (CBaseEntity* object = CBaseEntity::Instance(e)) object->Precache();
    g_engine->RemoveEntity(e);
}

// Damage falls off in a straight line from the origin to nothing at the radius: 100 damage with
// radius 200 gives 75 at distance 50.
void RadiusDamage(const Vec3& origin, EntVars* inflictor, EntVars* attacker, float damage,
                  float radius, int damageType, CBaseEntity* ignore) {
    // Also keeps the division by radius below from meeting zero.
    if (radius <= 0.0f) return;
    Edict* skip = inflictor ? inflictor->containingEntity : nullptr;
    for (CBaseEntity* e = FindEntityInSphere(nullptr, origin, radius); e;
         e = FindEntityInSphere(e, origin, radius)) {
        if (e->pev->takeDamage == 0.0f || e->edict() == skip || e == ignore) continue;
        // Distance and sight are both taken to the middle of the box. A large thing can reach into
        // the sphere with its middle outside; its amount is then negative and it is not hurt.
        Vec3 centre = (e->pev->absMin + e->pev->absMax) * 0.5f;
        TraceResult tr;
        // Monsters are ignored, so nobody shields the one behind. A trace that ends on the target
        // itself still counts as a clear line.
        TraceLine(origin, centre, kTraceIgnoreMonsters, skip, &tr);
        if (tr.fraction < 1.0f && tr.hit != e->edict()) continue;   // behind a wall
        float distance = (centre - origin).Length();
        float amount = damage * (1.0f - distance / radius);
        if (amount > 0.0f) e->TakeDamage(inflictor, attacker, amount, damageType);
    }
}

namespace {

// ASCII folding, what the C library's tolower does in the "C" locale the server runs in, as a
// plain comparison: team names and ammunition names are compared for every player in every
// sensor loop.
inline unsigned char FoldCase(char c) {
    // Plain char may be signed; the conversion keeps bytes above 127 positive, and they pass
    // through unfolded.
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

// Null equals nothing, not even another null. With "ab" and "abc" the end of the first meets 'c'
// and gives false, so neither string is read past its end.
bool EqualNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    // Alike characters need no folding; most names compared are alike or differ at once.
    for (;; ++a, ++b) {
        if (*a == *b) {
            if (!*a) return true;
        } else if (FoldCase(*a) != FoldCase(*b)) {
            return false;
        }
    }
}

// The result is terminated whenever size is above 0, and cut to fit: "shotgun" with size 4 becomes
// "sho". A null source gives an empty text. The two must not overlap, as memcpy does the copying.
void CopyText(char* dest, size_t size, const char* source) {
    if (size == 0) return;
    if (!source) source = "";
    size_t n = std::strlen(source);
    if (n >= size) n = size - 1;
    std::memcpy(dest, source, n);
    dest[n] = '\0';
}
