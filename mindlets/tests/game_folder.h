// A private game folder for one test: a temporary directory, made the working directory, into
// which a fake game library is staged as Trevik/dlls/Trevik.so and loaded, as the server's
// folder holds it and the server runs it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cmake/test_support.h"
#include "platform/os/library.h"

class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "trevik-mindlet-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }

    void TearDown() override {
        ReleaseGame();
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static std::string TestLib(const std::string& name) {
        return (test_support::TestLibs() / (name + ".so")).string();
    }
    static std::string Mindlet(const std::string& name) {
        return (test_support::StagedGame() / "Trevik/dlls/behavior_dlls" / (name + ".so")).string();
    }

    // Copies testlibs/<fake>.so to Trevik/dlls/Trevik.so here and, unless told not to, loads
    // it as the server would; answers its absolute path.
    std::string StageGame(const std::string& fake = "fake_game_sensors", bool load = true) {
        std::filesystem::path dlls = folder_ / "Trevik" / "dlls";
        std::filesystem::create_directories(dlls);
        std::filesystem::copy_file(TestLib(fake), dlls / "Trevik.so",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string path = (dlls / "Trevik.so").string();
        if (load) {
            game_ = trevik::os::LoadLibrary(path);
            EXPECT_NE(game_, nullptr) << path;
        }
        return path;
    }
    // The server's load of the game library ends.
    void ReleaseGame() {
        if (game_) trevik::os::FreeLibrary(game_);
        game_ = nullptr;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

private:
    trevik::os::LibraryHandle game_ = nullptr;
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};
