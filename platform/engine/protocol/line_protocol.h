// The texts and numbers of the client line protocol, shared by the server and trevik-client.
#pragma once

#include <string>
#include <vector>

namespace trevik::engine {

// Escapes text for one line of the network protocol: '\\' '\n' '\r' '\t' as two-character
// escapes, other control characters as \xHH.
std::string EscapeText(const std::string& text);
// Reverse of EscapeText; false for a broken escape.
bool UnescapeText(const std::string& text, std::string* out);

// The words of a line: the runs of characters between spaces (only ' ' separates).
std::vector<std::string> SplitBlanks(const std::string& line);

// Whole-string number parsing (leading/trailing blanks allowed).
bool ParseDouble(const std::string& text, double* out);
bool ParseInt(const std::string& text, long* out);

}  // namespace trevik::engine
