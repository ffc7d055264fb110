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

}  // namespace trevik::engine
