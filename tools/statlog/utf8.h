// UTF-8 as the logger reads player texts: a text is only bytes, and each place in it either
// starts a whole, well-formed character or does not.
#pragma once

#include <cstddef>
#include <string_view>

namespace statlog {

// Length of the UTF-8 character of two or more bytes at text[i], or 0 when the bytes there are
// not one (a lone byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
inline size_t Utf8Length(std::string_view text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    unsigned int min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    unsigned int code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace statlog
