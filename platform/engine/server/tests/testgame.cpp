// A small game library for the engine's tests: it uses the engine table end to end and reports
// what happens through ServerPrint lines and entity variables the tests read.
//
//   entities: worldspawn, info_player_deathmatch, func_* brushes, weapon_/ammo_/item_ items,
//             testgame_thinker (thinks every 0.1 s; spawnflags 1: removes itself on its third
//             think), testgame_badspawn (Spawn answers -1), testgame_brush (logs its keys)
//   key "testgame_bad": KeyValue answers -1
//   testgame_leaveworld NAME: that bot removes its own entity in its next frame think
//   testgame_changelevel NAME: the game's level change
//   clients:  "reject me" is refused; players spawn at info_player_deathmatch
//   user messages: "TestMsg" (variable size)
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/engine.h"

namespace {

const EngineApi* g_engine = nullptr;
GlobalVars* g_globals = nullptr;
// Raised and lowered by Object's constructor and destructor and printed by testgame_objects, so an
// object that was never freed shows up as a count that stays too high.
int g_live = 0;        // objects alive
int g_testMsg = 0;
int g_spawnCycle = 0;

// The game's own state for an entity, hung on the edict's privateData. CreateObject, CmdBots and
// ClientConnect make it; FreeObject deletes it. The flags are set by commands or Spawn and acted
// on later, in Think or OnStartFrame.
struct Object {
    explicit Object(const std::string& c) : className(c) { ++g_live; }
    ~Object() { --g_live; }
    std::string className;
    int thinks = 0;
    float yaw = 0;
    int stuckFrames = 0;
    Vec3 lastOrigin;
    bool kickSelf = false;
    int afterKick = 0;
    bool removeSelf = false;
    bool leaveWorld = false;
};

// Answers null for a null edict and for one that has no object, so callers test the result before
// using it.
Object* Obj(Edict* e) { return e ? static_cast<Object*>(e->privateData) : nullptr; }

void Print(const std::string& s) { g_engine->ServerPrint((s + "\n").c_str()); }

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 1023 characters is cut off by vsnprintf; the attribute on the declaration lets the
// compiler check the arguments against the format.
std::string Fmt(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// rfind with position 0 can match at the very start alone, so the rest of the string isn't
// searched.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The gate of CreateObject: a class that isn't matched here gets no object, such as
// monster_unknown in the room map.
bool KnownClass(const std::string& c) {
    return c == "worldspawn" || c == "info_player_deathmatch" || StartsWith(c, "func_") ||
           StartsWith(c, "weapon_") || StartsWith(c, "ammo_") || StartsWith(c, "item_") ||
           c == "testgame_thinker" || c == "testgame_badspawn" || c == "testgame_brush" ||
           c == "testgame_toss" || c == "player" || c == "bot";
}

// ---- players

void PutPlayer(Edict* e) {
    // The class name follows the fake client flag, so that flag must be set before this runs.
    e->v.className = g_engine->AllocString(e->v.flags & kFlFakeClient ? "bot" : "player");
    e->v.moveType = kMoveWalk;
    e->v.solid = kSolidSlideBox;
    e->v.health = 100;
    e->v.takeDamage = kDamageAim;
    e->v.viewOffset = Vec3{0, 0, 32};
    e->v.maxSpeed = 320;
    Vec3 mins{-16, -16, -36}, maxs{16, 16, 36};
    g_engine->SetSize(e, &mins, &maxs);
    // the spawn points in turn; further players beside them where there is room
    std::vector<Edict*> spots;
    for (Edict* s = g_engine->FindEntityByClassName(nullptr, "info_player_deathmatch"); s;
         s = g_engine->FindEntityByClassName(s, "info_player_deathmatch"))
        spots.push_back(s);
    Vec3 where{0, 0, 64};
    if (!spots.empty()) {
        // The counter moves on with each player placed: with two spots, the values 0, 1, 2 choose
        // spots 0, 1, 0.
        Vec3 base = spots[static_cast<size_t>(g_spawnCycle++) % spots.size()]->v.origin;
        where = base;
        // the spot or the first clear place on rings around it (players block too)
        bool placed = false;
        // Ring 0 is the spot itself, ring 1 its eight neighbours, and ring 3 reaches 144 units out
        // along each axis. That makes 1 + 8 + 16 + 24 = 49 places at most. If all are blocked, the
        // player is put on the spot itself.
        for (int ring = 0; ring <= 3 && !placed; ++ring) {
            for (int dx = -ring; dx <= ring && !placed; ++dx) {
                for (int dy = -ring; dy <= ring && !placed; ++dy) {
                    // Keeps to the edge of the square, since smaller rings have already tried the
                    // inside. On ring 2, dx 1 with dy 0 is skipped, while dx 2 with dy 0 is tried.
                    if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                    // Player boxes are 32 units wide, so steps of 48 leave a gap of 16 between
                    // neighbours.
                    Vec3 at = base + Vec3{48.0f * static_cast<float>(dx), 48.0f * static_cast<float>(dy), 0};
                    TraceResult tr;
                    // Start and end are the same point, so the trace only asks whether the human
                    // hull fits there.
                    g_engine->TraceHull(&at, &at, 0, kHullHuman, e, &tr);
                    if (!tr.startSolid && !tr.allSolid) {
                        where = at;
                        placed = true;
                    }
                }
            }
        }
    }
    g_engine->SetOrigin(e, &where);
    // Without this OnStartFrame would measure a bot's first move from a stale position.
    if (Object* o = Obj(e)) o->lastOrigin = where;
    Print("putinserver " + std::string(e->v.netName) + " index " +
          std::to_string(g_engine->IndexOfEntity(e)));
}

int Spawn(Edict* e);

// ---- server commands

void CmdBots() {
    // No argument means one bot; zero, a negative number or text that isn't a number adds none.
    int n = g_engine->CmdArgc() > 1 ? std::atoi(g_engine->CmdArgv(1)) : 1;
    for (int i = 0; i < n; ++i) {
        // A given name is used for all bots of the call; otherwise they are numbered from Bot1.
        std::string name = g_engine->CmdArgc() > 2 ? g_engine->CmdArgv(2) : Fmt("Bot%d", i + 1);
        Edict* e = g_engine->CreateFakeClient(name.c_str());
        // Bots made earlier in the loop stay in the game.
        if (!e) {
            Print("no free client slot");
            return;
        }
        auto* o = new Object("bot");
        o->yaw = static_cast<float>(g_engine->RandomLong(0, 359));
        // Must come before PutPlayer, which stores the starting position in the object.
        e->privateData = o;
        int index = g_engine->IndexOfEntity(e);
        char* info = g_engine->GetInfoKeyBuffer(e);
        g_engine->SetClientKeyValue(index, info, "model", "gordon");
        g_engine->SetClientKeyValue(index, info, "topcolor", std::to_string(g_engine->RandomLong(0, 50)).c_str());
        PutPlayer(e);
    }
}

void CmdTrace() {
    // The count includes the command's own name, so six coordinates make seven.
    if (g_engine->CmdArgc() < 7) return;
    Vec3 a{static_cast<float>(std::atof(g_engine->CmdArgv(1))), static_cast<float>(std::atof(g_engine->CmdArgv(2))),
           static_cast<float>(std::atof(g_engine->CmdArgv(3)))};
    Vec3 b{static_cast<float>(std::atof(g_engine->CmdArgv(4))), static_cast<float>(std::atof(g_engine->CmdArgv(5))),
           static_cast<float>(std::atof(g_engine->CmdArgv(6)))};
    int flags = g_engine->CmdArgc() > 7 ? std::atoi(g_engine->CmdArgv(7)) : 0;
    TraceResult tr;
    g_engine->TraceLine(&a, &b, flags, nullptr, &tr);
    // The entity number is -1 when the trace names no entity, which keeps that case apart from
    // entity 0.
    Print(Fmt("trace fraction %.3f end %.1f %.1f %.1f hit %d", tr.fraction, tr.endPos.x, tr.endPos.y,
              tr.endPos.z, tr.hit ? g_engine->IndexOfEntity(tr.hit) : -1));
}

// The buffer must run after this handler returns.
void CmdOrder() {
    Print("handler start");
    // If the buffer ran inside ServerExecute, the echoed text would land between the two printed
    // lines.
    g_engine->ServerCommand("echo queued from handler\n");
    g_engine->ServerExecute();
    Print("handler end");
}

// Each run queues the same command again, so the buffer never empties by itself.
void CmdLoop() { g_engine->ServerCommand("testgame_loop\n"); }

void CmdSetKey() {
    if (g_engine->CmdArgc() < 4) return;
    int index = std::atoi(g_engine->CmdArgv(1));
    Edict* e = g_engine->EntityOfIndex(index);
    g_engine->SetClientKeyValue(index, g_engine->GetInfoKeyBuffer(e), g_engine->CmdArgv(2), g_engine->CmdArgv(3));
    // Reads the key back through the engine and adds netName, so a change of "name" can be
    // compared in both places.
    Print(Fmt("key %s is \"%s\" name \"%s\"", g_engine->CmdArgv(2),
              g_engine->InfoKeyValue(g_engine->GetInfoKeyBuffer(e), g_engine->CmdArgv(2)), e->v.netName));
}

void CmdObjects() { Print(Fmt("objects %d", g_live)); }

// Only marks the clients of that name; OnStartFrame queues the kick. It looks at fake clients
// alone, so the mark has no effect on a human player.
void CmdKickSelf() {
    if (g_engine->CmdArgc() < 2) return;
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        Edict* e = g_engine->EntityOfIndex(i);
        if (!e->free && std::strcmp(e->v.netName, g_engine->CmdArgv(1)) == 0 && Obj(e)) Obj(e)->kickSelf = true;
    }
}

// A bot that leaves the world removes its own client entity in its next frame think.
void CmdLeaveWorld() {
    if (g_engine->CmdArgc() < 2) return;
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        Edict* e = g_engine->EntityOfIndex(i);
        if (!e->free && std::strcmp(e->v.netName, g_engine->CmdArgv(1)) == 0 && Obj(e)) Obj(e)->leaveWorld = true;
    }
}

void CmdRemove() {
    if (g_engine->CmdArgc() < 2) return;
    g_engine->RemoveEntity(g_engine->EntityOfIndex(std::atoi(g_engine->CmdArgv(1))));
}

// Reached from the server console and from ClientCommand alike. The brackets show where an
// argument begins and ends, so empty ones and spaces can be seen.
void CmdArgs() {
    std::string s = Fmt("argc %d:", g_engine->CmdArgc());
    for (int i = 0; i < g_engine->CmdArgc(); ++i) s += std::string(" [") + g_engine->CmdArgv(i) + "]";
    s += std::string(" args [") + g_engine->CmdArgs() + "]";
    Print(s);
}

// Removing inside a call leaves the object usable until the call returns.
void CmdRemoveCheck() {
    Edict* e = g_engine->CreateNamedEntity("testgame_thinker");
    if (!e) return;
    // Fetched before the removal, so the write below goes through the old pointer and doesn't
    // depend on privateData still being set.
    Object* o = Obj(e);
    g_engine->RemoveEntity(e);
    o->thinks = 42;   // still alive here
    Print(Fmt("removed, object still there %d, free %d, linked out %d", o->thinks, e->free,
              (e->v.flags & kFlKillMe) ? 1 : 0));
}

void CmdRandom() {
    if (g_engine->CmdArgc() < 4) return;
    int lo = std::atoi(g_engine->CmdArgv(1)), hi = std::atoi(g_engine->CmdArgv(2));
    int n = std::atoi(g_engine->CmdArgv(3));
    std::string s = "random";
    // With a count of zero the line is just "random".
    for (int i = 0; i < n; ++i) s.append(" ").append(std::to_string(g_engine->RandomLong(lo, hi)));
    Print(s);
}

void CmdSpawn() {
    if (g_engine->CmdArgc() < 5) return;
    Edict* e = g_engine->CreateNamedEntity(g_engine->CmdArgv(1));
    if (!e) {
        Print("spawn failed");
        return;
    }
    Vec3 o{static_cast<float>(std::atof(g_engine->CmdArgv(2))), static_cast<float>(std::atof(g_engine->CmdArgv(3))),
           static_cast<float>(std::atof(g_engine->CmdArgv(4)))};
    // No KeyValue call sets the origin here, so it must be filled in before Spawn, which passes it
    // to SetOrigin.
    e->v.origin = o;
    Spawn(e);
    Print(Fmt("spawned %d", g_engine->IndexOfEntity(e)));
}

// The game's level change, as at the end of a map.
void CmdChangeLevel() { g_engine->ChangeLevel(g_engine->CmdArgc() > 1 ? g_engine->CmdArgv(1) : ""); }

// ---- game table

void OnGameInit() {
    // The walking speed of the bots, read anew by OnStartFrame in each frame, so a change takes
    // effect at once.
    g_engine->RegisterVariable("testgame_speed", "300");
    g_engine->AddServerCommand("testgame_bots", CmdBots);
    g_engine->AddServerCommand("testgame_trace", CmdTrace);
    g_engine->AddServerCommand("testgame_order", CmdOrder);
    g_engine->AddServerCommand("testgame_loop", CmdLoop);
    g_engine->AddServerCommand("testgame_setkey", CmdSetKey);
    g_engine->AddServerCommand("testgame_objects", CmdObjects);
    g_engine->AddServerCommand("testgame_kickself", CmdKickSelf);
    g_engine->AddServerCommand("testgame_args", CmdArgs);
    g_engine->AddServerCommand("testgame_removecheck", CmdRemoveCheck);
    g_engine->AddServerCommand("testgame_random", CmdRandom);
    g_engine->AddServerCommand("testgame_spawn", CmdSpawn);
    g_engine->AddServerCommand("testgame_leaveworld", CmdLeaveWorld);
    g_engine->AddServerCommand("testgame_remove", CmdRemove);
    g_engine->AddServerCommand("testgame_changelevel", CmdChangeLevel);
    // The number is kept because ClientCommand needs it to begin its messages.
    g_testMsg = g_engine->RegisterUserMessage("TestMsg", -1);
    Print("testgame init");
}

// Answers 1 when the entity has an object afterwards. One that is already there is kept, so a
// second call neither replaces nor leaks it.
int CreateObject(Edict* e, const char* className) {
    if (e->privateData) return 1;
    if (!KnownClass(className)) return 0;
    e->privateData = new Object(className);
    return 1;
}

// Deleting null does nothing, so entities without an object may come here. Clearing the pointer
// makes Obj answer null afterwards and prevents a second delete.
void FreeObject(Edict* e) {
    delete Obj(e);
    e->privateData = nullptr;
}

// Answers 1 for a key that was used, 0 for one this game doesn't know and -1 for one it refuses.
int KeyValue(Edict* e, const char* key, const char* value) {
    Object* o = Obj(e);
    if (o && o->className == "testgame_brush") Print(Fmt("keyvalue %s %s", key, value));
    std::string k = key;
    if (k == "testgame_bad") return -1;
    if (k == "origin") {
        Vec3 v;
        char extra;
        // The last field catches trailing text: "1 2 3" gives 3 and is taken, "1 2" gives 2 and "1
        // 2 3 x" gives 4, and both are refused. The origin is written only after the check, so a
        // bad value leaves it alone.
        if (std::sscanf(value, "%f %f %f %c", &v.x, &v.y, &v.z, &extra) != 3) return -1;
        e->v.origin = v;
        return 1;
    }
    if (k == "model") {
        e->v.model = g_engine->AllocString(value);
        return 1;
    }
    if (k == "rendermode") {
        e->v.renderMode = std::atoi(value);
        return 1;
    }
    if (k == "spawnflags") {
        e->v.spawnFlags = std::atoi(value);
        return 1;
    }
    // Accepted but not stored, because the object already got its class in CreateObject.
    if (k == "classname") return 1;
    return 0;
}

// Sets an entity up by the class in its object, not the one in the edict. The model, origin and
// spawnflags are read here, so KeyValue must have delivered them before. A result of -1 refuses
// the entity; one without an object gets 0.
int Spawn(Edict* e) {
    Object* o = Obj(e);
    if (!o) return 0;
    const std::string& c = o->className;
    if (c == "worldspawn") {
        Print("worldspawn spawned");
        return 0;
    }
    if (c == "testgame_badspawn") return -1;
    if (StartsWith(c, "func_") || c == "testgame_brush") {
        g_engine->SetModel(e, e->v.model);
        // Water and ladders mark a volume by its contents and must not block, hence not solid.
        // Other brushes are solid in their model's shape and move as pushers.
        if (c == "func_water") {
            e->v.contents = kContentsWater;
            e->v.solid = kSolidNot;
        } else if (c == "func_ladder") {
            e->v.contents = kContentsLadder;
            e->v.solid = kSolidNot;
        } else {
            e->v.solid = kSolidBsp;
            e->v.moveType = kMovePush;
        }
        g_engine->SetOrigin(e, &e->v.origin);
        return 0;
    }
    if (c == "testgame_thinker") {
        e->v.nextThink = g_globals->time + 0.1;
        // Tests the lowest bit alone, so a value of 3 also asks for removal.
        o->removeSelf = (e->v.spawnFlags & 1) != 0;
        g_engine->SetOrigin(e, &e->v.origin);
        return 0;
    }
    if (c == "testgame_toss") {
        e->v.moveType = kMoveToss;
        e->v.solid = kSolidBBox;
        // A cube of 8 units centred on the origin.
        Vec3 mins{-4, -4, -4}, maxs{4, 4, 4};
        g_engine->SetSize(e, &mins, &maxs);
        g_engine->SetOrigin(e, &e->v.origin);
        return 0;
    }
    if (StartsWith(c, "weapon_") || StartsWith(c, "ammo_") || StartsWith(c, "item_")) {
        e->v.solid = kSolidTrigger;
        e->v.moveType = kMoveNone;
        // The box stands on its origin: 32 units wide and 16 high, starting at the floor and not
        // below it.
        Vec3 mins{-16, -16, 0}, maxs{16, 16, 16};
        g_engine->SetSize(e, &mins, &maxs);
        g_engine->SetOrigin(e, &e->v.origin);
        return 0;
    }
    // What is left needs no more than a place in the world, for example the spawn points that
    // PutPlayer looks up.
    g_engine->SetOrigin(e, &e->v.origin);
    return 0;
}

void Think(Edict* e) {
    Object* o = Obj(e);
    if (!o) return;
    // Players have their own pre and post think calls, so one that arrives here is reported and
    // its think isn't counted.
    if (e->v.flags & kFlClient) {
        Print("client thought through the dispatcher");
        return;
    }
    ++o->thinks;
    // The count and time are copied into the entity's variables, where they can be read without
    // access to the object.
    e->v.iUser[0] = o->thinks;
    e->v.fUser[0] = static_cast<float>(g_globals->time);
    // With thinks 0.1 s apart the third comes about 0.3 s after the spawn. The early return leaves
    // nextThink alone, so no fourth think is asked for.
    if (o->removeSelf && o->thinks == 3) {
        g_engine->RemoveEntity(e);
        o->thinks = 100;   // the object lives until this call returns
        Print("thinker removed itself");
        return;
    }
    e->v.nextThink = g_globals->time + 0.1;
}

void Touch(Edict* touched, Edict* other) {
    Object* o = Obj(touched);
    if (!o) return;
    if (StartsWith(o->className, "item_") || StartsWith(o->className, "weapon_") ||
        StartsWith(o->className, "ammo_") || o->className == "testgame_toss") {
        // Works as a latch: an item reports its first touch and stays silent afterwards, however
        // long something stands in it.
        if (touched->v.iUser[1] == 0) {
            touched->v.iUser[1] = 1;
            // Players are shown by name; entities with an empty name are shown by their class.
            Print(Fmt("touch %s by %s", o->className.c_str(),
                      other->v.netName[0] ? other->v.netName : other->v.className));
        }
    }
}

int ClientConnect(Edict* e, const char* name, const char* address, char reason[128]) {
    if (std::strcmp(name, "reject me") == 0) {
        // The size is written out because an array parameter is really a pointer, and sizeof would
        // give the pointer's size.
        std::snprintf(reason, 128, "Names like that are not welcome");
        return 0;
    }
    // An object that is already attached is kept, so connecting again doesn't leak it.
    if (!e->privateData) e->privateData = new Object("player");
    Print(Fmt("connect %s %s", name, address));
    return 1;
}

void ClientPutInServer(Edict* e) { PutPlayer(e); }

void ClientDisconnect(Edict* e) { Print(Fmt("disconnect %s", e->v.netName)); }

void ClientCommand(Edict* e) {
    std::string w = g_engine->CmdArgv(0);
    if (w == "testgame_msg") {
        g_engine->MessageBegin(kMsgOne, g_testMsg, nullptr, e);
        // One value of each kind, in an order the reader has to follow. 200 doesn't fit a signed
        // byte, the negative values test the sign, and the string holds quotes and a line break.
        g_engine->WriteByte(200);
        g_engine->WriteChar(-5);
        g_engine->WriteShort(-1234);
        g_engine->WriteLong(123456789);
        g_engine->WriteFloat(1.5f);
        g_engine->WriteCoord(2.25f);
        g_engine->WriteString("hello \"x\"\nline");
        g_engine->MessageEnd();
    } else if (w == "testgame_all") {
        g_engine->MessageBegin(kMsgAll, g_testMsg, nullptr, nullptr);
        g_engine->WriteString("to all");
        g_engine->MessageEnd();
    } else if (w == "testgame_view") {
        g_engine->SetView(e, g_engine->EntityOfIndex(std::atoi(g_engine->CmdArgv(1))));
    } else if (w == "testgame_args") {
        CmdArgs();
    } else if (w == "testgame_kickme") {
        // The quotes keep a name with spaces together as one argument.
        std::string cmd = std::string("kick \"") + e->v.netName + "\"\n";
        g_engine->ServerCommand(cmd.c_str());
        // This write needs the kick to be delayed: were the client dropped inside ServerCommand,
        // the object could already be gone.
        Obj(e)->afterKick = 1;   // still ours until this call returns
        g_engine->ClientPrintf(e, kPrintConsole, "kick queued\n");
    } else {
        g_engine->ClientPrintf(e, kPrintConsole, ("Unknown command: " + w + "\n").c_str());
    }
}

void ClientUserInfoChanged(Edict* e, char* info) { Print(Fmt("userinfo %s %s", e->v.netName, info)); }

void PlayerPreThink(Edict* e) {
    // Reports a player who still gets a think after being marked for removal, as a move after
    // RemoveEntity could cause.
    if (e->v.flags & kFlKillMe) Print(Fmt("prethink of removed %s", e->v.netName));
    // Slots 1 to 3 hold the pre think count, the post think count and the last health, so the
    // calls can be checked from outside.
    ++e->v.iUser[1];
}
void PlayerPostThink(Edict* e) { ++e->v.iUser[2]; }
// The fraction is dropped, so a health of 99.9 is stored as 99.
void UpdateClientData(Edict* e) { e->v.iUser[3] = static_cast<int>(e->v.health); }

// Bots walk: full speed ahead, a new direction when they stop making way.
void OnStartFrame() {
    // Seconds become whole milliseconds with the fraction dropped: 0.0125 s gives 12. The type
    // holds at most 255.
    uint8_t msec = static_cast<uint8_t>(g_globals->frameTime * 1000.0);
    float speed = g_engine->CvarGetFloat("testgame_speed");
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        Edict* e = g_engine->EntityOfIndex(i);
        if (!e || e->free || !(e->v.flags & kFlFakeClient)) continue;
        Object* o = Obj(e);
        if (!o) continue;
        // The flag is cleared first so the kick is queued once. The bot still walks in this frame,
        // unlike one that leaves the world below.
        if (o->kickSelf) {
            o->kickSelf = false;
            std::string cmd = std::string("kick \"") + e->v.netName + "\"\n";
            g_engine->ServerCommand(cmd.c_str());
            o->afterKick = 1;   // the kick waits until this frame call returns
        }
        if (o->leaveWorld) {
            o->leaveWorld = false;
            g_engine->RemoveEntity(e);
            o->afterKick = 1;   // still ours until this frame call returns
            Vec3 angles{0, o->yaw, 0};
            g_engine->RunPlayerMove(e, &angles, speed, 0, 0, 0, 0, msec);   // must do nothing now
            continue;
        }
        Vec3 moved = e->v.origin - o->lastOrigin;
        // Less than a tenth of the way possible at full speed counts as stuck. At speed 300 and
        // 0.02 s that is 0.6 of 6 units. Height is ignored, so falling isn't progress, and one
        // good frame sets the count back to 0.
        o->stuckFrames = moved.Length2D() < 0.1f * speed * g_globals->frameTime ? o->stuckFrames + 1 : 0;
        // Five slow frames in a row are needed, so a short hitch doesn't turn the bot.
        if (o->stuckFrames >= 5) {
            o->stuckFrames = 0;
            o->yaw += static_cast<float>(g_engine->RandomLong(60, 180));
            // One subtraction is enough: yaw is below 360 and grows by at most 180, so 350 + 180 =
            // 530 becomes 170.
            if (o->yaw >= 360) o->yaw -= 360;
        }
        // Stored after the measurement and before the move, so the next frame sees what this move
        // achieved.
        o->lastOrigin = e->v.origin;
        Vec3 angles{0, o->yaw, 0};
        g_engine->RunPlayerMove(e, &angles, speed, 0, 0, 0, 0, msec);
    }
}

void OnClientPrecache() {
    g_engine->PrecacheModel("sprites/laserbeam.spr");
    Print("precache");
}

void ServerActivate(Edict*, int count, int maxClients) { Print(Fmt("activate %d %d", count, maxClients)); }
void ServerDeactivate() { Print("deactivate"); }

}  // namespace

// The library's entry point, exported under its plain C name so that it can be looked up. It
// answers 0 and changes nothing when the engine table is null or has another version; otherwise it
// fills the game table and returns the version.
extern "C" __attribute__((visibility("default"))) int TrevikGameEntry(const EngineApi* engine,
                                                                     GlobalVars* globals, GameApi* game) {
    if (!engine || engine->version != kTrevikEngineApiVersion) return 0;
    // The functions in the table use both pointers without checking them, so they are set before
    // the table is filled.
    g_engine = engine;
    g_globals = globals;
    // Starts again at the first spawn point, so placement doesn't depend on players placed before
    // this call.
    g_spawnCycle = 0;
    game->OnGameInit = OnGameInit;
    game->CreateObject = CreateObject;
    game->FreeObject = FreeObject;
    game->KeyValue = KeyValue;
    game->Spawn = Spawn;
    game->Think = Think;
    game->Touch = Touch;
    game->ClientConnect = ClientConnect;
    game->ClientPutInServer = ClientPutInServer;
    game->ClientDisconnect = ClientDisconnect;
    // A lambda without captures converts to a plain function pointer, which the table needs.
    game->ClientKill = [](Edict* e) { Print(Fmt("clientkill %s", e->v.netName)); };
    game->ClientCommand = ClientCommand;
    game->ClientUserInfoChanged = ClientUserInfoChanged;
    game->PlayerPreThink = PlayerPreThink;
    game->PlayerPostThink = PlayerPostThink;
    game->UpdateClientData = UpdateClientData;
    game->OnStartFrame = OnStartFrame;
    game->OnClientPrecache = OnClientPrecache;
    game->ServerActivate = ServerActivate;
    game->ServerDeactivate = ServerDeactivate;
    return kTrevikEngineApiVersion;
}
