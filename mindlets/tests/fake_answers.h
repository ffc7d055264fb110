// The canned answers of the fake game library, shared with the tests that check them: each
// export answers from its place in the sensor list and the sum of its number arguments.
#pragma once

#include <cstring>

#include "abi/sensors.h"

inline int FakeSensorIndex(const char* name) {
    for (int i = 0; i < kSensorExportCount; ++i)
        if (std::strcmp(kSensorExportNames[i], name) == 0) return i;
    return -1;
}

inline int FakeIntAnswer(const char* name, double argSum) {
    return static_cast<int>(100 * (FakeSensorIndex(name) + 1) + argSum);
}

inline float FakeFloatAnswer(const char* name, double argSum) {
    return static_cast<float>(FakeSensorIndex(name) + 1.25 + argSum);
}

// Every bool export answers true.
constexpr unsigned char kFakeBoolAnswer = 1;
