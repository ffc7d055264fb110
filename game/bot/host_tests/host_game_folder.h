// A game folder of a test's own: the staged server's maps and data and the tests' game library
// (linked, not copied), and a Mindlet folder holding copies of inert.so and the test Mindlets.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "cmake/test_support.h"

namespace host_test {

namespace fs = std::filesystem;
using test_support::StagedGame;
using test_support::TestLibs;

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
        MakeWithoutMindlets("trevik_host");
        const fs::path mindlets = Mindlets();
        fs::copy_file(StagedGame() / "Trevik" / "dlls" / "behavior_dlls" / "inert.so", mindlets / "inert.so");
        for (const char* lib : kTestMindlets)
            fs::copy_file(TestLibs() / (std::string(lib) + ".so"), mindlets / (std::string(lib) + ".so"));
        std::ofstream(mindlets / "not_a_library.so") << "this is text, not a library\n";
        // inert.so caught half copied in: its headers, but not all of its code
        fs::copy_file(mindlets / "inert.so", mindlets / "truncated.so");
        fs::resize_file(mindlets / "truncated.so", 4096);
    }
    // The staged maps and data and the tests' game library, and an empty Mindlet folder.
    void MakeWithoutMindlets(const std::string& prefix) {
        path_ = test_support::FreshTestFolder(prefix);
        fs::create_directories(Mindlets());
        test_support::LinkStagedData(path_);
        // the game library built for tests, which also shows the bot runtime's message queue
        fs::create_symlink(TestLibs() / "testing" / "Trevik.so", path_ / "Trevik" / "dlls" / "Trevik.so");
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
