// Folder search and small file helpers.
#pragma once

#include <string>
#include <vector>

namespace trevik::os {

// Bare names of the regular files in `folder` matching `pattern` ("*.so"), sorted by name.
// The extension part of the pattern matches without regard to case. A missing folder: empty.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);

// Drops one carriage return directly before the end of `line` (text read on Linux has no
// text mode to do it).
void DropCarriageReturn(std::string& line);

}  // namespace trevik::os
