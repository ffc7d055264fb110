// trevik-statlog: the statistics logger. Listens on 127.0.0.1 for the stat stream of the
// VoskStat module, keeps a table per game (a row per player: number, name, team, Mindlet and
// every stat) for the games streaming and the last that ended, appends every line received to
// a JSON Lines file, shows the table while it runs when standard output is a terminal, and
// prints it when it ends (Ctrl-C, or the end of every stream it took).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "abi/vosk_stat.h"
#include "platform/os/tcp.h"
#include "tools/statlog/record_log.h"
#include "tools/statlog/stat_stream.h"
#include "tools/statlog/stat_table.h"

namespace {

namespace tcp = trevik::os::tcp;
using statlog::RecordLog;
using statlog::StatRecord;
using statlog::StatTable;
using statlog::StreamReader;

constexpr char kUsage[] =
    "usage: trevik-statlog [--port N] [--out FILE]\n"
    "  --port N    listen on 127.0.0.1:N (default: $TREVIK_STAT_PORT, else 5441; 0 picks a\n"
    "              free port and prints it)\n"
    "  --out FILE  append every line received to FILE as JSON Lines (default trevik-stats.jsonl)\n";
constexpr size_t kMaxGames = 64;
// Ended games the table keeps, the latest; the file keeps every record of the others.
constexpr size_t kMaxEndedGames = 100;
constexpr int kRedrawMs = 250;

// A handler may safely write little more than this type, so it only sets the flag and the closing
// work is done in main.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// One connection and all that is kept of it. While the stream runs, fd is a socket that main has
// to close; after its end fd is -1 and the entry stays for its table and counts.
struct Game {
    int id = 0;
    int fd = -1;
    bool open = true;
    size_t endedAs = 0;   // 1 for the first game that ended, and so on
    char since[16] = "";
    StreamReader reader;
    StatTable table;
};

// Takes a whole decimal number from 0 to 65535, else leaves *port alone. errno is cleared first
// because a value too large for long shows only there. The test of *end turns down "80x", and that
// of *text the empty string, which strtol reads as 0.
bool ReadPort(const char* text, uint16_t* port) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end != '\0' || errno != 0 || value < 0 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

std::string Render(const std::vector<std::unique_ptr<Game>>& games, size_t gamesLeftOut) {
    std::string out;
    if (games.empty()) return "no game has connected\n";
    if (gamesLeftOut > 0)
        out += "games left out of the table (the file has their records): " + std::to_string(gamesLeftOut) +
               " that ended before the last " + std::to_string(kMaxEndedGames) + "\n\n";
    for (const auto& game : games) {
        char heading[160];
        std::snprintf(heading, sizeof heading, "game %d (since %s, %s): %zu lines, %zu malformed\n", game->id,
                      game->since, game->open ? "streaming" : "ended", game->reader.Lines(),
                      game->reader.Malformed());
        out += heading;
        out += game->table.Render();
        out += '\n';
    }
    return out;
}

// Taking the array by reference keeps its size, so sizeof gives 16 and not a pointer's size;
// "12:34:56" needs 9 with its end.
void LocalClock(char (&out)[16]) {
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    std::strftime(out, sizeof out, "%H:%M:%S", &local);
}

}  // namespace

int main(int argc, char** argv) {
    // The default gives way to the environment setting, and that to --port, as each is read after
    // the other. A bad setting ends the run even when --port is given.
    uint16_t port = kVoskStatDefaultPort;
    if (const char* setting = std::getenv(VOSK_STAT_PORT_SETTING); setting && *setting) {
        if (!ReadPort(setting, &port)) {
            std::fprintf(stderr, "trevik-statlog: %s \"%s\" is not a port number (0 to 65535)\n",
                         VOSK_STAT_PORT_SETTING, setting);
            return 2;
        }
    }
    std::string outPath = "trevik-stats.jsonl";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option in last place has no value to take, fails the i + 1 test and is reported below
        // as an unknown argument.
        if ((arg == "--port" || arg == "--out") && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--out") {
                outPath = value;
            } else if (!ReadPort(value, &port)) {
                std::fprintf(stderr, "trevik-statlog: --port \"%s\" is not a port number (0 to 65535)\n", value);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "trevik-statlog: unknown argument \"%s\"\n%s", argv[i], kUsage);
        return 2;
    }

    signal(SIGPIPE, SIG_IGN);
    // A file at its size limit is a failed write, said and survived like a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // The empty braces leave sa_flags at 0, without SA_RESTART. A signal during poll makes it
    // return with EINTR, and the loop then sees g_stop.
    struct sigaction stop {};
    stop.sa_handler = OnSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);

    RecordLog log;
    std::string error;
    if (!log.Open(outPath, &error)) {
        std::fprintf(stderr, "trevik-statlog: cannot write the records: %s\n", error.c_str());
        return 1;
    }
    // Opened after the log, so a file that cannot be written ends the run before the port is
    // taken.
    const int listener = tcp::Listen(port, true, &error);
    if (listener < 0) {
        std::fprintf(stderr, "trevik-statlog: cannot listen on 127.0.0.1:%d: %s\n", port, error.c_str());
        return 1;
    }
    std::fprintf(stderr, "trevik-statlog: listening on 127.0.0.1:%d, writing %s\n", tcp::BoundPort(listener),
                 outPath.c_str());
    std::fflush(stderr);

    const bool terminal = isatty(STDOUT_FILENO) == 1;
    std::vector<std::unique_ptr<Game>> games;   // in the order they connected
    size_t ended = 0, gamesLeftOut = 0;
    int lastId = 0;
    size_t open = 0;
    bool changed = true, writeFailed = false;
    auto flush = [&] {
        log.Flush();
        if (log.Failed() && !writeFailed) {
            std::fprintf(stderr, "trevik-statlog: writing %s failed: %s\n", outPath.c_str(), log.Error().c_str());
            writeFailed = true;
        }
    };
    std::vector<char> buffer(64 * 1024);
    timespec lastDraw{};

    // Before the first connection nothing is open either, so the second test also asks for a game
    // in the list; else the program would end at once.
    while (!g_stop && !(open == 0 && !games.empty())) {
        // The listener is entry 0, so polled[i] belongs to fds[i + 1]. The pointers in polled
        // survive a push_back to games below, because the vector holds unique_ptrs and the Game
        // objects do not move.
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<Game*> polled;
        for (const auto& game : games) {
            if (!game->open) continue;
            fds.push_back({game->fd, POLLIN, 0});
            polled.push_back(game.get());
        }
        const int ready = poll(fds.data(), fds.size(), terminal ? kRedrawMs : -1);
        if (ready < 0 && errno != EINTR) {
            std::perror("trevik-statlog: poll");
            break;
        }
        log.Stamp();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            for (int fd; (fd = tcp::Accept(listener)) >= 0;) {
                if (open >= kMaxGames) {
                    std::fprintf(stderr, "trevik-statlog: %zu streams at once already; refusing another\n", open);
                    tcp::Close(fd);
                    continue;
                }
                auto game = std::make_unique<Game>();
                game->id = ++lastId;
                game->fd = fd;
                LocalClock(game->since);
                std::fprintf(stderr, "trevik-statlog: game %d connected\n", game->id);
                games.push_back(std::move(game));
                ++open;
                changed = true;
            }
        }
        for (size_t i = 0; ready > 0 && i < polled.size(); ++i) {
            if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Game* game = polled[i];
            // Both uses happen within the call, while the record's views are valid. The table
            // ignores start and malformed records, but the log gets them too.
            auto sink = [&](const StatRecord& record) {
                game->table.Apply(record);
                log.Write(game->id, record);
            };
            const ssize_t got = tcp::Receive(game->fd, buffer.data(), buffer.size());
            if (got > 0) {
                game->reader.Feed(buffer.data(), static_cast<size_t>(got), sink);
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // Reached at the end of the stream or on an error other than "nothing to read
                // now". Finish comes first, so that a line cut off is still recorded and counted
                // in the message below.
                game->reader.Finish(sink);
                tcp::Close(game->fd);
                game->fd = -1;
                game->open = false;
                --open;
                // The sum keeps rising although ended falls with each game dropped: the 101st game
                // to end gets 101 + 0, then one is dropped, and the next gets 101 + 1 = 102.
                game->endedAs = ++ended + gamesLeftOut;
                std::fprintf(stderr, "trevik-statlog: game %d ended after %zu lines (%zu malformed)\n", game->id,
                             game->reader.Lines(), game->reader.Malformed());
            }
            changed = true;
        }
        // Drops the game that ended longest ago, wherever it stands in the list, which is in order
        // of connection. With ended above zero a closed game exists, so first is never end() at
        // the erase.
        while (ended > kMaxEndedGames) {
            auto first = games.end();
            for (auto it = games.begin(); it != games.end(); ++it)
                if (!(*it)->open && (first == games.end() || (*it)->endedAs < (*first)->endedAs)) first = it;
            games.erase(first);
            --ended;
            ++gamesLeftOut;
        }
        flush();
        // A change too soon after the last drawing stays pending in changed; the poll timeout
        // brings the loop back here to draw it even if no more data comes.
        if (terminal && changed) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond part may be negative and still add up: from 5.9 s to 6.1 s it is 1000
            // - 800 = 200 ms, too soon to draw.
            const long sinceDraw = (now.tv_sec - lastDraw.tv_sec) * 1000 + (now.tv_nsec - lastDraw.tv_nsec) / 1000000;
            if (sinceDraw >= kRedrawMs) {
                const std::string table = Render(games, gamesLeftOut);
                std::printf("\x1b[H\x1b[J%s(Ctrl-C ends)\n", table.c_str());
                std::fflush(stdout);
                lastDraw = now;
                changed = false;
            }
        }
    }

    // Streams cut by an interrupt stay marked as streaming in the final table.
    for (const auto& game : games) {
        if (!game->open) continue;
        // Runs before the last flush, so a line the interrupt cut off still gets to the file.
        game->reader.Finish([&](const StatRecord& record) {
            game->table.Apply(record);
            log.Write(game->id, record);
        });
        tcp::Close(game->fd);
    }
    flush();
    tcp::Close(listener);
    const std::string table = Render(games, gamesLeftOut);
    // Wipes the last live drawing, with its Ctrl-C hint; output to a file or pipe gets no escape
    // sequences.
    if (terminal) std::fputs("\x1b[H\x1b[J", stdout);
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}
