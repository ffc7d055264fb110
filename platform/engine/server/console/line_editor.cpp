/*
 * Turns bytes from standard input into whole lines. ReadLine polls, reads and passes the bytes to
 * Feed, which either sends them one by one through Key for editing or splits them at newlines;
 * both routes end in lines_, from which ReadLine takes the oldest. Open must come first: it picks
 * the route, switches the terminal mode and installs the signal handlers. The saved terminal
 * settings and the interrupt flag are process-wide, because plain signal and exit handlers receive
 * no object.
 */
#include "platform/engine/server/console/line_editor.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>

#include "platform/engine/server/server.h"

namespace trevik::engine {
namespace {

volatile sig_atomic_t g_interrupted = 0;
termios g_savedTermios;
bool g_termiosSaved = false;

constexpr size_t kMaxHistory = 100;
// One character above kMaxConsoleLine, so a line cut off here still measures as too long instead
// of passing as a shorter command.
constexpr size_t kMaxPending = static_cast<size_t>(kMaxConsoleLine) + 1;

void OnSignal(int) { g_interrupted = 1; }

// Runs from Close and again at exit; the flag makes the second run do nothing.
void RestoreTerminal() {
    if (g_termiosSaved) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
        g_termiosSaved = false;
    }
}

}  // namespace

LineEditor::~LineEditor() { Close(); }

bool LineEditor::Open() {
    open_ = true;
    // The empty braces leave SA_RESTART unset, so a signal can end a read with EINTR, which
    // ReadLine does not take for the end of input.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    inputTerminal_ = ::isatty(STDIN_FILENO);
    // Editing needs both ends to be terminals, or the escape codes would land in redirected
    // output.
    tty_ = inputTerminal_ && ::isatty(STDOUT_FILENO);
    if (tty_ && ::tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) {
        g_termiosSaved = true;
        std::atexit(RestoreTerminal);
        termios raw = g_savedTermios;
        // Keys must arrive at once, not line by line, and Render draws them, so the terminal's own
        // echo would double them.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        Render();
    } else {
        tty_ = false;
    }
    return tty_;
}

void LineEditor::Close() {
    if (!open_) return;
    if (tty_) Write("\r\x1b[K");
    RestoreTerminal();
    open_ = false;
}

bool LineEditor::InterruptRequested() { return g_interrupted != 0; }

void LineEditor::Write(const std::string& s) {
    if (!tty_) return;
    ssize_t r = ::write(STDOUT_FILENO, s.data(), s.size());
    (void)r;
}

// Redraws the whole row, then steps back over the text behind the cursor: "status" with cursor_ 2
// sends a move of 6 - 2 = 4. A move of 0 is skipped because terminals treat it as 1.
void LineEditor::Render() {
    if (!tty_ || hidden_) return;
    std::string s = "\r\x1b[K> ";
    s.append(line_);
    if (cursor_ < line_.size()) s += "\x1b[" + std::to_string(line_.size() - cursor_) + "D";
    Write(s);
}

void LineEditor::HideInput() {
    if (!tty_) return;
    // Write bypasses stdio, so buffered text must go out first to keep the order on screen.
    std::fflush(stdout);
    Write("\r\x1b[K");
    hidden_ = true;
}

void LineEditor::ShowInput() {
    if (!tty_) return;
    std::fflush(stdout);
    hidden_ = false;
    Render();
}

// escape_ keeps a partial sequence between calls, so one split across two reads still works.
void LineEditor::Key(unsigned char c) {
    if (!escape_.empty()) {
        escape_ += static_cast<char>(c);
        if (escape_.size() == 2 && c != '[' && c != 'O') {
            escape_.clear();
            return;
        }
        // The size test keeps '[' itself from ending the sequence. In ESC [ 3 ~ the '3' (0x33)
        // continues and '~' (0x7e) ends it, giving "3~".
        if (escape_.size() >= 3 && (c >= 0x40 && c <= 0x7e)) {
            std::string seq = escape_.substr(2);
            escape_.clear();
            if (seq == "D" && cursor_ > 0) --cursor_;
            else if (seq == "C" && cursor_ < line_.size()) ++cursor_;
            else if (seq == "H" || seq == "1~") cursor_ = 0;
            else if (seq == "F" || seq == "4~") cursor_ = line_.size();
            else if (seq == "3~" && cursor_ < line_.size()) line_.erase(cursor_, 1);
            else if (seq == "A" && historyPos_ > 0) {
                line_ = history_[--historyPos_];
                cursor_ = line_.size();
            } else if (seq == "B" && historyPos_ < history_.size()) {
                // Position history_.size() means a fresh, empty line; text typed before going up
                // is not kept.
                ++historyPos_;
                line_ = historyPos_ < history_.size() ? history_[historyPos_] : "";
                cursor_ = line_.size();
            }
            Render();
        } else if (escape_.size() > 8) {
            escape_.clear();
        }
        return;
    }
    if (c == 0x1b) {
        escape_.assign(1, static_cast<char>(0x1b));
    } else if (c == '\r' || c == '\n') {
        lines_.push_back(line_);
        if (!line_.empty() && (history_.empty() || history_.back() != line_)) {
            history_.push_back(line_);
            if (history_.size() > kMaxHistory) history_.erase(history_.begin());
        }
        historyPos_ = history_.size();
        if (tty_) {
            std::string echo = "\r\x1b[K> ";
            echo.append(line_).append("\r\n");
            Write(echo);
        }
        line_.clear();
        cursor_ = 0;
        Render();
    } else if (c == 0x7f || c == 0x08) {
        if (cursor_ > 0) {
            line_.erase(--cursor_, 1);
            Render();
        }
    } else if (c == 0x01) {   // ctrl-a
        cursor_ = 0;
        Render();
    } else if (c == 0x05) {   // ctrl-e
        cursor_ = line_.size();
        Render();
    } else if (c >= 0x20 || c == '\t') {
        if (line_.size() < kMaxPending) {
            line_.insert(cursor_++, 1, static_cast<char>(c == '\t' ? ' ' : c));
            Render();
        }
    }
}

// An editor that was never opened also takes the Key route, so editing can be driven without a
// terminal.
void LineEditor::Feed(const char* data, size_t size) {
    if (tty_ || !open_) {
        for (size_t i = 0; i < size; ++i) Key(static_cast<unsigned char>(data[i]));
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '\n') {
            if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
            lines_.push_back(pending_);
            pending_.clear();
            discarding_ = false;
        } else if (!discarding_) {
            pending_ += c;
            // far too long: keep enough to be refused as too long, skip the rest
            if (pending_.size() > kMaxPending) discarding_ = true;
        }
    }
}

bool LineEditor::ReadLine(std::string* line) {
    // Reads only while no finished line waits; several lines from one read are handed out one per
    // call.
    while (lines_.empty() && open_ && !eof_) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        if (p.revents & POLLNVAL) {   // no standard input at all: nothing will come
            eof_ = true;
            break;
        }
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        char buf[4096];
        ssize_t r = ::read(STDIN_FILENO, buf, sizeof buf);
        if (r <= 0) {
            if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                eof_ = true;
                // A last line without a newline still counts.
                if (!tty_ && !pending_.empty()) {
                    lines_.push_back(pending_);
                    pending_.clear();
                }
            }
            break;
        }
        Feed(buf, static_cast<size_t>(r));
    }
    if (lines_.empty()) return false;
    *line = lines_.front();
    lines_.erase(lines_.begin());
    return true;
}

bool LineEditor::WaitLine(std::string* line) {
    while (!ReadLine(line)) {
        if (!open_ || eof_ || InterruptRequested()) return false;
        // a signal between the test and the poll is seen at the poll's end
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, 200);
    }
    return true;
}

}  // namespace trevik::engine
