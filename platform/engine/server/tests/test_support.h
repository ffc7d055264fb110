// Helpers of the server tests: temporary game folders and the test game library.
#pragma once

#include <string>
#include <vector>

namespace trevik::engine::testing {

// A game folder of its own under /tmp with Trevik/maps/; removed when the object goes.
class TempGame {
public:
    TempGame();
    ~TempGame();
    const std::string& Path() const { return path_; }
    // Writes Trevik/RELATIVE with this text.
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::string path_;
};

std::string TestLibrary(const std::string& name = "engine_testgame");
std::string ShippedGameDir();   // the staged game folder (shipped maps)

// A small room: floor at z 0, walls, two spawn points, a thinker, a glass brush and a few
// entities that must be refused or skipped. Line numbers are used by the tests.
extern const char* const kRoomMap;

// The line of `text` (1-based) holding `needle`, or 0.
int LineOf(const std::string& text, const std::string& needle);

}  // namespace trevik::engine::testing
