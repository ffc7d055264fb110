// The map file reader: entity blocks of quoted key/value lines, "box" keys for brushes.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

// Coordinates beyond this are surely a typing error, and keep the float arithmetic exact enough.
constexpr double kMaxCoordinate = 65536.0;
// The limit counts the raw line, with its indentation and any carriage return, so a line of
// exactly 4096 bytes still passes.
constexpr size_t kMaxLineLength = 4096;

std::string Where(const std::string& name, int line) {
    return name + ":" + std::to_string(line) + ": ";
}

// Reads whitespace-separated numbers; false with `what` when a word is not a finite number.
bool ParseNumbers(const std::string& text, std::vector<float>* out, std::string* what) {
    // The vector is emptied first, so text of nothing but blanks succeeds with no numbers; callers
    // compare the count themselves. After a failure it still holds the words read before the bad
    // one.
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        std::string word = text.substr(i, j - i);
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so a stale ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        double value = std::strtod(word.c_str(), &end);
        // The end pointer must reach the end of the word, so "12abc" fails as a whole instead of
        // reading as 12. strtod accepts "nan" and "inf", hence the separate finite test.
        if (end == word.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
            *what = "bad number \"" + word + "\"";
            return false;
        }
        // The limit holds for every number parsed here, not just positions: a "spawnflags" of
        // 65536 passes and 65537 is refused.
        if (std::fabs(value) > kMaxCoordinate) {
            *what = "number out of range \"" + word + "\"";
            return false;
        }
        out->push_back(static_cast<float>(value));
        i = j;
    }
    return true;
}

// Keys whose values the engine reads as numbers, with their count of numbers.
int NumberCountOfKey(const std::string& key) {
    // Zero at the end means free text, which is stored unparsed. "box" is absent because
    // ParseMapText handles it before asking here.
    if (key == "origin" || key == "angles" || key == "rendercolor") return 3;
    if (key == "angle" || key == "rendermode" || key == "renderamt" || key == "spawnflags") return 1;
    return 0;
}

// One quoted string starting at text[*pos] == '"'; false when it is not closed.
bool ReadQuoted(const std::string& text, size_t* pos, std::string* out) {
    // There are no escapes: the next quote always ends the string. From "origin" "0 0 64" with
    // *pos at 0, the close is at 7, *out gets origin and *pos becomes 8. On failure neither output
    // changes.
    size_t close = text.find('"', *pos + 1);
    if (close == std::string::npos) return false;
    *out = text.substr(*pos + 1, close - *pos - 1);
    *pos = close + 1;
    return true;
}

void SkipBlanks(const std::string& text, size_t* pos) {
    while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t')) ++*pos;
}

}  // namespace

bool ParseMapText(const std::string& text, const std::string& nameForErrors, MapFile* out,
                  std::string* error) {
    // Everything is built in a local, so *out keeps its old content whenever parsing fails.
    MapFile result;
    std::string message;
    auto fail = [&](int line, const std::string& what) {
        if (error) *error = Where(nameForErrors, line) + what;
        return false;
    };

    bool inside = false;
    MapEntity current;
    int lineNumber = 0;
    size_t start = 0;
    // The <= lets a last line without a line end be read: its stop is text.size(), and start then
    // moves one past that and ends the loop.
    while (start <= text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        std::string line = text.substr(start, stop - start);
        start = stop + 1;
        if (stop == text.size() && line.empty()) break;   // after the last line end
        ++lineNumber;

        if (line.size() > kMaxLineLength) return fail(lineNumber, "line too long");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        size_t last = line.find_last_not_of(" \t");
        line = line.substr(first, last - first + 1);
        // Only whole-line comments exist. Two slashes inside a quoted value are kept, and a
        // comment after a value is refused as trailing text.
        if (line.compare(0, 2, "//") == 0) continue;

        if (line == "{") {
            if (inside) return fail(lineNumber, "'{' inside an entity (missing '}' before it?)");
            inside = true;
            current = MapEntity{};
            // The opening line is remembered because faults of the whole block, such as a wrong
            // class or a missing '}', are reported there.
            current.line = lineNumber;
            continue;
        }
        if (line == "}") {
            if (!inside) return fail(lineNumber, "'}' without an opening '{'");
            inside = false;
            // The class is checked at the closing brace since "classname" may stand anywhere in
            // the block. This keeps entities[0] as the one "worldspawn"; a later entity without a
            // class name is accepted.
            if (result.entities.empty()) {
                if (current.className != "worldspawn") {
                    return fail(current.line, "the first entity is \"" + current.className +
                                                  "\", it must be \"worldspawn\"");
                }
            } else if (current.className == "worldspawn") {
                return fail(current.line, "a second \"worldspawn\" entity");
            }
            result.entities.push_back(std::move(current));
            current = MapEntity{};
            continue;
        }
        if (line[0] != '"') return fail(lineNumber, "expected a quoted key, '{' or '}'");

        size_t pos = 0;
        std::string key, value;
        if (!ReadQuoted(line, &pos, &key)) return fail(lineNumber, "the key's quote is not closed");
        if (key.empty()) return fail(lineNumber, "empty key");
        SkipBlanks(line, &pos);
        if (pos >= line.size()) return fail(lineNumber, "missing value for key \"" + key + "\"");
        if (line[pos] != '"') return fail(lineNumber, "the value of \"" + key + "\" is not quoted");
        if (!ReadQuoted(line, &pos, &value)) {
            return fail(lineNumber, "the value's quote of \"" + key + "\" is not closed");
        }
        SkipBlanks(line, &pos);
        if (pos < line.size()) return fail(lineNumber, "text after the value of \"" + key + "\"");
        // This comes after the syntax checks, so a malformed line outside an entity is reported
        // for its syntax first.
        if (!inside) return fail(lineNumber, "key \"" + key + "\" outside an entity");

        std::vector<float> numbers;
        // A box goes to the entity's box list and not to its keys, and an entity may have several.
        // A bad box refuses the map in any entity, unlike the numeric keys below.
        if (key == "box") {
            if (!ParseNumbers(value, &numbers, &message)) {
                return fail(lineNumber, message + " in \"box\"");
            }
            if (numbers.size() != 6) {
                return fail(lineNumber, "\"box\" needs 6 numbers, found " +
                                            std::to_string(numbers.size()));
            }
            Box box;
            for (int axis = 0; axis < 3; ++axis) {
                // The two corners may come in any order: "64 0 0 0 32 16" gives min (0, 0, 0) and
                // max (64, 32, 16).
                box.min[axis] = std::fmin(numbers[axis], numbers[axis + 3]);
                box.max[axis] = std::fmax(numbers[axis], numbers[axis + 3]);
            }
            current.boxes.push_back(box);
            continue;
        }
        std::string valueError;
        // In entities after the first, a bad value does not stop the parse; its message is stored
        // with the key.
        if (int count = NumberCountOfKey(key); count > 0) {
            if (!ParseNumbers(value, &numbers, &message)) {
                valueError = message + " in \"" + key + "\"";
            } else if (static_cast<int>(numbers.size()) != count) {
                valueError = "\"" + key + "\" needs " + std::to_string(count) +
                             (count == 1 ? " number" : " numbers") + ", found " +
                             std::to_string(numbers.size());
            }
            // the world cannot be left out, so its bad values refuse the map
            if (!valueError.empty() && result.entities.empty()) return fail(lineNumber, valueError);
        }
        // With repeated "classname" lines the last one wins, though each stays in the key list in
        // file order.
        if (key == "classname") current.className = value;
        current.keys.push_back(MapKey{key, value, lineNumber, valueError});
    }
    if (inside) return fail(current.line, "'{' is never closed");
    if (result.entities.empty()) return fail(lineNumber > 0 ? lineNumber : 1, "no entities, the first must be \"worldspawn\"");
    *out = std::move(result);
    return true;
}

bool ParseMapFile(const std::string& path, MapFile* out, std::string* error) {
    // Binary mode leaves carriage returns in place, and ParseMapText strips them.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        if (error) *error = path + ": cannot read";
        return false;
    }
    return ParseMapText(text.str(), path, out, error);
}

}  // namespace trevik::engine
