// Linked into every test program: the staged folders' paths, for tests run outside CTest too.
// The modules of the staged game talk to windows and a statistics logger; a test keeps them
// away from the user's own (a private window folder, and port 0, where nothing listens)
// unless it names its own.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("TREVIK_GAME_DIR", TREVIK_TEST_GAME_DIR, 0);
        setenv("TREVIK_TESTLIBS", TREVIK_TEST_TESTLIBS, 0);
        setenv("TREVIK_SOURCE_ROOT", TREVIK_TEST_SOURCE_ROOT, 0);
        setenv("TREVIK_WINDOWS_DIR", (std::string(TREVIK_TEST_TESTLIBS) + "/windows").c_str(), 0);
        setenv("TREVIK_STAT_PORT", "0", 0);
    }
};
const TestEnvironment environment;
}  // namespace
