/*
 * Recognises one line of the stat stream by eating it from the left: the type, the number element
 * that type uses, then what its shape calls for. Small helpers each take a piece off the front of
 * a shared view and report failure, so the first mismatch ends the parse. Nothing is copied: the
 * texts in the record point into the caller's line and last no longer than it does.
 */
#include "tools/statlog/stat_stream.h"

#include <climits>

namespace statlog {

namespace {

// Takes `prefix` off the front of text; false when text does not begin with it.
bool Eat(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A signed decimal number up to `close`, within int.
bool EatNumber(std::string_view& text, std::string_view close, int* number) {
    const size_t end = text.find(close);
    // An empty number is refused here, which also makes digits[0] below valid.
    if (end == std::string_view::npos || end == 0) return false;
    std::string_view digits = text.substr(0, end);
    bool negative = false;
    if (digits[0] == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    // Ten digits are enough for any int and cannot overflow the long long, so 9999999999 is read
    // whole and then fails the range test.
    if (digits.empty() || digits.size() > 10) return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    *number = static_cast<int>(value);
    // Text moves on only after success; a failed call leaves it and the number as they were.
    text.remove_prefix(end + close.size());
    return true;
}

// The rest of the line is a text and then exactly `suffix`: the text may hold anything,
// closing tags included.
bool EatLastText(std::string_view& text, std::string_view suffix, std::string_view* out) {
    // The size test comes first because the unsigned subtraction would wrap on a short text. With
    // suffix "</Name></Stat>", "a</Name>b</Name></Stat>" yields "a</Name>b".
    if (text.size() < suffix.size() || text.substr(text.size() - suffix.size()) != suffix) return false;
    *out = text.substr(0, text.size() - suffix.size());
    text = {};
    return true;
}

enum class Shape { kNumber, kName, kStat };

struct TypeShape {
    std::string_view type;
    std::string_view numberTag;
    Shape shape;
};

constexpr TypeShape kShapes[] = {
    {"AddPlayer", "Number", Shape::kNumber},
    {"RemovePlayer", "Number", Shape::kNumber},
    {"UpdatePlayerName", "Number", Shape::kName},
    {"UpdatePlayerTeam", "Number", Shape::kName},
    {"UpdatePlayerBehavior", "Number", Shape::kName},
    {"UpdatePlayerStat", "Number", Shape::kStat},
    {"UpdateTeamStat", "Team", Shape::kStat},
};

}  // namespace

// On false the record may be partly filled, so the caller must reset it before using it for
// something else.
bool ParseStatLine(std::string_view line, StatRecord* record) {
    *record = StatRecord();
    if (!Eat(line, "<Stat><Type>")) return false;
    const size_t typeEnd = line.find("</Type>");
    if (typeEnd == std::string_view::npos) return false;
    const std::string_view type = line.substr(0, typeEnd);
    line.remove_prefix(typeEnd + std::string_view("</Type>").size());
    const TypeShape* shape = nullptr;
    for (const TypeShape& candidate : kShapes)
        if (candidate.type == type) shape = &candidate;
    if (!shape) return false;

    record->kind = StatRecord::kStat;
    // Takes the table's own text, not the line's, so this one view stays valid after the line is
    // gone.
    record->type = shape->type;
    const bool team = shape->numberTag == "Team";
    if (!Eat(line, team ? "<Team>" : "<Number>") ||
        !EatNumber(line, team ? "</Team>" : "</Number>", &record->number))
        return false;
    switch (shape->shape) {
        case Shape::kNumber:
            // Nothing may stand between the number and the end of the line.
            return line == "</Stat>";
        case Shape::kName:
            return Eat(line, "<Name>") && EatLastText(line, "</Name></Stat>", &record->name);
        case Shape::kStat: {
            if (!Eat(line, "<StatName>")) return false;
            // Stat names come from the game; the value is all the rest.
            const size_t nameEnd = line.find("</StatName><StatValue>");
            if (nameEnd == std::string_view::npos) return false;
            // The first separator ends the name, so only the value can contain that sequence
            // itself.
            record->statName = line.substr(0, nameEnd);
            line.remove_prefix(nameEnd + std::string_view("</StatName><StatValue>").size());
            return EatLastText(line, "</StatValue></Stat>", &record->statValue);
        }
    }
    return false;
}

}  // namespace statlog
