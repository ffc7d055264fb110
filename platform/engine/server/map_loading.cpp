// Loading a map: the old map's entities go, the new map's world and entities are made and spawned.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

namespace {

// Letters, digits, '_' and '-' only, so a name can hold no slash or dot and cannot lead out of the
// maps folder. The cast is needed because isalnum is undefined for negative char values.
bool ValidMapName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return true;
}

std::string VecText(const Vec3& v) { return Format("%g %g %g", v.x, v.y, v.z); }

bool ParseVec(const std::string& text, Vec3* out) {
    float x, y, z;
    char extra;
    // The fourth conversion catches trailing text: "1 2 3" converts three items and passes, "1 2 3
    // 4" converts four and fails. On failure *out is untouched.
    if (std::sscanf(text.c_str(), "%f %f %f %c", &x, &y, &z, &extra) != 3) return false;
    // "%f" also reads words such as "nan" and "inf", so three converted numbers are not enough.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    *out = Vec3{x, y, z};
    return true;
}

}  // namespace

// Clients and their entities survive a map change; everything else is destroyed. Going downward
// leaves the world for last, and DestroyEntity resets that one instead of freeing it. Slots are
// made reusable at once because the new map fills them in the same frame.
void ServerImpl::FreeMapEntities() {
    pendingRemovals.clear();
    for (int i = numEdicts - 1; i >= 0; --i) {
        if (IsClientIndex(i)) continue;
        Edict* e = Ed(i);
        if (!e->free) DestroyEntity(e, /*reusableAtOnce=*/true);
    }
    numEdicts = maxClients + 1;
    for (int i = 1; i <= maxClients; ++i) {
        if (!Ed(i)->free) numEdicts = std::max(numEdicts, i + 1);
    }
}

// All checks on the name and the file come before the first change to the server, so a refused map
// leaves the running one untouched. After that point the load goes through to the end: a bad
// entity is reported and skipped, and the function still returns true.
bool ServerImpl::LoadMap(const std::string& name) {
    auto refuse = [&](const std::string& message) {
        PrintLine(message);
        // During startup a refusal is also recorded, since there is no earlier map to carry on
        // with.
        if (startingUp) startupFailed = true;
        return false;
    };
    if (!ValidMapName(name)) return refuse("map: bad map name \"" + SanitizeKeyValue(name) + "\"");
    std::string rel = "Trevik/maps/" + name + ".map";
    std::string path = gameFolder == "." ? rel : gameFolder + "/" + rel;
    if (!FileExists(path)) return refuse("map: no map named \"" + name + "\" (" + path + ")");
    MapFile map;
    std::string error;
    if (!ParseMapFile(path, &map, &error)) return refuse("map refused: " + error);
    if (map.entities.empty() || map.entities[0].className != "worldspawn") {
        return refuse("map refused: " + path + ":1: the first entity must be \"worldspawn\"");
    }

    // the game lets go of the old map's entities first
    if (mapActive) {
        GameCall call(this);
        game.ServerDeactivate();
    }
    mapActive = false;
    FreeMapEntities();
    // Comes after the entities are freed, because DestroyEntity still unlinks each one from this
    // index.
    collision.Clear();
    models.clear();
    sounds.clear();
    mapName = name;
    globals.mapName = InternString(name);
    const Cvar* teamplay = FindCvar("mp_teamplay");
    // Read once per load: changing the cvar later does not alter this flag until the next map.
    teamPlay = teamplay && teamplay->number != 0.0f;
    mapEverLoaded = true;
    ++mapChanges;
    PrintLine("Map " + name);

    std::set<std::string> unknownReported;
    auto reportUnknown = [&](const MapEntity& me) {
        // insert() reports true only for a class name not seen before in this load, so ten
        // entities of one unknown class print one line. That line points at the "classname" key,
        // or at the block if no such key is found.
        if (unknownReported.insert(me.className).second) {
            int line = me.line;
            for (const MapKey& k : me.keys) {
                if (k.key == "classname") line = k.line;
            }
            PrintLine(Format("%s:%d: unknown entity class \"%s\"; skipped", path.c_str(), line,
                             SanitizeKeyValue(me.className).c_str()));
        }
    };
    // Hands the block's keys on; false when the game refused a value (entity skipped).
    auto handKeys = [&](Edict* e, const MapEntity& me) {
        for (const MapKey& k : me.keys) {
            int r;
            {
                // The inner scope ends the game call before the result and the entity's state are
                // looked at.
                GameCall call(this);
                r = game.KeyValue(e, k.key.c_str(), k.value.c_str());
            }
            if (r == -1) {
                PrintLine(Format("%s:%d: bad value \"%s\" for key \"%s\" of \"%s\"; entity skipped",
                                 path.c_str(), k.line, SanitizeKeyValue(k.value).c_str(),
                                 SanitizeKeyValue(k.key).c_str(),
                                 SanitizeKeyValue(me.className).c_str()));
                return false;
            }
            // The game may have removed the entity while handling a key; its remaining keys must
            // not go to a freed slot.
            if (e->free) return false;
        }
        return true;
    };

    // the world
    Edict* world = Ed(0);
    InitEdict(world);
    world->v.className = InternString("worldspawn");
    world->v.model = InternString("*0");
    world->v.modelIndex = 1;
    world->v.solid = kSolidBsp;
    world->v.moveType = kMovePush;
    // The world's boxes go in before any brush entity adds a model of its own. The world is "*0";
    // the others get the number that AddBrushModel returns.
    collision.SetWorld(map.entities[0].boxes, world);
    {
        const MapEntity& me = map.entities[0];
        int created;
        {
            GameCall call(this);
            created = game.CreateObject(world, "worldspawn");
        }
        if (!created) {
            reportUnknown(me);
        } else {
            handKeys(world, me);
            GameCall call(this);
            game.Spawn(world);
        }
        // Precaching runs once the world has been handled and before the other entities are
        // created.
        GameCall call(this);
        game.OnClientPrecache();
    }
    // clients stay; put them back into the spatial index of the new world
    for (int i = 1; i <= maxClients; ++i) {
        if (clients[static_cast<size_t>(i)].active) Relink(Ed(i));
    }

    for (size_t n = 1; n < map.entities.size(); ++n) {
        const MapEntity& me = map.entities[n];
        if (me.className.empty()) {
            PrintLine(Format("%s:%d: entity without a \"classname\"; skipped", path.c_str(), me.line));
            continue;
        }
        // a value the engine itself reads (origin, angles, ...) that is no good
        auto bad = std::find_if(me.keys.begin(), me.keys.end(),
                                [](const MapKey& k) { return !k.error.empty(); });
        // Checked before a slot or brush model is taken, so skipping the entity leaves nothing to
        // undo.
        if (bad != me.keys.end()) {
            std::string why = bad->error;   // quotes its words; only control characters go
            for (char& ch : why) {
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
            }
            PrintLine(Format("%s:%d: bad value \"%s\" for key \"%s\" of \"%s\" (%s); entity skipped",
                             path.c_str(), bad->line, SanitizeKeyValue(bad->value).c_str(),
                             SanitizeKeyValue(bad->key).c_str(),
                             SanitizeKeyValue(me.className).c_str(), why.c_str()));
            continue;
        }
        // a brush entity: its boxes become a brush model around the entity's origin
        std::string modelName;
        Vec3 origin;
        bool originGiven = false;
        if (!me.boxes.empty()) {
            const Box bounds = BoundsOf(me.boxes);
            // Without a usable "origin" key the centre of the bounds is used. Boxes spanning (0 0
            // 0) to (64 32 16) give origin (32 16 8), and the relative boxes then span (-32 -16
            // -8) to (32 16 8). If the key occurs more than once, the last one that parses wins.
            origin = (bounds.min + bounds.max) * 0.5f;
            for (const MapKey& k : me.keys) {
                Vec3 given;
                if (k.key == "origin" && ParseVec(k.value, &given)) {
                    origin = given;
                    originGiven = true;
                }
            }
            std::vector<Box> rel;
            for (const Box& b : me.boxes) rel.push_back(Box{b.min - origin, b.max - origin});
            modelName = "*" + std::to_string(collision.AddBrushModel(rel));
        }
        Edict* e = AllocEntity();
        if (!e) {
            PrintLine(Format("%s:%d: no free entity slot; the rest of the map is skipped",
                             path.c_str(), me.line));
            // Ends only the entity loop; the map is still activated with what has been spawned so
            // far.
            break;
        }
        e->v.className = InternString(me.className);
        int created;
        {
            GameCall call(this);
            created = game.CreateObject(e, me.className.c_str());
        }
        if (!created) {
            reportUnknown(me);
            // Reusable at once, so skipped entities do not use up slots for the rest of this load.
            DestroyEntity(e, true);
            continue;
        }
        bool ok = true;
        if (!modelName.empty()) {
            e->v.model = InternString(modelName);
            e->v.origin = origin;
            GameCall call(this);
            if (game.KeyValue(e, "model", modelName.c_str()) == -1) ok = false;
            // The computed centre is handed over only when the block gave no origin of its own; a
            // given one reaches the game through handKeys below.
            if (ok && !originGiven && game.KeyValue(e, "origin", VecText(origin).c_str()) == -1) ok = false;
            if (!ok) {
                PrintLine(Format("%s:%d: brush model of \"%s\" refused; entity skipped", path.c_str(),
                                 me.line, SanitizeKeyValue(me.className).c_str()));
            }
        }
        if (ok) ok = handKeys(e, me);
        // Either step may have failed, and each has printed its own message. If the game already
        // removed the entity, DestroyEntity returns at once.
        if (!ok) {
            DestroyEntity(e, true);
            continue;
        }
        int spawned;
        {
            GameCall call(this);
            spawned = game.Spawn(e);
        }
        // Only -1 means the entity does not want to stay. It may also have been freed during its
        // own spawn, hence the second test.
        if (spawned == -1 && !e->free) DestroyEntity(e, true);
    }

    {
        GameCall call(this);
        // Called after all spawns, so numEdicts covers every entity the map has made.
        game.ServerActivate(edicts.data(), numEdicts, maxClients);
    }
    mapActive = true;
    // Clients that stayed through the change enter the new map only now, when the game has been
    // activated and the entities exist.
    for (int i = 1; i <= maxClients; ++i) {
        if (!clients[static_cast<size_t>(i)].active) continue;
        GameCall call(this);
        game.ClientPutInServer(Ed(i));
    }
    return true;
}

}  // namespace trevik::engine
