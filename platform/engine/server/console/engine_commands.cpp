// The engine's own console commands and the help that lists them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/protocol/line_protocol.h"
#include "platform/engine/server/server_impl.h"
#include "platform/os/files.h"

namespace trevik::engine {

namespace {

// The whole of a regular file. A FIFO or a device would hold the frame at the open or the read
// for ever, so only a regular file is opened, and checked again once open. `why` stays empty
// when nothing is there.
bool ReadRegularFile(const std::string& path, std::string* text, std::string* why) {
    struct stat st;
    // Leaves `why` empty, which CmdExec reports as a file it could not find.
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        *why = "is not a regular file; not run";
        return false;
    }
    // O_NONBLOCK matters if the path turns into a FIFO after the check above: the open then
    // returns at once instead of waiting for a writer. O_CLOEXEC keeps the descriptor from
    // programs the process may start.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("could not be read: ") + std::strerror(errno);
        return false;
    }
    // This asks the open descriptor, not the path, so the answer holds for the very file that is
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = "is not a regular file; not run";
        return false;
    }
    char buf[65536];
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<size_t>(r));
    // Saved before close, which may overwrite errno.
    int readError = r < 0 ? errno : 0;
    ::close(fd);
    // `text` may already hold the part read before the error, so a caller must not use it when
    // this returns false.
    if (readError) {
        *why = std::string("could not be read: ") + std::strerror(readError);
        return false;
    }
    return true;
}

// A path below the mod folder: relative, no "..", no empty parts.
bool ValidModPath(const std::string& path) {
    if (path.empty() || path.size() > 255 || path[0] == '/') return false;
    size_t start = 0;
    // The <= lets a trailing slash be seen: for "cfg/" start becomes 4, equal to the size, the
    // last part is empty and the path is refused. For "cfg" start becomes 4 with size 3, and the
    // loop ends.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    for (unsigned char c : path) {
        // These characters would garble the console lines that print the name.
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    return true;
}

// One table row serves both the lookup and the help text, so a command added to the table is
// registered and listed without further changes.
struct EngineCommandInfo {
    const char* name;
    ServerImpl::EngineCommand run;
    const char* usage;
    const char* about;
};

// What `help` lists, in this order; the console knows exactly these words.
const EngineCommandInfo kEngineCommands[] = {
    {"advance", &ServerImpl::CmdAdvance, "advance SECONDS",
     "console input waits SECONDS more of game time; alone, until the map ends"},
    {"echo", &ServerImpl::CmdEcho, "echo TEXT", "print TEXT"},
    {"exec", &ServerImpl::CmdExec, "exec FILE", "run the lines of Trevik/FILE"},
    {"exit", &ServerImpl::CmdQuit, "exit", "the same as quit"},
    {"help", &ServerImpl::CmdHelp, "help", "this list"},
    {"kick", &ServerImpl::CmdKick, "kick \"NAME\"", "let the player of that name go"},
    {"map", &ServerImpl::CmdMap, "map NAME", "load Trevik/maps/NAME.map"},
    {"maxplayers", &ServerImpl::CmdMaxPlayers, "maxplayers N", "player slots, 1 to 32, before the first map"},
    {"quit", &ServerImpl::CmdQuit, "quit", "stop the server"},
    {"say", &ServerImpl::CmdSay, "say TEXT", "tell every player TEXT"},
    {"status", &ServerImpl::CmdStatus, "status", "the map, the time and the players"},
};

}  // namespace

// Fills the map that ExecuteLine searches first, so an engine command takes precedence over a game
// command or a variable of the same name.
void ServerImpl::RegisterEngineCommands() {
    for (const EngineCommandInfo& c : kEngineCommands) engineCommands[c.name] = c.run;
}

void ServerImpl::CmdHelp() {
    PrintLine("Console commands:");
    for (const EngineCommandInfo& c : kEngineCommands) PrintLine(Format("  %-16s %s", c.usage, c.about));
    std::string game;
    // The blank goes in front of every name but the first, and an empty result stands for no
    // commands at all.
    for (const auto& [name, handler] : gameCommands) game += (game.empty() ? "" : " ") + name;
    PrintLine("Commands of the game: " + (game.empty() ? std::string("(none)") : game));
    PrintLine("Server variables (NAME shows the value, NAME VALUE sets it):");
    std::string line = " ";
    for (const auto& [name, value] : cvars) {
        // Wraps the list at 78 columns. With 70 characters in the line, a name of 8 would make
        // 70+1+8 = 79, so the line is printed and the name starts the next one.
        if (line.size() + 1 + name.size() > 78) {
            PrintLine(line);
            line = " ";
        }
        line += " " + name;
    }
    // A length of 1 is just the leading blank, with no name left to print.
    if (line.size() > 1) PrintLine(line);
    PrintLine("A line holds commands split by ';' outside double quotes.");
}

// Reads the file and puts its commands at the front of the buffer; they run later from RunBuffer,
// not inside this call.
void ServerImpl::CmdExec() {
    const CommandLine& a = Args();
    if (a.words.size() < 2) {
        PrintLine("usage: exec FILE (a file of the mod folder Trevik/)");
        return;
    }
    const std::string& name = a.words[1];
    if (!ValidModPath(name)) {
        PrintLine("exec: bad file name \"" + SanitizeKeyValue(name) + "\"");
        return;
    }
    // a file that execs itself, directly or through others, ends here, said once
    const int depth = runningDepth + 1;
    if (depth > kMaxExecDepth) {
        if (!execDepthReported) {
            PrintLine(Format("exec: Trevik/%s not run: files nested more than %d deep (a file that "
                             "execs itself?)", name.c_str(), kMaxExecDepth));
        }
        // RunBuffer resets this once the buffer is empty, so a later exec loop is reported again.
        execDepthReported = true;
        return;
    }
    std::string path = gameFolder + "/Trevik/" + name;
    std::string text, why;
    if (!ReadRegularFile(path, &text, &why)) {
        PrintLine("exec: " + (why.empty() ? "could not find Trevik/" + name : "Trevik/" + name + " " + why));
        return;
    }
    std::vector<std::string> lines;
    int number = 0;
    // A last line without a line end still counts, while a line end at the very end of the file
    // does not add an empty line: for "a\n" start becomes 2, the size, and the loop stops.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counts every line, empty ones too, so the number in the message below matches the one an
        // editor shows.
        ++number;
        os::DropCarriageReturn(line);
        // The limit holds for the whole line before it is split at ';', the same as for typed
        // lines. Only this line is left out; the rest of the file still runs.
        if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
            PrintLine(Format("exec: Trevik/%s:%d: line too long (more than %d characters); ignored",
                             name.c_str(), number, kMaxConsoleLine));
            continue;
        }
        for (auto& piece : SplitCommands(line)) lines.push_back(piece);
    }
    PrintLine("Executing Trevik/" + name);
    // All or nothing: a file is never queued in part.
    if (buffer.size() + lines.size() > kMaxBufferedCommands) {
        PrintLine("exec: Trevik/" + name + " has too many commands; not run");
        return;
    }
    std::vector<BufferedCommand> entries;
    for (auto& l : lines) entries.push_back({std::move(l), depth});
    // At the front, so the file's commands run before whatever was waiting behind the exec: in
    // "exec a.cfg; map x" the lines of a.cfg come before the map.
    buffer.insert(buffer.begin(), entries.begin(), entries.end());
}

// Only sets the flag; RunBuffer and ProcessConsoleQueue test it before each further command, so
// what is still queued does not run.
void ServerImpl::CmdQuit() {
    quit = true;
    exitCode = 0;
}

void ServerImpl::CmdMap() {
    const CommandLine& a = Args();
    if (a.words.size() < 2) {
        PrintLine(mapActive ? "map: " + mapName + " is running" : "usage: map NAME");
        return;
    }
    const std::string name = a.words[1];
    // True when this is the map named in levelChangeTo and not some other one. The field is
    // cleared before loading, so a later map command for the same name is not mistaken for that
    // level change.
    const bool levelChange = name == levelChangeTo;
    levelChangeTo.clear();
    // A failed level change reloads the current map, since that map was meant to be over. Any
    // other failed map command leaves the running map as it is.
    if (!LoadMap(name) && levelChange && mapActive) {
        PrintLine("Map " + SanitizeKeyValue(name) + " could not be loaded; restarting " + mapName);
        // A copy, so the argument stays the same even if mapName changes while LoadMap works.
        const std::string current = mapName;
        LoadMap(current);
    }
}

void ServerImpl::CmdStatus() {
    PrintLine("map: " + (mapActive ? mapName : std::string("(none)")));
    PrintLine(Format("time: %.3f", globals.time));
    int count = 0;
    for (int i = 1; i <= maxClients; ++i) count += clients[static_cast<size_t>(i)].active ? 1 : 0;
    PrintLine(Format("players: %d active (%d max)", count, maxClients));
    for (int i = 1; i <= maxClients; ++i) {
        const ClientSlot& c = clients[static_cast<size_t>(i)];
        if (!c.active) continue;
        const Edict* e = Ed(i);
        // Frags are cut to a whole number for display, so 2.9 shows as 2.
        std::string line = Format("#%2d \"%s\" %s frags %d", i, e->v.netName, c.fake ? "bot" : "human",
                                  static_cast<int>(e->v.frags));
        if (teamPlay) line += " team \"" + InfoValue(c.info, "team") + "\"";
        PrintLine(line);
    }
}

void ServerImpl::CmdKick() {
    const CommandLine& a = Args();
    if (a.words.size() < 2) {
        PrintLine("usage: kick \"NAME\"");
        return;
    }
    // Quotes are optional. kick "Big Bob" has two words and uses the second, without its quotes;
    // kick Big Bob has three, so the name is the text as typed after the command.
    std::string name = a.words.size() == 2 ? a.words[1] : a.args;
    int index = FindClientByName(name);
    if (index <= 0) {
        PrintLine("kick: no player named \"" + SanitizeKeyValue(name) + "\"");
        return;
    }
    // Copied first, because DisconnectClient destroys the entity that holds the name.
    std::string shown = Ed(index)->v.netName;
    DisconnectClient(index, "kicked");
    PrintLine("Kicked \"" + shown + "\"");
}

void ServerImpl::CmdSay() {
    const CommandLine& a = Args();
    std::string text = "Console: " + a.args;
    PrintLine(text);
    for (int i = 1; i <= maxClients; ++i) {
        ClientSlot& c = clients[static_cast<size_t>(i)];
        // Bots have no link and are passed over; the text still appears on the console through
        // PrintLine.
        if (c.active && c.link) c.link->Print(kPrintChat, text + "\n");
    }
}

void ServerImpl::CmdEcho() { PrintLine(Args().args); }

void ServerImpl::CmdMaxPlayers() {
    const CommandLine& a = Args();
    if (a.words.size() < 2) {
        PrintLine(Format("\"maxplayers\" is \"%d\"", maxClients));
        return;
    }
    long n = 0;
    // Checked as a long, so the casts to int further down cannot lose anything.
    if (!ParseInt(a.words[1], &n) || n < 1 || n > kMaxPlayers) {
        PrintLine(Format("maxplayers: give a number from 1 to %d", kMaxPlayers));
        return;
    }
    bool anyClient = false;
    for (int i = 1; i <= maxClients; ++i) anyClient |= clients[static_cast<size_t>(i)].active;
    if (mapEverLoaded || anyClient) {
        PrintLine("maxplayers can only be changed before the first map");
        return;
    }
    // entities made before the first map sit above the client slots; keep them clear
    for (int i = maxClients + 1; i <= static_cast<int>(n); ++i) {
        if (!Ed(i)->free) {
            PrintLine("maxplayers can only be changed before the first map");
            return;
        }
    }
    maxClients = static_cast<int>(n);
    // The game reads its own copy in globals, so the two must change together.
    globals.maxClients = maxClients;
    freeEntitySlots = CountFreeEntitySlots();
}

// Sets a hold and returns at once. ProcessConsoleQueue takes no further typed line while the
// console is held, and it splits a typed line at advance so that the commands after it wait too.
void ServerImpl::CmdAdvance() {
    const CommandLine& a = Args();
    if (a.words.size() == 1) {
        // until the game asks for the next map (after the limit and the intermission) or
        // another map starts; a map that cannot end would hold the input for ever
        auto limit = [&](const char* name) {
            const Cvar* v = FindCvar(name);
            // A variable that does not exist counts as no limit, the same as one set to 0.
            return v && v->number > 0.0f;
        };
        if (!mapActive) {
            PrintLine("advance: no map is running; give the game seconds to wait");
        } else if (!limit("mp_fraglimit") && !limit("mp_timelimit")) {
            PrintLine("advance: the map has no end (mp_fraglimit and mp_timelimit are 0); give the "
                      "game seconds to wait");
        } else {
            // Remembers the present count of map changes, so the hold belongs to this map and not
            // to the next.
            heldOnMap = mapChanges;
        }
        return;
    }
    double s = 0;
    if (!ParseDouble(a.words[1], &s) || s < 0 || s > 1e7) {
        PrintLine("usage: advance [SECONDS] (game seconds to wait before the next console line; "
                  "without them, until the map ends)");
        return;
    }
    // Measured in game time from now: at time 12.5, "advance 3" holds the input until 15.5.
    holdUntil = globals.time + s;
}

}  // namespace trevik::engine
