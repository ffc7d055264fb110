/*
 * Builds one game's table from its parsed records and turns it into text. Apply changes rows
 * record by record, admits a new row or stat name only while there is room, and counts what it
 * turns away. Texts are stored as they came; Render passes them through Printable on the way out,
 * measures the results with DisplayWidth and fills each column to its widest cell. Players and
 * teams have separate rows but draw on one limited list of stat names.
 */
#include "tools/statlog/stat_table.h"

#include <algorithm>

#include "tools/statlog/utf8.h"

namespace statlog {

namespace {

// A text wider than the column is kept whole; the test also keeps the unsigned subtraction from
// wrapping. Width is counted in characters, since a byte count would fill too little after "é",
// two bytes but one character.
void Pad(std::string& out, std::string_view text, size_t width, bool right) {
    const size_t shown = DisplayWidth(text);
    const size_t fill = shown < width ? width - shown : 0;
    if (right) out.append(fill, ' ');
    out.append(text);
    if (!right) out.append(fill, ' ');
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // U+0080 to U+009F are controls too: the one-byte forms of ESC sequences (0x9B is CSI).
        const size_t n = c >= 0x80 ? Utf8Length(text, i) : 0;
        // After 0xC2 the second byte equals the code point, so this catches 0x80 to 0x9F and lets
        // 0xA0 and up through.
        const bool control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n > 0 && !control) {
            out.append(text.substr(i, n));
        } else {
            out.append(n > 0 ? n : 1, '?');
        }
        i += n > 0 ? n : 1;
    }
    return out;
}

size_t DisplayWidth(std::string_view text) {
    size_t width = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

void StatTable::SetStat(Stats& stats, std::string_view name, std::string_view value) {
    for (auto& stat : stats) {
        if (stat.first == name) {
            stat.second.assign(value);
            return;
        }
    }
    stats.emplace_back(std::string(name), std::string(value));
}

// True when the name is listed already or has just been added, so asking also spends a place. No
// name is ever given back, not even by RemovePlayer. Four are there from the start, which leaves
// 96 for others.
bool StatTable::TakeName(std::string_view name) {
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return true;
    if (names_.size() >= kMaxStatNames) return false;
    names_.emplace_back(name);
    return true;
}

template <class Value>
bool StatTable::HasRoom(const std::map<int, Value>& rows, int number) {
    return rows.size() < kMaxRows || rows.count(number) > 0;
}

void StatTable::NoteColumn(std::string_view name) {
    if (std::find(columns_.begin(), columns_.end(), name) == columns_.end()) columns_.emplace_back(name);
}

void StatTable::Apply(const StatRecord& record) {
    if (record.kind != StatRecord::kStat) return;
    const std::string_view type = record.type;
    // Handled before the limits: it needs no room, and at the limit it is what makes some. A
    // number without a row changes nothing.
    if (type == "RemovePlayer") {
        players_.erase(record.number);
        return;
    }
    // Room for the row first, then for the name: a record left out takes neither.
    const bool team = type == "UpdateTeamStat";
    if (!(team ? HasRoom(teams_, record.number) : HasRoom(players_, record.number))) {
        ++rowsLeftOut_;
        return;
    }
    if ((team || type == "UpdatePlayerStat") && !TakeName(record.statName)) {
        ++namesLeftOut_;
        return;
    }
    if (team) {
        SetStat(teams_[record.number], record.statName, record.statValue);
        return;
    }
    // Creates the row if it is missing, so a player whose AddPlayer never came still shows up.
    Row& row = players_[record.number];
    if (type == "AddPlayer") {
        row = Row();   // a new player object, even in an old number
    } else if (type == "UpdatePlayerName") {
        row.name.assign(record.name);
    } else if (type == "UpdatePlayerTeam") {
        row.team.assign(record.name);
    } else if (type == "UpdatePlayerBehavior") {
        row.mindlet.assign(record.name);
    } else if (type == "UpdatePlayerStat") {
        SetStat(row.stats, record.statName, record.statValue);
        NoteColumn(record.statName);
    }
}

// The pointer leads into the map: it holds while other players come and go, but not past this
// player's own RemovePlayer.
const StatTable::Row* StatTable::Player(int number) const {
    auto it = players_.find(number);
    return it == players_.end() ? nullptr : &it->second;
}

const std::string* StatTable::Stat(int number, const std::string& name) const {
    const Row* row = Player(number);
    if (!row) return nullptr;
    for (const auto& stat : row->stats)
        if (stat.first == name) return &stat.second;
    return nullptr;
}

std::string StatTable::Render() const {
    // Cells first, as they will be shown, then the widths.
    std::vector<std::string> heading{"#", "Name", "Team", "Mindlet"};
    for (const std::string& column : columns_) heading.push_back(Printable(column));
    std::vector<std::vector<std::string>> rows;
    for (const auto& [number, row] : players_) {
        std::vector<std::string> cells{std::to_string(number), Printable(row.name), Printable(row.team),
                                       Printable(row.mindlet)};
        for (const std::string& column : columns_) {
            std::string value;
            for (const auto& stat : row.stats)
                if (stat.first == column) value = Printable(stat.second);
            cells.push_back(value);
        }
        rows.push_back(std::move(cells));
    }
    // Measured after Printable, which can widen a text: the bytes 0xC2 0x9B count as one character
    // before it and as two marks after.
    std::vector<size_t> widths(heading.size());
    for (size_t i = 0; i < heading.size(); ++i) widths[i] = DisplayWidth(heading[i]);
    for (const auto& cells : rows)
        for (size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(cells[i]));

    std::string out;
    // Blanks at the end are cut from each line, so a player without stats ends at the last text.
    // The cutting stops at the previous line's line feed.
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += "  ";
            // Numbers and stats to the right, texts to the left.
            Pad(out, cells[i], widths[i], i == 0 || i >= 4);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    };
    line(heading);
    for (const auto& cells : rows) line(cells);
    for (const auto& [team, stats] : teams_) {
        out += "team " + std::to_string(team) + ":";
        for (const auto& stat : stats) out += "  " + Printable(stat.first) + " " + Printable(stat.second);
        out += '\n';
    }
    if (namesLeftOut_ > 0 || rowsLeftOut_ > 0) {
        out += "records left out of this table (the file has them):";
        if (namesLeftOut_ > 0)
            out += " stat names past the first " + std::to_string(kMaxStatNames) + ": " + std::to_string(namesLeftOut_) +
                   (rowsLeftOut_ > 0 ? ";" : "");
        if (rowsLeftOut_ > 0)
            out += " players or teams past the first " + std::to_string(kMaxRows) + ": " + std::to_string(rowsLeftOut_);
        out += '\n';
    }
    return out;
}

}  // namespace statlog
