// A game folder of a test's own (see host_game_folder.h) with module folders to fill: the
// staged modules, the recording test modules or any file, and the recording modules' log.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "game/bot/host_tests/host_game_folder.h"

namespace module_test {

namespace fs = host_test::fs;

class ModuleFolder : public host_test::GameFolder {
public:
    // A copy of a library under Trevik/dlls/<kind>/<name>.
    void Add(const std::string& kind, const fs::path& library, const std::string& name) {
        fs::create_directories(Kind(kind));
        fs::copy_file(library, Kind(kind) / name, fs::copy_options::overwrite_existing);
    }
    // The recording module (or a variant: "without_BotRemoved") under a name.
    void AddRecording(const std::string& kind, const std::string& name, const std::string& variant = "full") {
        Add(kind, test_support::TestLibs() / "modules" / ("recording_" + variant + ".so"), name);
    }
    // The staged module of a kind: "VoskDebug" gives voskdebug.so.
    void AddShipped(const std::string& kind) {
        std::string file = kind == "VoskDebug" ? "voskdebug.so" : "voskstat.so";
        Add(kind, test_support::StagedGame() / "Trevik" / "dlls" / kind / file, file);
    }
    void AddText(const std::string& kind, const std::string& name, const std::string& text) {
        fs::create_directories(Kind(kind));
        std::ofstream(Kind(kind) / name) << text;
    }
    fs::path Kind(const std::string& kind) const { return Path() / "Trevik" / "dlls" / kind; }

    fs::path Log() const { return Path() / "modules.log"; }
    std::vector<std::string> LogLines() const { return test_support::ReadLines(Log()); }
    // The log lines that begin with `prefix`.
    std::vector<std::string> LogLines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : LogLines())
            if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
        return found;
    }
};

}  // namespace module_test
