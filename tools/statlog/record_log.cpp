/*
 * Turns records of the stat stream into JSON text and appends them to a file. Open comes first,
 * then Stamp before the records that are to carry that time; Write builds each line in a reused
 * string and hands it to stdio, and Flush pushes the buffered lines out. Write errors are not
 * returned but stay on the stream until Failed is asked. Format touches neither the file nor the
 * stored time, so it works without an open log.
 */
#include "tools/statlog/record_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace statlog {

namespace {

// Length of the UTF-8 character at text[i], or 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t i) {
    // The lead byte sets the length and the smallest code point that needs it. 0x80 to 0xC1 and
    // 0xF5 up can begin no character, so they give 0.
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
    // Keeps the loop below from reading past the end when a character is cut off.
    if (i + length > text.size()) return 0;
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned int code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800)
    // and codes past the Unicode range.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Writes its comma first, so some member must already stand in the object. The name goes out
// unescaped and has to be a plain literal; the value is escaped.
void AppendField(std::string& out, const char* name, std::string_view value) {
    out += ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, value);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c >= 0x80) {
            const size_t n = Utf8Length(text, i);
            if (n > 0) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                // Steps over one byte only, so a whole character right after a stray byte is still
                // recognised.
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
                ++i;
            }
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        }
    }
    out += '"';
}

bool RecordLog::Open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // stdio uses this memory until fclose, so it must outlive file_, and setvbuf must come before
    // any write. It is one block for the whole program, so only one log may be open at a time.
    static char buffer[1 << 16];
    std::setvbuf(file_, buffer, _IOFBF, sizeof buffer);
    return true;
}

RecordLog::~RecordLog() {
    if (file_) std::fclose(file_);
}

void RecordLog::Stamp() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char seconds[24];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &utc);
    // Whole milliseconds, rounded down: 123456789 ns gives ".123Z". The text takes 24 characters
    // and its terminator, within the 32 of time_.
    std::snprintf(time_, sizeof time_, "%s.%03dZ", seconds, static_cast<int>(now.tv_nsec / 1000000));
}

void RecordLog::Format(std::string& out, const char* time, int game, const StatRecord& record) {
    out += "{\"time\":\"";
    out += time;
    out += "\",\"game\":";
    out += std::to_string(game);
    switch (record.kind) {
        case StatRecord::kStart:
            out += ",\"type\":\"start\"}\n";
            return;
        case StatRecord::kMalformed:
            out += ",\"type\":\"malformed\"";
            // The kept bytes may be fewer than were received, which is why the full length is
            // written beside them.
            AppendField(out, "raw", record.raw);
            out += ",\"length\":" + std::to_string(record.rawLength) + "}\n";
            return;
        case StatRecord::kStat:
            break;
    }
    AppendField(out, "type", record.type);
    out += record.type == "UpdateTeamStat" ? ",\"team\":" : ",\"number\":";
    out += std::to_string(record.number);
    if (record.type == "UpdatePlayerStat" || record.type == "UpdateTeamStat") {
        AppendField(out, "stat_name", record.statName);
        AppendField(out, "stat_value", record.statValue);
    } else if (record.type != "AddPlayer" && record.type != "RemovePlayer") {
        AppendField(out, "name", record.name);
    }
    out += "}\n";
}

void RecordLog::Write(int game, const StatRecord& record) {
    if (!file_) return;
    // Format only appends, so the last record has to go first; the string keeps its capacity for
    // the next one.
    line_.clear();
    Format(line_, time_, game, record);
    std::fwrite(line_.data(), 1, line_.size(), file_);
}

void RecordLog::Flush() {
    if (file_) std::fflush(file_);
}

bool RecordLog::Failed() const {
    // The stream's error mark is not cleared here, so once true this stays true.
    return file_ && std::ferror(file_);
}

}  // namespace statlog
