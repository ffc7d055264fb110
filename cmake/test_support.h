// What tests of every folder ask of the build: where the staged game folder, the test
// libraries and the source tree are (test_env.cpp, linked into every test program, puts them
// in the environment unless the caller did), a folder of the running test's own, and what a
// shell command prints.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

namespace fs = std::filesystem;

// A folder named by the environment variable, else the one this build was made with.
inline fs::path FolderFromEnvironment(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    return fs::path(value && *value ? value : built);
}

inline fs::path StagedGame() { return FolderFromEnvironment("TREVIK_GAME_DIR", TREVIK_TEST_GAME_DIR); }
inline fs::path TestLibs() { return FolderFromEnvironment("TREVIK_TESTLIBS", TREVIK_TEST_TESTLIBS); }
inline fs::path SourceRoot() { return FolderFromEnvironment("TREVIK_SOURCE_ROOT", TREVIK_TEST_SOURCE_ROOT); }

// A path in the temporary folder named after `prefix`, this process and the running test,
// with nothing there: whatever an earlier run left is removed.
inline fs::path FreshTestFolder(const std::string& prefix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path path = fs::temp_directory_path() / name;
    fs::remove_all(path);
    return path;
}

// Links the staged Trevik folder's maps and data (all of it but dlls/) into folder/Trevik.
inline void LinkStagedData(const fs::path& folder) {
    fs::create_directories(folder / "Trevik");
    for (const auto& entry : fs::directory_iterator(StagedGame() / "Trevik"))
        if (entry.path().filename() != "dlls")
            fs::create_symlink(entry.path(), folder / "Trevik" / entry.path().filename());
}

// What `command` wrote to its standard output ("" when it could not start); its exit status
// (-1 when it did not exit) in *status when given.
inline std::string CommandOutput(const std::string& command, int* status = nullptr) {
    if (status) *status = -1;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    const int result = ::pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> ReadLines(const fs::path& path) { return Lines(ReadFile(path)); }

// While it lives, no file this process writes grows past `bytes`: a write beyond fails (EFBIG,
// the signal that would end the process ignored), as on a full disk, for root as for anyone.
// Keep it around the one step that should fail; the test's own reports come after.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = std::min(bytes, saved_.rlim_max);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace test_support
