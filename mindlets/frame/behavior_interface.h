// How a Mindlet reaches the game library: its sensor exports, bound by name when the Mindlet
// loads, and the signal lines sent through BOTEXP_DebugSignal.
#pragma once

#include "abi/sensors.h"

constexpr char kDllTroubleCaption[] = "DLL Trouble";
constexpr char kNoModDllText[] = "ERROR: Could not load the MOD DLL from the behavior DLL.";
constexpr char kNoModDllTextWithHint[] =
    "ERROR: Could not load the MOD DLL from the behavior DLL. Check the path in BehaviorInterface";

// The exports a shipped behaviour binds, in binding order; Inert binds the first
// kSensorsInert of them, Solo kSensorsSolo, Plenwick all kSensorsPlenwick.
constexpr int kSensorsInert = 42;
constexpr int kSensorsSolo = 45;
constexpr int kSensorsPlenwick = 46;
extern const char* const kSensorBindingOrder[kSensorsPlenwick];

// Binds `count` exports named in `names`, in that order, from the game library the process
// runs (the one that defines the engine's entry, whatever path the server loaded it from),
// holding one more load of it. Answers true when the binding failed: no game library is
// loaded (after the "DLL Trouble" box with `missingGameText`) or an export is missing (no
// box). On failure nothing stays bound.
bool BindSensorExports(const char* const* names, int count, const char* missingGameText);
// Forgets every entry point and releases the reference to the game library.
void ReleaseSensorExports();

// One sensor function per export, same arguments and result, forwarding to the bound entry
// point; an export the library did not bind answers 0 / false and does nothing.
#define TREVIK_SENSOR_DECLARE_(result, name, params, args) result name params;
TREVIK_SENSOR_EXPORTS(TREVIK_SENSOR_DECLARE_)
#undef TREVIK_SENSOR_DECLARE_

// Signal lines "%s %d", "%s %f" and "%s TRUE" / "%s FALSE", at most 255 characters (a longer
// line is cut), sent through BOTEXP_DebugSignal.
void PrintInt(const char* name, int value);
void PrintFloat(const char* name, float value);
void PrintBool(const char* name, bool value);
