// What a Mindlet library adds to the frame: its behaviour class and its sensor binding.
//
// The frame supplies the exports the game library binds (abi/mindlet.h), the 32-slot instance
// table behind them and the load-time binding of the sensor exports. A Mindlet defines
// g_Mindlet once and links the frame with trevik_mindlet_library() (mindlets/frame).
#pragma once

#include "mindlets/frame/behavior.h"
#include "mindlets/frame/behavior_interface.h"

#define TREVIK_MINDLET_EXPORT extern "C" __attribute__((visibility("default")))

struct MindletDefinition {
    CBehavior* (*create)();        // a new instance of the library's behaviour class
    const char* const* sensors;    // the sensor exports bound at load, in binding order
    int sensorCount;
    const char* missingGameText;   // the "DLL Trouble" text when the game library is missing
};

extern const MindletDefinition g_Mindlet;
