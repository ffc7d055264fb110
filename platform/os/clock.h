// Clocks.
#pragma once

#include <cstdint>

namespace trevik::os {

// Elapsed milliseconds of the steady clock (low 32 bits); for differences only.
uint32_t MillisecondClock();
// Whole seconds since 1970.
uint32_t SecondsSince1970();
// Monotonic microseconds for pacing frames.
int64_t MonotonicMicros();
// Sleeps until the monotonic clock reaches `micros` (returns at once when it has).
void SleepUntilMicros(int64_t micros);
// Local time as the 24 characters "Www Mmm dd hh:mm:ss yyyy" followed by a line feed.
void LocalTimeText(char out[26]);

}  // namespace trevik::os
