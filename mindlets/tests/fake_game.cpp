// A stand-in for the game library: its entry, every sensor export with a canned answer, and a
// record of the signal lines sent through BOTEXP_DebugSignal.
//
// A variant that lacks one export is built with a definition such as
// BOTEXP_PitchToItem=withheld_BOTEXP_PitchToItem: the macro renames that one function, so the
// library exports everything but the real name.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "abi/engine.h"
#include "abi/sensors.h"
#include "mindlets/tests/fake_answers.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::string> g_signals;

double Value(int v) { return v; }
double Value(float v) { return v; }
double Value(unsigned char v) { return v; }
double Value(const char*) { return 0; }

template <class... A>
double Sum(A... a) {
    return (0.0 + ... + Value(a));
}

template <class R>
R Answer(const char* name, double argSum) {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, float>)
        return FakeFloatAnswer(name, argSum);
    else if constexpr (std::is_same_v<R, unsigned char>)
        return kFakeBoolAnswer;
    else
        return FakeIntAnswer(name, argSum);
}

// Keeps the text of every signal line; other calls leave no trace.
struct Recorder {
    const char* name;
    void operator()(const char* text) const {
        if (std::strcmp(name, "BOTEXP_DebugSignal") == 0) g_signals.emplace_back(text ? text : "");
    }
    template <class... A>
    void operator()(A...) const {}
};

}  // namespace

#define FAKE_SENSOR_(result, name, params, args)   \
    FAKE_EXPORT result name params {               \
        Recorder{#name} args;                      \
        return Answer<result>(#name, Sum args);    \
    }
TREVIK_SENSOR_EXPORTS(FAKE_SENSOR_)
#undef FAKE_SENSOR_

// The entry that marks a game library; this stand-in refuses every engine.
FAKE_EXPORT int TrevikGameEntry(const EngineApi*, GlobalVars*, GameApi*) { return 0; }
static_assert(std::is_same_v<decltype(&TrevikGameEntry), TrevikGameEntryFn>);

FAKE_EXPORT int FakeGame_SignalCount(void) { return static_cast<int>(g_signals.size()); }
FAKE_EXPORT const char* FakeGame_Signal(int i) {
    return i >= 0 && i < FakeGame_SignalCount() ? g_signals[i].c_str() : nullptr;
}
FAKE_EXPORT void FakeGame_ClearSignals(void) { g_signals.clear(); }
