// A game folder of a test's own: the staged server's maps, data and game library (linked, not
// copied), and a Mindlet folder holding copies of inert.so and the test Mindlets.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace host_test {

namespace fs = std::filesystem;

inline fs::path StagedGame() {
    const char* game = std::getenv("TREVIK_GAME_DIR");
    return game ? fs::path(game) : fs::path(TREVIK_TEST_GAME_DIR);
}

inline fs::path TestLibs() {
    const char* libs = std::getenv("TREVIK_TESTLIBS");
    return libs ? fs::path(libs) : fs::path(TREVIK_TEST_TESTLIBS);
}

inline const char* const kTestMindlets[] = {
    "mindlet_probe", "mindlet_turning_flag0", "mindlet_turning_flag1", "mindlet_create_fails",
    "mindlet_without_CreateMindlet", "mindlet_without_RemoveMindlet", "mindlet_without_Think",
    "mindlet_without_GetRotate", "mindlet_without_GetTranslate", "mindlet_without_GetStrafe",
    "mindlet_without_GetPitch", "mindlet_without_GetShoot", "mindlet_without_GetJump",
    "mindlet_without_GetDuck", "mindlet_without_GetSecondShoot", "mindlet_without_GetWeapon",
    "mindlet_without_GetReload", "mindlet_without_GetUse",
};

// Made in the temporary folder, named after the process and the running test; removed by
// Remove().
class GameFolder {
public:
    void Make() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("trevik_host_") + std::to_string(::getpid()) + "_" +
                           test->test_suite_name() + "_" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        const fs::path staged = StagedGame() / "Trevik";
        fs::create_directories(path_ / "Trevik" / "dlls" / "behavior_dlls");
        for (const auto& entry : fs::directory_iterator(staged))
            if (entry.path().filename() != "dlls")
                fs::create_symlink(entry.path(), path_ / "Trevik" / entry.path().filename());
        // the game library built for tests, which also shows the bot runtime's message queue
        fs::create_symlink(TestLibs() / "testing" / "Trevik.so", path_ / "Trevik" / "dlls" / "Trevik.so");
        const fs::path mindlets = path_ / "Trevik" / "dlls" / "behavior_dlls";
        fs::copy_file(staged / "dlls" / "behavior_dlls" / "inert.so", mindlets / "inert.so");
        for (const char* lib : kTestMindlets)
            fs::copy_file(TestLibs() / (std::string(lib) + ".so"), mindlets / (std::string(lib) + ".so"));
        std::ofstream(mindlets / "not_a_library.so") << "this is text, not a library\n";
        // inert.so caught half copied in: its headers, but not all of its code
        fs::copy_file(mindlets / "inert.so", mindlets / "truncated.so");
        fs::resize_file(mindlets / "truncated.so", 4096);
    }
    void Remove() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    const fs::path& Path() const { return path_; }
    fs::path Mindlets() const { return path_ / "Trevik" / "dlls" / "behavior_dlls"; }

private:
    fs::path path_;
};

}  // namespace host_test
