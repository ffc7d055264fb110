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

// Drops one carriage return directly before the end of `line` (text read on Linux has no
// text mode to do it).
void DropCarriageReturn(std::string& line);

}  // namespace trevik::os
