// trevik-client: a person joins a running trevik-server as a player from a terminal. Typed
// lines are client commands ("say hi", "bot menu", "menuselect 3"); lines starting with '/'
// are the client's own movement and button words (see /help). What the server sends is shown
// as readable text.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/protocol/line_protocol.h"
#include "platform/os/tcp.h"

namespace {

using trevik::engine::EscapeText;
using trevik::engine::ParseDouble;
using trevik::engine::UnescapeText;

constexpr int kTapMillis = 150;   // how long a tapped button stays pressed

// Printed by /help and also after the usage line of --help, so it ends with its own newline. A
// word added to Typed needs its line here.
const char* const kHelp =
    "Lines you type are client commands, e.g. \"say hi\", \"bot menu\", \"menuselect 3\".\n"
    "The client's own words:\n"
    "  /move forward|back|left|right [SPEED]   keep moving (SPEED default 300)\n"
    "  /move up|down [SPEED]                   swim or fly up or down\n"
    "  /stop                                   stop moving and let go of every button\n"
    "  /look yaw DEGREES | pitch DEGREES       face an absolute direction\n"
    "  /turn DEGREES                           turn left (positive) or right (negative)\n"
    "  /fire  /fire2  /jump  /use  /reload     press the button briefly\n"
    "  /duck                                   hold or let go of duck\n"
    "  /hold fire|fire2|use                    keep a button pressed until /stop\n"
    "  /status                                 show the movement being sent\n"
    "  /help                                   this text\n"
    "  /quit                                   leave\n";

// The state that lasts between typed lines. A command changes one part of it and SendMove sends
// the whole, so /move forward followed by /move right walks diagonally, and /fire does not
// interrupt the walk.
struct Movement {
    // In degrees. Typed keeps pitch within -89 to 89; yaw is stored as given by /look and reduced
    // modulo 360 by /turn.
    float pitch = 0, yaw = 0;
    // Signed speeds: positive means forward, right and up, negative means back, left and down.
    float forward = 0, side = 0, up = 0;
    int held = 0;                   // buttons kept pressed
    int tapped = 0;                 // buttons pressed until tapEnd
    // One moment shared by all tapped buttons; it means nothing while tapped is 0.
    std::chrono::steady_clock::time_point tapEnd;
};

// Translates between a person's lines and the server's. Typed turns a keyboard line into a "cmd"
// line or a change of move_, Received turns a server line into readable text, and Tick ends button
// taps as time passes. The bool results steer the loop in main: false means the session is over.
// Calls come from that one loop, so there is no locking.
class Client {
public:
    // The descriptor is borrowed: main connects it and closes it.
    Client(int fd) : fd_(fd) {}

    // Sends one protocol line. A failure is reported here and passed up as false through SendMove,
    // Typed and Tick, so callers print nothing more.
    bool Send(const std::string& line) {
        // The newline ends the line for the receiver, so the argument must not contain one. Typed
        // lines satisfy this because main cuts its input at newlines.
        std::string text = line + "\n";
        if (!trevik::os::tcp::SendAll(fd_, text.data(), text.size())) {
            std::printf("Connection lost.\n");
            return false;
        }
        return true;
    }

    // Sends the complete movement state rather than the change, so each call must follow the
    // update of move_ it is meant to report.
    bool SendMove() {
        // Held and tapped buttons are kept apart and merged here, so a tap that ends does not
        // release the same button under /hold.
        int buttons = move_.held | move_.tapped;
        // The direction buttons follow from the signs of the speeds, so they need no state of
        // their own: /move back 200 stores forward as -200 and presses kInBack, and a speed of 0
        // presses neither button of its pair.
        if (move_.forward > 0) buttons |= kInForward;
        if (move_.forward < 0) buttons |= kInBack;
        if (move_.side > 0) buttons |= kInMoveRight;
        if (move_.side < 0) buttons |= kInMoveLeft;
        char line[256];
        // The order is pitch, yaw, a constant 0, forward, side, up, buttons. Looking along yaw 90
        // and walking at 300 gives "move 0 90 0 300 0 0" followed by the button number. The mask
        // keeps that number within 16 bits.
        std::snprintf(line, sizeof line, "move %g %g 0 %g %g %g %d", move_.pitch, move_.yaw, move_.forward,
                      move_.side, move_.up, buttons & 0xffff);
        return Send(line);
    }

    // One typed line; false to leave.
    bool Typed(const std::string& raw) {
        // A copy, because trailing blanks and the carriage return of a CRLF line are cut off. A
        // line of nothing but spaces becomes empty and is ignored.
        std::string line = raw;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) return true;
        if (line[0] != '/') {
            // Counted in bytes after trimming and before "cmd " is added. The line is dropped
            // whole instead of cut, so the server does not get half a command.
            if (line.size() > 1000) {
                std::printf("That line is too long (at most 1000 characters).\n");
                return true;
            }
            // the server drops a client that sends control bytes (arrow keys give ESC [ A)
            for (unsigned char c : line) {
                // The unsigned type matters: with a signed char, the bytes of UTF-8 letters would
                // be negative, count as below 0x20 and be refused. Tab is let through.
                if ((c < 0x20 && c != '\t') || c == 0x7f) {
                    std::printf("That line holds control characters (arrow keys?); not sent.\n");
                    return true;
                }
            }
            return Send("cmd " + line);
        }
        std::vector<std::string> w;
        // Starts behind the slash. Runs of spaces count as one separator, so "/move   left 100"
        // gives "move", "left", "100".
        size_t i = 1;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') ++j;
            if (j > i) w.push_back(line.substr(i, j - i));
            i = j;
        }
        // A slash on its own is ignored like an empty line.
        if (w.empty()) return true;
        // Reads word k as a number. A missing word yields the fallback and succeeds, which makes
        // SPEED optional; a word that is present must parse and lie strictly between -100000 and
        // 100000. NaN fails too, since its comparisons are false.
        auto number = [&](size_t k, double fallback, double* out) {
            if (k >= w.size()) {
                *out = fallback;
                return true;
            }
            return ParseDouble(w[k], out) && *out > -100000 && *out < 100000;
        };
        const std::string& word = w[0];
        double d = 0;
        if (word == "help") {
            std::fputs(kHelp, stdout);
        } else if (word == "quit") {
            // The result is ignored because the client leaves either way; main then closes the
            // socket.
            Send("bye");
            return false;
        } else if (word == "stop") {
            // Also lets go of duck, which is kept in held like the buttons of /hold.
            move_.forward = move_.side = move_.up = 0;
            move_.held = move_.tapped = 0;
            return SendMove();
        } else if (word == "move" && w.size() >= 2) {
            // The speed is checked before the direction, so a bad number leaves move_ unchanged.
            if (!number(2, 300, &d)) return Bad(line);
            float s = static_cast<float>(d);
            const std::string& dir = w[1];
            // Each direction sets its own axis and leaves the other two alone. "/move forward 0"
            // therefore stops that axis only, while "/move stop" clears all three and keeps the
            // buttons.
            if (dir == "forward") move_.forward = s;
            else if (dir == "back") move_.forward = -s;
            else if (dir == "right") move_.side = s;
            else if (dir == "left") move_.side = -s;
            else if (dir == "up") move_.up = s;
            else if (dir == "down") move_.up = -s;
            else if (dir == "stop") move_.forward = move_.side = move_.up = 0;
            else return Bad(line);
            return SendMove();
        } else if (word == "look" && w.size() == 3 && number(2, 0, &d)) {
            // The word count in the condition above guarantees that w[2] exists, so the fallback
            // of 0 is not used here.
            if (w[1] == "yaw") move_.yaw = static_cast<float>(d);
            else if (w[1] == "pitch") move_.pitch = static_cast<float>(d < -89 ? -89 : (d > 89 ? 89 : d));
            else return Bad(line);
            return SendMove();
        } else if (word == "turn" && w.size() == 2 && number(1, 0, &d)) {
            // Adding 100 full turns keeps the sum positive for ordinary angles, since fmod takes
            // the sign of its first argument: yaw 10 turned by -30 gives 35980, and the remainder
            // is 340 instead of -20.
            move_.yaw = static_cast<float>(std::fmod(move_.yaw + d + 360.0 * 100, 360.0));
            return SendMove();
        } else if (word == "duck") {
            // Flips the one bit, so the same word presses and releases; the message reads the bit
            // after the flip.
            move_.held ^= kInDuck;
            std::printf("Duck %s.\n", (move_.held & kInDuck) ? "held" : "let go");
            return SendMove();
        } else if (word == "hold" && w.size() == 2) {
            // 0 stands for an unknown button name.
            int b = ButtonOf(w[1]);
            if (!b) return Bad(line);
            move_.held |= b;
            return SendMove();
        } else if (int b = ButtonOf(word)) {
            // A second tap before the first has ended joins it and moves the shared end: /fire at
            // 0 ms and /jump at 100 ms are both let go at 250 ms.
            move_.tapped |= b;
            move_.tapEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTapMillis);
            return SendMove();
        } else if (word == "status") {
            std::printf("Sending: pitch %g yaw %g forward %g side %g up %g buttons %d\n", move_.pitch, move_.yaw,
                        move_.forward, move_.side, move_.up, move_.held | move_.tapped);
        } else {
            return Bad(line);
        }
        return true;
    }

    // Lets go of tapped buttons when their time is up.
    bool Tick() {
        // Does nothing before the time is up, so main may call it after every wake-up of poll,
        // whatever the cause.
        if (move_.tapped && std::chrono::steady_clock::now() >= move_.tapEnd) {
            move_.tapped = 0;
            return SendMove();
        }
        return true;
    }
    // The poll timeout that goes with Tick: -1 waits without limit when no button is tapped, 0
    // returns at once when a release is due.
    int TapWaitMillis() const {
        if (!move_.tapped) return -1;
        // The cast drops fractions, so poll may wake just before tapEnd. Tick then does nothing
        // and the loop asks again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(move_.tapEnd - std::chrono::steady_clock::now());
        return left.count() < 0 ? 0 : static_cast<int>(left.count());
    }

    // One line from the server; false when the server let us go.
    bool Received(const std::string& line, int* exitStatus) {
        // A line is a verb, one space and the rest. Without a space, find gives npos, so the verb
        // is the whole line and rest stays empty.
        size_t sp = line.find(' ');
        std::string verb = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::string text;
        if (verb == "welcome") {
            std::printf("Joined as player %s. Type /help for the client's own words.\n", rest.c_str());
        } else if (verb == "reject") {
            UnescapeText(rest, &text);
            // A refusal makes the program exit with 1, while "bye" leaves the status as it was.
            std::printf("The server refused: %s\n", text.c_str());
            *exitStatus = 1;
            return false;
        } else if (verb == "bye") {
            UnescapeText(rest, &text);
            std::printf("Disconnected: %s\n", text.c_str());
            return false;
        } else if (verb == "print") {
            size_t sp2 = rest.find(' ');
            // rest is a number, a space and the escaped text. Without the space the text is empty
            // and a bare newline is shown.
            int type = std::atoi(rest.substr(0, sp2).c_str());
            UnescapeText(sp2 == std::string::npos ? "" : rest.substr(sp2 + 1), &text);
            Show(type == kPrintCenter ? "[centre] " : "", text);
        } else if (verb == "view") {
            std::printf("[view] seeing through entity %s\n", rest.c_str());
        } else if (verb == "msg") {
            ShowMessage(rest);
        } else {
            // An unknown verb is shown as it came and keeps the session going.
            std::printf("[server] %s\n", line.c_str());
        }
        // Output to a pipe or file is buffered, so without this a reader there would see the lines
        // late. The branches that return false leave it to the normal end of the program.
        std::fflush(stdout);
        return true;
    }

private:
    // The names shared by /hold and the tap words; 0 means no such button, which lets Typed use
    // the result as its test.
    static int ButtonOf(const std::string& w) {
        if (w == "fire") return kInAttack;
        if (w == "fire2") return kInAttack2;
        if (w == "jump") return kInJump;
        if (w == "use") return kInUse;
        if (w == "reload") return kInReload;
        return 0;
    }
    // Returns true so that Typed can end with it: a typing mistake does not end the session.
    static bool Bad(const std::string& line) {
        std::printf("Not understood: %s (try /help)\n", line.c_str());
        return true;
    }
    // Adds a newline when the text lacks one, so the next output starts on its own line.
    static void Show(const char* prefix, const std::string& text) {
        std::string t = text;
        if (t.empty() || t.back() != '\n') t += '\n';
        std::printf("%s%s", prefix, t.c_str());
    }

    // One argument of a game message, both parts as text. Strings are unescaped; other kinds keep
    // the characters the server sent.
    struct Field {
        std::string kind, value;
    };

    // Splits a message at its tabs into a name and "kind value" fields, then prints the known ones
    // in a form of their own and the rest field by field.
    void ShowMessage(const std::string& rest) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t tab = rest.find('\t', start);
            // Pushed before the end test, so parts has at least one entry even for an empty
            // message and parts[0] below is valid.
            parts.push_back(rest.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        std::string name;
        // Unescaping comes after the split, so a tab that it produces inside a text cannot be
        // taken for a separator.
        UnescapeText(parts[0], &name);
        std::vector<Field> f;
        for (size_t i = 1; i < parts.size(); ++i) {
            size_t sp = parts[i].find(' ');
            // A field without a space keeps its kind and gets an empty value.
            Field field{parts[i].substr(0, sp), sp == std::string::npos ? "" : parts[i].substr(sp + 1)};
            if (field.kind == "string") {
                std::string v;
                UnescapeText(field.value, &v);
                field.value = v;
            }
            f.push_back(field);
        }
        // Gives an empty string past the last field, so a short message cannot read out of bounds.
        auto str = [&](size_t i) { return i < f.size() ? f[i].value : std::string(); };
        if (name == "ShowMenu" && f.size() >= 4) {
            // A menu may come in several messages. The text in field 3 is collected in menu_ until
            // field 2 is 0, which marks the last piece; then it is printed once and cleared for
            // the next menu.
            menu_ += str(3);
            if (std::atoi(str(2).c_str()) == 0) {
                // Key 0 answers as selection 10; "menuselect 0" would name no entry.
                const bool keyZero = (std::atoi(str(0).c_str()) & 512) != 0;
                // Field 0 is a bit mask of the keys that work, and 512 is its tenth bit. A mask of
                // 519 (512 + 7) brings the hint about 10, a mask of 7 does not.
                std::printf("[menu] (answer with \"menuselect N\"%s)\n%s",
                            keyZero ? "; for 0 type \"menuselect 10\"" : "", menu_.c_str());
                if (menu_.empty() || menu_.back() != '\n') std::printf("\n");
                menu_.clear();
            }
        } else if (name == "HudText" && !f.empty()) {
            // A camera repeats its line on every frame: show it when it changes.
            if (str(0) != hud_) {
                hud_ = str(0);
                Show("[hud] ", hud_);
            }
        } else if ((name == "TextMsg" || name == "SayText") && !f.empty()) {
            // the text is the first string field
            for (const Field& x : f) {
                // String fields after the first are left out; with no string field nothing is
                // printed.
                if (x.kind == "string") {
                    Show("", x.value);
                    break;
                }
            }
        } else if (name == "DeathMsg" && f.size() >= 3) {
            std::printf("[death] player %s killed player %s with %s\n", str(0).c_str(), str(1).c_str(),
                        str(2).c_str());
        } else {
            // Also takes known names that came with too few fields. The result looks like [Name]
            // byte 3 string "text".
            std::string s = "[" + name + "]";
            for (const Field& x : f) s += " " + x.kind + " " + (x.kind == "string" ? "\"" + x.value + "\"" : x.value);
            std::printf("%s\n", s.c_str());
        }
    }

    int fd_;
    Movement move_;
    // Pieces of a menu whose last part has not arrived.
    std::string menu_;
    std::string hud_;   // the screen text last shown
};

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    long port = 27015;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option needs a value behind it. As the last argument it fails this test and ends as
        // an unknown option below.
        if (a == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            // The range check is what makes the later cast to uint16_t lossless.
            if (!trevik::engine::ParseInt(argv[++i], &port) || port < 1 || port > 65535) {
                std::fprintf(stderr, "trevik-client: bad port \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: trevik-client [--host 127.0.0.1] [--port 27015] NAME\n%s", kHelp);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "trevik-client: unknown option \"%s\"\n", a.c_str());
            return 2;
        } else {
            // Several plain words make one name with single spaces between them, so quotes are not
            // needed.
            name += (name.empty() ? "" : " ") + a;
        }
    }
    if (name.empty()) {
        std::fprintf(stderr, "usage: trevik-client [--host 127.0.0.1] [--port 27015] NAME\n");
        return 2;
    }
    // Writing to a socket the server has closed would otherwise kill the process; now the write
    // fails and Send reports it.
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    int fd = trevik::os::tcp::Connect(host, static_cast<uint16_t>(port), &error);
    if (fd < 0) {
        std::fprintf(stderr, "trevik-client: cannot connect to %s:%ld: %s\n", host.c_str(), port, error.c_str());
        return 1;
    }
    Client client(fd);
    // The first line on the connection, before any movement or command can be sent.
    if (!client.Send("hello " + EscapeText(name))) return 1;

    // Bytes do not arrive in whole lines. Each buffer keeps the unfinished tail between reads:
    // "print 1 he" waits here until "llo" and a newline follow.
    std::string fromServer, fromUser;
    bool userOpen = true;
    int status = 0;
    for (;;) {
        // Built anew in each round, which clears revents. With no events requested poll can still
        // report a hang-up on standard input, hence the second test of userOpen below.
        pollfd p[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(userOpen ? POLLIN : 0), 0}};
        int r = ::poll(p, 2, client.TapWaitMillis());
        // A signal that interrupts poll is no error: revents stay 0, so the round only runs Tick.
        if (r < 0 && errno != EINTR) break;
        // Runs before the reads, so a steady stream from the server cannot delay the release of a
        // button.
        if (!client.Tick()) return 1;
        // Hang-up and error also go to recv, which returns 0 or less once the waiting data is used
        // up and so ends the loop.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                std::printf("The server closed the connection.\n");
                break;
            }
            fromServer.append(buf, static_cast<size_t>(n));
            size_t start = 0, nl;
            while ((nl = fromServer.find('\n', start)) != std::string::npos) {
                std::string line = fromServer.substr(start, nl - start);
                start = nl + 1;
                if (!client.Received(line, &status)) {
                    trevik::os::tcp::Close(fd);
                    return status;
                }
            }
            // Removes all finished lines at once after the loop; start is where the unfinished
            // tail begins.
            fromServer.erase(0, start);
        }
        if (userOpen && (p[1].revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                // With piped input the commands end before the game does, so the end of input does
                // not end the session.
                userOpen = false;   // keep showing what the server sends
                continue;
            }
            fromUser.append(buf, static_cast<size_t>(n));
            size_t start = 0, nl;
            while ((nl = fromUser.find('\n', start)) != std::string::npos) {
                std::string line = fromUser.substr(start, nl - start);
                start = nl + 1;
                // False after /quit or when a send failed.
                if (!client.Typed(line)) {
                    trevik::os::tcp::Close(fd);
                    return 0;
                }
            }
            fromUser.erase(0, start);
        }
    }
    trevik::os::tcp::Close(fd);
    return status;
}
