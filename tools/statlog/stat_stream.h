// Reading the stat stream: "start", then lines "<Stat><Type>TYPE</Type>...</Stat>" each ending
// in a line feed. Texts inside the elements are not escaped, so the parser goes by the known
// shape of each type and takes a text as all that lies between its fixed neighbours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace statlog {

struct StatRecord {
    enum Kind { kStart, kStat, kMalformed };
    Kind kind = kStat;
    std::string_view type;        // "AddPlayer", "UpdatePlayerStat", ...
    int number = 0;               // the player, or the team of "UpdateTeamStat"
    std::string_view name;        // the Name element
    std::string_view statName;
    std::string_view statValue;
    std::string_view raw;         // a malformed line as received (cut to kMaxKeptRaw)
    size_t rawLength = 0;         // its full length
};

// A line longer than this is malformed and is not kept beyond its first kMaxKeptRaw bytes.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
inline constexpr size_t kMaxKeptRaw = 1024;

// Parses one line (without its line feed). False for a line of no known type and shape.
bool ParseStatLine(std::string_view line, StatRecord* record);

// The records of one connection's bytes, in order, handed to a sink. Views in a record stay
// valid only during the sink's call.
class StreamReader {
public:
    template <class Sink>
    void Feed(const char* data, size_t size, Sink&& sink);
    // End of the stream: bytes after the last line feed are a line cut off (malformed).
    template <class Sink>
    void Finish(Sink&& sink);

    size_t Lines() const { return lines_; }
    size_t Malformed() const { return malformed_; }

private:
    template <class Sink>
    void Line(std::string_view line, size_t fullLength, Sink&& sink);

    bool startDone_ = false;
    std::string head_;      // the first bytes, until they show whether "start" opens the stream
    std::string partial_;   // a line still open at the end of the last feed
    size_t partialLength_ = 0;
    size_t lines_ = 0;
    size_t malformed_ = 0;
};

template <class Sink>
void StreamReader::Line(std::string_view line, size_t fullLength, Sink&& sink) {
    ++lines_;
    if (!line.empty() && line.back() == '\r' && fullLength == line.size()) {
        line.remove_suffix(1);
        --fullLength;
    }
    StatRecord record;
    if (fullLength <= kMaxLineBytes && ParseStatLine(line, &record)) {
        sink(record);
        return;
    }
    ++malformed_;
    record = StatRecord();
    record.kind = StatRecord::kMalformed;
    record.raw = line.substr(0, kMaxKeptRaw);
    record.rawLength = fullLength;
    sink(record);
}

template <class Sink>
void StreamReader::Feed(const char* data, size_t size, Sink&& sink) {
    static constexpr std::string_view kStart = "start";
    if (!startDone_) {
        const size_t take = std::min(size, kStart.size() - head_.size());
        head_.append(data, take);
        if (kStart.compare(0, head_.size(), head_) == 0 && head_.size() < kStart.size()) return;
        startDone_ = true;
        if (head_ == kStart) {
            StatRecord record;
            record.kind = StatRecord::kStart;
            sink(record);
            data += take;
            size -= take;
        } else {
            // No "start": the bytes seen so far begin the first line.
            const std::string seen = head_.substr(0, head_.size() - take);
            partial_ = seen;
            partialLength_ = seen.size();
        }
    }
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t chunk = end ? static_cast<size_t>(end - data) : size;
        if (partialLength_ == 0 && end) {
            Line(std::string_view(data, chunk), chunk, sink);   // the common case: no copy
        } else {
            const size_t room = partial_.size() < kMaxLineBytes + 1 ? kMaxLineBytes + 1 - partial_.size() : 0;
            partial_.append(data, std::min(chunk, room));
            partialLength_ += chunk;
            if (end) {
                Line(std::string_view(partial_).substr(0, std::min(partial_.size(), partialLength_)),
                     partialLength_, sink);
                partial_.clear();
                partialLength_ = 0;
            }
        }
        if (!end) break;
        data = end + 1;
        size -= chunk + 1;
    }
}

template <class Sink>
void StreamReader::Finish(Sink&& sink) {
    if (!startDone_ && !head_.empty()) {
        partial_ = head_;
        partialLength_ = head_.size();
        startDone_ = true;
    }
    if (partialLength_ == 0) return;
    ++lines_;
    ++malformed_;
    StatRecord record;
    record.kind = StatRecord::kMalformed;
    record.raw = std::string_view(partial_).substr(0, kMaxKeptRaw);
    record.rawLength = partialLength_;
    sink(record);
    partial_.clear();
    partialLength_ = 0;
}

}  // namespace statlog
