// The base of every game object: the entity class, its think / touch / use dispatch and the
// registry of entity classes by name.
//
// Each engine entity (Edict) that takes part in the game carries one object derived from
// CBaseEntity as its private data; the object reads and writes the entity's variables through
// `pev`. Objects are created by the factory registered for their class name (CreateObject) and
// deleted by the engine's FreeObject call.
#pragma once

#include <cstddef>

#include "abi/engine.h"

// The engine table and the global variables, valid once the engine has called the entry.
extern const EngineApi* g_engine;
extern GlobalVars* g_globals;

class CBaseEntity;
class CBasePlayer;

// Damage kinds (bits).
enum : int {
    kDmgGeneric = 0,
    kDmgCrush = 0x1,
    kDmgBullet = 0x2,
    kDmgSlash = 0x4,
    kDmgBurn = 0x8,
    kDmgFall = 0x20,
    kDmgBlast = 0x40,
    kDmgClub = 0x80,
    kDmgShock = 0x100,
    kDmgEnergyBeam = 0x400,
    kDmgNeverGib = 0x1000,
    kDmgAlwaysGib = 0x2000,
    kDmgDrown = 0x4000,
};

// Gib modes of OnKilled.
enum : int { kGibNormal = 0, kGibNever = 1, kGibAlways = 2 };

// Blood colours.
enum : int { kDontBleed = -1, kBloodRed = 247, kBloodYellow = 195 };

// What the use button may do with an entity (ObjectCaps).
enum : int {
    kCapNone = 0,
    kCapImpulseUse = 0x1,      // used once per press
    kCapContinuousUse = 0x2,   // used every frame while the button is held
};

// Use types.
enum : int { kUseOff = 0, kUseOn = 1, kUseSet = 2, kUseToggle = 3 };

using ThinkFn = void (CBaseEntity::*)();
using TouchFn = void (CBaseEntity::*)(CBaseEntity* other);
using UseFn = void (CBaseEntity::*)(CBaseEntity* activator, CBaseEntity* caller, int useType,
                                    float value);

class CBaseEntity {
public:
    // The spawn, first of the virtual operations.
    virtual void OnSpawn() {}
    virtual ~CBaseEntity() = default;

    virtual void Precache() {}
    // A map key: 1 taken, 0 not known, -1 a bad value (the entity is skipped).
    virtual int KeyValue(const char* key, const char* value);

    // Damage from `inflictor` (what hurt: a rocket, the attacker itself) done by `attacker`.
    // Answers 1 when it took damage.
    virtual int TakeDamage(EntVars* inflictor, EntVars* attacker, float damage, int damageType);
    virtual int TakeHealth(float amount, int damageType);
    virtual void OnKilled(EntVars* attacker, int gib);

    virtual bool IsPlayer() { return false; }
    // Dead state 0 and health above 0.
    virtual bool IsAlive() { return pev->deadState == kDeadNo && pev->health > 0.0f; }
    virtual bool IsNetworkClient() { return false; }
    virtual int GetBloodColour() { return kDontBleed; }
    virtual Vec3 GetGunOrigin() { return pev->origin + pev->viewOffset; }
    virtual Vec3 EyePosition() { return pev->origin + pev->viewOffset; }
    virtual bool IsInWorld();
    // False for a target flagged kFlNoTarget, for a pair of which one is wholly under water
    // and the other dry, and when a trace from this eye to the target's eye (ignoring
    // monsters and glass) does not get all the way.
    virtual bool IsVisible(CBaseEntity* target);
    virtual int ObjectCaps() { return kCapNone; }

    // Animation: the sequence that plays an activity, -1 when the model has none (the game
    // ships no animated models, so every lookup answers -1).
    int LookupActivity(int activity) const;
    void ResetSequenceInfo();

    // Dispatch through the member-function pointers.
    virtual void Think() {
        if (m_pfnThink) (this->*m_pfnThink)();
    }
    virtual void Touch(CBaseEntity* other) {
        if (m_pfnTouch) (this->*m_pfnTouch)(other);
    }
    virtual void Use(CBaseEntity* activator, CBaseEntity* caller, int useType, float value) {
        if (m_pfnUse) (this->*m_pfnUse)(activator, caller, useType, value);
    }

    template <class T>
    void SetThink(void (T::*fn)()) {
        m_pfnThink = static_cast<ThinkFn>(fn);
    }
    template <class T>
    void SetTouch(void (T::*fn)(CBaseEntity*)) {
        m_pfnTouch = static_cast<TouchFn>(fn);
    }
    template <class T>
    void SetUse(void (T::*fn)(CBaseEntity*, CBaseEntity*, int, float)) {
        m_pfnUse = static_cast<UseFn>(fn);
    }
    void ClearThink() { m_pfnThink = nullptr; }
    void ClearTouch() { m_pfnTouch = nullptr; }
    void ClearUse() { m_pfnUse = nullptr; }

    // Think that removes the entity.
    void SUB_Remove();
    void SUB_DoNothing() {}
    // Hidden, not solid, not moving, without think; stays in the world.
    void MakeDormant();
    bool IsDormant() const { return (pev->flags & kFlDormant) != 0; }

    Edict* edict() const { return pev->containingEntity; }
    int entindex() const;
    const char* GetClassName() const { return pev->className; }
    bool ClassIs(const char* name) const;

    void SetOrigin(const Vec3& origin);
    void SetSize(const Vec3& mins, const Vec3& maxs);
    void SetModel(const char* model);

    // The object of an entity; null for none (or a free entity).
    static CBaseEntity* Instance(const Edict* e);
    static CBaseEntity* Instance(const EntVars* v) {
        return v ? Instance(v->containingEntity) : nullptr;
    }
    // A new entity of a registered class with its object, placed and spawned. Null when the
    // class is unknown, no slot is free or its spawn refused.
    static CBaseEntity* Create(const char* className, const Vec3& origin, const Vec3& angles,
                               Edict* owner = nullptr);

    EntVars* pev = nullptr;
    ThinkFn m_pfnThink = nullptr;
    TouchFn m_pfnTouch = nullptr;
    UseFn m_pfnUse = nullptr;
};

// ---- the registry of entity classes --------------------------------------------------------

using EntityFactory = CBaseEntity* (*)();

// Registers a class name (once per name; a second registration of a name is refused and
// answers false).
bool RegisterEntityClass(const char* className, EntityFactory factory);
EntityFactory FindEntityFactory(const char* className);

struct EntityClassRegistrar {
    EntityClassRegistrar(const char* className, EntityFactory factory) {
        RegisterEntityClass(className, factory);
    }
};

// REGISTER_ENTITY_CLASS(weapon_shotgun, CShotgun): the class name `weapon_shotgun` makes a
// CShotgun. When an entity already carries an object, the factory is not asked.
#define REGISTER_ENTITY_CLASS(mapClassName, CppClass)                                   \
    static CBaseEntity* CreateEntity_##mapClassName() { return new CppClass; }          \
    static const EntityClassRegistrar g_entityClass_##mapClassName(#mapClassName,       \
                                                                   &CreateEntity_##mapClassName)

// Binds a new object to an entity (for the registry's factories and for code that attaches a
// class of its own, such as a fake client's player object). An entity that already carries
// an object keeps it: the answer is that object as T, or null when it is not a T.
template <class T>
T* AttachObject(Edict* e) {
    if (!e) return nullptr;
    if (e->privateData) return dynamic_cast<T*>(static_cast<CBaseEntity*>(e->privateData));
    T* object = new T;
    object->pev = &e->v;
    e->v.containingEntity = e;
    e->privateData = static_cast<CBaseEntity*>(object);
    return object;
}

// The object of an entity by class name through the registry (as the engine's CreateObject
// does): an entity that already carries an object keeps it; otherwise the class's factory
// makes one and the entity takes the class name. Null for an unknown class.
CBaseEntity* AttachNamedObject(Edict* e, const char* className);

// Runs an entity's spawn (the spawn dispatcher); answers -1 when the entity removed itself.
int DispatchSpawn(Edict* e);

// The world entity (index 0).
class CWorld : public CBaseEntity {
public:
    void OnSpawn() override;
    void Precache() override;
};
