// The engine's world: the map file format, collision of boxes and entities, traces, the
// player move and the simple physics of thrown and flying entities.
//
// The rest of the engine (edicts, clients, console, the game tables) uses only this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/engine.h"

namespace trevik::engine {

struct Box {
    Vec3 min, max;
};

// ---- map files ---------------------------------------------------------------------------
//
// Trevik/maps/NAME.map: a sequence of entity blocks
//   {
//   "classname" "weapon_shotgun"
//   "origin" "128 64 36"
//   }
// A line holds one quoted key and one quoted value, a "{" or a "}"; blank lines and lines
// starting with "//" are ignored. Key "box" with six numbers "x1 y1 z1 x2 y2 z2" (any corner
// order) may appear several times and gives the entity's brushes; it is not handed on as a key.
// The first entity is "worldspawn"; its boxes are the static world.

struct MapKey {
    std::string key;
    std::string value;
    int line = 0;
    std::string error;   // why a value the engine reads as numbers is bad; "" when it is fine
};

struct MapEntity {
    int line = 0;                 // line of the opening brace
    std::string className;        // value of "classname" ("" when missing)
    std::vector<MapKey> keys;     // every key but "box", in file order (classname included)
    std::vector<Box> boxes;       // absolute coordinates, min <= max per axis
};

struct MapFile {
    std::vector<MapEntity> entities;   // entities[0] is the worldspawn
};

// False with `error` = "PATH:LINE: what is wrong" for a malformed file. A bad value of a
// numeric key (origin, angles, ...) leaves the file readable: the key carries the error and
// the loader skips that entity; only in the worldspawn, which cannot be skipped, is it fatal.
bool ParseMapFile(const std::string& path, MapFile* out, std::string* error);
bool ParseMapText(const std::string& text, const std::string& nameForErrors, MapFile* out,
                  std::string* error);

// ---- collision ---------------------------------------------------------------------------

// The smallest box holding all of `boxes`; an empty box for none.
Box BoundsOf(const std::vector<Box>& boxes);

// Box extents of the hulls of TraceHull (kHullPoint .. kHullHead).
Box HullBox(int hull);

class Collision {
public:
    Collision();
    ~Collision();
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    // Forget everything (map change).
    void Clear();
    // The static world; `worldEntity` is what traces report as hit.
    void SetWorld(const std::vector<Box>& boxes, Edict* worldEntity);
    // Brush model "*N" (N = the returned number, from 1): boxes relative to the model's origin.
    int AddBrushModel(const std::vector<Box>& relativeBoxes);
    // Union of a brush model's boxes (relative); false for an unknown model name.
    bool BrushModelBounds(const char* model, Box* bounds) const;

    // Keeps the entity in the spatial index according to its solid, contents, absMin/absMax
    // and model. Call after any of them changes; a free entity is unlinked.
    void Link(Edict* e);
    void Unlink(Edict* e);

    // Sweeps the box [mins, maxs] from start to end. Entities with solid kSolidBBox or
    // kSolidSlideBox stop it by their boxes, kSolidBsp by their brush model; kSolidTrigger and
    // kSolidNot never do. kTraceIgnoreMonsters leaves only the world and kSolidBsp entities;
    // kTraceIgnoreGlass passes kSolidBsp entities whose render mode is not normal. `skip` and
    // entities owned by `skip` (and the owner of `skip`) are passed.
    void Trace(const Vec3& start, const Vec3& end, const Vec3& mins, const Vec3& maxs, int flags,
               const Edict* skip, TraceResult* out) const;
    // Trace with an empty box.
    void TraceLine(const Vec3& start, const Vec3& end, int flags, const Edict* skip,
                   TraceResult* out) const;
    // kContentsSolid inside the world or a solid brush entity, kContentsWater / kContentsLadder
    // inside a linked volume with those contents, else kContentsEmpty.
    int PointContents(const Vec3& point) const;
    // Linked entities whose absolute boxes overlap [min, max] (triggers included).
    void EntitiesInBox(const Vec3& min, const Vec3& max, std::vector<Edict*>* out) const;
    // The first linked volume with these contents (kContentsWater, kContentsLadder) whose
    // boxes overlap [min, max] by more than touching; null when none does.
    Edict* TouchingVolume(const Vec3& min, const Vec3& max, int contents) const;
    // The entity given to SetWorld (what traces report for the static world).
    Edict* WorldEntity() const;

private:
    struct Impl;
    Impl* impl_;
};

// ---- movement ----------------------------------------------------------------------------

struct MoveCommand {
    Vec3 viewAngles;
    float forwardMove = 0.0f;
    float sideMove = 0.0f;
    float upMove = 0.0f;
    uint16_t buttons = 0;
    uint8_t impulse = 0;
    uint8_t msec = 0;
};

struct MoveSettings {
    float gravity = 800.0f;       // sv_gravity
    float maxSpeed = 320.0f;      // sv_maxspeed, also capped by EntVars::maxSpeed
    float accelerate = 10.0f;
    float airAccelerate = 10.0f;
    float friction = 4.0f;
    float stopSpeed = 100.0f;
    float stepSize = 18.0f;
    float jumpSpeed = 268.0f;     // a jump of about 45 units
    float maxVelocity = 2000.0f;
};

// Moves a player (EntVars::moveType kMoveWalk, kMoveFly on a ladder, kMoveNoclip, kMoveToss
// for a dead body; any other type does not move) by one command: view angles and buttons are
// stored, walking with acceleration and friction, gravity, jumping, ducking (hull and view
// offset change), steps up to stepSize, sliding along walls, ladders (movement type set to
// kMoveFly while touching a ladder volume, back to kMoveWalk after), water level and type,
// the water jump (kFlWaterJump, waterJumpTime, waterJumpPush: a swimmer in to the waist who
// moves forward with a wall within 24 units ahead at the waist and none at the eyes leaps up
// at 225 units a second, keeping its push for up to 2 s or until it stands on the ground),
// kFlOnGround, groundEntity, fallVelocity. Players with kFlFrozen ignore the input. The
// entities touched during the move (blocking ones and triggers overlapped at the end) are
// added to `touched`. The caller relinks the entity afterwards and then sets oldButtons to
// buttons: a jump needs the jump button pressed anew (absent from oldButtons).
void PlayerMove(const Collision& world, Edict* player, const MoveCommand& command,
                const MoveSettings& settings, std::vector<Edict*>* touched);

// One frame of the physics of a non-client entity by its movement type (kMoveToss,
// kMoveBounce, kMoveFly, kMoveFlyMissile, kMoveNoclip move by velocity; others stay). The
// entity hit, if any, is returned so that the engine can run the touch of both.
Edict* PhysicsStep(const Collision& world, Edict* e, float frameTime, float gravity);

// Player hull sizes (origin at the hull centre).
inline constexpr Vec3 kPlayerMins{-16, -16, -36};
inline constexpr Vec3 kPlayerMaxs{16, 16, 36};
inline constexpr Vec3 kDuckMins{-16, -16, -18};
inline constexpr Vec3 kDuckMaxs{16, 16, 18};
inline constexpr float kStandViewHeight = 32.0f;   // eye 68 above the floor
inline constexpr float kDuckViewHeight = 12.0f;    // eye 30 above the floor

}  // namespace trevik::engine
