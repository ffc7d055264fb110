// Limits of the texts the window keeps, and the one way they are copied: cut to fit, always
// NUL-terminated.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr size_t kSignalChars = 49;   // a signal's name or value
inline constexpr size_t kTitleChars = 128;   // the window title
inline constexpr size_t kMessageBytes = 99;  // of a signal message: a 98-character line and its NUL
inline constexpr int kMaxTokens = 20;        // tokens looked at in one message

// Copies at most `size` - 1 bytes of `text` (up to its NUL) into `buffer` and terminates it.
inline void CopyCut(char* buffer, size_t size, const char* text) {
    size_t length = strnlen(text, size - 1);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
}

template <size_t N>
inline void CopyCut(char (&buffer)[N], const char* text) {
    CopyCut(buffer, N, text);
}
