/*
 * Breaks console text down in two stages: SplitCommands cuts it into trimmed commands, and
 * Tokenize cuts one command into words plus the raw text after the first word. Both stages respect
 * double quotes, and SplitCommands leaves the quotes in place because Tokenize needs them. The
 * remaining functions escape text for one line and parse whole-string numbers. Nothing is
 * remembered between calls.
 */
#include "platform/engine/server/console.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace trevik::engine {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (IsBlank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

}  // namespace

// Turns `say "a;b";kill` into `say "a;b"` and `kill`: the first semicolon is inside quotes, the
// second is not.
std::vector<std::string> SplitCommands(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    auto flush = [&] {
        std::string piece = Trim(current);
        if (!piece.empty()) out.push_back(piece);
        current.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // Without the reset, one unclosed quote would keep the semicolons of later lines from
            // separating commands.
            quoted = false;   // a line end always ends a command
            flush();
        } else if (c == ';' && !quoted) {
            flush();
        } else {
            if (c == '"') quoted = !quoted;
            current += c;
        }
    }
    // The last command usually has no line end or semicolon after it.
    flush();
    return out;
}

// For `say "a b" c // note` the words are say, a b and c, while args becomes `"a b" c` with its
// quotes kept. An empty or comment-only line gives no words, which callers must check before
// reading words[0].
CommandLine Tokenize(const std::string& line) {
    CommandLine cmd;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        if (line[i] == '/' && i + 1 < n && line[i + 1] == '/') break;
        // One word stored means i is at the start of the second, so this is set at most once.
        if (cmd.words.size() == 1) cmd.args = Trim(line.substr(i));
        std::string word;
        if (line[i] == '"') {
            // Reads up to the next quote or, if none follows, the end of the line. Two quotes
            // together give an empty word, which still counts.
            ++i;
            while (i < n && line[i] != '"') word += line[i++];
            if (i < n) ++i;   // closing quote
        } else {
            while (i < n && !IsBlank(line[i])) {
                // A comment may follow a word directly: "map//x" gives just "map", and the outer
                // loop then stops at the slashes.
                if (line[i] == '/' && i + 1 < n && line[i + 1] == '/') break;
                word += line[i++];
            }
        }
        cmd.words.push_back(word);
    }
    // a comment after the arguments is not part of them
    size_t comment = std::string::npos;
    // Quotes are tracked again because args is raw text, where a "//" inside quotes must survive.
    bool quoted = false;
    // Written as k + 1 < size because size - 1 would wrap around for empty args.
    for (size_t k = 0; k + 1 < cmd.args.size(); ++k) {
        if (cmd.args[k] == '"') quoted = !quoted;
        if (!quoted && cmd.args[k] == '/' && cmd.args[k + 1] == '/') {
            comment = k;
            break;
        }
    }
    if (comment != std::string::npos) cmd.args = Trim(cmd.args.substr(0, comment));
    return cmd;
}

std::string EscapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Room for a backslash, x, two digits and the terminator.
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

// False for a backslash at the end, an unknown letter or bad hex digits; *out then holds only the
// part before the break.
bool UnescapeText(const std::string& text, std::string* out) {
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
                if (i + 2 >= text.size()) return false;
                std::string hex = text.substr(i + 1, 2);
                if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    return false;
                char* end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                if (*end != '\0') return false;
                *out += static_cast<char>(v);
                // Moves to the second digit; the loop's own step then passes it.
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

bool ParseDouble(const std::string& text, double* out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    // Cleared because strtod leaves errno alone on success, and an old ERANGE would reject a good
    // number.
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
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
    // Text with no digits fails here as well, since strtol then leaves end at the first character.
    // *out is written only on success.
    if (*end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

}  // namespace trevik::engine
