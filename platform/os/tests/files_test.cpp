#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/os/tests/temp_folder.h"

namespace {

using trevik::os::DropCarriageReturn;
using trevik::os::FindFiles;
using Names = std::vector<std::string>;

TEST(OsFiles, FindFilesSortedAndMatched) {
  TempFolder folder;
  for (const char* name : {"solo.so", "Inert.SO", "plenwick.so", "notes.txt", "solo.so.bak",
                           "aso", "bot_names.txt", "bot_tourney_1.txt", "Zeta.So"})
    std::ofstream(folder / name) << "x";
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
  EXPECT_EQ(FindFiles(folder.path() + "/", "s*.so"), Names{"solo.so"});
}

TEST(OsFiles, MissingOrUnusableFolderIsEmpty) {
  TempFolder folder;
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(FindFiles(folder / "missing", "*.so"), Names{});
  EXPECT_EQ(FindFiles(folder / "file", "*"), Names{});
}

TEST(OsFiles, DropCarriageReturn) {
  struct Case {
    std::string in, out;
  };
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

}  // namespace
