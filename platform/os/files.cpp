/*
 * Lists, reads and replaces files over POSIX calls, reporting failure through return values rather
 * than exceptions of its own. Reading goes through one gate: the stream and whole-text readers
 * both start from OpenRegularFile, so its type check holds for them too. Writing is a sequence on
 * one ReplacingFile: Open, write to Stream, then Commit; a non-null file_ marks a write still
 * pending, which the destructor discards.
 */
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace trevik::os {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The part before the last dot matches as written; the extension after it ignores case,
// as file searches on the original platform did.
bool Matches(const std::string& name, const std::string& pattern) {
  // With "*.so", "libA.b.SO" splits at its last dot into "libA.b" and "SO" and matches;
  // "libA.so.1" has the extension "1" and does not. A pattern without a dot is matched against the
  // whole name, case included.
  size_t patternDot = pattern.rfind('.');
  if (patternDot == std::string::npos) return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
  size_t nameDot = name.rfind('.');
  if (nameDot == std::string::npos) return false;
  std::string patternStem = pattern.substr(0, patternDot);
  std::string nameStem = name.substr(0, nameDot);
  if (fnmatch(patternStem.c_str(), nameStem.c_str(), 0) != 0) return false;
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
  // Checks the descriptor, not the path, so the file examined is the very one handed out even if
  // the name is changed meanwhile.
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
  // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves it
  // to be closed here.
  if (!file) close(fd);
  return file;
}

bool ReadRegularFile(const char* path, size_t maxBytes, std::string* text, bool* more) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  // One byte past the limit shows whether the file goes on.
  std::string read(maxBytes + 1, '\0');
  size_t have = 0;
  bool failed = false;
  // A read may return fewer bytes than asked, so it repeats until the buffer is full or the file
  // ends.
  while (have < read.size()) {
    const ssize_t got = ::read(fd, read.data() + have, read.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  close(fd);
  if (failed) return false;
  *more = have > maxBytes;
  // With maxBytes 4 and a 6-byte file, 5 bytes are read, *more becomes true and the text is cut to
  // 4.
  read.resize(*more ? maxBytes : have);
  *text = std::move(read);
  return true;
}

ReplacingFile::~ReplacingFile() {
  if (!file_) return;
  std::fclose(file_);
  unlink(temporary_.c_str());
}

bool ReplacingFile::Open(const std::string& path) {
  if (file_ || path.empty()) return false;
  target_ = path;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved) target_ = resolved;
    std::free(resolved);
  }
  if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  const size_t slash = target_.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  // "cfg/a.txt" gives "cfg/.a.txt.part": staying in the same folder keeps both names on one file
  // system, which rename requires.
  temporary_ = target_.substr(0, base) + "." + target_.substr(base) + ".part";
  // Never through a link someone left at the temporary name.
  const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(temporary_.c_str());
    return false;
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (!file_) return false;
  bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  // fclose stands first so that it runs even after a failed flush; its own result counts because
  // closing can still report a write error.
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (written && std::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
  unlink(temporary_.c_str());
  return false;
}

void DropCarriageReturn(std::string& line) {
  size_t size = line.size();
  if (size >= 1 && line[size - 1] == '\r') {
    line.pop_back();
  } else if (size >= 2 && line[size - 1] == '\n' && line[size - 2] == '\r') {
    // "ab\r\n" becomes "ab\n": the line feed stays.
    line.erase(size - 2, 1);
  }
}

}  // namespace trevik::os
