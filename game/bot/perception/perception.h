// Pieces shared by the operations of a bot's perception.
#pragma once

#include <cmath>
#include <cstdint>

class CBasePlayerItem;

// A measure cut toward zero to a whole number, kept inside int (NaN reads 0).
inline int TruncateToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(value);
}

// The whole seconds of a game time.
inline int WholeSeconds(double time) { return TruncateToInt(time); }

// The number (1..15) of the weapon class the game registers for the item's weapon id; 0 for
// none or an unknown class.
int WeaponNumberOfItem(CBasePlayerItem* item);

// Counts the Mindlet thinks of all bots: odd while one runs (the think cycle steps it before
// and after each), even between them. A question's answer that depends only on what no export
// changes may be kept for the rest of the think it was asked in: nothing else runs meanwhile.
extern uint64_t g_uMindletThinks __attribute__((visibility("default")));
