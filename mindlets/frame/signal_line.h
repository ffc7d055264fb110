// The text of a signal line: the name, a blank and the value, as "%s %d", "%s %f" (the float
// widened to double, six decimals) and "%s TRUE" / "%s FALSE" would give it, cut to 255
// characters. A network prints about a hundred lines per pass for every bot, heard or not, so
// the line is put together by hand: the same characters as the C library's formatting, at a
// small part of its cost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace signal_line {

inline constexpr int kLineSize = 256;   // 255 characters and the terminator

// Writes the decimal digits of v backwards, ending just before `end`; answers the first digit.
inline char* DigitsBackwards(char* end, std::uint64_t v) {
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

// "%d" of v into text, which has room for 16 characters (those past the answer's are
// scratch); answers the length. The digits are moved as one block of a fixed size.
inline constexpr int kIntTextRoom = 16;
inline int IntText(char* text, int v) {
    char digits[32] = {};
    char* end = digits + 16;   // at most 10 digits before it, the block's tail after it
    const std::uint64_t magnitude = v < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                          : static_cast<std::uint64_t>(v);
    char* first = DigitsBackwards(end, magnitude);
    int n = 0;
    if (v < 0) text[n++] = '-';
    std::memcpy(text + n, first, kIntTextRoom - 1);
    return n + static_cast<int>(end - first);
}

// "%f" of the float v widened to double into text (at least 64 characters); answers the
// length. The float's exact value times 10^6 is rounded to the nearest integer, ties to even,
// as the C library rounds; values too large for that arithmetic, infinities and NaNs go to the
// C library itself.
inline int FloatText(char* text, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 31;
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    std::uint64_t mantissa = bits & 0x7fffffu;
    int exponent;   // v = +-mantissa x 2^exponent
    if (biased == 0) {
        exponent = -149;
    } else {
        mantissa |= 0x800000u;
        exponent = biased - 150;
    }
    if (biased == 0xff || exponent > 19)
        return std::snprintf(text, 64, "%f", static_cast<double>(v));

    const std::uint64_t scaled = mantissa * 1000000u;   // below 2^44
    std::uint64_t micros;                               // round(|v| x 10^6)
    if (exponent >= 0) {
        micros = scaled << exponent;
    } else if (-exponent >= 45) {
        micros = 0;   // below half a millionth
    } else {
        const int shift = -exponent;
        micros = scaled >> shift;
        const std::uint64_t rest = scaled - (micros << shift);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (micros & 1))) ++micros;
    }

    char digits[32];
    char* end = digits + sizeof digits;
    char* first = DigitsBackwards(end, micros / 1000000u);
    int n = 0;
    if (negative) text[n++] = '-';
    std::memcpy(text + n, first, static_cast<std::size_t>(end - first));
    n += static_cast<int>(end - first);
    text[n++] = '.';
    std::uint64_t fraction = micros % 1000000u;
    for (int i = 6; i-- > 0;) {
        text[n + i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return n + 6;
}

// The characters of the name a line takes, at most 255. Of a name written as a literal where
// the line is put together the compiler knows them, and the copy needs no search for the end.
__attribute__((always_inline)) inline std::size_t NameLength(const char* name) {
    if (name && __builtin_constant_p(__builtin_strlen(name))) {
        const std::size_t n = __builtin_strlen(name);
        return n < kLineSize - 1 ? n : kLineSize - 1;
    }
    return name ? strnlen(name, kLineSize - 1) : 0;
}

// The name and a blank, cut to 255 characters, into line; answers how many characters that is.
__attribute__((always_inline)) inline int NameAndBlank(char* line, const char* name) {
    const std::size_t n = NameLength(name);
    if (n) std::memcpy(line, name, n);
    if (n == kLineSize - 1) return static_cast<int>(n);
    line[n] = ' ';
    return static_cast<int>(n) + 1;
}

// The value text after the first n characters, cut to 255 characters in all.
inline void Finish(char* line, int n, const char* value, int valueLength) {
    const int take = valueLength < kLineSize - 1 - n ? valueLength : kLineSize - 1 - n;
    std::memcpy(line + n, value, static_cast<std::size_t>(take));
    line[n + take] = '\0';
}

// The value after the first n characters, cut to 255 characters in all: straight after them
// where the longest value fits, else through a buffer that Finish cuts.
inline void IntAfter(char* line, int n, int value) {
    if (kLineSize - n >= kIntTextRoom) {
        line[n + IntText(line + n, value)] = '\0';
        return;
    }
    char text[kIntTextRoom];
    Finish(line, n, text, IntText(text, value));
}
inline void FloatAfter(char* line, int n, float value) {
    if (kLineSize - 1 - n >= 64) {
        line[n + FloatText(line + n, value)] = '\0';
        return;
    }
    char text[64];
    Finish(line, n, text, FloatText(text, value));
}
__attribute__((always_inline)) inline void BoolAfter(char* line, int n, bool value) {
    if (kLineSize - 1 - n >= 5) {
        if (value)
            std::memcpy(line + n, "TRUE", 5);
        else
            std::memcpy(line + n, "FALSE", 6);
        return;
    }
    Finish(line, n, value ? "TRUE" : "FALSE", value ? 4 : 5);
}

// Whole lines: the name, a blank and the value. Put together where the name is a literal, the
// name is copied by its known length.
__attribute__((always_inline)) inline void IntLine(char* line, const char* name, int value) {
    IntAfter(line, NameAndBlank(line, name), value);
}
__attribute__((always_inline)) inline void FloatLine(char* line, const char* name, float value) {
    FloatAfter(line, NameAndBlank(line, name), value);
}
__attribute__((always_inline)) inline void BoolLine(char* line, const char* name, bool value) {
    BoolAfter(line, NameAndBlank(line, name), value);
}

}  // namespace signal_line
