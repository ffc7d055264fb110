// The records a bot keeps for its item knowledge and its way and information points.
#pragma once

#include "abi/vec3.h"

class CBaseEntity;
struct Edict;

// Item types: the index of a bot's item lists.
enum {
    ITEMTYPE_WEAPON = 0,
    ITEMTYPE_AMMO = 1,
    ITEMTYPE_WEAPONBOX = 2,
    ITEMTYPE_LADDER = 3,
    ITEMTYPE_HEALTHKIT = 4,
    ITEMTYPE_HEALTHCHARGER = 5,
    ITEMTYPE_ARMORCHARGER = 6,
    ITEMTYPE_COUNT = 7,
};

inline constexpr int kItemListCapacity = 50;

// The items of one type near a bot. Pointers only; the entities are the engine's, and an
// entry may outlive its entity: it counts only while its engine record still carries the
// very object it was taken from.
class CItemList {
public:
    CItemList() : m_cItems(0) {}
    void Clear() { m_cItems = 0; }
    // Appends an entity (its position: the origin, for a ladder the centre of its box); a
    // full list takes nothing.
    void Add(CBaseEntity* entity);
    // Entry i still names a living entity, the same one it was taken from.
    bool IsValid(int i) const;
    // The class names of the entries, on the server's standard output.
    void Print() const;

    CBaseEntity* m_rgpEntities[kItemListCapacity];
    Edict* m_rgpEdicts[kItemListCapacity];
    Vec3 m_rgvecPositions[kItemListCapacity];
    int m_cItems;
    // The records' serial numbers when the entries were taken; a record given to a new
    // entity has another.
    int m_rgiSerials[kItemListCapacity];
};

inline constexpr int kMaxWaypoints = 100;
inline constexpr int kMaxInfopoints = 100;
// The marker of a point without a beam: it went with the map, or no entity was to spare.
inline constexpr int kNoMarker = -1;

struct Waypoint {
    Vec3 vecOrigin;
    int iValue = 0;
    int iMarker = 0;
    unsigned char bDeleted = 0;
};

struct Infopoint {
    Vec3 vecOrigin;
    int iType = 0;
    int iCreated = 0;
    int iDuration = 0;
    int iMarker = 0;
    int iOwner = 0;
    unsigned char bDeleted = 0;
};
