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

// "%d" of v into text (at least 12 characters); answers the length.
inline int IntText(char* text, int v) {
    char digits[12];
    char* end = digits + sizeof digits;
    const std::uint64_t magnitude = v < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                          : static_cast<std::uint64_t>(v);
    char* first = DigitsBackwards(end, magnitude);
    int n = 0;
    if (v < 0) text[n++] = '-';
    std::memcpy(text + n, first, static_cast<std::size_t>(end - first));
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

// The name and a blank, cut to 255 characters, into line; answers how many characters that is.
inline int NameAndBlank(char* line, const char* name) {
    const std::size_t n = name ? strnlen(name, kLineSize - 1) : 0;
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

// Each writes the value straight after the name where the longest value fits, else through a
// buffer that Finish cuts.
inline void IntLine(char* line, const char* name, int value) {
    const int n = NameAndBlank(line, name);
    if (kLineSize - 1 - n >= 12) {
        line[n + IntText(line + n, value)] = '\0';
        return;
    }
    char text[16];
    Finish(line, n, text, IntText(text, value));
}
inline void FloatLine(char* line, const char* name, float value) {
    const int n = NameAndBlank(line, name);
    if (kLineSize - 1 - n >= 64) {
        line[n + FloatText(line + n, value)] = '\0';
        return;
    }
    char text[64];
    Finish(line, n, text, FloatText(text, value));
}
inline void BoolLine(char* line, const char* name, bool value) {
    Finish(line, NameAndBlank(line, name), value ? "TRUE" : "FALSE", value ? 4 : 5);
}

}  // namespace signal_line
