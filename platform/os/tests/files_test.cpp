/*
 * Exercises file search, line-end trimming and the opening of regular files. The tests that touch
 * the disk fill a TempFolder of their own with real files, folders, links or a FIFO and compare
 * the results with a table of cases, so no test depends on what another left behind.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/os/tests/temp_folder.h"

namespace {

using trevik::os::DropCarriageReturn;
using trevik::os::FindFiles;
using trevik::os::OpenRegularFile;
using trevik::os::OpenRegularFileStream;
using Names = std::vector<std::string>;

TEST(OsFiles, FindFilesSortedAndMatched) {
  TempFolder folder;
  for (const char* name : {"solo.so", "Inert.SO", "plenwick.so", "notes.txt", "solo.so.bak",
                           "aso", "bot_names.txt", "bot_tourney_1.txt", "Zeta.So"})
    std::ofstream(folder / name) << "x";
  // These three match *.so by name and differ in kind: the folder and the link to nothing must be
  // left out, the link to a regular file kept.
  mkdir((folder / "dir.so").c_str(), 0700);
  symlink((folder / "solo.so").c_str(), (folder / "link.so").c_str());
  symlink((folder / "gone").c_str(), (folder / "dangling.so").c_str());

  struct Case {
    const char* pattern;
    Names expect;
  };
  // Names come in byte order, capitals first: Inert.SO, Zeta.So, link.so. "aso" shows that the dot
  // is literal, and "solo.so.bak" that the pattern must reach the end of the name.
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
  EXPECT_EQ(FindFiles(folder.path() + "/", "s*.so"), Names{"solo.so"});
}

TEST(OsFiles, MissingOrUnusableFolderIsEmpty) {
  TempFolder folder;
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(FindFiles(folder / "missing", "*.so"), Names{});
  // A file given as the folder also yields an empty list, so callers cannot tell it from a folder
  // without matches.
  EXPECT_EQ(FindFiles(folder / "file", "*"), Names{});
}

TEST(OsFiles, DropCarriageReturn) {
  struct Case {
    std::string in, out;
  };
  // One '\r' goes, and only as the very last byte: "abc\r\r" keeps its first, and "abc\r\n" stays
  // whole because '\n' comes last. Callers have to take the newline off first.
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
  // Asserted, because without the FIFO its case would pass merely for want of a file.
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
      // Reading the line back shows that the stream is readable and starts at the beginning.
      char line[16] = {};
      EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
      EXPECT_STREQ(line, "line\n");
      std::fclose(file);
    }
  }
}

}  // namespace
