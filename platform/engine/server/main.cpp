// trevik-server: the headless dedicated server.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/protocol/line_protocol.h"
#include "platform/engine/server/server.h"

namespace {

// Turns the command line into ServerOptions and a list of console lines, then starts a server,
// hands it the lines and stays in Run, whose result is the exit code. A bad option ends the
// program with 2 before any server is made, a failed start gives 1, and help gives 0.
void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: trevik-server [options] [+command args ...]\n"
                 "  --fps N          frames per game second (default 30; the fixed frame time is 1/N)\n"
                 "  --fast           run frames back to back instead of in real time\n"
                 "  --duration S     quit after S seconds of game time\n"
                 "  --seed N         seed of the engine's random generator\n"
                 "  --port N         loopback TCP port for human clients (default 27015, 0 picks one)\n"
                 "  --no-listen      do not open a port\n"
                 "  --game DIR       the game folder holding Trevik/ (default: the working folder)\n"
                 "  --library PATH   the game library (default Trevik/dlls/Trevik.so in the game folder)\n"
                 "  +command args    a console line run at start, e.g. +maxplayers 8 +map arena\n");
}

std::string Quoted(const std::string& word) {
    // A word that is empty or holds a blank, tab or semicolon is quoted to stay one argument: red
    // base becomes "red base".
    if (!word.empty() && word.find_first_of(" \t;") == std::string::npos) return word;
    return "\"" + word + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    trevik::engine::ServerOptions options;
    options.capture = false;   // the output goes to standard output only
    std::vector<std::string> lines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Taking a value also advances i, so the main loop does not read it as an option; the copy
        // in a still names the option for messages.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "trevik-server: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](const char* what, double low, double high) {
            const char* text = value(what);
            double d = 0;
            // Both ends of the range are allowed: for --port, 0 and 65535 pass while 70000 exits
            // with 2.
            if (!trevik::engine::ParseDouble(text, &d) || d < low || d > high) {
                std::fprintf(stderr, "trevik-server: %s needs %s from %g to %g, not \"%s\"\n",
                             a.c_str(), what, low, high, text);
                std::exit(2);
            }
            return d;
        };
        if (!a.empty() && a[0] == '+') {
            std::string line = a.substr(1);
            while (i + 1 < argc && argv[i + 1][0] != '+') line.append(" ").append(Quoted(argv[++i]));
            lines.push_back(line);
        } else if (a == "--fps") {
            options.fps = static_cast<int>(number("a whole number", 1, 1000));
        } else if (a == "--fast") {
            options.fast = true;
        } else if (a == "--duration") {
            options.duration = number("seconds", 0, 1e9);
        } else if (a == "--seed") {
            // A double holds every 32-bit whole number exactly, so the largest seed survives the
            // conversion.
            options.seed = static_cast<uint32_t>(number("a whole number", 0, 4294967295.0));
        } else if (a == "--port") {
            options.port = static_cast<int>(number("a port", 0, 65535));
        } else if (a == "--no-listen") {
            // Distinct from 0, which asks for a port to be picked.
            options.port = -1;
        } else if (a == "--game") {
            options.gameFolder = value("a folder");
        } else if (a == "--library") {
            options.gameLibrary = value("a path");
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "trevik-server: unknown option \"%s\"\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    trevik::engine::Server server(options);
    if (!server.Start()) return 1;
    // The console lines are handed over only once Start has succeeded.
    if (!server.StartUp(lines)) return 1;
    return server.Run();
}
