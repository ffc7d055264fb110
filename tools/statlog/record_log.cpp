/*
 * Formats stat records as JSON lines in a memory buffer and appends them to a file descriptor in
 * large batches. Open must succeed first: it sets the descriptor and the run time, and until then
 * Write and Flush do nothing. Stamp sets the time that later records share, Write formats into the
 * buffer, and Flush empties it to the descriptor, as does the destructor. A failed write is kept
 * as text for the caller to ask about.
 */
#include "tools/statlog/record_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tools/statlog/utf8.h"

namespace statlog {

namespace {

// Records are written in batches of about this many bytes, each batch whole records.
constexpr size_t kWriteBytes = 64 * 1024;

// Starts with a comma, so a member must already stand in the object. The name goes out unescaped;
// the value is escaped.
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
    // No step in the loop header: each branch moves i past the bytes it used, one or a whole UTF-8
    // character.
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
    fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    Stamp();
    // Needs the Stamp just before it; run_ then stays fixed while time_ moves on.
    std::memcpy(run_, time_, sizeof run_);
    struct stat file;
    regular_ = fstat(fd_, &file) == 0 && S_ISREG(file.st_mode);
    // A record cut off by an earlier run stays apart from this run's first one.
    const int reader = regular_ && file.st_size > 0 ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    // Starts as a line feed so that an empty file, a pipe or a failed read adds no separator.
    char last = '\n';
    if (reader >= 0 && pread(reader, &last, 1, file.st_size - 1) == 1 && last != '\n') pending_ = "\n";
    if (reader >= 0) close(reader);
    return true;
}

RecordLog::~RecordLog() {
    // Writes the last batch, which may be well under kWriteBytes. To learn whether that succeeds,
    // call Flush and check Failed before destruction.
    Flush();
    if (fd_ >= 0) close(fd_);
}

void RecordLog::Stamp() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char seconds[24];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds are cut, not rounded: 123999999 ns gives .123.
    std::snprintf(time_, sizeof time_, "%s.%03dZ", seconds, static_cast<int>(now.tv_nsec / 1000000));
}

void RecordLog::Format(std::string& out, const char* time, const char* run, int game, const StatRecord& record) {
    out += "{\"time\":\"";
    out += time;
    out += "\",\"run\":\"";
    out += run;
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
        // Any type not named above lands here too, with its number and name.
        AppendField(out, "name", record.name);
    }
    out += "}\n";
}

void RecordLog::Write(int game, const StatRecord& record) {
    if (fd_ < 0) return;
    Format(pending_, time_, run_, game, record);
    // Checked after a whole record is added, so a batch may exceed the limit by part of one
    // record.
    if (pending_.size() >= kWriteBytes) Flush();
}

void RecordLog::Flush() {
    if (fd_ < 0 || pending_.empty()) return;
    // The end of the file before this batch, which the cut below counts from; -1 means no cutting
    // back.
    const off_t start = regular_ ? lseek(fd_, 0, SEEK_END) : -1;
    size_t done = 0;
    int code = 0;
    while (done < pending_.size()) {
        const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 counts as an I/O error, or the loop might never end.
            code = n < 0 ? errno : EIO;
            break;
        }
    }
    if (code != 0) {
        // A write cut short (a full disk, a size limit) leaves the start of a record: cut the
        // file back to the end of the last whole one. Should even that fail, the next run
        // starts on a line of its own.
        const size_t last = std::string_view(pending_).substr(0, done).rfind('\n');
        // With "A\nBC\n" pending and 3 bytes written, last is 1 and whole is 2, so the cut drops
        // just the "B".
        const size_t whole = last == std::string_view::npos ? 0 : last + 1;
        if (start >= 0 && whole < done) {
            [[maybe_unused]] const int cut = ftruncate(fd_, start + static_cast<off_t>(whole));
        }
        // Keeps the first failure; later ones don't replace it.
        if (error_.empty()) error_ = std::strerror(code);
    }
    // Also after a failure: the unwritten records are dropped, so the buffer can't grow without
    // end, and the next Flush tries only newer ones.
    pending_.clear();
}

}  // namespace statlog
