/*
 * Searches a folder by pattern, opens regular files for reading and tidies line ends. The search
 * checks file types by path; the open helpers check the descriptor they already hold, and the
 * stream version builds on the plain one.
 */
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace trevik::os {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The part before the last dot matches as written; the extension after it ignores case,
// as file searches on the original platform did.
bool Matches(const std::string& name, const std::string& pattern) {
  size_t patternDot = pattern.rfind('.');
  if (patternDot == std::string::npos) return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
  size_t nameDot = name.rfind('.');
  // A pattern with a dot needs a name with one, so "*.*" does not match "README".
  if (nameDot == std::string::npos) return false;
  std::string patternStem = pattern.substr(0, patternDot);
  std::string nameStem = name.substr(0, nameDot);
  if (fnmatch(patternStem.c_str(), nameStem.c_str(), 0) != 0) return false;
  // Only the text after the last dot is compared here: "*.so" takes "a.SO" but not "a.so.1", whose
  // extension is "1".
  std::string patternExt = Lower(pattern.substr(patternDot + 1));
  std::string nameExt = Lower(name.substr(nameDot + 1));
  return fnmatch(patternExt.c_str(), nameExt.c_str(), 0) == 0;
}

}  // namespace

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!Matches(name, pattern)) continue;
    struct stat info;
    std::string full = (folder.empty() ? std::string(".") : folder) + "/" + name;
    // stat follows symbolic links, so a link to a regular file is listed and a dangling one is
    // skipped.
    if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(std::move(name));
  }
  closedir(dir);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

int OpenRegularFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  // Asks about the open descriptor, not the path, so the answer holds for this very file even if
  // the path is replaced meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularFileStream(const char* path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "r");
  // A failed fdopen leaves the descriptor with us; after success, fclose on the stream closes it.
  if (!file) close(fd);
  return file;
}

void DropCarriageReturn(std::string& line) {
  size_t size = line.size();
  if (size >= 1 && line[size - 1] == '\r') {
    line.pop_back();
  } else if (size >= 2 && line[size - 1] == '\n' && line[size - 2] == '\r') {
    // "a\r\n" has size 3, so index 1 goes and "a\n" remains.
    line.erase(size - 2, 1);
  }
}

}  // namespace trevik::os
