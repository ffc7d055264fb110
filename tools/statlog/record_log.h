// The file of every line received, as JSON Lines: one object per line with the time it came
// ("2026-05-01T12:00:00.123Z", UTC), the game (the connection, counted from 1), the type
// ("start", "malformed" or the line's own type) and the line's fields.
#pragma once

#include <cstdio>
#include <string>

#include "tools/statlog/stat_stream.h"

namespace statlog {

class RecordLog {
public:
    // Appends to path; false with `error` set when it cannot be opened.
    bool Open(const std::string& path, std::string* error);
    ~RecordLog();
    // The time the next records carry: now.
    void Stamp();
    void Write(int game, const StatRecord& record);
    void Flush();
    // A write or flush of the file failed.
    bool Failed() const;

    // One record as a JSON object and a line feed (time as given).
    static void Format(std::string& out, const char* time, int game, const StatRecord& record);

private:
    FILE* file_ = nullptr;
    char time_[32] = "";
    std::string line_;
};

// A JSON string of bytes: UTF-8 passes, quote and backslash and control bytes are escaped, and
// a byte that is no part of a UTF-8 character is read as Latin-1 ("\u00e9").
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace statlog
