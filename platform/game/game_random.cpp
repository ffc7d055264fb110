/*
 * A linear congruential generator over one 32-bit state; from state 1 it draws 41.
 */
#include "platform/game/game_random.h"

namespace {
uint32_t g_randomState = 1;
}

void GameRandomSeed(uint32_t seed) { g_randomState = seed; }

int GameRandom() {
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7fff);
}
