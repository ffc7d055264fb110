// The table of one game: a row per player (number, name, team, Mindlet and every stat it was
// sent), the teams' stats, and how the stream went.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/statlog/stat_stream.h"

namespace statlog {

// What one game's table keeps at most, whatever its stream sends (the file keeps every record):
// stat names, players' and teams' together, and rows of players and of teams.
inline constexpr size_t kMaxStatNames = 100;
inline constexpr size_t kMaxRows = 100;

class StatTable {
public:
    // A record that would take a stat name or a row past its limit is left out, and counted.
    void Apply(const StatRecord& record);

    struct Row {
        std::string name, team, mindlet;
        std::vector<std::pair<std::string, std::string>> stats;   // in the order first sent
    };
    const std::map<int, Row>& Players() const { return players_; }
    const Row* Player(int number) const;
    const std::string* Stat(int number, const std::string& name) const;

    // The table as text lines: a heading, then a row per player by number, then the teams,
    // then a line on what was left out, if anything. Every byte that could steer a terminal
    // is shown as '?'.
    std::string Render() const;

private:
    using Stats = std::vector<std::pair<std::string, std::string>>;
    static void SetStat(Stats& stats, std::string_view name, std::string_view value);
    bool TakeName(std::string_view name);
    // The number has a row, or there is room for one.
    template <class Value>
    static bool HasRoom(const std::map<int, Value>& rows, int number);
    void NoteColumn(std::string_view name);

    std::map<int, Row> players_;
    std::map<int, Stats> teams_;
    std::vector<std::string> names_{"kills", "deaths", "suicides", "friendly_kills"};   // every stat name taken
    std::vector<std::string> columns_{names_};                                          // the players' ones
    size_t namesLeftOut_ = 0, rowsLeftOut_ = 0;   // records
};

// A text fit for a terminal: every byte that is not part of a printable UTF-8 character (C0
// and C1 controls, DEL, bytes that are not UTF-8) becomes one '?'.
std::string Printable(std::string_view text);
// Characters a terminal shows for a UTF-8 text (continuation bytes take no room).
size_t DisplayWidth(std::string_view text);

}  // namespace statlog
