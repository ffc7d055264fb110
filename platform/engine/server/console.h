// Console text: splitting command text into lines and lines into words.
#pragma once

#include <string>
#include <vector>

namespace trevik::engine {

struct CommandLine {
    std::vector<std::string> words;   // quoted words stay one word, without their quotes
    std::string args;                 // the text after the first word, as typed, trimmed
};

// Splits command text at line ends and at ';' outside double quotes. Empty pieces are dropped;
// each piece is trimmed.
std::vector<std::string> SplitCommands(const std::string& text);

// Words of one command line. "//" outside quotes starts a comment.
CommandLine Tokenize(const std::string& line);

// Escapes text for one line of the network protocol: '\\' '\n' '\r' '\t' as two-character
// escapes, other control characters as \xHH.
std::string EscapeText(const std::string& text);
// Reverse of EscapeText; false for a broken escape.
bool UnescapeText(const std::string& text, std::string* out);

// Whole-string number parsing (leading/trailing blanks allowed).
bool ParseDouble(const std::string& text, double* out);
bool ParseInt(const std::string& text, long* out);

}  // namespace trevik::engine
