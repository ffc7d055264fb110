// Console text: splitting command text into lines and lines into words.
#include "platform/engine/server/console/console.h"

namespace trevik::engine {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts blanks and line ends from both ends only; blanks inside stay. When the text holds nothing
// else, b reaches e and the result is empty, which flush uses to drop empty pieces.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (IsBlank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

}  // namespace

// Quotes only switch the meaning of ';' here and stay in the piece, because Tokenize needs them
// later: `say "a;b"; map x` gives `say "a;b"` and `map x`.
std::vector<std::string> SplitCommands(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    auto flush = [&] {
        std::string piece = Trim(current);
        if (!piece.empty()) out.push_back(piece);
        current.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            quoted = false;   // a line end always ends a command
            flush();
        } else if (c == ';' && !quoted) {
            flush();
        } else {
            if (c == '"') quoted = !quoted;
            current += c;
        }
    }
    // The last command often has no line end or ';' after it.
    flush();
    return out;
}

CommandLine Tokenize(const std::string& line) {
    CommandLine cmd;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        if (line[i] == '/' && i + 1 < n && line[i + 1] == '/') break;
        // True just once, before the second word is read, so args begins at that word and keeps
        // its quotes and inner blanks.
        if (cmd.words.size() == 1) cmd.args = Trim(line.substr(i));
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < n && line[i] != '"') word += line[i++];
            if (i < n) ++i;   // closing quote
        } else {
            while (i < n && !IsBlank(line[i])) {
                // "//" ends an unquoted word even without a blank before it: `map a//b` gives
                // `map` and `a`, and the outer loop then stops at the "//".
                if (line[i] == '/' && i + 1 < n && line[i + 1] == '/') break;
                word += line[i++];
            }
        }
        // A quoted `""` is pushed as an empty word and counts as an argument.
        cmd.words.push_back(word);
    }
    // a comment after the arguments is not part of them
    size_t comment = std::string::npos;
    bool quoted = false;
    // Written as k + 1 < size because size() - 1 would wrap round on empty args.
    for (size_t k = 0; k + 1 < cmd.args.size(); ++k) {
        if (cmd.args[k] == '"') quoted = !quoted;
        if (!quoted && cmd.args[k] == '/' && cmd.args[k + 1] == '/') {
            comment = k;
            break;
        }
    }
    if (comment != std::string::npos) cmd.args = Trim(cmd.args.substr(0, comment));
    return cmd;
}

}  // namespace trevik::engine
