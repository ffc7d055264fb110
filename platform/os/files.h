// Folder search and small file helpers.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace trevik::os {

// Bare names of the regular files in `folder` matching `pattern` ("*.so"), sorted by name.
// The extension part of the pattern matches without regard to case. A missing folder: empty.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);

// A regular file opened for reading (close-on-exec), or -1. It is opened without blocking and
// checked once open, so that a FIFO, a device or a folder of that name is turned away instead
// of waiting for a writer or holding up the frame.
int OpenRegularFile(const char* path);
// The same as a stream; null for what OpenRegularFile turns away.
std::FILE* OpenRegularFileStream(const char* path);

// At most the first `maxBytes` of a regular file (as OpenRegularFile takes it) into *text;
// *more tells whether the file goes on past them. False when it cannot be opened or read.
bool ReadRegularFile(const char* path, size_t maxBytes, std::string* text, bool* more);

// A file that takes the place of `path` only once it is complete: written beside it under a
// temporary name (".NAME.part" in the same folder) and renamed over it, so that a write that
// fails (a full disk) leaves what was there. A symbolic link at `path` is followed, and the
// file it names is the one replaced.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // a file never committed is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when something other than a regular file is at `path` (a folder, a device, a FIFO)
  // or the temporary file cannot be made.
  bool Open(const std::string& path);
  std::FILE* Stream() const { return file_; }
  // Closes the file and renames it over the path; false, with the old file kept and the
  // temporary one removed, when anything written did not reach it.
  bool Commit();

 private:
  std::FILE* file_ = nullptr;
  std::string target_, temporary_;
};

// Drops one carriage return directly before the end of `line` (text read on Linux has no
// text mode to do it).
void DropCarriageReturn(std::string& line);

}  // namespace trevik::os
