// The game library's own random generator (draws 0 .. 32767), kept apart from the C library's
// rand() so that no other library of the process shares or disturbs its sequence.
#pragma once

#include <cstdint>

// Seeds the generator (state = seed).
void GameRandomSeed(uint32_t seed);
// The next draw: state = state * 214013 + 2531011, draw = (state >> 16) & 0x7fff.
int GameRandom();
