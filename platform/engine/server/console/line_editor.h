// Console input from standard input. A terminal gets line editing (left/right, backspace,
// delete, home/end) and history (up/down); a pipe or file gives plain lines.
#pragma once

#include <string>
#include <vector>

namespace trevik::engine {

class LineEditor {
public:
    LineEditor() = default;
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Starts reading standard input; answers whether it is a terminal (editing on).
    bool Open();
    void Close();
    // The next complete line, when one has arrived. Never blocks.
    bool ReadLine(std::string* line);
    // The next line, waiting for it as long as it takes; false once the input has ended or on
    // SIGINT / SIGTERM.
    bool WaitLine(std::string* line);
    // Standard input is a terminal (whatever standard output is).
    bool InputIsTerminal() const { return inputTerminal_; }

    // Around output, so that printed text does not mix with the line being typed.
    void HideInput();
    void ShowInput();

    // SIGINT or SIGTERM arrived.
    static bool InterruptRequested();

    // Feeds terminal bytes (for tests of the editing); completed lines go to ReadLine.
    void Feed(const char* data, size_t size);
    const std::string& Current() const { return line_; }

private:
    void Key(unsigned char c);
    void Render();
    void Write(const std::string& s);

    bool open_ = false;
    bool tty_ = false;
    bool inputTerminal_ = false;
    bool eof_ = false;
    bool discarding_ = false;   // a pipe line far too long: skip to its end
    std::string pending_;       // pipe bytes not yet a line
    std::vector<std::string> lines_;
    // terminal editing
    std::string line_;
    size_t cursor_ = 0;
    std::vector<std::string> history_;
    size_t historyPos_ = 0;
    std::string escape_;
    bool hidden_ = false;
};

}  // namespace trevik::engine
