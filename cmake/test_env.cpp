// Linked into every test program: the staged folders' paths, for tests run outside CTest too.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("TREVIK_GAME_DIR", TREVIK_TEST_GAME_DIR, 0);
        setenv("TREVIK_TESTLIBS", TREVIK_TEST_TESTLIBS, 0);
        setenv("TREVIK_SOURCE_ROOT", TREVIK_TEST_SOURCE_ROOT, 0);
    }
};
const TestEnvironment environment;
}  // namespace
