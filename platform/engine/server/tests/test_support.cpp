/*
 * Gives the server tests throwaway game folders, library paths and a ready-made map. A TempGame
 * owns one unique directory: the constructor makes it, Write puts files below its Trevik folder,
 * and the destructor deletes the whole tree. TestLibrary falls back on ShippedGameDir, so both
 * depend on the environment or the current directory. LineOf turns a piece of map text into a line
 * number.
 */
#include "platform/engine/server/tests/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace trevik::engine::testing {

TempGame::TempGame() {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a string literal pointer.
    char tmpl[] = "/tmp/trevik-engine-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::filesystem::create_directories(path_ + "/Trevik/maps");
}

TempGame::~TempGame() {
    // With an error code remove_all reports failure here and doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempGame::Write(const std::string& relative, const std::string& text) const {
    std::string full = path_ + "/Trevik/" + relative;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
}

std::string ShippedGameDir() {
    const char* dir = std::getenv("TREVIK_GAME_DIR");
    // A variable that is set but empty counts as unset.
    if (dir && *dir) return dir;
    return std::filesystem::current_path().string();   // tests run in the game folder
}

std::string TestLibrary(const std::string& name) {
    const char* dir = std::getenv("TREVIK_TESTLIBS");
    if (dir && *dir) return std::string(dir) + "/" + name + ".so";
    // beside the game folder in the build tree
    return ShippedGameDir() + "/../testlibs/" + name + ".so";
}

const char* const kRoomMap = R"MAP(// a room for the engine tests
{
"classname" "worldspawn"
"message" "Room"
"box" "-256 -256 -16 256 256 0"
"box" "-256 -256 0 -240 256 128"
"box" "240 -256 0 256 256 128"
"box" "-240 -256 0 240 -240 128"
"box" "-240 240 0 240 256 128"
"box" "-256 -256 128 256 256 144"
}
{
"classname" "info_player_deathmatch"
"origin" "-150 -150 36"
}
{
"classname" "info_player_deathmatch"
"origin" "150 150 36"
}
{
"classname" "testgame_thinker"
"origin" "0 0 64"
}
{
"classname" "testgame_thinker"
"origin" "0 0 80"
"spawnflags" "1"
}
{
"classname" "testgame_brush"
"rendermode" "2"
"box" "100 -50 0 110 50 100"
}
{
"classname" "monster_unknown"
"origin" "0 0 0"
}
{
"classname" "monster_unknown"
"origin" "10 0 0"
}
{
"classname" "item_healthkit"
"origin" "-50 0 0"
"testgame_bad" "1"
}
{
"classname" "testgame_badspawn"
"origin" "0 50 0"
}
{
"classname" "item_healthkit"
"origin" "-100 -150 0"
}
)MAP";

int LineOf(const std::string& text, const std::string& needle) {
    int line = 1;
    size_t start = 0;
    // At start == size the empty last line is still examined. For "a\nb" and "b", start goes from
    // 0 to 2 and the answer is 2.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (l.find(needle) != std::string::npos) return line;
        if (nl == std::string::npos) break;
        start = nl + 1;
        ++line;
    }
    return 0;
}

}  // namespace trevik::engine::testing
