// The comms blackboard and the bot's six operations on it.
#include "game/bot/perception/comms.h"

#include <cstring>

#include "game/bot/bot.h"

// Stores the values bots leave for each other and guards the access to them. The bot methods write
// through CommsSet and read through CommsGetRow; whichever runs first zeroes the tables if
// CommsReset has not yet run. Writes go to the column m_iPlayerNum, and reads pick one player's
// cell from a row, giving 0 or false for a bad slot or player.
int32_t g_CommsInt[kCommsSlots][kCommsColumns];
float g_CommsFloat[kCommsSlots][kCommsColumns];
unsigned char g_CommsBool[kCommsSlots][kCommsColumns];
unsigned char g_fCommsReady = 0;

namespace {

bool IsSlot(int slot) { return slot >= 0 && slot < kCommsSlots; }
bool IsColumn(int player) { return player >= 0 && player < kCommsColumns; }

// Cut toward zero; a value beyond int saturates (an int near 2^31 arrives as 2^31 through
// its float).
int32_t CutToInt(float value) {
    // NaN alone is unequal to itself. It must be caught here, since neither range test below would
    // stop it and its cast to an integer is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    // Strictly below, because -2^31 itself fits an int32_t while 2^31 does not.
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void CommsReset() {
    std::memset(g_CommsInt, 0, sizeof g_CommsInt);
    std::memset(g_CommsFloat, 0, sizeof g_CommsFloat);
    std::memset(g_CommsBool, 0, sizeof g_CommsBool);
    g_fCommsReady = 1;
}

void CommsSet(int type, int slot, int player, float value) {
    if (!g_fCommsReady) CommsReset();
    if (!IsSlot(slot) || !IsColumn(player)) return;
    switch (type) {
        case COMMS_INT: g_CommsInt[slot][player] = CutToInt(value); break;
        case COMMS_FLOAT: g_CommsFloat[slot][player] = value; break;
        case COMMS_BOOL: g_CommsBool[slot][player] = value != 0.0f ? 1 : 0; break;
        default: break;
    }
}

// The pointer leads into the live table, not to a copy. The caller must cast it to the element
// type of that table and check the column itself.
void* CommsGetRow(int type, int slot) {
    if (!g_fCommsReady) CommsReset();
    if (!IsSlot(slot)) return nullptr;
    switch (type) {
        case COMMS_INT: return g_CommsInt[slot];
        case COMMS_FLOAT: return g_CommsFloat[slot];
        case COMMS_BOOL: return g_CommsBool[slot];
        default: return nullptr;
    }
}

// Integers pass through a float on their way, so above 2^24 they lose their lowest bits.
void CBot::CommsSetInt(int slot, int value) {
    // For example, 16777217 is stored as 16777216.
    CommsSet(COMMS_INT, slot, m_iPlayerNum, static_cast<float>(value));
}

void CBot::CommsSetFloat(int slot, float value) {
    CommsSet(COMMS_FLOAT, slot, m_iPlayerNum, value);
}

void CBot::CommsSetBool(int slot, bool value) {
    CommsSet(COMMS_BOOL, slot, m_iPlayerNum, value ? 1.0f : 0.0f);
}

// Player comes before slot here, the reverse of CommsSet.
int CBot::CommsGetInt(int player, int slot) {
    const auto* row = static_cast<const int32_t*>(CommsGetRow(COMMS_INT, slot));
    return row && IsColumn(player) ? row[player] : 0;
}

float CBot::CommsGetFloat(int player, int slot) {
    const auto* row = static_cast<const float*>(CommsGetRow(COMMS_FLOAT, slot));
    return row && IsColumn(player) ? row[player] : 0.0f;
}

bool CBot::CommsGetBool(int player, int slot) {
    const auto* row = static_cast<const unsigned char*>(CommsGetRow(COMMS_BOOL, slot));
    return row && IsColumn(player) && row[player] != 0;
}
