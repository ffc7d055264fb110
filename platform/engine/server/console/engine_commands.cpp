// The engine's own console commands: exec, quit, map, status, kick, say, echo, maxplayers, advance.
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/protocol/line_protocol.h"
#include "platform/engine/server/server_impl.h"
#include "platform/os/files.h"

namespace trevik::engine {

namespace {

// A path below the mod folder: relative, no "..", no empty parts.
bool ValidModPath(const std::string& path) {
    if (path.empty() || path.size() > 255 || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    return true;
}

}  // namespace

void ServerImpl::RegisterEngineCommands() {
    engineCommands = {
        {"exec", &ServerImpl::CmdExec},   {"quit", &ServerImpl::CmdQuit},
        {"exit", &ServerImpl::CmdQuit},   {"map", &ServerImpl::CmdMap},
        {"status", &ServerImpl::CmdStatus}, {"kick", &ServerImpl::CmdKick},
        {"say", &ServerImpl::CmdSay},     {"echo", &ServerImpl::CmdEcho},
        {"maxplayers", &ServerImpl::CmdMaxPlayers}, {"advance", &ServerImpl::CmdAdvance},
    };
}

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
    std::string path = gameFolder + "/Trevik/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in || !FileExists(path)) {
        PrintLine("exec: could not find Trevik/" + name);
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        os::DropCarriageReturn(line);
        if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
            PrintLine(Format("exec: Trevik/%s:%d: line too long (more than %d characters); ignored",
                             name.c_str(), number, kMaxConsoleLine));
            continue;
        }
        for (auto& piece : SplitCommands(line)) lines.push_back(piece);
    }
    PrintLine("Executing Trevik/" + name);
    if (buffer.size() + lines.size() > kMaxBufferedCommands) {
        PrintLine("exec: Trevik/" + name + " has too many commands; not run");
        return;
    }
    buffer.insert(buffer.begin(), lines.begin(), lines.end());
}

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
    LoadMap(a.words[1]);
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
        PrintLine(Format("#%2d \"%s\" %s frags %d", i, e->v.netName, c.fake ? "bot" : "human",
                         static_cast<int>(e->v.frags)));
    }
}

void ServerImpl::CmdKick() {
    const CommandLine& a = Args();
    if (a.words.size() < 2) {
        PrintLine("usage: kick \"NAME\"");
        return;
    }
    std::string name = a.words.size() == 2 ? a.words[1] : a.args;
    int index = FindClientByName(name);
    if (index <= 0) {
        PrintLine("kick: no player named \"" + SanitizeKeyValue(name) + "\"");
        return;
    }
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
    globals.maxClients = maxClients;
}

void ServerImpl::CmdAdvance() {
    const CommandLine& a = Args();
    double s = 0;
    if (a.words.size() < 2 || !ParseDouble(a.words[1], &s) || s < 0 || s > 1e7) {
        PrintLine("usage: advance SECONDS (game seconds to wait before the next console line)");
        return;
    }
    holdUntil = globals.time + s;
}

}  // namespace trevik::engine
