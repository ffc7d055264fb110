// A stand-in for the game library: its entry, every sensor export with a canned answer, and a
// record of the signal lines sent through BOTEXP_DebugSignal and of the sensor calls.
//
// A test can set an export's answer, for one set of arguments ("BOTEXP_PossessesGun(4)",
// numbers as %g, separated by commas) or for any ("BOTEXP_GetHealth"); the exact call wins.
//
// A variant that lacks one export is built with a definition such as
// BOTEXP_PitchToItem=withheld_BOTEXP_PitchToItem: the macro renames that one function, so the
// library exports everything but the real name.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "abi/engine.h"
#include "abi/sensors.h"
#include "mindlets/tests/fake_answers.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::string> g_signals;
std::vector<std::string> g_calls;
std::map<std::string, double> g_answers;

double Value(int v) { return v; }
double Value(float v) { return v; }
double Value(unsigned char v) { return v; }
double Value(const char*) { return 0; }

template <class... A>
double Sum(A... a) {
    return (0.0 + ... + Value(a));
}

void AppendArgument(std::string& call, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%g", call.back() == '(' ? "" : ",", value);
    call += text;
}

template <class... A>
std::string CallText(const char* name, A... a) {
    std::string call = std::string(name) + "(";
    (AppendArgument(call, Value(a)), ...);
    return call + ")";
}

template <class R>
R Answer(const char* name, const std::string& call, double argSum) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        auto set = g_answers.find(call);
        if (set == g_answers.end()) set = g_answers.find(name);
        if (set != g_answers.end()) return static_cast<R>(set->second);
        if constexpr (std::is_same_v<R, float>)
            return FakeFloatAnswer(name, argSum);
        else if constexpr (std::is_same_v<R, unsigned char>)
            return kFakeBoolAnswer;
        else
            return FakeIntAnswer(name, argSum);
    }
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

#define FAKE_SENSOR_(result, name, params, args)            \
    FAKE_EXPORT result name params {                        \
        Recorder{#name} args;                               \
        std::string call = [](auto... a) { return CallText(#name, a...); } args; \
        if (std::strcmp(#name, "BOTEXP_DebugSignal") != 0) g_calls.push_back(call); \
        return Answer<result>(#name, call, Sum args);       \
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

// The sensor calls since the last clear, as "name(arguments)".
FAKE_EXPORT int FakeGame_CallCount(void) { return static_cast<int>(g_calls.size()); }
FAKE_EXPORT const char* FakeGame_Call(int i) {
    return i >= 0 && i < FakeGame_CallCount() ? g_calls[i].c_str() : nullptr;
}
FAKE_EXPORT void FakeGame_ClearCalls(void) { g_calls.clear(); }

FAKE_EXPORT void FakeGame_SetAnswer(const char* call, double value) {
    if (call) g_answers[call] = value;
}
FAKE_EXPORT void FakeGame_ClearAnswers(void) { g_answers.clear(); }
