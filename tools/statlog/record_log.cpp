#include "tools/statlog/record_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "tools/statlog/utf8.h"

namespace statlog {

namespace {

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
    line_.clear();
    Format(line_, time_, game, record);
    std::fwrite(line_.data(), 1, line_.size(), file_);
}

void RecordLog::Flush() {
    if (file_) std::fflush(file_);
}

bool RecordLog::Failed() const {
    return file_ && std::ferror(file_);
}

}  // namespace statlog
