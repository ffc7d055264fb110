// The window protocol between the debug module and the status windows: message numbers and
// the packet that carries one message to a window (see platform/os/winmsg.h for the transport).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kWmCopyData = 0x004A;   // a copy-data send; waits for the answer
inline constexpr uint32_t kWmApp = 0x8000;        // first private message number
// The largest copy-data block one send carries.
inline constexpr size_t kMaxCopyDataSize = 64 * 1024;

// Header of every packet, in host byte order (both ends run on one machine), followed by the
// copy-data bytes. A send is answered with 4 bytes, an int32_t.
struct WindowPacketHeader {
    uint32_t message;
    uint32_t flags;    // kWindowPacketWantsAnswer for a send
    uint64_t param;    // dwData for copy-data, wParam otherwise
    int64_t lParam;
};
static_assert(sizeof(WindowPacketHeader) == 24);
inline constexpr uint32_t kWindowPacketWantsAnswer = 1;
