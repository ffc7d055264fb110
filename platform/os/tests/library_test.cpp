/*
 * Drives the library loader with small test libraries and checks the outcome from outside, by
 * asking the dynamic loader whether a file is still mapped. Call reaches the exports of a test
 * library, whose counters live in its static data and so show whether two handles share a module
 * or a reload began anew. A library's detach writes to the trace file that the fixture names in
 * the environment, which makes its moment visible. Loads have to be matched by releases, or the
 * Mapped checks would see a module that is still held.
 */
#include "platform/os/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/os/tests/temp_folder.h"

namespace {

using trevik::os::FindSymbol;
using trevik::os::FreeLibrary;
using trevik::os::LibraryHandle;
using trevik::os::LoadLibrary;

std::string TestLib(const std::string& name) {
  // The environment variable wins when it is set and not empty; otherwise the folder compiled in
  // is used.
  const char* folder = getenv("TREVIK_TESTLIBS");
  return std::string(folder && *folder ? folder : TREVIK_OS_TESTLIBS) + "/" + name + ".so";
}

// Asks the dynamic loader, without loading, whether the file is still mapped.
bool Mapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  // A successful RTLD_NOLOAD call also raises the module's count. Without this dlclose the check
  // itself would keep the library mapped.
  dlclose(handle);
  return true;
}

// -1 stands for an export that was not found; the test counters start at 0 and only grow, so they
// cannot be mistaken for it.
int Call(LibraryHandle library, const char* name) {
  auto function = reinterpret_cast<int (*)()>(FindSymbol(library, name));
  return function ? function() : -1;
}

// A file that does not exist reads as "". The tests use that as "no detach so far", because the
// trace file is first created by a detach.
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
  // Has to stay above trace_, which is built from it: members are initialised in the order of
  // declaration.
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
    // 1 also shows that the module was loaded anew; one left mapped earlier would go on counting.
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
  // The handle is the same, yet both loads count, so two releases are needed below.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Call(first, "TestAttachCount"), 1);
  // Both handles reach one module: the static counter is shared.
  EXPECT_EQ(Call(first, "TestCounter"), 1);
  EXPECT_EQ(Call(second, "TestCounter"), 2);

  FreeLibrary(first);
  EXPECT_TRUE(Mapped(path));
  // The detach belongs to the last release, so nothing is written while the second load holds the
  // module.
  EXPECT_EQ(ReadAll(trace_), "");
  EXPECT_EQ(Call(second, "TestCounter"), 3);

  FreeLibrary(second);
  EXPECT_FALSE(Mapped(path));
  // The calls above left the counter at 3, and the line shows that the detach ran once, with the
  // static data still in place.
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
  // The trace is appended to, so both lives of the module show in order: two calls before the
  // first release, one before the second.
  EXPECT_EQ(ReadAll(trace_), "detach counter=2\ndetach counter=1\n");
}

TEST_F(OsLibrary, AttachAnsweringZeroFailsAndReleases) {
  std::string path = TestLib("os_attach_no");
  // The second attempt would end differently if the first had left the module mapped or recorded
  // as loaded.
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
  // The error text is optional: a null pointer must be accepted on the failure path too.
  EXPECT_EQ(LoadLibrary("", nullptr), nullptr);
  // Releasing or looking into something never loaded is harmless.
  FreeLibrary(nullptr);
  // Its address is a non-null value that LoadLibrary did not hand out. The release must ignore it
  // and the lookup must answer null.
  int notALibrary = 0;
  FreeLibrary(&notALibrary);
  EXPECT_EQ(FindSymbol(nullptr, "TestCounter"), nullptr);
  EXPECT_EQ(FindSymbol(&notALibrary, "TestCounter"), nullptr);
}

// The library that defines an export is found among those already loaded, whatever path
// loaded it, and counted like any other load; nothing that is only on disk is taken.
TEST_F(OsLibrary, LoadLibraryDefiningTakesOnlyWhatIsLoaded) {
  const std::string copy = folder_ / "elsewhere.so";
  std::filesystem::copy_file(TestLib("os_attach_plain"), copy);
  std::string error;
  // At this point the copy exists only on disk, so the search has to fail and must not map it.
  EXPECT_EQ(trevik::os::LoadLibraryDefining("TestCounter", &error), nullptr);
  EXPECT_NE(error.find("TestCounter"), std::string::npos) << error;
  EXPECT_FALSE(Mapped(copy));

  LibraryHandle loaded = LoadLibrary(copy);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Call(loaded, "TestCounter"), 1);
  LibraryHandle found = trevik::os::LoadLibraryDefining("TestCounter");
  EXPECT_EQ(found, loaded);
  // The count goes on from the call through the other handle, which proves that both reach one
  // module.
  EXPECT_EQ(Call(found, "TestCounter"), 2);
  EXPECT_EQ(trevik::os::LoadLibraryDefining("NoSuchExport"), nullptr);
  FreeLibrary(loaded);
  EXPECT_TRUE(Mapped(copy)) << "the second load holds it";
  FreeLibrary(found);
  EXPECT_FALSE(Mapped(copy));
  EXPECT_EQ(trevik::os::LoadLibraryDefining(""), nullptr);
  EXPECT_EQ(trevik::os::LoadLibraryDefining(nullptr), nullptr);
}

// Where the file's loadable contents end: the furthest byte any program header covers.
size_t SegmentsEnd(const std::string& bytes) {
  ElfW(Ehdr) header;
  // Copied out because the bytes of a string need not be aligned for ELF structures. Nothing is
  // checked here: the input must be a complete ELF file with this machine's word size.
  std::memcpy(&header, bytes.data(), sizeof header);
  size_t end = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    // A segment at offset 8192 with 600 bytes in the file ends at 8792. p_filesz is used and not
    // p_memsz, whose extra zero-filled bytes are not stored in the file.
    end = std::max<size_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

// A library being copied in, or damaged: the loader must refuse it with a message, never map
// past the end of the file (which kills the process with SIGBUS).
TEST_F(OsLibrary, OnlyACompleteSharedObjectOfThisMachineLoads) {
  const std::string bytes = ReadAll(TestLib("os_attach_plain"));
  ASSERT_GT(bytes.size(), sizeof(ElfW(Ehdr)));
  const size_t segmentsEnd = SegmentsEnd(bytes);
  // The case that keeps only the first 4096 bytes can fail to load only if the segments reach
  // further than that.
  ASSERT_GT(segmentsEnd, 4096u);
  using Edit = std::function<std::string(std::string)>;
  // An edit takes the bytes by value and returns a changed copy, so the original serves all cases
  // unaltered.
  auto cut = [](size_t length) -> Edit { return [=](std::string b) { return b.substr(0, length); }; };
  auto patch = [](size_t offset, const void* value, size_t size) -> Edit {
    return [=](std::string b) {
      std::memcpy(b.data() + offset, value, size);
      return b;
    };
  };
  ElfW(Half) ownMachine;
  std::memcpy(&ownMachine, bytes.data() + offsetof(ElfW(Ehdr), e_machine), sizeof ownMachine);
  // Picks a machine number that differs from the running one, also when the tests run on S390.
  const ElfW(Half) otherMachine = ownMachine == EM_S390 ? EM_SPARC : EM_S390;
  const ElfW(Half) relocatable = ET_REL;
  const unsigned char otherClass = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
  // An offset equal to the file size puts the first program header exactly at the end.
  const ElfW(Off) farAway = bytes.size();
  // 0xfff0 is 65520 headers, 3669120 bytes at the 56 bytes a 64-bit header takes. It stays below
  // 0xffff, which has a special meaning in e_phnum.
  const ElfW(Half) manyHeaders = 0xfff0;
  struct Case {
    const char* label;
    Edit edit;
    bool loads;
  };
  // The cases around segmentsEnd pin the limit to one byte. What follows the segments is not
  // needed for loading, but a segment that lacks its last byte must be refused.
  const Case cases[] = {
      {"the whole file", cut(bytes.size()), true},
      {"all of its segments, without what follows them", cut(segmentsEnd), true},
      {"one byte short of its segments", cut(segmentsEnd - 1), false},
      {"its first page only", cut(4096), false},
      {"its headers and a little more", cut(1000), false},
      {"the ELF header only", cut(sizeof(ElfW(Ehdr))), false},
      {"part of the ELF header", cut(10), false},
      {"empty", cut(0), false},
      {"another machine", patch(offsetof(ElfW(Ehdr), e_machine), &otherMachine, 2), false},
      {"another word size", patch(EI_CLASS, &otherClass, 1), false},
      {"an object file", patch(offsetof(ElfW(Ehdr), e_type), &relocatable, 2), false},
      {"program headers past the end", patch(offsetof(ElfW(Ehdr), e_phoff), &farAway, sizeof farAway), false},
      {"more program headers than the file holds",
       patch(offsetof(ElfW(Ehdr), e_phnum), &manyHeaders, sizeof manyHeaders), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder_ / "copy.so";
    // The temporary stream closes at the end of this statement, so the whole content is written
    // before LoadLibrary reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.edit(bytes);
    std::string error;
    LibraryHandle library = LoadLibrary(path, &error);
    EXPECT_EQ(library != nullptr, c.loads) << error;
    if (library) {
      EXPECT_EQ(Call(library, "TestCounter"), 1);
      FreeLibrary(library);
    } else {
      EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // Asked before the file is removed, since the check goes by path. The next case reuses that
    // path.
    EXPECT_FALSE(Mapped(path));
    std::filesystem::remove(path);
  }

  // Not a file at all: a FIFO would hold the loader until someone writes to it.
  const std::string fifo = folder_ / "fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(LoadLibrary(fifo, &error), nullptr);
  EXPECT_NE(error.find(fifo), std::string::npos) << error;
}

}  // namespace
