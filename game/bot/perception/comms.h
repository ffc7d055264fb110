// The comms blackboard: three process-wide tables of ten slots for each of 32 players
// (integers, floats, booleans). A bot writes only its own column; any bot reads any column.
// Values stay until overwritten, across bots leaving and maps changing.
#pragma once

#include <cstdint>

enum { COMMS_INT = 0, COMMS_FLOAT = 1, COMMS_BOOL = 2 };

inline constexpr int kCommsSlots = 10;
inline constexpr int kCommsColumns = 32;

extern int32_t g_CommsInt[kCommsSlots][kCommsColumns];
extern float g_CommsFloat[kCommsSlots][kCommsColumns];
extern unsigned char g_CommsBool[kCommsSlots][kCommsColumns];
extern unsigned char g_fCommsReady;

void CommsReset();
// Writes one cell; a slot outside 0..9, a player outside 0..31 or another type writes nothing.
void CommsSet(int type, int slot, int player, float value);
// The 32 cells of one row of one table (int32_t, float or unsigned char); null for another
// type or a slot outside 0..9.
void* CommsGetRow(int type, int slot);
