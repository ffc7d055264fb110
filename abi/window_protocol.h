/* The window protocol between the debug module and the status windows: message numbers and
 * the packet that carries one message to a window (see platform/os/winmsg.h for the transport).
 * Plain C, so either side may include it. */
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
/* A named number of the protocol: typed in C++, an enumerator in C, where a constant of its
 * own type could not size an array or label a case. */
#define TREVIK_ABI_CONSTANT(type, name, value) inline constexpr type name = value;
#else
#include <stddef.h>
#include <stdint.h>
#define TREVIK_ABI_CONSTANT(type, name, value) enum { name = value };
#endif

TREVIK_ABI_CONSTANT(uint32_t, kWmCopyData, 0x004A)   /* a copy-data send; waits for the answer */
TREVIK_ABI_CONSTANT(uint32_t, kWmApp, 0x8000)        /* first private message number */
/* The largest copy-data block one send carries. */
TREVIK_ABI_CONSTANT(size_t, kMaxCopyDataSize, 64 * 1024)

/* Header of every packet, in host byte order (both ends run on one machine), followed by the
 * copy-data bytes. A send is answered with 4 bytes, an int32_t. */
typedef struct WindowPacketHeader {
    uint32_t message;
    uint32_t flags;    /* kWindowPacketWantsAnswer for a send */
    uint64_t param;    /* dwData for copy-data, wParam otherwise */
    int64_t lParam;
} WindowPacketHeader;
#ifdef __cplusplus
static_assert(sizeof(WindowPacketHeader) == 24);
#else
_Static_assert(sizeof(WindowPacketHeader) == 24, "a packet header is 24 bytes on both ends");
#endif
TREVIK_ABI_CONSTANT(uint32_t, kWindowPacketWantsAnswer, 1)
