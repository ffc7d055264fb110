// The boundary between trevik-server (the engine) and the game library Trevik.so.
//
// The engine loads Trevik/dlls/Trevik.so, looks up the one entry `TrevikGameEntry`, hands it
// the engine table and the global-variables block and receives the game table back. After
// that the two sides talk only through these tables; neither includes the other's headers.
// Everything runs on the frame thread.
#pragma once

#include <cstdint>

#include "abi/vec3.h"

inline constexpr int kTrevikEngineApiVersion = 2;

// ---- constants ---------------------------------------------------------------------------

// EntVars::flags
enum : int {
    kFlFly = 0x1,
    kFlSwim = 0x2,
    kFlClient = 0x8,            // a client's entity (human or bot)
    kFlInWater = 0x10,
    kFlGodMode = 0x40,
    kFlNoTarget = 0x80,         // not to be targeted by the is-visible query
    kFlOnGround = 0x200,        // set by the player move
    kFlWaterJump = 0x800,       // the player move: a swimmer leaping out over an edge
    kFlFrozen = 0x1000,         // the player move ignores this player's input
    kFlFakeClient = 0x2000,     // a client with no connection behind it (a bot)
    kFlDucking = 0x4000,        // hull is the ducked one
    kFlKillMe = 0x40000000,     // the engine frees this entity at the end of the frame
    kFlDormant = static_cast<int>(0x80000000u),
};

// EntVars::buttons
enum : int {
    kInAttack = 0x1,
    kInJump = 0x2,
    kInDuck = 0x4,
    kInForward = 0x8,
    kInBack = 0x10,
    kInUse = 0x20,
    kInCancel = 0x40,
    kInLeft = 0x80,
    kInRight = 0x100,
    kInMoveLeft = 0x200,
    kInMoveRight = 0x400,
    kInAttack2 = 0x800,
    kInRun = 0x1000,
    kInReload = 0x2000,
    kInAlt1 = 0x4000,
    kInScore = 0x8000,
};

// EntVars::moveType
enum : int {
    kMoveNone = 0,
    kMoveWalk = 3,        // players: full player move
    kMoveStep = 4,
    kMoveFly = 5,         // no gravity; the player move sets it on a ladder and clears it off one
    kMoveToss = 6,        // gravity, stops on impact
    kMovePush = 7,
    kMoveNoclip = 8,      // flies through everything
    kMoveFlyMissile = 9,
    kMoveBounce = 10,     // gravity, bounces
    kMoveFollow = 12,
};

// EntVars::solid
enum : int {
    kSolidNot = 0,
    kSolidTrigger = 1,    // touched by players that overlap it, never blocks
    kSolidBBox = 2,       // blocks with its bounding box
    kSolidSlideBox = 3,   // players
    kSolidBsp = 4,        // blocks with its brush model's boxes
};

// EntVars::takeDamage
enum : int { kDamageNo = 0, kDamageYes = 1, kDamageAim = 2 };

// EntVars::deadState
enum : int { kDeadNo = 0, kDeadDying = 1, kDeadDead = 2, kDeadRespawnable = 3, kDeadDiscardBody = 4 };

// EntVars::effects
enum : int { kEfNoDraw = 0x80 };

// EntVars::renderMode: anything but normal counts as glass for traces
enum : int {
    kRenderNormal = 0,
    kRenderTransColor = 1,
    kRenderTransTexture = 2,
    kRenderGlow = 3,
    kRenderTransAlpha = 4,
    kRenderTransAdd = 5,
};

// EntVars::contents of brush volumes, and PointContents answers
enum : int {
    kContentsNone = 0,       // EntVars::contents of an ordinary entity
    kContentsEmpty = -1,
    kContentsSolid = -2,
    kContentsWater = -3,
    kContentsLadder = -16,
};

// Trace flags
enum : int {
    kTraceIgnoreMonsters = 0x1,   // only world and brush entities stop the trace
    kTraceIgnoreGlass = 0x100,    // brush entities with a render mode other than normal do not
};

// Hulls for TraceHull
enum : int {
    kHullPoint = 0,
    kHullHuman = 1,   // standing player: -16 -16 -36 .. 16 16 36
    kHullLarge = 2,   // -32 -32 -32 .. 32 32 32
    kHullHead = 3,    // ducked player: -16 -16 -18 .. 16 16 18
};

// ClientPrintf print types
enum : int { kPrintConsole = 0, kPrintCenter = 1, kPrintChat = 2 };

// MessageBegin destinations
enum : int { kMsgBroadcast = 0, kMsgOne = 1, kMsgAll = 2 };

// AlertMessage levels
enum : int { kAlertNotice = 0, kAlertConsole = 1, kAlertAiConsole = 2, kAlertWarning = 3, kAlertError = 4 };

// ---- entities ----------------------------------------------------------------------------

struct Edict;

// The entity variables. Strings are engine-owned (AllocString) and live for the process.
struct EntVars {
    const char* className = "";
    const char* netName = "";
    const char* model = "";
    const char* targetName = "";
    const char* target = "";

    Vec3 origin;
    Vec3 oldOrigin;
    Vec3 velocity;
    Vec3 baseVelocity;
    Vec3 moveDir;
    Vec3 angles;          // body angles
    Vec3 angularVelocity;
    Vec3 punchAngle;
    Vec3 viewAngles;      // where a player looks (pitch positive downward, as clients send it)
    Vec3 viewOffset;      // eye = origin + viewOffset
    int fixAngle = 0;

    Vec3 mins, maxs;      // bounding box relative to origin
    Vec3 absMin, absMax;  // world bounding box, kept by SetOrigin / SetSize / LinkEntity
    Vec3 size;            // maxs - mins

    double nextThink = 0.0;   // game time of the next think; 0 = none
    int moveType = kMoveNone;
    int solid = kSolidNot;
    int contents = kContentsNone;

    int modelIndex = 0;
    int skin = 0;
    int body = 0;
    int effects = 0;
    float gravity = 1.0f;     // scale of sv_gravity
    float friction = 1.0f;

    int sequence = 0;
    float frame = 0.0f;
    float animTime = 0.0f;
    float frameRate = 1.0f;
    float scale = 1.0f;

    int renderMode = kRenderNormal;
    float renderAmount = 0.0f;
    Vec3 renderColor;
    int renderFx = 0;

    float health = 0.0f;
    float maxHealth = 0.0f;
    float armorValue = 0.0f;
    float frags = 0.0f;
    int weapons = 0;
    float takeDamage = kDamageNo;
    int deadState = kDeadNo;

    int buttons = 0;
    int oldButtons = 0;
    int impulse = 0;
    int flags = 0;
    int spawnFlags = 0;

    int waterLevel = 0;       // 0 dry, 1 feet, 2 waist, 3 eyes under water
    int waterType = kContentsEmpty;
    float maxSpeed = 300.0f;
    float fallVelocity = 0.0f;   // downward speed at landing, set by a move that lands, else 0
    float waterJumpTime = 0.0f;  // while kFlWaterJump: seconds its push lasts yet
    Vec3 waterJumpPush;          // while kFlWaterJump: the flat velocity it keeps
    int inDuck = 0;

    float speed = 0.0f;
    float damage = 0.0f;
    double damageTime = 0.0;

    Edict* owner = nullptr;
    Edict* groundEntity = nullptr;
    Edict* aimEntity = nullptr;
    Edict* enemy = nullptr;
    Edict* damageInflictor = nullptr;
    Edict* containingEntity = nullptr;   // the Edict these variables belong to

    // free for the game's own use (beams keep their end points and attachments here)
    int iUser[4] = {0, 0, 0, 0};
    float fUser[4] = {0, 0, 0, 0};
    Vec3 vUser[4];
};

struct Edict {
    int free = 1;
    int serialNumber = 0;
    double freeTime = 0.0;
    void* privateData = nullptr;   // the game's object; created and freed by the game library
    EntVars v;
};

struct TraceResult {
    int allSolid = 0;      // the whole trace was inside something solid
    int startSolid = 0;    // it started inside something solid
    int inOpen = 0;
    int inWater = 0;
    float fraction = 1.0f; // 1.0 = nothing was hit
    Vec3 endPos;
    Vec3 planeNormal;
    Edict* hit = nullptr;  // the world entity (index 0) or the entity hit; null when nothing
};

struct GlobalVars {
    double time = 0.0;        // game seconds; never runs backwards, goes on across maps
    double frameTime = 0.0;   // seconds per frame (fixed)
    int frameCount = 0;
    int maxClients = 0;
    const char* mapName = "";
    const char* modFolder = "Trevik/";
};

// ---- the engine table --------------------------------------------------------------------

struct EngineApi {
    int version = kTrevikEngineApiVersion;

    // resources
    int (*PrecacheModel)(const char* path);
    int (*PrecacheSound)(const char* path);
    void (*SetModel)(Edict* e, const char* model);   // "*N": brush model N sets mins/maxs/boxes
    void (*SetSize)(Edict* e, const Vec3* mins, const Vec3* maxs);
    void (*SetOrigin)(Edict* e, const Vec3* origin);
    void (*LinkEntity)(Edict* e);    // after changing solid or box directly
    const char* (*AllocString)(const char* text);

    // entities
    Edict* (*CreateEntity)();                          // a free slot, no object, or null
    Edict* (*CreateNamedEntity)(const char* className); // with the game's object attached
    void (*RemoveEntity)(Edict* e);    // unlinked at once; the object is freed after the
                                       // current call into the game has returned
    Edict* (*FindEntityInSphere)(Edict* start, const Vec3* centre, float radius);
    Edict* (*FindEntityByClassName)(Edict* start, const char* className);
    Edict* (*EntityOfIndex)(int index);   // null outside the edict array
    int (*IndexOfEntity)(const Edict* e);
    int (*OffsetOfEntity)(const Edict* e);   // 0 for the world
    int (*EntityCount)();                     // size of the edict array
    int (*FreeEntityCount)();                 // free slots CreateEntity gives from (client
                                              // slots not among them)

    // world queries
    int (*PointContents)(const Vec3* point);
    void (*TraceLine)(const Vec3* start, const Vec3* end, int flags, Edict* skip, TraceResult* out);
    void (*TraceHull)(const Vec3* start, const Vec3* end, int flags, int hull, Edict* skip,
                      TraceResult* out);
    void (*VecToAngles)(const Vec3* direction, Vec3* angles);   // pitch positive upward

    // clients
    Edict* (*CreateFakeClient)(const char* name);   // null when no slot is free
    void (*RunPlayerMove)(Edict* client, const Vec3* viewAngles, float forwardMove, float sideMove,
                          float upMove, uint16_t buttons, uint8_t impulse, uint8_t msec);
    char* (*GetInfoKeyBuffer)(Edict* client);
    const char* (*InfoKeyValue)(const char* buffer, const char* key);   // "" when absent
    void (*SetClientKeyValue)(int clientIndex, char* buffer, const char* key, const char* value);
    void (*SetView)(Edict* client, Edict* viewEntity);
    void (*ClientPrintf)(Edict* client, int printType, const char* text);
    int (*IsNetworkClient)(const Edict* client);   // 1 for a human connection

    // user messages
    int (*RegisterUserMessage)(const char* name, int size);   // size -1: variable
    void (*MessageBegin)(int destination, int messageId, const Vec3* origin, Edict* to);
    void (*WriteByte)(int value);
    void (*WriteChar)(int value);
    void (*WriteShort)(int value);
    void (*WriteLong)(int value);
    void (*WriteFloat)(float value);
    void (*WriteCoord)(float value);
    void (*WriteString)(const char* text);
    void (*MessageEnd)();

    // console and server
    void (*ServerPrint)(const char* text);   // the server's standard output
    void (*AlertMessage)(int level, const char* text);
    void (*ServerCommand)(const char* text);   // queued; runs after the current call returns
    void (*ServerExecute)();
    void (*AddServerCommand)(const char* name, void (*handler)());
    int (*CmdArgc)();
    const char* (*CmdArgv)(int index);   // "" past the last word
    const char* (*CmdArgs)();            // the words after the first, as typed
    int (*IsDedicatedServer)();
    void (*ChangeLevel)(const char* map);
    // The folder that holds Trevik/ ("." for the working folder): the game library's files
    // are under it. Engine-owned, the same for the life of the process.
    const char* (*GameFolder)();

    // server variables
    void (*RegisterVariable)(const char* name, const char* defaultValue);
    float (*CvarGetFloat)(const char* name);
    const char* (*CvarGetString)(const char* name);
    void (*CvarSetFloat)(const char* name, float value);
    void (*CvarSetString)(const char* name, const char* value);

    // the engine's one seeded generator
    int32_t (*RandomLong)(int32_t low, int32_t high);   // closed range
    float (*RandomFloat)(float low, float high);        // closed range
};

// ---- the game table ----------------------------------------------------------------------

struct GameApi {
    int version = kTrevikEngineApiVersion;

    void (*OnGameInit)();
    // attach the object of this class to the entity; 0 when the class is unknown
    int (*CreateObject)(Edict* e, const char* className);
    void (*FreeObject)(Edict* e);   // delete the entity's object before the slot is freed
    // a map key of an entity being spawned: 1 taken, 0 not known, -1 bad value (entity skipped)
    int (*KeyValue)(Edict* e, const char* key, const char* value);
    int (*Spawn)(Edict* e);         // -1: the engine removes the entity
    void (*Think)(Edict* e);
    void (*Touch)(Edict* touched, Edict* other);

    int (*ClientConnect)(Edict* e, const char* name, const char* address, char rejectReason[128]);
    void (*ClientPutInServer)(Edict* e);
    void (*ClientDisconnect)(Edict* e);
    void (*ClientKill)(Edict* e);
    void (*ClientCommand)(Edict* e);     // words through CmdArgc / CmdArgv
    void (*ClientUserInfoChanged)(Edict* e, char* infoBuffer);
    void (*PlayerPreThink)(Edict* e);
    void (*PlayerPostThink)(Edict* e);
    void (*UpdateClientData)(Edict* e);

    void (*OnStartFrame)();
    void (*OnClientPrecache)();
    void (*ServerActivate)(Edict* edicts, int count, int maxClients);
    void (*ServerDeactivate)();    // before the map's entities are freed
};

// The game library's one entry. Fills `game` and answers kTrevikEngineApiVersion, or 0 to refuse.
extern "C" {
typedef int (*TrevikGameEntryFn)(const EngineApi* engine, GlobalVars* globals, GameApi* game);
}
inline constexpr const char* kTrevikGameEntryName = "TrevikGameEntry";
