// CBaseEntity, the registry of entity classes and the world entity.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/game/cbase.h"
#include "platform/game/gamerules.h"
#include "platform/game/util.h"

// Implements what game objects share, from creation by class name to damage, sight tests and
// removal. Class names lead to factories in a registry; AttachNamedObject uses it to bind a new
// object to an edict, and Create obtains a named entity from the engine, places its object and
// spawns it. Most methods work on the entity's variables through pev and call the engine through
// g_engine, so both must be set before they run.
const EngineApi* g_engine = nullptr;
GlobalVars* g_globals = nullptr;

namespace {

// Coordinates far outside any map: an entity out there has fallen out of the world.
constexpr float kWorldLimit = 32768.0f;
constexpr float kMaxVelocity = 2000.0f;   // the engine's clamp of each component

// The map is a function-local static so that it exists at first use: registrars in different
// source files run during static initialisation, whose order across files is not fixed.
std::unordered_map<std::string, EntityFactory>& Registry() {
    static std::unordered_map<std::string, EntityFactory> registry;
    return registry;
}

// Reads exactly count numbers, each starting where the last one ended, with only spaces or tabs
// allowed after them. For a count of 3, "1 2 3" passes, "1 2" fails because the third read
// consumes nothing, and "1 2 3 4" fails on the leftover. On failure, out may already be partly
// written.
bool ParseFloats(const char* text, float* out, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(p, &end);
        // strtod accepts "inf" and "nan" without a range error, so the finite test is what rejects
        // them.
        if (end == p || errno == ERANGE || !std::isfinite(v)) return false;
        out[i] = static_cast<float>(v);
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

// Parses into a local array, so out stays untouched when the text is bad.
bool ParseVector(const char* text, Vec3* out) {
    float v[3];
    if (!ParseFloats(text, v, 3)) return false;
    *out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool ParseInteger(const char* text, int* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // The explicit bounds matter where long is wider than int; without them the cast below could
    // change the value.
    if (end == text || errno == ERANGE || v < -2147483647L || v > 2147483647L) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

bool RegisterEntityClass(const char* className, EntityFactory factory) {
    // emplace leaves an existing entry alone and reports false, so the first factory registered
    // for a name stays.
    return Registry().emplace(className, factory).second;
}

EntityFactory FindEntityFactory(const char* className) {
    if (!className) return nullptr;
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second;
}

int CBaseEntity::KeyValue(const char* key, const char* value) {
    if (std::strcmp(key, "classname") == 0) return 1;
    if (std::strcmp(key, "origin") == 0) {
        Vec3 v;
        if (!ParseVector(value, &v)) return -1;
        pev->origin = v;
        return 1;
    }
    if (std::strcmp(key, "angles") == 0) {
        Vec3 v;
        if (!ParseVector(value, &v)) return -1;
        pev->angles = v;
        return 1;
    }
    if (std::strcmp(key, "angle") == 0) {
        float yaw;
        if (!ParseFloats(value, &yaw, 1)) return -1;
        // A single angle is the yaw and replaces all three components: "90" gives 0 90 0,
        // discarding angles set by an earlier key.
        pev->angles = Vec3(0.0f, yaw, 0.0f);
        return 1;
    }
    if (std::strcmp(key, "rendermode") == 0) {
        int mode;
        if (!ParseInteger(value, &mode) || mode < kRenderNormal || mode > kRenderTransAdd) return -1;
        pev->renderMode = mode;
        return 1;
    }
    if (std::strcmp(key, "renderamt") == 0) {
        float amount;
        if (!ParseFloats(value, &amount, 1)) return -1;
        pev->renderAmount = amount;
        return 1;
    }
    if (std::strcmp(key, "rendercolor") == 0) {
        Vec3 v;
        if (!ParseVector(value, &v)) return -1;
        pev->renderColor = v;
        return 1;
    }
    if (std::strcmp(key, "spawnflags") == 0) {
        int flags;
        if (!ParseInteger(value, &flags)) return -1;
        pev->spawnFlags = flags;
        return 1;
    }
    if (std::strcmp(key, "targetname") == 0) {
        pev->targetName = g_engine->AllocString(value);
        return 1;
    }
    if (std::strcmp(key, "target") == 0) {
        pev->target = g_engine->AllocString(value);
        return 1;
    }
    if (std::strcmp(key, "model") == 0) {
        pev->model = g_engine->AllocString(value);
        return 1;
    }
    return 0;
}

// The inflictor is stored before the health drops, so an OnKilled override can already read it.
// Health of exactly 0 counts as death: 30 health less 30 damage calls OnKilled. The answer is 1
// even for the fatal hit.
int CBaseEntity::TakeDamage(EntVars* inflictor, EntVars* attacker, float damage, int) {
    if (pev->takeDamage == 0.0f) return 0;
    pev->damageInflictor = inflictor ? inflictor->containingEntity : nullptr;
    pev->health -= damage;
    if (pev->health <= 0.0f) OnKilled(attacker, kGibNormal);
    return 1;
}

int CBaseEntity::TakeHealth(float amount, int) {
    if (pev->takeDamage == 0.0f) return 0;
    if (pev->health >= pev->maxHealth) return 0;
    // Healing stops at maxHealth: 90 plus 25 with a maximum of 100 gives 100.
    pev->health = std::fmin(pev->health + amount, pev->maxHealth);
    return 1;
}

void CBaseEntity::OnKilled(EntVars*, int) {
    // With takeDamage cleared, later TakeDamage calls return at their first test, so the death is
    // not run twice.
    pev->takeDamage = kDamageNo;
    pev->deadState = kDeadDead;
    SUB_Remove();
}

bool CBaseEntity::IsInWorld() {
    const Vec3& o = pev->origin;
    if (std::fabs(o.x) >= kWorldLimit || std::fabs(o.y) >= kWorldLimit ||
        std::fabs(o.z) >= kWorldLimit)
        return false;
    // A body moving at the engine's clamp is still in the world; only a faster one is not.
    const Vec3& v = pev->velocity;
    return std::fabs(v.x) <= kMaxVelocity && std::fabs(v.y) <= kMaxVelocity &&
           std::fabs(v.z) <= kMaxVelocity;
}

bool CBaseEntity::IsVisible(CBaseEntity* target) {
    if (!target || !target->pev) return false;
    if (target->pev->flags & kFlNoTarget) return false;
    // One wholly under water, the other dry: the surface hides them from each other.
    const int mine = pev->waterLevel, theirs = target->pev->waterLevel;
    if ((mine == 3 && theirs == 0) || (mine == 0 && theirs == 3)) return false;
    Vec3 from = EyePosition();
    Vec3 to = target->EyePosition();
    TraceResult tr;
    // Ignoring monsters keeps the target's own body from stopping the trace short of its eye.
    TraceLine(from, to, kTraceIgnoreMonsters | kTraceIgnoreGlass, edict(), &tr);
    return tr.fraction >= 1.0f;
}

void CBaseEntity::SUB_Remove() {
    // DispatchSpawn reads this flag to notice an entity that removed itself during its spawn, even
    // if its slot is not yet marked free.
    pev->flags |= kFlKillMe;
    pev->health = 0.0f;
    g_engine->RemoveEntity(edict());
}

void CBaseEntity::MakeDormant() {
    pev->flags |= kFlDormant;
    pev->solid = kSolidNot;
    pev->moveType = kMoveNone;
    pev->effects |= kEfNoDraw;
    pev->nextThink = 0.0;
    ClearThink();
    SetOrigin(pev->origin);
}

int CBaseEntity::LookupActivity(int) const { return -1; }

void CBaseEntity::ResetSequenceInfo() {
    pev->animTime = static_cast<float>(g_globals->time);
    pev->frameRate = 1.0f;
}

int CBaseEntity::entindex() const { return g_engine->IndexOfEntity(edict()); }

bool CBaseEntity::ClassIs(const char* name) const {
    return pev->className && std::strcmp(pev->className, name) == 0;
}

void CBaseEntity::SetOrigin(const Vec3& origin) { g_engine->SetOrigin(edict(), &origin); }
void CBaseEntity::SetSize(const Vec3& mins, const Vec3& maxs) {
    g_engine->SetSize(edict(), &mins, &maxs);
}
void CBaseEntity::SetModel(const char* model) { g_engine->SetModel(edict(), model); }

CBaseEntity* CBaseEntity::Instance(const Edict* e) {
    if (!e || e->free || !e->privateData) return nullptr;
    // The cast from the untyped pointer is right only because privateData is stored as a
    // CBaseEntity pointer; storing a derived pointer directly could give a wrong address.
    return static_cast<CBaseEntity*>(e->privateData);
}

CBaseEntity* CBaseEntity::Create(const char* className, const Vec3& origin, const Vec3& angles,
                                 Edict* owner) {
    Edict* e = g_engine->CreateNamedEntity(className);
    if (!e) return nullptr;
    CBaseEntity* object = Instance(e);
    if (!object) {
        g_engine->RemoveEntity(e);
        return nullptr;
    }
    // Position, angles and owner are set before the spawn so that OnSpawn can read them.
    object->pev->origin = origin;
    object->pev->angles = angles;
    object->pev->owner = owner;
    if (DispatchSpawn(e) < 0) return nullptr;
    return object;
}

CBaseEntity* AttachNamedObject(Edict* e, const char* className) {
    if (!e) return nullptr;
    // An object already present is returned whatever its class; className is not compared with it.
    if (e->privateData) return static_cast<CBaseEntity*>(e->privateData);
    EntityFactory factory = FindEntityFactory(className);
    if (!factory) return nullptr;
    CBaseEntity* object = factory();
    // pev is bound only after the factory returns, so constructors of entity classes must not
    // touch the entity's variables.
    object->pev = &e->v;
    e->v.containingEntity = e;
    e->privateData = object;
    if (!e->v.className || std::strcmp(e->v.className, className) != 0)
        e->v.className = g_engine->AllocString(className);
    return object;
}

int DispatchSpawn(Edict* e) {
    CBaseEntity* object = CBaseEntity::Instance(e);
    if (!object) return -1;
    object->OnSpawn();
    // Only the edict is read after the spawn, since OnSpawn may have removed the entity and its
    // object.
    return (e->free || (e->v.flags & kFlKillMe)) ? -1 : 0;
}

void CWorld::Precache() {}

void CWorld::OnSpawn() {
    Precache();
    // A new map: its rules follow mp_teamplay as it stands now.
    InstallGameRules();
}

REGISTER_ENTITY_CLASS(worldspawn, CWorld);
