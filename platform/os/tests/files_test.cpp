/*
 * Checks the file helpers against real files: each test that needs files builds its own temporary
 * folder, then runs a table of cases through the function under test, with the row's name or size
 * in any failure message. Links, directories and FIFOs stand beside plain files because much of
 * what is checked is which kinds of file are accepted. The replacing-file test also depends on
 * scopes, since leaving a block destroys the writer and only then is the folder inspected.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "cmake/test_support.h"

#include "platform/os/tests/temp_folder.h"

namespace {

using trevik::os::DropCarriageReturn;
using trevik::os::FindFiles;
using trevik::os::OpenRegularFile;
using trevik::os::OpenRegularFileStream;
using Names = std::vector<std::string>;

// Expected lists are in byte order, so capitals come first: "Inert.SO" and "Zeta.So" stand before
// "link.so". "aso" has no dot and "solo.so.bak" goes on after the extension, so neither may match
// "*.so".
TEST(OsFiles, FindFilesSortedAndMatched) {
  TempFolder folder;
  for (const char* name : {"solo.so", "Inert.SO", "plenwick.so", "notes.txt", "solo.so.bak",
                           "aso", "bot_names.txt", "bot_tourney_1.txt", "Zeta.So"})
    std::ofstream(folder / name) << "x";
  // A directory and a dangling link carry matching names but appear in no expected list, while the
  // link to a real file does.
  mkdir((folder / "dir.so").c_str(), 0700);
  symlink((folder / "solo.so").c_str(), (folder / "link.so").c_str());
  symlink((folder / "gone").c_str(), (folder / "dangling.so").c_str());

  struct Case {
    const char* pattern;
    Names expect;
  };
  const Case cases[] = {
      {"*.so", {"Inert.SO", "Zeta.So", "link.so", "plenwick.so", "solo.so"}},
      {"*.SO", {"Inert.SO", "Zeta.So", "link.so", "plenwick.so", "solo.so"}},
      {"s*.so", {"solo.so"}},
      {"S*.so", {}},  // only the extension ignores case
      {"bot_tourney_*.txt", {"bot_tourney_1.txt"}},
      {"*.txt", {"bot_names.txt", "bot_tourney_1.txt", "notes.txt"}},
      {"notes.txt", {"notes.txt"}},
      {"*.dll", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FindFiles(folder.path(), c.pattern), c.expect);
  }
  // A trailing slash on the folder must not change the result, which holds bare names and no
  // paths.
  EXPECT_EQ(FindFiles(folder.path() + "/", "s*.so"), Names{"solo.so"});
}

TEST(OsFiles, MissingOrUnusableFolderIsEmpty) {
  TempFolder folder;
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(FindFiles(folder / "missing", "*.so"), Names{});
  // Here the folder argument is a plain file; even the pattern "*" must give an empty list.
  EXPECT_EQ(FindFiles(folder / "file", "*"), Names{});
}

TEST(OsFiles, DropCarriageReturn) {
  struct Case {
    std::string in, out;
  };
  // One carriage return at the very end is dropped and no more: "abc\r\r" keeps its first, and
  // "abc\r\n" is unchanged because its last byte is the newline.
  const Case cases[] = {
      {"abc\r", "abc"}, {"abc", "abc"}, {"", ""}, {"\r", ""}, {"abc\r\r", "abc\r"},
      {"a\rb", "a\rb"}, {"abc\r\n", "abc\n"}, {"abc\n", "abc\n"},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    DropCarriageReturn(line);
    EXPECT_EQ(line, c.out) << "input of " << c.in.size() << " bytes";
  }
}

// Only a regular file opens; a FIFO is turned away at once instead of waiting for a writer.
TEST(OsFiles, OpenRegularFileOpensOnlyRegularFiles) {
  TempFolder folder;
  std::ofstream(folder / "file") << "line\n";
  mkdir((folder / "dir").c_str(), 0700);
  // Asserted because without the FIFO its row would pass merely as a missing file.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  symlink((folder / "file").c_str(), (folder / "link").c_str());
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"file", true}, {"link", true}, {"dir", false}, {"fifo", false}, {"missing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = OpenRegularFile((folder / c.name).c_str());
    EXPECT_EQ(fd >= 0, c.opens);
    if (fd >= 0) close(fd);
    std::FILE* file = OpenRegularFileStream((folder / c.name).c_str());
    EXPECT_EQ(file != nullptr, c.opens);
    if (file) {
      char line[16] = {};
      // Reading the line back shows that the stream is usable and starts at the beginning of the
      // file.
      EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
      EXPECT_STREQ(line, "line\n");
      std::fclose(file);
    }
  }
}

// What is at the path stays until the new file is complete; only a regular file (or the one a
// link names) is replaced, and nothing is left beside it.
TEST(OsFiles, ReplacingFileTakesThePlaceOfTheOldOnlyOnceComplete) {
  // Gives an empty string when the file cannot be opened, which differs from both "old" and "new".
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const struct {
    const char* what;
    bool opens;
    bool full;                // the disk fills up on the way
    const char* afterwards;   // at "target" (through the link for "link")
  } cases[] = {
      {"nothing", true, false, "new"},
      {"file", true, false, "new"},
      {"link", true, false, "new"},
      {"file", true, true, "old"},
      {"dir", false, false, nullptr},
      {"fifo", false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.full ? ", disk full" : ""));
    TempFolder folder;
    const std::string target = folder / "target";
    // For "link" the writer is given the link's path while the contents are checked at the file it
    // points to; in the other rows both are one path.
    const std::string named = std::string(c.what) == "link" ? folder / "link" : target;
    const std::string what = c.what;
    if (what == "file" || what == "link") std::ofstream(target) << "old";
    const int made = what == "link"   ? symlink(target.c_str(), named.c_str())
                     : what == "dir"  ? mkdir(target.c_str(), 0700)
                     : what == "fifo" ? mkfifo(target.c_str(), 0600)
                                      : 0;
    ASSERT_EQ(made, 0);
    {
      trevik::os::ReplacingFile file;
      ASSERT_EQ(file.Open(named), c.opens);
      // Nothing more is checked for a refused target: its row has no expected text, and reading
      // the FIFO would wait for a writer.
      if (!c.opens) continue;
      bool committed;
      {
        // The limit of 2 is below the three bytes of "new". It is set after Open and lives only
        // for the write and the commit, so the failure has to show in Commit's answer.
        std::optional<test_support::FileSizeLimit> full;
        if (c.full) full.emplace(2);
        std::fputs("new", file.Stream());
        committed = file.Commit();
      }
      EXPECT_EQ(committed, !c.full);
    }
    EXPECT_EQ(read(target), c.afterwards);
    if (what == "link") {
      struct stat info;
      ASSERT_EQ(lstat(named.c_str(), &info), 0);
      // lstat looks at the link itself, so this fails if the new file took the link's place
      // instead of its target's.
      EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    // Runs after the writer is destroyed, so it also catches a temporary file left by a failed
    // commit.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
  // Abandoned: the old file stays and the temporary one goes.
  TempFolder folder;
  std::ofstream(folder / "target") << "old";
  {
    // Commit is not called here, so leaving the block is what abandons the new text.
    trevik::os::ReplacingFile file;
    ASSERT_TRUE(file.Open(folder / "target"));
    std::fputs("new", file.Stream());
  }
  EXPECT_EQ(read(folder / "target"), "old");
  EXPECT_FALSE(std::filesystem::exists(folder / ".target.part"));
}

// At most the bytes asked for, and whether the file holds more; nothing but a regular file.
TEST(OsFiles, ReadRegularFileReadsABoundedPrefix) {
  TempFolder folder;
  std::ofstream(folder / "file") << "abcdef";
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  // The file holds six bytes. A limit of 6 fits exactly and must report nothing more, 5 cuts off
  // the "f", and 0 reads nothing yet still succeeds and reports more.
  const struct {
    const char* name;
    size_t max;
    bool reads;
    const char* text;
    bool more;
  } cases[] = {
      {"file", 6, true, "abcdef", false},
      {"file", 5, true, "abcde", true},
      {"file", 0, true, "", true},
      {"fifo", 6, false, "", false},
      {"missing", 6, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.max));
    std::string text;
    bool more = false;
    EXPECT_EQ(trevik::os::ReadRegularFile((folder / c.name).c_str(), c.max, &text, &more), c.reads);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(more, c.more);
  }
}

}  // namespace
