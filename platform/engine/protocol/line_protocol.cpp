/*
 * Turns text into a form that fits on one protocol line and back, cuts a line into words, and
 * reads numbers strictly. EscapeText and UnescapeText are a pair: what the first writes the second
 * restores, so a change to one needs the same change in the other. The number parsers trim the
 * text, then demand that the conversion uses all that is left. No state is kept between calls, and
 * failure is told by the return value alone.
 */
#include "platform/engine/protocol/line_protocol.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace trevik::engine {

namespace {

// Trailing blanks have to go because strtod and strtol stop before them, which the parsers would
// take for garbage. Text of blanks alone becomes empty.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::string EscapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    // Unsigned matters: as signed chars, bytes from 0x80 up would be negative, pass the test below
    // 0x20 and be escaped.
    for (unsigned char c : text) {
        switch (c) {
            // Doubling the backslash keeps a typed backslash followed by n distinct from an
            // escaped line end.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

bool UnescapeText(const std::string& text, std::string* out) {
    // Cleared before the text is read, so both arguments must not be the same string. After a
    // failure it holds the part decoded so far.
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case '\\': *out += '\\'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'x': {
                // i stands on the x, so both digits exist only if i + 2 is still inside the text.
                if (i + 2 >= text.size()) return false;
                std::string hex = text.substr(i + 1, 2);
                // strtol alone would accept a sign or a blank, as in "+4".
                if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    return false;
                char* end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                if (*end != '\0') return false;
                *out += static_cast<char>(v);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

std::vector<std::string> SplitBlanks(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        // Trailing spaces leave j equal to i, which must not add an empty word.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool ParseDouble(const std::string& text, double* out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The last test is true only for NaN. On any failure *out keeps its old value.
    if (*end != '\0' || errno == ERANGE || v != v) return false;
    *out = v;
    return true;
}

bool ParseInt(const std::string& text, long* out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    // "2.5" stops at the point and fails; a value outside the range of long sets ERANGE and fails
    // too.
    if (*end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

}  // namespace trevik::engine
