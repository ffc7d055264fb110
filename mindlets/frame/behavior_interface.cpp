/*
 * Binds the game library's sensor exports by name and gives each one a forwarding function, so
 * behaviour code can call a sensor whether or not it was bound. One export list is expanded three
 * times: into pointers, into a name table that fills them, and into the forwarders that read them.
 * BindSensorExports must succeed before sensors give real answers; ReleaseSensorExports returns
 * everything to the unbound state. The print functions format a line on the stack and send it
 * through the same forwarders.
 */
#include "mindlets/frame/behavior_interface.h"

#include <cstdio>
#include <cstring>

#include "abi/engine.h"
#include "mindlets/frame/signal_line.h"
#include "platform/os/library.h"
#include "platform/os/msgbox.h"

// Order matters, because the smaller sets are prefixes of this array: a name inserted among the
// first 42 pushes another out of the Inert set.
const char* const kSensorBindingOrder[kSensorsPlenwick] = {
    "BOTEXP_GetVisionDistance", "BOTEXP_GetVisionDistanceWithPitch",
    "BOTEXP_GetVisionSweepDistance", "BOTEXP_GetLeftDistance", "BOTEXP_GetRightDistance",
    "BOTEXP_GetCenterDistance", "BOTEXP_YawToPlayer", "BOTEXP_DistanceToPlayer",
    "BOTEXP_IsPlayerVisible", "BOTEXP_PitchToPlayer", "BOTEXP_GetHealth", "BOTEXP_GetYaw",
    "BOTEXP_GetPitch", "BOTEXP_NearestVisEnemyNum", "BOTEXP_IsMoving", "BOTEXP_DebugSignal",
    "BOTEXP_DistanceToWaypoint", "BOTEXP_YawToWaypoint", "BOTEXP_NearestWaypoint",
    "BOTEXP_DistanceToInfopoint", "BOTEXP_YawToInfopoint", "BOTEXP_NearestInfopoint",
    "BOTEXP_NextIPToExpire", "BOTEXP_AmmoInClip", "BOTEXP_NearestVisTeammateNum",
    "BOTEXP_YawToEnemySound", "BOTEXP_DistanceToEnemySound", "BOTEXP_NearestItem",
    "BOTEXP_YawToItem", "BOTEXP_DistanceToItem", "BOTEXP_PitchToItem", "BOTEXP_CanGetItem",
    "BOTEXP_GetCurrentWeapon", "BOTEXP_GetX", "BOTEXP_GetY", "BOTEXP_GetZ", "BOTEXP_IsFriend",
    "BOTEXP_PitchToInfopoint", "BOTEXP_PitchToWaypoint", "BOTEXP_PrimaryAmmoInStock",
    "BOTEXP_SecondaryAmmoInStock", "BOTEXP_GetPossessesGun",
    // Solo and Plenwick
    "BOTEXP_OnLadder", "BOTEXP_AddWaypoint", "BOTEXP_AddInfopoint",
    // Plenwick
    "BOTEXP_PlayerNum",
};

namespace {

#define TREVIK_SENSOR_POINTER_(result, name, params, args) name##_fn g_pfn_##name = nullptr;
TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_POINTER_)
#undef TREVIK_SENSOR_POINTER_

struct SensorEntry {
    const char* name;
    // Takes an untyped address so that entries of different signatures fit one table; each lambda
    // casts back to its own pointer type.
    void (*store)(void* entry);
};

#define TREVIK_SENSOR_ENTRY_(result, name, params, args) \
    {#name, [](void* entry) { g_pfn_##name = reinterpret_cast<name##_fn>(entry); }},
constexpr SensorEntry kSensorEntries[] = {TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_ENTRY_)};
#undef TREVIK_SENSOR_ENTRY_

// Non-null exactly while this library holds its own reference to the game library.
trevik::os::LibraryHandle g_hGameLibrary = nullptr;

const SensorEntry* FindEntry(const char* name) {
    for (const SensorEntry& entry : kSensorEntries)
        if (name && std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

bool BindSensorExports(const char* const* names, int count, const char* missingGameText) {
    // Drops an earlier binding first, so binding twice does not leak a reference.
    ReleaseSensorExports();
    // Never by a path of our own: another file there would be a second, idle copy of the game.
    g_hGameLibrary = trevik::os::LoadLibraryDefining(kTrevikGameEntryName);
    if (!g_hGameLibrary) {
        trevik::os::MessageBox(missingGameText, kDllTroubleCaption);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        const SensorEntry* entry = FindEntry(names[i]);
        void* address = entry ? trevik::os::FindSymbol(g_hGameLibrary, names[i]) : nullptr;
        // Reached for an unknown name as well as an absent export. If names[3] fails, the three
        // entries already stored are cleared again.
        if (!address) {
            ReleaseSensorExports();
            return true;
        }
        entry->store(address);
    }
    return false;
}

void ReleaseSensorExports() {
    // Pointers are cleared before the library is let go, so none outlives the code it points into.
    for (const SensorEntry& entry : kSensorEntries) entry.store(nullptr);
    if (g_hGameLibrary) trevik::os::FreeLibrary(g_hGameLibrary);
    g_hGameLibrary = nullptr;
}

#define TREVIK_SENSOR_FORWARD_(result, name, params, args) \
    result name params {                                    \
        if (g_pfn_##name) return g_pfn_##name args;         \
        return static_cast<result>(0);                      \
    }
TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_FORWARD_)
#undef TREVIK_SENSOR_FORWARD_

#ifdef TREVIK_MINDLET_SILENT
// A benchmark build that prints nothing, to show what the lines cost.
void PrintInt(const char*, int) {}
void PrintFloat(const char*, float) {}
void PrintBool(const char*, bool) {}
#else
void PrintInt(const char* name, int value) {
    char line[signal_line::kLineSize];
    signal_line::IntLine(line, name, value);
    BOTEXP_DebugSignal(line);
}

// PrintFloat("yaw", 1.5f) sends "yaw 1.500000".
void PrintFloat(const char* name, float value) {
    char line[signal_line::kLineSize];
    signal_line::FloatLine(line, name, value);
    BOTEXP_DebugSignal(line);
}

void PrintBool(const char* name, bool value) {
    char line[signal_line::kLineSize];
    signal_line::BoolLine(line, name, value);
    BOTEXP_DebugSignal(line);
}
#endif
