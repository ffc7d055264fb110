/* The sensor exports of the game library Trevik.so, called back by a Mindlet while its Think
 * runs; each answers for the bot whose Mindlet is thinking.
 *
 * Plain C functions (extern "C", default visibility), bound by name. Types: int is 32-bit,
 * float 32-bit, a bool is one byte (unsigned char, 1 true, 0 false; only the low byte counts),
 * text is a NUL-terminated string lent for the call. Plain C, so either side may include it.
 *
 * TREVIK_SENSOR_EXPORTS(X) calls X(result, name, (parameters), (arguments)) once per export,
 * so each side can generate what it needs (typedefs, the name list, forwarders, checks).
 */
#pragma once

/* Lists the exported sensor functions once, as a macro that applies whatever macro X it is given
   to each entry. The header expands the list twice, for the pointer typedefs and for the name
   table, so both follow the same entries in the same order. Parameters and arguments sit in their
   own parentheses so that their commas do not split them into extra macro arguments. The argument
   lists let a forwarder write the call directly after a function name, which is why a (void)
   parameter list is paired with (). Every line but the last must end in a backslash, so a //
   comment inside would swallow the entries after it. */
#define TREVIK_SENSOR_EXPORTS(X)                                                                 \
    X(int, BOTEXP_GetLeftDistance, (int range), (range))                                         \
    X(int, BOTEXP_GetRightDistance, (int range), (range))                                        \
    X(int, BOTEXP_GetCenterDistance, (int range), (range))                                       \
    X(float, BOTEXP_YawToPlayer, (int player), (player))                                         \
    X(int, BOTEXP_DistanceToPlayer, (int player), (player))                                      \
    X(unsigned char, BOTEXP_IsPlayerVisible, (int player), (player))                             \
    X(float, BOTEXP_PitchToPlayer, (int player), (player))                                       \
    X(int, BOTEXP_GetHealth, (void), ())                                                         \
    X(float, BOTEXP_GetYaw, (void), ())                                                          \
    X(float, BOTEXP_GetPitch, (void), ())                                                        \
    X(int, BOTEXP_GetVisionDistance, (float yaw_offset, int range), (yaw_offset, range))         \
    X(int, BOTEXP_NearestVisEnemyNum, (void), ())                                                \
    X(int, BOTEXP_GetVisionSweepDistance, (float centre, int range, int half_width, int step),   \
      (centre, range, half_width, step))                                                         \
    X(unsigned char, BOTEXP_IsMoving, (void), ())                                                \
    X(void, BOTEXP_DebugSignal, (const char* text), (text))                                      \
    X(float, BOTEXP_YawToWaypoint, (int waypoint), (waypoint))                                   \
    X(int, BOTEXP_DistanceToWaypoint, (int waypoint), (waypoint))                                \
    X(int, BOTEXP_NearestWaypoint, (void), ())                                                   \
    X(float, BOTEXP_YawToInfopoint, (int infopoint, int type), (infopoint, type))                \
    X(int, BOTEXP_DistanceToInfopoint, (int infopoint, int type), (infopoint, type))             \
    X(int, BOTEXP_NearestInfopoint, (int type), (type))                                          \
    X(int, BOTEXP_NextIPToExpire, (int type), (type))                                            \
    X(int, BOTEXP_AmmoInClip, (void), ())                                                        \
    X(int, BOTEXP_NearestVisTeammateNum, (void), ())                                             \
    X(float, BOTEXP_YawToEnemySound, (void), ())                                                 \
    X(int, BOTEXP_DistanceToEnemySound, (void), ())                                              \
    X(int, BOTEXP_NearestItem, (int item_type), (item_type))                                     \
    X(float, BOTEXP_YawToItem, (int item_type, int index), (item_type, index))                   \
    X(int, BOTEXP_DistanceToItem, (int item_type, int index), (item_type, index))                \
    X(float, BOTEXP_PitchToItem, (int item_type, int index), (item_type, index))                 \
    X(unsigned char, BOTEXP_CanGetItem, (int item_type, int index), (item_type, index))          \
    X(int, BOTEXP_GetVisionDistanceWithPitch, (float yaw_offset, float pitch, int range),        \
      (yaw_offset, pitch, range))                                                                \
    X(int, BOTEXP_GetX, (void), ())                                                              \
    X(int, BOTEXP_GetY, (void), ())                                                              \
    X(int, BOTEXP_GetZ, (void), ())                                                              \
    X(int, BOTEXP_GetCurrentWeapon, (void), ())                                                  \
    X(unsigned char, BOTEXP_IsFriend, (int player), (player))                                    \
    X(float, BOTEXP_PitchToInfopoint, (int type, int infopoint), (type, infopoint))              \
    X(float, BOTEXP_PitchToWaypoint, (int waypoint), (waypoint))                                 \
    X(int, BOTEXP_PrimaryAmmoInStock, (int weapon), (weapon))                                    \
    X(int, BOTEXP_SecondaryAmmoInStock, (int weapon), (weapon))                                  \
    X(unsigned char, BOTEXP_GetPossessesGun, (int weapon), (weapon))                             \
    X(unsigned char, BOTEXP_OnLadder, (void), ())                                                \
    X(void, BOTEXP_AddWaypoint, (void), ())                                                      \
    X(void, BOTEXP_AddInfopoint, (int type, int duration), (type, duration))                     \
    X(int, BOTEXP_StatKills, (void), ())                                                         \
    X(int, BOTEXP_StatFriendlyKills, (void), ())                                                 \
    X(int, BOTEXP_StatDeaths, (void), ())                                                        \
    X(int, BOTEXP_StatSuicides, (void), ())                                                      \
    X(float, BOTEXP_StatPercentTimeMoving, (void), ())                                           \
    X(int, BOTEXP_PlayerNum, (void), ())                                                         \
    X(int, BOTEXP_CommsGetInt, (int player, int slot), (player, slot))                           \
    X(float, BOTEXP_CommsGetFloat, (int player, int slot), (player, slot))                       \
    X(unsigned char, BOTEXP_CommsGetBool, (int player, int slot), (player, slot))                \
    X(void, BOTEXP_CommsSetInt, (int slot, int value), (slot, value))                            \
    X(void, BOTEXP_CommsSetFloat, (int slot, float value), (slot, value))                        \
    X(void, BOTEXP_CommsSetBool, (int slot, unsigned char value), (slot, value))

/* One pointer type per export: BOTEXP_GetHealth_fn and so on. */
#define TREVIK_SENSOR_TYPEDEF_(result, name, params, args) typedef result(*name##_fn) params;
/* X is expanded where the list is used, so the helper macro has to be defined by this line and can
   be undefined right after it, while the list itself stays available to includers. The entry for
   BOTEXP_GetHealth becomes typedef int(*BOTEXP_GetHealth_fn)(void); with the semicolon supplied by
   the helper, since the list has no separators. A pointer looked up by name carries no type, so a
   changed signature here must be matched on both sides and both rebuilt. Take care with argument
   order: BOTEXP_YawToInfopoint takes infopoint then type, BOTEXP_PitchToInfopoint type then
   infopoint, and the compiler accepts swapped ints. */
TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_TYPEDEF_)
#undef TREVIK_SENSOR_TYPEDEF_

#define TREVIK_SENSOR_NAME_(result, name, params, args) #name,
static const char* const kSensorExportNames[] = {TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_NAME_)};
#undef TREVIK_SENSOR_NAME_
/* Dividing the array's size by that of one element gives the number of entries, so the count
   follows the list without being kept by hand: 57 names, with 8-byte pointers, make 456 / 8 = 57.
   Valid indices run from 0, BOTEXP_GetLeftDistance, to 56, BOTEXP_CommsSetBool; inserting or
   removing an entry shifts the indices after it, so tables built in this order must be rebuilt
   together. An enum constant can size an array in C as well as in C++, which a const int cannot
   portably do. The name table is static, so each source file including the header has its own
   copy. */
enum { kSensorExportCount = sizeof(kSensorExportNames) / sizeof(kSensorExportNames[0]) };
