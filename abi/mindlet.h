/* The boundary between the game library and a Mindlet (a behaviour library in
 * Trevik/dlls/behavior_dlls/).
 *
 * The game library binds the fourteen functions by name, in the order of kMindletExportNames,
 * and reads the optional data byte. Every call comes from the frame thread, one bot at a time;
 * each bot passes the instance slot its CreateMindlet returned. All exports are plain C
 * functions (extern "C", default visibility). Plain C, so either side may include it.
 */
#pragma once

/* Instance slot 0..31, negative when no instance could be made. */
typedef int (*MindletCreateFn)(void);
typedef void (*MindletRemoveFn)(int slot);
/* now_ms: game time in milliseconds. */
typedef void (*MindletThinkFn)(int slot, int now_ms);
/* GetRotate, GetTranslate, GetStrafe, GetPitch, GetWeapon. */
typedef int (*MindletGetIntFn)(int slot);
/* GetShoot, GetJump, GetDuck, GetSecondShoot, GetReload, GetUse: a one-byte bool. Only the
 * low byte of the answer counts, so a Mindlet answering the int 256 answers false. */
typedef unsigned char (*MindletGetBoolFn)(int slot);

/* Export indices in binding order. */
enum {
    kMindletCreate, kMindletRemove, kMindletThink,
    kMindletGetRotate, kMindletGetTranslate, kMindletGetStrafe, kMindletGetPitch,
    kMindletGetShoot, kMindletGetJump, kMindletGetDuck, kMindletGetSecondShoot,
    kMindletGetWeapon, kMindletGetReload, kMindletGetUse,
    kMindletExportCount
};

static const char* const kMindletExportNames[kMindletExportCount] = {
    "CreateMindlet", "RemoveMindlet", "Think",
    "GetRotate", "GetTranslate", "GetStrafe", "GetPitch",
    "GetShoot", "GetJump", "GetDuck", "GetSecondShoot",
    "GetWeapon", "GetReload", "GetUse",
};

/* Optional exported data: one byte (unsigned char). Non-zero reverses the sign of the rotate
 * output and of the pitch sensor; absent reads as 0. */
#define MINDLET_TURNING_FLAG_NAME "UsesNewTurningValues"
