// Loads a shipped map into a Collision the way the engine does: worldspawn boxes as the static
// world, brush entities as brush models centred on their boxes, point entities as items.
#pragma once

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/world/world.h"

namespace trevik::engine::testing {

inline std::string MapPath(const std::string& name) {
    // Without TREVIK_SOURCE_ROOT the path starts at the working directory, so the tests must then
    // run from the source root.
    const char* root = std::getenv("TREVIK_SOURCE_ROOT");
    return std::string(root ? root : ".") + "/mod/maps/" + name + ".map";
}

// The first of duplicate keys wins. The pointer looks into the entity's own string, so it lasts
// only while that entity's keys stay unchanged; null means the key is absent.
inline const char* KeyOf(const MapEntity& entity, const std::string& key) {
    for (const MapKey& k : entity.keys) {
        if (k.key == key) return k.value.c_str();
    }
    return nullptr;
}

// Null text, or text with fewer than three numbers, leaves the components it does not reach at
// their defaults.
inline Vec3 ParseVec(const char* text) {
    Vec3 v;
    if (text) std::sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

// The edict vector gets its full size at construction and is never resized, so Edict pointers
// handed out or linked into the collision stay good for the life of the object.
class MapWorld {
public:
    static constexpr int kEdicts = 256;

    explicit MapWorld(const std::string& name) : edicts_(kEdicts) {
        std::string error;
        loaded_ = ParseMapFile(MapPath(name), &map_, &error);
        // EXPECT does not stop the test, and a failed parse skips Load, so a test checks loaded()
        // before it uses the world.
        EXPECT_TRUE(loaded_) << error;
        if (loaded_) Load();
    }

    // A map of the test's own, from its text.
    MapWorld(const std::string& name, const std::string& text) : edicts_(kEdicts) {
        std::string error;
        loaded_ = ParseMapText(text, name, &map_, &error);
        EXPECT_TRUE(loaded_) << error;
        if (loaded_) Load();
    }

    bool loaded() const { return loaded_; }
    const MapFile& map() const { return map_; }
    Collision& collision() { return collision_; }
    Edict* world() { return &edicts_[0]; }

    Edict* Find(const std::string& className, int nth = 0) {
        for (Edict& e : edicts_) {
            // The order of the tests matters: nth drops only on a matching class, so nth = 1
            // passes over the first match and returns the second.
            if (!e.free && className == e.v.className && nth-- == 0) return &e;
        }
        return nullptr;
    }

    // Slot 0 belongs to the world, so the search starts at 1. A full table fails the test and
    // returns null.
    Edict* NewEdict() {
        for (size_t i = 1; i < edicts_.size(); ++i) {
            if (edicts_[i].free) {
                edicts_[i] = Edict{};
                edicts_[i].free = 0;
                edicts_[i].v.containingEntity = &edicts_[i];
                return &edicts_[i];
            }
        }
        ADD_FAILURE() << "out of edicts";
        return nullptr;
    }

    // The box is relative to the origin, so set the origin first: the relink derives the absolute
    // bounds from both.
    void SetBox(Edict* e, const Vec3& mins, const Vec3& maxs) {
        e->v.mins = mins;
        e->v.maxs = maxs;
        e->v.size = maxs - mins;
        Relink(e);
    }

    void Relink(Edict* e) {
        e->v.absMin = e->v.origin + e->v.mins;
        e->v.absMax = e->v.origin + e->v.maxs;
        collision_.Link(e);
    }

    // A standing player whose feet are at `feet`.
    Edict* AddPlayer(const Vec3& feet, float yaw = 0.0f) {
        Edict* p = NewEdict();
        p->v.className = "player";
        p->v.flags = kFlClient;
        p->v.moveType = kMoveWalk;
        p->v.solid = kSolidSlideBox;
        // The origin is the hull's centre: feet at z 64 put it at z 100.
        p->v.origin = feet + Vec3{0, 0, 36};
        p->v.viewAngles = Vec3{0, yaw, 0};
        p->v.viewOffset = Vec3{0, 0, kStandViewHeight};
        p->v.health = 100;
        SetBox(p, kPlayerMins, kPlayerMaxs);
        return p;
    }

    // One command of `msec`, relinking the player afterwards as the engine does.
    void Move(Edict* p, float forward, float side, int buttons = 0, float pitch = 0.0f,
              float up = 0.0f, int msec = 33, std::vector<Edict*>* touched = nullptr) {
        MoveCommand cmd;
        // Yaw comes from the player, so a test turns it by setting viewAngles.y; positive pitch
        // looks down.
        cmd.viewAngles = Vec3{pitch, p->v.viewAngles.y, 0};
        cmd.forwardMove = forward;
        cmd.sideMove = side;
        cmd.upMove = up;
        cmd.buttons = static_cast<uint16_t>(buttons);
        cmd.msec = static_cast<uint8_t>(msec);
        PlayerMove(collision_, p, cmd, settings_, touched);
        collision_.Link(p);
        // A jump off the ground needs a fresh press, so holding kInJump over successive calls
        // jumps once; a call without it arms the next.
        p->v.oldButtons = p->v.buttons;
    }

    MoveSettings& settings() { return settings_; }

private:
    void Load() {
        Edict* world = &edicts_[0];
        world->free = 0;
        world->v.className = "worldspawn";
        world->v.solid = kSolidBsp;
        world->v.containingEntity = world;
        // Entity 0 must be the worldspawn: its boxes become the static world whatever its class
        // name.
        collision_.SetWorld(map_.entities[0].boxes, world);
        for (size_t i = 1; i < map_.entities.size(); ++i) Spawn(map_.entities[i]);
    }

    void Spawn(const MapEntity& me) {
        Edict* e = NewEdict();
        if (!e) return;
        // A deque's push_back leaves existing elements in place, so the c_str pointers kept in
        // edicts survive later spawns.
        strings_.push_back(me.className);
        e->v.className = strings_.back().c_str();
        if (!me.boxes.empty()) {
            const Box u = BoundsOf(me.boxes);
            Vec3 centre = (u.min + u.max) * 0.5f;
            std::vector<Box> relative;
            // A box from x 100 to 140 has its centre at 120 and is stored as -20 to 20; the origin
            // of 120 puts it back in place.
            for (const Box& b : me.boxes) relative.push_back(Box{b.min - centre, b.max - centre});
            int model = collision_.AddBrushModel(relative);
            strings_.push_back("*" + std::to_string(model));
            e->v.model = strings_.back().c_str();
            e->v.origin = centre;
            e->v.mins = u.min - centre;
            e->v.maxs = u.max - centre;
            e->v.size = u.max - u.min;
            // Ladders and water are marked by contents and keep the default solid; other brush
            // entities become solid.
            if (me.className == "func_ladder") {
                e->v.contents = kContentsLadder;
            } else if (me.className == "func_water") {
                e->v.contents = kContentsWater;
            } else {
                e->v.solid = kSolidBsp;
            }
            if (const char* mode = KeyOf(me, "rendermode")) e->v.renderMode = std::atoi(mode);
            if (const char* amt = KeyOf(me, "renderamt")) e->v.renderAmount = std::atof(amt);
            Relink(e);
            return;
        }
        e->v.origin = ParseVec(KeyOf(me, "origin"));
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        if (me.className.rfind("weapon_", 0) == 0 || me.className.rfind("ammo_", 0) == 0 ||
            me.className == "item_healthkit") {
            // PlayerMove adds overlapping triggers to its touched list, which is how a test sees a
            // pickup. Other point entities are never linked, but Find still returns them.
            e->v.solid = kSolidTrigger;
            SetBox(e, Vec3{-16, -16, -16}, Vec3{16, 16, 16});
        }
    }

    bool loaded_ = false;
    MapFile map_;
    Collision collision_;
    std::vector<Edict> edicts_;
    std::deque<std::string> strings_;
    MoveSettings settings_;
};

}  // namespace trevik::engine::testing
