#include "platform/os/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/tests/temp_folder.h"

namespace {

using trevik::os::FindSymbol;
using trevik::os::FreeLibrary;
using trevik::os::LibraryHandle;
using trevik::os::LoadLibrary;

std::string TestLib(const std::string& name) {
  const char* folder = getenv("TREVIK_TESTLIBS");
  return std::string(folder && *folder ? folder : TREVIK_OS_TESTLIBS) + "/" + name + ".so";
}

// Asks the dynamic loader, without loading, whether the file is still mapped.
bool Mapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

int Call(LibraryHandle library, const char* name) {
  auto function = reinterpret_cast<int (*)()>(FindSymbol(library, name));
  return function ? function() : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OsLibrary : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TREVIK_DETACH_TRACE", trace_.c_str(), 1); }
  void TearDown() override { unsetenv("TREVIK_DETACH_TRACE"); }
  TempFolder folder_;
  std::string trace_ = folder_ / "trace.txt";
};

TEST_F(OsLibrary, LoadFindSymbolRelease) {
  for (const char* name : {"os_attach_yes", "os_attach_plain"}) {
    SCOPED_TRACE(name);
    std::string path = TestLib(name);
    std::string error;
    LibraryHandle library = LoadLibrary(path, &error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_TRUE(Mapped(path));
    EXPECT_EQ(Call(library, "TestCounter"), 1);
    EXPECT_EQ(FindSymbol(library, "NoSuchExport"), nullptr);
    EXPECT_EQ(FindSymbol(library, ""), nullptr);
    FreeLibrary(library);
    EXPECT_FALSE(Mapped(path));
  }
}

TEST_F(OsLibrary, AttachRunsOnceAndDetachBeforeLastRelease) {
  std::string path = TestLib("os_attach_yes");
  LibraryHandle first = LoadLibrary(path);
  ASSERT_NE(first, nullptr);
  LibraryHandle second = LoadLibrary(path);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Call(first, "TestAttachCount"), 1);
  // Both handles reach one module: the static counter is shared.
  EXPECT_EQ(Call(first, "TestCounter"), 1);
  EXPECT_EQ(Call(second, "TestCounter"), 2);

  FreeLibrary(first);
  EXPECT_TRUE(Mapped(path));
  EXPECT_EQ(ReadAll(trace_), "");
  EXPECT_EQ(Call(second, "TestCounter"), 3);

  FreeLibrary(second);
  EXPECT_FALSE(Mapped(path));
  EXPECT_EQ(ReadAll(trace_), "detach counter=3\n");
}

TEST_F(OsLibrary, ReloadStartsWithFreshStaticData) {
  std::string path = TestLib("os_attach_yes");
  LibraryHandle library = LoadLibrary(path);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Call(library, "TestCounter"), 1);
  EXPECT_EQ(Call(library, "TestCounter"), 2);
  FreeLibrary(library);

  library = LoadLibrary(path);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Call(library, "TestAttachCount"), 1);
  EXPECT_EQ(Call(library, "TestCounter"), 1);
  FreeLibrary(library);
  EXPECT_EQ(ReadAll(trace_), "detach counter=2\ndetach counter=1\n");
}

TEST_F(OsLibrary, AttachAnsweringZeroFailsAndReleases) {
  std::string path = TestLib("os_attach_no");
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    EXPECT_EQ(LoadLibrary(path, &error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(Mapped(path));
  }
  // A failed attach is not followed by a detach.
  EXPECT_EQ(ReadAll(trace_), "");
}

TEST_F(OsLibrary, BadPathsFailCleanly) {
  std::ofstream(folder_ / "junk.so") << "not a library";
  struct Case {
    std::string path;
    const char* expect;  // part of the error text
  };
  const Case cases[] = {
      {"", "no library path"},
      {folder_ / "missing.so", "missing.so"},
      {folder_ / "junk.so", "junk.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(LoadLibrary(c.path, &error), nullptr);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
  EXPECT_EQ(LoadLibrary("", nullptr), nullptr);
  // Releasing or looking into something never loaded is harmless.
  FreeLibrary(nullptr);
  int notALibrary = 0;
  FreeLibrary(&notALibrary);
  EXPECT_EQ(FindSymbol(nullptr, "TestCounter"), nullptr);
  EXPECT_EQ(FindSymbol(&notALibrary, "TestCounter"), nullptr);
}

}  // namespace
