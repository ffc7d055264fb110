// The file of every line received, as JSON Lines: one object per line with the time it came
// ("2026-05-01T12:00:00.123Z", UTC), the run (the time this logger started, alike), the game
// (the connection, counted from 1 in each run), the type ("start", "malformed" or the line's
// own type) and the line's fields.
#pragma once

#include <string>
#include <string_view>

#include "tools/statlog/stat_stream.h"

namespace statlog {

class RecordLog {
public:
    // Appends to path, on a line of its own when the file ends in part of one; the run is now.
    // False with `error` set when it cannot be opened.
    bool Open(const std::string& path, std::string* error);
    ~RecordLog();
    // The time the next records carry: now.
    void Stamp();
    void Write(int game, const StatRecord& record);
    // Writes the records so far. The file only ever takes whole records: one that a failed
    // write began is taken back.
    void Flush();
    // A write of the file failed; Error() tells why.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // One record as a JSON object and a line feed (times as given).
    static void Format(std::string& out, const char* time, const char* run, int game, const StatRecord& record);

private:
    int fd_ = -1;
    bool regular_ = false;   // a file that can be cut back; not a pipe or a terminal
    char time_[32] = "";
    char run_[32] = "";
    std::string pending_;   // whole records not yet written
    std::string error_;
};

// A JSON string of bytes: UTF-8 passes, quote and backslash and control bytes are escaped, and
// a byte that is no part of a UTF-8 character is read as Latin-1 ("\u00e9").
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace statlog
