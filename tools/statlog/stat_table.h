// The table of one game: a row per player (number, name, team, Mindlet and every stat it was
// sent), the teams' stats, and how the stream went.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/statlog/stat_stream.h"

namespace statlog {

class StatTable {
public:
    void Apply(const StatRecord& record);

    struct Row {
        std::string name, team, mindlet;
        std::vector<std::pair<std::string, std::string>> stats;   // in the order first sent
    };
    const std::map<int, Row>& Players() const { return players_; }
    const Row* Player(int number) const;
    const std::string* Stat(int number, const std::string& name) const;

    // The table as text lines: a heading, then a row per player by number, then the teams.
    // Every byte that could steer a terminal is shown as '?'.
    std::string Render() const;

private:
    static void SetStat(std::vector<std::pair<std::string, std::string>>& stats, std::string_view name,
                        std::string_view value);
    void NoteColumn(std::string_view name);

    std::map<int, Row> players_;
    std::map<int, std::vector<std::pair<std::string, std::string>>> teams_;
    std::vector<std::string> columns_{"kills", "deaths", "suicides", "friendly_kills"};
};

// A text fit for a terminal: every byte that is not part of a printable UTF-8 character (C0
// and C1 controls, DEL, bytes that are not UTF-8) becomes one '?'.
std::string Printable(std::string_view text);
// Characters a terminal shows for a UTF-8 text (continuation bytes take no room).
size_t DisplayWidth(std::string_view text);

}  // namespace statlog
