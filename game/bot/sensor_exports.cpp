// The sensor exports of the game library: plain C functions that a Mindlet calls back while
// its Think runs. Each answers for the bot whose Mindlet is thinking (g_pCurrentBot) and,
// with that bot's debug and autodebug flags on, echoes its answer as a signal line.
#include "game/bot/sensor_exports.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "game/modules/debug_host.h"

// One buffer shared by all echoes: the next echo overwrites it, so a sink that needs the text
// after it returns has to copy it.
char g_szSensorEcho[kSensorEchoChars];
// Receives the echoes of sensor answers, with the bot's player number. It is called without a null
// test, so it must always point to a function.
SensorEchoSink g_pfnSensorEchoSink = DebugSignal;
// Receives the texts a Mindlet sends itself through BOTEXP_DebugSignal. Being a separate pointer,
// it can be redirected without touching the sensor echoes, and the other way round.
SensorEchoSink g_pfnMindletSignalSink = DebugSignal;

namespace {

// A float shown as whole degrees or units: cut toward zero, kept inside int (a Mindlet may
// pass any float; NaN shows as 0).
int Whole(float value) {
    // NaN is the one value that does not equal itself. It has to be caught first, since it would
    // fail both range tests below and reach the cast, which is undefined for it.
    if (!(value == value)) return 0;
    // As a float this constant rounds up to 2147483648, one past the largest int, so the test must
    // include equality. The largest float below it, 2147483520, still converts exactly.
    if (value >= 2147483647.0f) return 2147483647;
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// A pitch cut toward zero to whole degrees. The cut of (-1, 0) keeps its sign as -0.0, which
// prints as "-0.000000": it answers a plain 0.0.
float WholeDegrees(float value) {
    const float cut = std::trunc(value);
    // -0.0 compares equal to 0.0, so this one test catches both zeros: -0.4 is cut to -0.0 and
    // answered as 0.0, while -1.7 stays -1.0.
    return cut == 0.0f ? 0.0f : cut;
}

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// The attribute lets the compiler check the values against the format, counting from 1: the format
// is parameter 2 and its values start at 3. As the sensor macro passes its format and values
// straight on, a wrong pair in the table below draws a warning at compile time.
__attribute__((format(printf, 2, 3))) void Echo(const CBot* bot, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The size bound cuts a longer line short and still ends it with a zero byte.
    std::vsnprintf(g_szSensorEcho, sizeof g_szSensorEcho, format, args);
    va_end(args);
    g_pfnSensorEchoSink(bot->m_iPlayerNum, g_szSensorEcho);
}

// Tested before Echo is called, so with either flag off no text is formatted and the values for
// the line are not even evaluated.
inline bool Echoing(const CBot* bot) { return bot->m_bDebug && bot->m_bAutoDebug; }

}  // namespace

// ---- what the exports read of the bot itself

int CBot::GetHealth() { return m_iClientHealth; }
float CBot::GetYaw() { return pev->viewAngles.y; }
// The sign of the engine's pitch is turned round for bots on the new turning values, so the same
// view angle of 10 reads as -10 for them and 10 for the others.
float CBot::GetPitch() { return m_bUsesNewTurningValues ? -pev->viewAngles.x : pev->viewAngles.x; }
// Measures the straight distance from the stored last origin, height included, so a bot that only
// falls or climbs counts as moving. A shift below one unit counts as standing still.
bool CBot::IsMoving() { return (pev->origin - m_vecLastOrigin).Length() >= 1.0f; }
// Cut toward zero, not down: 12.7 gives 12 and -12.7 gives -12.
int CBot::GetX() { return Whole(pev->origin.x); }
int CBot::GetY() { return Whole(pev->origin.y); }
int CBot::GetZ() { return Whole(pev->origin.z); }

// ---- the exports

#define BOTEXP extern "C" __attribute__((visibility("default")))

// An export that answers `expr` for the current bot `bot` (`none` while no bot has thought
// yet) and echoes the format with its values; `result` names the answer among them.
#define SENSOR_EXPORT(type, name, params, none, expr, ...)                \
    BOTEXP type name params {                                             \
        CBot* bot = g_pCurrentBot;                                        \
        if (!bot) return none;                                            \
        const type result = static_cast<type>(expr);                      \
        if (Echoing(bot)) Echo(bot, __VA_ARGS__);                         \
        return result;                                                    \
    }

// In each entry below, the expression is evaluated once, before the echo, and may use `bot` and
// the export's own parameters. The echo may also use `result`, so the line shows the very answer
// returned, though some lines show a float only in whole numbers: a yaw of 93.6 is returned as it
// is and echoed as 93. Yes-or-no answers travel as an unsigned char holding 0 or 1. The answer
// without a bot differs by entry: searches for a nearest thing give -1, most others 0. Mind the
// parameter order, too: BOTEXP_PitchToInfopoint takes the type first, its yaw and distance
// counterparts the infopoint first.
SENSOR_EXPORT(int, BOTEXP_GetLeftDistance, (int range), 0, bot->GetLeftDistance(range),
              "left-distance %d", result)
SENSOR_EXPORT(int, BOTEXP_GetRightDistance, (int range), 0, bot->GetRightDistance(range),
              "right-distance %d", result)
SENSOR_EXPORT(int, BOTEXP_GetCenterDistance, (int range), 0, bot->GetCenterDistance(range),
              "center-distance %d", result)
SENSOR_EXPORT(float, BOTEXP_YawToPlayer, (int player), 0.0f, bot->YawToPlayer(player),
              "yaw-to-player-%d %f", player, static_cast<double>(result))
SENSOR_EXPORT(int, BOTEXP_DistanceToPlayer, (int player), 0, bot->DistanceToPlayer(player),
              "distance-to-player-%d %d", player, result)
SENSOR_EXPORT(unsigned char, BOTEXP_IsPlayerVisible, (int player), 0, bot->IsPlayerVisible(player),
              "is-player-%d-visible %s", player, TrueFalse(result))
SENSOR_EXPORT(float, BOTEXP_PitchToPlayer, (int player), 0.0f, bot->PitchToPlayer(player),
              "pitch-to-player-%d %f", player, static_cast<double>(result))
SENSOR_EXPORT(int, BOTEXP_GetHealth, (void), 0, bot->GetHealth(), "health %d", result)
SENSOR_EXPORT(float, BOTEXP_GetYaw, (void), 0.0f, bot->GetYaw(), "yaw %d", Whole(result))
SENSOR_EXPORT(float, BOTEXP_GetPitch, (void), 0.0f, bot->GetPitch(), "pitch %d", Whole(result))
SENSOR_EXPORT(int, BOTEXP_GetVisionDistance, (float yaw_offset, int range), 0,
              bot->GetVisionDistance(yaw_offset, range), "vision-distance-%d-deg %d", Whole(yaw_offset),
              result)
SENSOR_EXPORT(int, BOTEXP_NearestVisEnemyNum, (void), -1, bot->NearestVisEnemyNum(),
              "nearest-visible-enemy %d", result)
SENSOR_EXPORT(int, BOTEXP_GetVisionSweepDistance, (float centre, int range, int half_width, int step),
              0, bot->VisionSweep(centre, range, half_width, step), "vision-dist-%d-deg-%d %d",
              Whole(centre), range, result)
SENSOR_EXPORT(unsigned char, BOTEXP_IsMoving, (void), 0, bot->IsMoving(), "is-moving %s",
              TrueFalse(result))
SENSOR_EXPORT(float, BOTEXP_YawToWaypoint, (int waypoint), 0.0f, bot->YawToWaypoint(waypoint),
              "yaw-to-waypoint-%d %f", waypoint, static_cast<double>(result))
SENSOR_EXPORT(int, BOTEXP_DistanceToWaypoint, (int waypoint), 0, bot->DistanceToWaypoint(waypoint),
              "distance-to-waypoint-%d %d", waypoint, result)
SENSOR_EXPORT(int, BOTEXP_NearestWaypoint, (void), -1, bot->NearestWaypoint(), "nearest-waypoint %d",
              result)
SENSOR_EXPORT(float, BOTEXP_YawToInfopoint, (int infopoint, int type), 0.0f,
              bot->YawToInfopoint(infopoint, type), "yaw-to-infopoint-%d %f", infopoint,
              static_cast<double>(result))
SENSOR_EXPORT(int, BOTEXP_DistanceToInfopoint, (int infopoint, int type), -1,
              bot->DistanceToInfopoint(infopoint, type), "distance-to-infopoint-%d %d", infopoint, result)
SENSOR_EXPORT(int, BOTEXP_NearestInfopoint, (int type), -1, bot->NearestInfopoint(type),
              "nearest-infopoint %d", result)
SENSOR_EXPORT(int, BOTEXP_NextIPToExpire, (int type), -1, bot->NextIPToExpire(type),
              "next_infopoint_to_expire %d", result)
SENSOR_EXPORT(int, BOTEXP_AmmoInClip, (void), 0, bot->AmmoInClip(), "ammo_in_clip %d", result)
SENSOR_EXPORT(int, BOTEXP_NearestVisTeammateNum, (void), -1, bot->NearestVisTeammateNum(),
              "nearest-visible-teammate %d", result)
SENSOR_EXPORT(float, BOTEXP_YawToEnemySound, (void), 0.0f, bot->YawToEnemySound(),
              "yaw-to-enemy-sound %d", Whole(result))
SENSOR_EXPORT(int, BOTEXP_DistanceToEnemySound, (void), 0, bot->DistanceToEnemySound(),
              "distance-to-enemy-sound %d", result)
SENSOR_EXPORT(int, BOTEXP_NearestItem, (int item_type), -1, bot->NearestItem(item_type),
              "nearest-item-type-%d %d", item_type, result)
SENSOR_EXPORT(float, BOTEXP_YawToItem, (int item_type, int index), 0.0f, bot->YawToItem(item_type, index),
              "yaw-to-item %d", Whole(result))
SENSOR_EXPORT(int, BOTEXP_DistanceToItem, (int item_type, int index), 0,
              bot->DistanceToItem(item_type, index), "distance-to-item %d", result)
SENSOR_EXPORT(float, BOTEXP_PitchToItem, (int item_type, int index), 0.0f,
              WholeDegrees(bot->PitchToItem(item_type, index)), "pitch-to-item %d", Whole(result))
SENSOR_EXPORT(unsigned char, BOTEXP_CanGetItem, (int item_type, int index), 0,
              bot->CanGetItem(item_type, index), "can-get-item %s", TrueFalse(result))
SENSOR_EXPORT(int, BOTEXP_GetVisionDistanceWithPitch, (float yaw_offset, float pitch, int range), 0,
              bot->GetVisionDistanceWithPitch(yaw_offset, pitch, range), "vision-dist-%d-deg-%d-pitch %d",
              Whole(yaw_offset), Whole(pitch), result)
SENSOR_EXPORT(int, BOTEXP_GetX, (void), 0, bot->GetX(), "get-x %d", result)
SENSOR_EXPORT(int, BOTEXP_GetY, (void), 0, bot->GetY(), "get-y %d", result)
SENSOR_EXPORT(int, BOTEXP_GetZ, (void), 0, bot->GetZ(), "get-z %d", result)
SENSOR_EXPORT(int, BOTEXP_GetCurrentWeapon, (void), 0, bot->GetCurrentWeapon(), "current-weapon %d",
              result)
SENSOR_EXPORT(unsigned char, BOTEXP_IsFriend, (int player), 0, bot->IsFriend(player), "is_friend %s",
              TrueFalse(result))
SENSOR_EXPORT(float, BOTEXP_PitchToInfopoint, (int type, int infopoint), -1.0f,
              WholeDegrees(bot->PitchToInfopoint(type, infopoint)), "pitch-to-infopoint %d",
              Whole(result))
SENSOR_EXPORT(float, BOTEXP_PitchToWaypoint, (int waypoint), 0.0f,
              WholeDegrees(bot->PitchToWaypoint(waypoint)), "pitch-to-waypoint %d", Whole(result))
SENSOR_EXPORT(int, BOTEXP_PrimaryAmmoInStock, (int weapon), 0, bot->PrimaryAmmoInStock(weapon),
              "ammo-in-stock-%d %d", weapon, result)
SENSOR_EXPORT(int, BOTEXP_SecondaryAmmoInStock, (int weapon), 0, bot->SecondaryAmmoInStock(weapon),
              "ammo-in-stock-%d %d", weapon, result)
SENSOR_EXPORT(unsigned char, BOTEXP_GetPossessesGun, (int weapon), 0, bot->PossessesGun(weapon),
              "have_gun-%d %s", weapon, TrueFalse(result))
SENSOR_EXPORT(unsigned char, BOTEXP_OnLadder, (void), 0, bot->IsOnLadder(), "is-on-ladder %s",
              TrueFalse(result))

// ---- exports without an echo

BOTEXP void BOTEXP_DebugSignal(const char* text) {
    // Sent whatever the bot's debug flags say: Echoing is not asked here, so any filtering is up
    // to the sink. A null text is dropped.
    if (g_pCurrentBot && text) g_pfnMindletSignalSink(g_pCurrentBot->m_iPlayerNum, text);
}

BOTEXP void BOTEXP_AddWaypoint(void) {
    if (g_pCurrentBot) g_pCurrentBot->AddWaypointHere();
}

BOTEXP void BOTEXP_AddInfopoint(int type, int duration) {
    if (g_pCurrentBot) g_pCurrentBot->AddInfopointHere(type, duration);
}

// The counters are read straight from the bot's fields. Without a current bot they read 0, which a
// caller cannot tell from a real count of 0.
BOTEXP int BOTEXP_StatKills(void) { return g_pCurrentBot ? g_pCurrentBot->m_iStatKills : 0; }
BOTEXP int BOTEXP_StatFriendlyKills(void) {
    return g_pCurrentBot ? g_pCurrentBot->m_iStatFriendlyKills : 0;
}
BOTEXP int BOTEXP_StatDeaths(void) { return g_pCurrentBot ? g_pCurrentBot->m_iStatDeaths : 0; }
BOTEXP int BOTEXP_StatSuicides(void) { return g_pCurrentBot ? g_pCurrentBot->m_iStatSuicides : 0; }

// A fraction 0..1; 0 before the first think cycle has counted any time.
BOTEXP float BOTEXP_StatPercentTimeMoving(void) {
    const CBot* bot = g_pCurrentBot;
    // Written as "not greater than zero" so that a NaN total is turned away along with zero,
    // before the division. With 3 seconds moving out of 12 the answer is 0.25.
    if (!bot || !(bot->m_flStatTotalTime > 0.0f)) return 0.0f;
    return bot->m_flStatTimeMoving / bot->m_flStatTotalTime;
}

// 0 stands for no bot, as player numbers start at 1.
BOTEXP int BOTEXP_PlayerNum(void) { return g_pCurrentBot ? g_pCurrentBot->m_iPlayerNum : 0; }

// The getters take a player and a slot, while the setters below take a slot only and act through
// the current bot. A 0 is also the answer when there is no current bot.
BOTEXP int BOTEXP_CommsGetInt(int player, int slot) {
    return g_pCurrentBot ? g_pCurrentBot->CommsGetInt(player, slot) : 0;
}
BOTEXP float BOTEXP_CommsGetFloat(int player, int slot) {
    return g_pCurrentBot ? g_pCurrentBot->CommsGetFloat(player, slot) : 0.0f;
}
// The && binds tighter than the ?:, so a missing bot and a false value both give 0, and the answer
// is exactly 0 or 1.
BOTEXP unsigned char BOTEXP_CommsGetBool(int player, int slot) {
    return g_pCurrentBot && g_pCurrentBot->CommsGetBool(player, slot) ? 1 : 0;
}
BOTEXP void BOTEXP_CommsSetInt(int slot, int value) {
    if (g_pCurrentBot) g_pCurrentBot->CommsSetInt(slot, value);
}
BOTEXP void BOTEXP_CommsSetFloat(int slot, float value) {
    if (g_pCurrentBot) g_pCurrentBot->CommsSetFloat(slot, value);
}
BOTEXP void BOTEXP_CommsSetBool(int slot, unsigned char value) {
    // Any nonzero byte counts as true, so a caller's 2 is stored the same as 1.
    if (g_pCurrentBot) g_pCurrentBot->CommsSetBool(slot, value != 0);
}

// Every export of the boundary header is defined here, with exactly its signature.
#define SENSOR_EXPORT_CHECK_(result, name, params, args) \
    static_assert(std::is_same_v<decltype(&::name), name##_fn>, #name);
// Expands to one compile-time check per export in the list, comparing the type of the function's
// address with the matching _fn pointer type. Changing a parameter or return type on one side only
// stops the build with the export's name, instead of leaving a Mindlet to call through a
// mismatched pointer.
TREVIK_SENSOR_EXPORTS(SENSOR_EXPORT_CHECK_)
#undef SENSOR_EXPORT_CHECK_
