// A scriptable Mindlet for the host's tests.
//
//   TREVIK_PROBE_OUTPUTS="rotate=100 translate=2 shoot=256 ..."   outputs of each new instance
//   TREVIK_PROBE_OUTPUTS_FILE=path   the same words from a file; wins over the variable
//   TREVIK_PROBE_SENSORS="GetYaw YawToPlayer:3 GetVisionDistance:-22.5,300 ..."
//   TREVIK_PROBE_LOG=path   each Think appends "now=N slot=S CALL=ANSWER ..." for those calls
//   TREVIK_PROBE_LIFE_LOG=path   CreateMindlet and RemoveMindlet append "create slot=S CALL=ANSWER
//                                ..." and "remove slot=S ...", as a constructor or destructor sees
//
// Output keys: rotate translate strafe pitch shoot duck jump secondshoot weapon reload use;
// missing keys are 0. The getters answer plain ints, so shoot=256 shows whether the host reads
// only the low byte. Outputs are read at every CreateMindlet (rewrite the file between loads);
// the sensor list at load. A sensor the game library lacks, or an unknown or malformed call,
// fails the load. Calls name an export with or without its "BOTEXP_" prefix; text arguments
// cannot hold blanks or commas.
//
// The same source builds the variants: PROBE_WITHOUT_<export> leaves that export out,
// PROBE_CREATE_FAILS makes CreateMindlet answer -1, PROBE_TURNING_FLAG=v exports the flag byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "mindlets/frame/behavior_interface.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSlots = 32;
constexpr char kDefaultSensors[] = "GetHealth GetYaw GetPitch GetX GetY GetZ IsMoving";

enum Output { kRotate, kTranslate, kStrafe, kPitch, kShoot, kDuck, kJump, kSecondShoot,
              kWeapon, kReload, kUse, kOutputCount };
constexpr const char* kOutputKeys[kOutputCount] = {"rotate", "translate", "strafe", "pitch",
                                                   "shoot", "duck", "jump", "secondshoot",
                                                   "weapon", "reload", "use"};

using Invoker = std::string (*)(const std::vector<std::string>& args);

struct SensorCall {
    std::string label;               // as written in the list
    std::vector<std::string> args;
    Invoker invoke;
};

bool g_taken[kSlots];
int g_outputs[kSlots][kOutputCount];
std::vector<SensorCall> g_calls;

template <class T>
T Parse(const std::string& text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text.c_str(), nullptr);
    else if constexpr (std::is_same_v<T, const char*>)
        return text.c_str();
    else
        return static_cast<T>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Format(int v) { return std::to_string(v); }
std::string Format(unsigned char v) { return std::to_string(static_cast<int>(v)); }
std::string Format(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return text;
}

template <class R, class... A, std::size_t... I>
std::string InvokeWith(R (*fn)(A...), const std::vector<std::string>& args,
                       std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        fn(Parse<A>(args[I])...);
        return "done";
    } else {
        return Format(fn(Parse<A>(args[I])...));
    }
}

template <class R, class... A>
constexpr std::size_t Arity(R (*)(A...)) { return sizeof...(A); }

struct SensorKind {
    const char* name;
    std::size_t arity;
    Invoker invoke;
};

#define PROBE_SENSOR_KIND_(result, name, params, args)                              \
    {#name, Arity(&::name), [](const std::vector<std::string>& a) {                   \
         return InvokeWith(&::name, a, std::make_index_sequence<Arity(&::name)>{});   \
     }},
const SensorKind kSensorKinds[] = {TREVIK_SENSOR_EXPORTS(PROBE_SENSOR_KIND_)};
#undef PROBE_SENSOR_KIND_

const SensorKind* FindKind(const std::string& name) {
    std::string full = name.rfind("BOTEXP_", 0) == 0 ? name : "BOTEXP_" + name;
    for (const SensorKind& kind : kSensorKinds)
        if (full == kind.name) return &kind;
    return nullptr;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// Fills g_calls from the list; answers false (after a line on standard error) when a call is
// unknown or has the wrong number of arguments.
bool ParseSensorList(const char* list, std::vector<const char*>& names) {
    std::istringstream words(list);
    std::string word;
    while (words >> word) {
        std::size_t colon = word.find(':');
        const SensorKind* kind = FindKind(word.substr(0, colon));
        std::vector<std::string> args;
        if (colon != std::string::npos) args = Split(word.substr(colon + 1), ',');
        if (!kind || args.size() != kind->arity) {
            std::fprintf(stderr, "probe: bad sensor call \"%s\"\n", word.c_str());
            return false;
        }
        g_calls.push_back({word, std::move(args), kind->invoke});
        names.push_back(kind->name);
    }
    return true;
}

std::string OutputSettings() {
    if (const char* path = std::getenv("TREVIK_PROBE_OUTPUTS_FILE")) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const char* settings = std::getenv("TREVIK_PROBE_OUTPUTS");
    return settings ? settings : "";
}

[[maybe_unused]] void ReadOutputs(int (&outputs)[kOutputCount]) {
    for (int& value : outputs) value = 0;
    std::istringstream words(OutputSettings());
    std::string word;
    while (words >> word) {
        std::size_t equals = word.find('=');
        std::string key = word.substr(0, equals);
        int index = -1;
        for (int i = 0; i < kOutputCount; ++i)
            if (key == kOutputKeys[i]) index = i;
        char* end = nullptr;
        const char* value = equals == std::string::npos ? "" : word.c_str() + equals + 1;
        long number = std::strtol(value, &end, 10);
        if (index < 0 || *value == '\0' || *end != '\0') {
            std::fprintf(stderr, "probe: ignored output setting \"%s\"\n", word.c_str());
            continue;
        }
        outputs[index] = static_cast<int>(number);
    }
}

bool IsTaken(int slot) { return slot >= 0 && slot < kSlots && g_taken[slot]; }

// Makes the sensor calls and appends their answers after `head` to the file the variable
// names; without that variable the calls are made only when `always`.
void LogCalls(const char* variable, const std::string& head, bool always) {
    const char* path = std::getenv(variable);
    if (!path && !always) return;
    std::string line = head;
    for (const SensorCall& call : g_calls) line += " " + call.label + "=" + call.invoke(call.args);
    if (!path) return;
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

int OutputOf(int slot, Output which) { return IsTaken(slot) ? g_outputs[slot][which] : 0; }

}  // namespace

PROBE_EXPORT int LibraryAttach(void) {
    g_calls.clear();
    const char* list = std::getenv("TREVIK_PROBE_SENSORS");
    std::vector<const char*> names;
    if (!ParseSensorList(list ? list : kDefaultSensors, names)) return 0;
    return BindSensorExports(names.data(), static_cast<int>(names.size()), kNoModDllText) ? 0 : 1;
}

PROBE_EXPORT void LibraryDetach(void) {
    g_calls.clear();
    ReleaseSensorExports();
}

#ifdef PROBE_TURNING_FLAG
PROBE_EXPORT const unsigned char UsesNewTurningValues = PROBE_TURNING_FLAG;
#endif

#ifndef PROBE_WITHOUT_CreateMindlet
PROBE_EXPORT int CreateMindlet(void) {
#ifdef PROBE_CREATE_FAILS
    return -1;
#else
    for (int slot = 0; slot < kSlots; ++slot) {
        if (g_taken[slot]) continue;
        g_taken[slot] = true;
        ReadOutputs(g_outputs[slot]);
        LogCalls("TREVIK_PROBE_LIFE_LOG", "create slot=" + std::to_string(slot), false);
        return slot;
    }
    return -1;
#endif
}
#endif

#ifndef PROBE_WITHOUT_RemoveMindlet
PROBE_EXPORT void RemoveMindlet(int slot) {
    if (!IsTaken(slot)) return;
    LogCalls("TREVIK_PROBE_LIFE_LOG", "remove slot=" + std::to_string(slot), false);
    g_taken[slot] = false;
}
#endif

#ifndef PROBE_WITHOUT_Think
PROBE_EXPORT void Think(int slot, int now) {
    if (!IsTaken(slot)) return;
    LogCalls("TREVIK_PROBE_LOG", "now=" + std::to_string(now) + " slot=" + std::to_string(slot), true);
}
#endif

#define PROBE_GETTER_(name, output) \
    PROBE_EXPORT int name(int slot) { return OutputOf(slot, output); }

#ifndef PROBE_WITHOUT_GetRotate
PROBE_GETTER_(GetRotate, kRotate)
#endif
#ifndef PROBE_WITHOUT_GetTranslate
PROBE_GETTER_(GetTranslate, kTranslate)
#endif
#ifndef PROBE_WITHOUT_GetStrafe
PROBE_GETTER_(GetStrafe, kStrafe)
#endif
#ifndef PROBE_WITHOUT_GetPitch
PROBE_GETTER_(GetPitch, kPitch)
#endif
#ifndef PROBE_WITHOUT_GetShoot
PROBE_GETTER_(GetShoot, kShoot)
#endif
#ifndef PROBE_WITHOUT_GetJump
PROBE_GETTER_(GetJump, kJump)
#endif
#ifndef PROBE_WITHOUT_GetDuck
PROBE_GETTER_(GetDuck, kDuck)
#endif
#ifndef PROBE_WITHOUT_GetSecondShoot
PROBE_GETTER_(GetSecondShoot, kSecondShoot)
#endif
#ifndef PROBE_WITHOUT_GetWeapon
PROBE_GETTER_(GetWeapon, kWeapon)
#endif
#ifndef PROBE_WITHOUT_GetReload
PROBE_GETTER_(GetReload, kReload)
#endif
#ifndef PROBE_WITHOUT_GetUse
PROBE_GETTER_(GetUse, kUse)
#endif
