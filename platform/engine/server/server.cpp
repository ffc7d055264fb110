// The server: edicts, the console and its command buffer, maps, clients and the frame.
#include "platform/engine/server/server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "platform/engine/server/line_editor.h"
#include "platform/engine/server/net.h"
#include "platform/engine/server/server_impl.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/os/library.h"

namespace trevik::engine {

ServerImpl* g_server = nullptr;

namespace {

constexpr size_t kMaxBufferedCommands = 4096;
constexpr size_t kMaxOutputLines = 200000;   // the capture keeps the newest lines

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ValidMapName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return true;
}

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

// ---- info key buffers: "\key\value\key\value"

bool WriteInfo(const std::vector<std::pair<std::string, std::string>>& keys, char* buffer) {
    std::string text;
    for (const auto& [k, v] : keys) text += "\\" + k + "\\" + v;
    if (text.size() >= static_cast<size_t>(kInfoBufferSize)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

void FillMissingGameEntries(GameApi* g) {
    if (!g->OnGameInit) g->OnGameInit = [] {};
    if (!g->CreateObject) g->CreateObject = [](Edict*, const char*) { return 0; };
    if (!g->FreeObject) g->FreeObject = [](Edict* e) { e->privateData = nullptr; };
    if (!g->KeyValue) g->KeyValue = [](Edict*, const char*, const char*) { return 0; };
    if (!g->Spawn) g->Spawn = [](Edict*) { return 0; };
    if (!g->Think) g->Think = [](Edict*) {};
    if (!g->Touch) g->Touch = [](Edict*, Edict*) {};
    if (!g->ClientConnect) g->ClientConnect = [](Edict*, const char*, const char*, char*) { return 1; };
    if (!g->ClientPutInServer) g->ClientPutInServer = [](Edict*) {};
    if (!g->ClientDisconnect) g->ClientDisconnect = [](Edict*) {};
    if (!g->ClientKill) g->ClientKill = [](Edict*) {};
    if (!g->ClientCommand) g->ClientCommand = [](Edict*) {};
    if (!g->ClientUserInfoChanged) g->ClientUserInfoChanged = [](Edict*, char*) {};
    if (!g->PlayerPreThink) g->PlayerPreThink = [](Edict*) {};
    if (!g->PlayerPostThink) g->PlayerPostThink = [](Edict*) {};
    if (!g->UpdateClientData) g->UpdateClientData = [](Edict*) {};
    if (!g->OnStartFrame) g->OnStartFrame = [] {};
    if (!g->OnClientPrecache) g->OnClientPrecache = [] {};
    if (!g->ServerActivate) g->ServerActivate = [](Edict*, int, int) {};
    if (!g->ServerDeactivate) g->ServerDeactivate = [] {};
}

std::string VecText(const Vec3& v) { return Format("%g %g %g", v.x, v.y, v.z); }

bool ParseVec(const std::string& text, Vec3* out) {
    float x, y, z;
    char extra;
    if (std::sscanf(text.c_str(), "%f %f %f %c", &x, &y, &z, &extra) != 3) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    *out = Vec3{x, y, z};
    return true;
}

}  // namespace

// The in-process client's link: it keeps what it receives.
class LocalLink : public ClientLink {
public:
    explicit LocalLink(LocalClient* c) : client_(c) {}
    void Print(int type, const std::string& text) override;
    void Message(const ReceivedMessage& m) override;
    void View(int index) override;
    void Joined(int index) override;
    void Dropped(const std::string& reason) override;

private:
    LocalClient* client_;
};

// ---- strings and names ---------------------------------------------------------------------

const char* InternString(const std::string& text) {
    static auto* pool = new std::unordered_set<std::string>();   // never freed: see header
    return pool->insert(text).first->c_str();
}

std::string SanitizeKeyValue(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"') c = '\'';
        else if (c == '\\') c = '/';
        else if (u < 0x20 || u == 0x7f) c = ' ';
    }
    return out;
}

std::string SanitizeName(const std::string& name) {
    std::string out = SanitizeKeyValue(name);
    if (out.size() > static_cast<size_t>(kMaxNameLength)) out.resize(kMaxNameLength);
    return out;
}

// ---- ServerImpl -----------------------------------------------------------------------------

ServerImpl::ServerImpl(const ServerOptions& o) : options(o), edicts(kMaxEdicts), freedInFrame(kMaxEdicts, -1) {
    gameFolder = options.gameFolder.empty() ? "." : options.gameFolder;
    if (options.fps < 1) options.fps = 1;
    if (options.fps > 1000) options.fps = 1000;
    frameTime = 1.0 / options.fps;
    maxClients = std::clamp(options.maxPlayers, 1, kMaxPlayers);
    for (int i = 0; i < kMaxEdicts; ++i) {
        Edict* e = Ed(i);
        e->free = 1;
        e->v.containingEntity = e;
    }
    InitEdict(Ed(0));   // the world always exists
    Ed(0)->v.className = InternString("worldspawn");
    globals.time = startTime;
    globals.frameTime = frameTime;
    globals.frameCount = 0;
    globals.maxClients = maxClients;
    globals.mapName = InternString("");
    globals.modFolder = "Trevik/";
    uint64_t seed = options.seed ? *options.seed : (static_cast<uint64_t>(os::MonotonicMicros()) ^ os::SecondsSince1970());
    randomState = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    FillMissingGameEntries(&game);   // safe to use before a library is bound
    RegisterEngineCommands();
    RegisterCvar("sv_gravity", "800");
    RegisterCvar("sv_maxspeed", "320");
    RegisterCvar("sv_cheats", "0");
}

ServerImpl::~ServerImpl() = default;

void ServerImpl::Print(const std::string& text) {
    if (text.empty()) return;
    if (options.echo) {
        if (editor) editor->HideInput();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        if (editor) editor->ShowInput();
    }
    if (!options.capture) return;
    partialLine += text;
    size_t start = 0, nl;
    while ((nl = partialLine.find('\n', start)) != std::string::npos) {
        output.push_back(partialLine.substr(start, nl - start));
        start = nl + 1;
    }
    partialLine.erase(0, start);
    if (output.size() > kMaxOutputLines) output.erase(output.begin(), output.begin() + output.size() / 2);
}

void ServerImpl::AfterGameCall() { FlushRemovals(); }

void ServerImpl::FlushRemovals() {
    if (flushing) return;
    flushing = true;
    while (!pendingRemovals.empty()) {
        Edict* e = pendingRemovals.back();
        pendingRemovals.pop_back();
        if (e->free) continue;
        // A client's entity leaves as the client does: the game's disconnect runs first.
        const int index = IndexOf(e);
        if (IsClientIndex(index) && clients[static_cast<size_t>(index)].active)
            DisconnectClient(index, "removed");
        else
            DestroyEntity(e);
    }
    flushing = false;
}

int ServerImpl::IndexOf(const Edict* e) const {
    if (!e || e < edicts.data() || e >= edicts.data() + edicts.size()) return -1;
    return static_cast<int>(e - edicts.data());
}

void ServerImpl::InitEdict(Edict* e) {
    e->v = EntVars{};
    e->v.containingEntity = e;
    e->free = 0;
    e->privateData = nullptr;
    e->freeTime = 0.0;
    int i = IndexOf(e);
    if (i + 1 > numEdicts) numEdicts = i + 1;
}

Edict* ServerImpl::AllocEntity() {
    for (int i = maxClients + 1; i < kMaxEdicts; ++i) {
        Edict* e = Ed(i);
        if (e->free && freedInFrame[static_cast<size_t>(i)] != globals.frameCount) {
            InitEdict(e);
            return e;
        }
    }
    return nullptr;
}

Edict* ServerImpl::AllocClientSlot() {
    for (int i = 1; i <= maxClients; ++i) {
        Edict* e = Ed(i);
        if (!clients[static_cast<size_t>(i)].active && e->free &&
            freedInFrame[static_cast<size_t>(i)] != globals.frameCount) {
            InitEdict(e);
            return e;
        }
    }
    return nullptr;
}

void ServerImpl::FreeEdictSlot(Edict* e, bool reusableAtOnce) {
    int i = IndexOf(e);
    collision.Unlink(e);
    if (IsClientIndex(i)) {
        ClientSlot& slot = clients[static_cast<size_t>(i)];
        ClientLink* link = slot.link;
        slot = ClientSlot{};
        if (link) link->Dropped("removed");
    }
    e->v = EntVars{};
    e->v.containingEntity = e;
    e->privateData = nullptr;
    e->free = 1;
    e->freeTime = globals.time;
    ++e->serialNumber;
    freedInFrame[static_cast<size_t>(i)] = reusableAtOnce ? -1 : globals.frameCount;
}

void ServerImpl::DestroyEntity(Edict* e, bool reusableAtOnce) {
    if (e->free) return;
    collision.Unlink(e);
    if (e->privateData) {
        GameCall call(this);
        game.FreeObject(e);
        e->privateData = nullptr;
    }
    if (IndexOf(e) == 0) {   // the world stays; only its object goes
        InitEdict(e);
        e->v.className = InternString("worldspawn");
        return;
    }
    FreeEdictSlot(e, reusableAtOnce);
}

void ServerImpl::RemoveEntityDeferred(Edict* e) {
    e->v.flags |= kFlKillMe;
    collision.Unlink(e);
    if (std::find(pendingRemovals.begin(), pendingRemovals.end(), e) == pendingRemovals.end()) {
        pendingRemovals.push_back(e);
    }
    if (gameDepth == 0) FlushRemovals();
}

void ServerImpl::Relink(Edict* e) {
    if (e->free) return;
    e->v.absMin = e->v.origin + e->v.mins;
    e->v.absMax = e->v.origin + e->v.maxs;
    e->v.size = e->v.maxs - e->v.mins;
    if (e->v.flags & kFlKillMe) return;
    collision.Link(e);
}

// ---- console ---------------------------------------------------------------------------------

void ServerImpl::QueueCommands(const std::string& text, bool atFront) {
    std::vector<std::string> lines = SplitCommands(text);
    if (buffer.size() + lines.size() > kMaxBufferedCommands) {
        if (!overflowReported) {
            PrintLine(Format("Command buffer full (%zu commands); further commands dropped",
                             kMaxBufferedCommands));
            overflowReported = true;
        }
        return;
    }
    if (atFront) {
        buffer.insert(buffer.begin(), lines.begin(), lines.end());
    } else {
        for (auto& l : lines) buffer.push_back(std::move(l));
    }
}

void ServerImpl::RunBuffer() {
    if (gameDepth > 0) return;   // never inside a call into the game
    while (!buffer.empty() && !quit) {
        if (commandsThisRun >= kMaxCommandsPerFrame) {
            if (!capReported) {
                PrintLine(Format("More than %d commands in one frame; the rest wait for the next "
                                 "frame (a command that keeps queueing itself?)",
                                 kMaxCommandsPerFrame));
                capReported = true;
            }
            return;
        }
        ++commandsThisRun;
        std::string line = std::move(buffer.front());
        buffer.pop_front();
        ExecuteLine(line);
    }
    if (buffer.empty()) overflowReported = false;
}

void ServerImpl::ExecuteLine(const std::string& line) {
    if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
        PrintLine(Format("Line too long (more than %d characters); ignored", kMaxConsoleLine));
        return;
    }
    CommandLine cmd = Tokenize(line);
    if (cmd.words.empty()) return;
    const std::string& word = cmd.words[0];
    argsStack.push_back(cmd);
    if (auto it = engineCommands.find(word); it != engineCommands.end()) {
        (this->*(it->second))();
    } else if (auto g = gameCommands.find(word); g != gameCommands.end()) {
        GameCall call(this);
        g->second();
    } else if (Cvar* var = FindCvar(word)) {
        if (cmd.words.size() == 1) {
            PrintLine(Format("\"%s\" is \"%s\"", word.c_str(), var->value.c_str()));
        } else {
            SetCvar(word, cmd.words.size() == 2 ? cmd.words[1] : cmd.args);
        }
    } else {
        PrintLine("Unknown command: " + SanitizeKeyValue(word));
    }
    argsStack.pop_back();
}

void ServerImpl::ProcessConsoleQueue() {
    while (!consoleQueue.empty() && !quit && !ConsoleHeld()) {
        if (startingUp && startupFailed) {
            consoleQueue.clear();
            return;
        }
        std::string line = std::move(consoleQueue.front());
        consoleQueue.pop_front();
        if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
            PrintLine(Format("Line too long (more than %d characters); ignored", kMaxConsoleLine));
            continue;
        }
        // each typed line runs on its own, so `advance` holds the lines after it
        std::vector<std::string> pieces = SplitCommands(line);
        for (size_t p = 0; p < pieces.size(); ++p) {
            CommandLine cmd = Tokenize(pieces[p]);
            if (!cmd.words.empty() && cmd.words[0] == "advance") {
                RunBuffer();
                ExecuteLine(pieces[p]);
                // what follows on the same line waits as well
                consoleQueue.insert(consoleQueue.begin(), pieces.begin() + static_cast<long>(p) + 1,
                                    pieces.end());
                break;
            }
            QueueCommands(pieces[p]);
        }
        RunBuffer();
    }
}

void ServerImpl::RegisterEngineCommands() {
    engineCommands = {
        {"exec", &ServerImpl::CmdExec},   {"quit", &ServerImpl::CmdQuit},
        {"exit", &ServerImpl::CmdQuit},   {"map", &ServerImpl::CmdMap},
        {"status", &ServerImpl::CmdStatus}, {"kick", &ServerImpl::CmdKick},
        {"say", &ServerImpl::CmdSay},     {"echo", &ServerImpl::CmdEcho},
        {"maxplayers", &ServerImpl::CmdMaxPlayers}, {"advance", &ServerImpl::CmdAdvance},
    };
}

Cvar* ServerImpl::FindCvar(const std::string& name) {
    auto it = cvars.find(name);
    return it == cvars.end() ? nullptr : &it->second;
}

void ServerImpl::RegisterCvar(const std::string& name, const std::string& value) {
    if (cvars.count(name)) return;   // keeps a value set earlier
    Cvar v;
    v.value = value;
    v.number = static_cast<float>(std::atof(value.c_str()));
    cvars[name] = v;
    if (name == "sv_gravity") moveSettings.gravity = v.number;
    if (name == "sv_maxspeed") moveSettings.maxSpeed = v.number;
}

void ServerImpl::SetCvar(const std::string& name, const std::string& value) {
    std::string clean = SanitizeKeyValue(value);
    if (clean.size() > 255) clean.resize(255);
    Cvar& v = cvars[name];
    v.value = clean;
    v.number = static_cast<float>(std::atof(clean.c_str()));
    if (!std::isfinite(v.number)) v.number = 0.0f;
    if (name == "sv_gravity") moveSettings.gravity = v.number;
    if (name == "sv_maxspeed") moveSettings.maxSpeed = v.number;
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

// ---- maps ------------------------------------------------------------------------------------

void ServerImpl::FreeMapEntities() {
    pendingRemovals.clear();
    for (int i = numEdicts - 1; i >= 0; --i) {
        if (IsClientIndex(i)) continue;
        Edict* e = Ed(i);
        if (!e->free) DestroyEntity(e, /*reusableAtOnce=*/true);
    }
    numEdicts = maxClients + 1;
    for (int i = 1; i <= maxClients; ++i) {
        if (!Ed(i)->free) numEdicts = std::max(numEdicts, i + 1);
    }
}

bool ServerImpl::LoadMap(const std::string& name) {
    auto refuse = [&](const std::string& message) {
        PrintLine(message);
        if (startingUp) startupFailed = true;
        return false;
    };
    if (!ValidMapName(name)) return refuse("map: bad map name \"" + SanitizeKeyValue(name) + "\"");
    std::string rel = "Trevik/maps/" + name + ".map";
    std::string path = gameFolder == "." ? rel : gameFolder + "/" + rel;
    if (!FileExists(path)) return refuse("map: no map named \"" + name + "\" (" + path + ")");
    MapFile map;
    std::string error;
    if (!ParseMapFile(path, &map, &error)) return refuse("map refused: " + error);
    if (map.entities.empty() || map.entities[0].className != "worldspawn") {
        return refuse("map refused: " + path + ":1: the first entity must be \"worldspawn\"");
    }

    // the game lets go of the old map's entities first
    if (mapActive) {
        GameCall call(this);
        game.ServerDeactivate();
    }
    mapActive = false;
    FreeMapEntities();
    collision.Clear();
    models.clear();
    sounds.clear();
    mapName = name;
    globals.mapName = InternString(name);
    mapEverLoaded = true;
    PrintLine("Map " + name);

    std::set<std::string> unknownReported;
    auto reportUnknown = [&](const MapEntity& me) {
        if (unknownReported.insert(me.className).second) {
            int line = me.line;
            for (const MapKey& k : me.keys) {
                if (k.key == "classname") line = k.line;
            }
            PrintLine(Format("%s:%d: unknown entity class \"%s\"; skipped", path.c_str(), line,
                             SanitizeKeyValue(me.className).c_str()));
        }
    };
    // Hands the block's keys on; false when the game refused a value (entity skipped).
    auto handKeys = [&](Edict* e, const MapEntity& me) {
        for (const MapKey& k : me.keys) {
            int r;
            {
                GameCall call(this);
                r = game.KeyValue(e, k.key.c_str(), k.value.c_str());
            }
            if (r == -1) {
                PrintLine(Format("%s:%d: bad value \"%s\" for key \"%s\" of \"%s\"; entity skipped",
                                 path.c_str(), k.line, SanitizeKeyValue(k.value).c_str(),
                                 SanitizeKeyValue(k.key).c_str(),
                                 SanitizeKeyValue(me.className).c_str()));
                return false;
            }
            if (e->free) return false;
        }
        return true;
    };

    // the world
    Edict* world = Ed(0);
    InitEdict(world);
    world->v.className = InternString("worldspawn");
    world->v.model = InternString("*0");
    world->v.modelIndex = 1;
    world->v.solid = kSolidBsp;
    world->v.moveType = kMovePush;
    collision.SetWorld(map.entities[0].boxes, world);
    {
        const MapEntity& me = map.entities[0];
        int created;
        {
            GameCall call(this);
            created = game.CreateObject(world, "worldspawn");
        }
        if (!created) {
            reportUnknown(me);
        } else {
            handKeys(world, me);
            GameCall call(this);
            game.Spawn(world);
        }
        GameCall call(this);
        game.OnClientPrecache();
    }
    // clients stay; put them back into the spatial index of the new world
    for (int i = 1; i <= maxClients; ++i) {
        if (clients[static_cast<size_t>(i)].active) Relink(Ed(i));
    }

    for (size_t n = 1; n < map.entities.size(); ++n) {
        const MapEntity& me = map.entities[n];
        if (me.className.empty()) {
            PrintLine(Format("%s:%d: entity without a \"classname\"; skipped", path.c_str(), me.line));
            continue;
        }
        // a value the engine itself reads (origin, angles, ...) that is no good
        auto bad = std::find_if(me.keys.begin(), me.keys.end(),
                                [](const MapKey& k) { return !k.error.empty(); });
        if (bad != me.keys.end()) {
            std::string why = bad->error;   // quotes its words; only control characters go
            for (char& ch : why) {
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
            }
            PrintLine(Format("%s:%d: bad value \"%s\" for key \"%s\" of \"%s\" (%s); entity skipped",
                             path.c_str(), bad->line, SanitizeKeyValue(bad->value).c_str(),
                             SanitizeKeyValue(bad->key).c_str(),
                             SanitizeKeyValue(me.className).c_str(), why.c_str()));
            continue;
        }
        // a brush entity: its boxes become a brush model around the entity's origin
        std::string modelName;
        Vec3 origin;
        bool originGiven = false;
        if (!me.boxes.empty()) {
            const Box bounds = BoundsOf(me.boxes);
            origin = (bounds.min + bounds.max) * 0.5f;
            for (const MapKey& k : me.keys) {
                Vec3 given;
                if (k.key == "origin" && ParseVec(k.value, &given)) {
                    origin = given;
                    originGiven = true;
                }
            }
            std::vector<Box> rel;
            for (const Box& b : me.boxes) rel.push_back(Box{b.min - origin, b.max - origin});
            modelName = "*" + std::to_string(collision.AddBrushModel(rel));
        }
        Edict* e = AllocEntity();
        if (!e) {
            PrintLine(Format("%s:%d: no free entity slot; the rest of the map is skipped",
                             path.c_str(), me.line));
            break;
        }
        e->v.className = InternString(me.className);
        int created;
        {
            GameCall call(this);
            created = game.CreateObject(e, me.className.c_str());
        }
        if (!created) {
            reportUnknown(me);
            DestroyEntity(e, true);
            continue;
        }
        bool ok = true;
        if (!modelName.empty()) {
            e->v.model = InternString(modelName);
            e->v.origin = origin;
            GameCall call(this);
            if (game.KeyValue(e, "model", modelName.c_str()) == -1) ok = false;
            if (ok && !originGiven && game.KeyValue(e, "origin", VecText(origin).c_str()) == -1) ok = false;
            if (!ok) {
                PrintLine(Format("%s:%d: brush model of \"%s\" refused; entity skipped", path.c_str(),
                                 me.line, SanitizeKeyValue(me.className).c_str()));
            }
        }
        if (ok) ok = handKeys(e, me);
        if (!ok) {
            DestroyEntity(e, true);
            continue;
        }
        int spawned;
        {
            GameCall call(this);
            spawned = game.Spawn(e);
        }
        if (spawned == -1 && !e->free) DestroyEntity(e, true);
    }

    {
        GameCall call(this);
        game.ServerActivate(edicts.data(), numEdicts, maxClients);
    }
    mapActive = true;
    for (int i = 1; i <= maxClients; ++i) {
        if (!clients[static_cast<size_t>(i)].active) continue;
        GameCall call(this);
        game.ClientPutInServer(Ed(i));
    }
    return true;
}

// ---- clients ---------------------------------------------------------------------------------

int ServerImpl::FindClientByName(const std::string& name) const {
    for (int i = 1; i <= maxClients; ++i) {
        const char* netName = edicts[static_cast<size_t>(i)].v.netName;
        if (clients[static_cast<size_t>(i)].active && netName && name == netName)
            return i;
    }
    return 0;
}

Edict* ServerImpl::ConnectHuman(const std::string& rawName, ClientLink* link, std::string* reason) {
    std::string name = SanitizeName(rawName);
    if (name.find_first_not_of(' ') == std::string::npos) {
        *reason = "a name is needed";
        return nullptr;
    }
    Edict* e = AllocClientSlot();
    if (!e) {
        *reason = "server is full";
        PrintLine("Client \"" + name + "\" refused: " + *reason);
        return nullptr;
    }
    int index = IndexOf(e);
    ClientSlot& slot = clients[static_cast<size_t>(index)];
    slot = ClientSlot{};
    slot.active = true;
    slot.fake = false;
    slot.viewEntity = index;
    e->v.flags = kFlClient;
    e->v.netName = InternString(name);
    WriteInfo({{"name", name}}, slot.info);

    char rejectReason[128] = "";
    int accepted;
    {
        GameCall call(this);
        accepted = game.ClientConnect(e, name.c_str(), "127.0.0.1", rejectReason);
    }
    if (!accepted) {
        rejectReason[sizeof rejectReason - 1] = '\0';
        *reason = rejectReason[0] ? SanitizeKeyValue(rejectReason) : "refused by the game";
        PrintLine("Client \"" + name + "\" refused: " + *reason);
        slot.link = nullptr;
        DestroyEntity(e, /*reusableAtOnce=*/true);   // the game turned it down; nothing refers to it
        return nullptr;
    }
    slot.link = link;
    link->Joined(index);
    PrintLine(Format("Client \"%s\" connected (slot %d)", name.c_str(), index));
    if (mapActive) {
        GameCall call(this);
        game.ClientPutInServer(e);
    }
    RunBuffer();
    return e;
}

void ServerImpl::DisconnectClient(int index, const std::string& reason, bool callGame) {
    if (!IsClientIndex(index) || !clients[static_cast<size_t>(index)].active) return;
    Edict* e = Ed(index);
    ClientSlot& slot = clients[static_cast<size_t>(index)];
    ClientLink* link = slot.link;
    slot.link = nullptr;
    if (callGame) {
        GameCall call(this);
        game.ClientDisconnect(e);
    }
    // the game may already have removed it (deferred); either way it goes now
    auto it = std::find(pendingRemovals.begin(), pendingRemovals.end(), e);
    if (it != pendingRemovals.end()) pendingRemovals.erase(it);
    DestroyEntity(e);
    if (link) link->Dropped(reason);
}

void ServerImpl::RunClientCommand(int index, const std::string& line) {
    if (!IsClientIndex(index) || !clients[static_cast<size_t>(index)].active) return;
    if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
        if (ClientLink* link = clients[static_cast<size_t>(index)].link) {
            link->Print(kPrintConsole, Format("Line too long (more than %d characters); ignored\n",
                                              kMaxConsoleLine));
        }
        return;
    }
    for (const std::string& piece : SplitCommands(line)) {
        if (!clients[static_cast<size_t>(index)].active) break;
        CommandLine cmd = Tokenize(piece);
        if (cmd.words.empty()) continue;
        argsStack.push_back(cmd);
        {
            GameCall call(this);
            if (cmd.words[0] == "kill") {
                game.ClientKill(Ed(index));   // the suicide command has its own entry
            } else {
                game.ClientCommand(Ed(index));
            }
        }
        argsStack.pop_back();
    }
}

void ServerImpl::Touch(Edict* touched, Edict* other) {
    if (touched->free || other->free || !touched->privateData) return;
    if ((touched->v.flags | other->v.flags) & kFlKillMe) return;
    GameCall call(this);
    game.Touch(touched, other);
}

void ServerImpl::PlayerMoveFor(Edict* e, const MoveCommand& move) {
    int index = IndexOf(e);
    if (!IsClientIndex(index) || !clients[static_cast<size_t>(index)].active || e->free) return;
    auto gone = [&] { return e->free || (e->v.flags & kFlKillMe) != 0; };
    if (gone()) return;   // removed by the game, freed when the call returns
    e->v.viewAngles = move.viewAngles;
    e->v.buttons = move.buttons;
    e->v.impulse = move.impulse;
    if (e->privateData) {
        GameCall call(this);
        game.PlayerPreThink(e);
    }
    if (gone()) return;
    static thread_local std::vector<Edict*> touched;
    touched.clear();
    if (mapActive) {
        PlayerMove(collision, e, move, moveSettings, &touched);
        Relink(e);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        std::vector<Edict*> list = touched;   // touches may move other players
        for (Edict* t : list) {
            if (t == e) continue;
            Touch(t, e);
            if (gone()) return;
            if (!t->free && t->v.solid != kSolidTrigger) Touch(e, t);
            if (gone()) return;
        }
    }
    if (e->privateData) {
        GameCall call(this);
        game.PlayerPostThink(e);
    }
    if (gone()) return;
    e->v.oldButtons = e->v.buttons;
    if (e->privateData) {
        GameCall call(this);
        game.UpdateClientData(e);
    }
}

void ServerImpl::SendMessageTo(int index, const ReceivedMessage& m) {
    if (!IsClientIndex(index)) return;
    ClientSlot& c = clients[static_cast<size_t>(index)];
    if (c.active && c.link) c.link->Message(m);
}

// ---- the frame -------------------------------------------------------------------------------

void ServerImpl::ThinkDispatch() {
    for (int i = 0; i < numEdicts; ++i) {
        if (IsClientIndex(i)) continue;   // clients think only through OnStartFrame
        Edict* e = Ed(i);
        if (e->free || !e->privateData || (e->v.flags & (kFlKillMe | kFlClient))) continue;
        double t = e->v.nextThink;
        if (t <= 0.0 || t > globals.time + 1e-9) continue;
        e->v.nextThink = 0.0;
        GameCall call(this);
        game.Think(e);
    }
}

void ServerImpl::PhysicsAll() {
    float gravity = moveSettings.gravity;
    for (int i = maxClients + 1; i < numEdicts; ++i) {
        Edict* e = Ed(i);
        if (e->free || (e->v.flags & (kFlKillMe | kFlClient))) continue;
        switch (e->v.moveType) {
            case kMoveToss: case kMoveBounce: case kMoveFly: case kMoveFlyMissile: case kMoveNoclip:
                break;
            default:
                continue;
        }
        Edict* hit = PhysicsStep(collision, e, static_cast<float>(frameTime), gravity);
        Relink(e);
        if (hit && hit != e) {
            Touch(e, hit);
            Touch(hit, e);
        }
    }
}

void ServerImpl::FreeKilled() {
    for (int i = maxClients + 1; i < numEdicts; ++i) {
        Edict* e = Ed(i);
        if (!e->free && (e->v.flags & kFlKillMe)) DestroyEntity(e);
    }
}

void ServerImpl::RunFrame() {
    ++globals.frameCount;
    globals.time = startTime + globals.frameCount * frameTime;   // no drift
    commandsThisRun = 0;

    if (net) net->Poll(this);
    ProcessConsoleQueue();
    RunBuffer();
    if (mapActive && !quit) {
        for (int i = 1; i <= maxClients; ++i) {
            ClientSlot& c = clients[static_cast<size_t>(i)];
            if (!c.active || c.fake) continue;
            MoveCommand m = c.move;
            m.msec = static_cast<uint8_t>(std::min(255.0, frameTime * 1000.0));
            PlayerMoveFor(Ed(i), m);
        }
        {
            GameCall call(this);
            game.OnStartFrame();
        }
        RunBuffer();
        ThinkDispatch();
        PhysicsAll();
    }
    FreeKilled();
    RunBuffer();
    if (commandsThisRun < kMaxCommandsPerFrame) capReported = false;
    if (net) net->Flush(this);
    if (options.duration > 0 &&
        globals.frameCount * frameTime >= options.duration - 1e-9) {
        quit = true;
    }
}

uint64_t ServerImpl::NextRandom() {
    // splitmix64
    uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// ---- LocalClient -----------------------------------------------------------------------------

void LocalLink::Print(int type, const std::string& text) { client_->prints_.push_back({type, text}); }
void LocalLink::Message(const ReceivedMessage& m) { client_->messages_.push_back(m); }
void LocalLink::View(int index) { client_->viewEntity_ = index; }
void LocalLink::Joined(int index) {
    client_->index_ = index;
    client_->viewEntity_ = index;
}
void LocalLink::Dropped(const std::string& reason) {
    client_->index_ = 0;
    client_->dropReason_ = reason;
}

Edict* LocalClient::Entity() const { return index_ > 0 ? server_->Ed(index_) : nullptr; }

void LocalClient::Command(const std::string& line) {
    if (!Connected()) return;
    server_->commandsThisRun = 0;
    server_->RunClientCommand(index_, line);
    server_->RunBuffer();
}

void LocalClient::SetMove(const Vec3& viewAngles, float forwardMove, float sideMove, float upMove,
                          uint16_t buttons, uint8_t impulse) {
    if (!Connected()) return;
    MoveCommand& m = server_->clients[static_cast<size_t>(index_)].move;
    m.viewAngles = viewAngles;
    m.forwardMove = forwardMove;
    m.sideMove = sideMove;
    m.upMove = upMove;
    m.buttons = buttons;
    m.impulse = impulse;
}

void LocalClient::Disconnect() {
    if (!Connected()) return;
    server_->DisconnectClient(index_, "disconnected");
    server_->RunBuffer();
}

std::vector<ReceivedMessage> LocalClient::MessagesNamed(const std::string& name) const {
    std::vector<ReceivedMessage> out;
    for (const auto& m : messages_) {
        if (m.name == name) out.push_back(m);
    }
    return out;
}

bool LocalClient::PrintsContain(const std::string& text) const {
    for (const auto& p : prints_) {
        if (p.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void LocalClient::ClearReceived() {
    prints_.clear();
    messages_.clear();
}

// ---- Server ----------------------------------------------------------------------------------

Server::Server(const ServerOptions& options) : impl_(std::make_unique<ServerImpl>(options)) {
    g_server = impl_.get();
}

Server::~Server() {
    ServerImpl* s = impl_.get();
    if (s->started) {
        if (s->mapActive) {
            ServerImpl::GameCall call(s);
            s->game.ServerDeactivate();
        }
        s->pendingRemovals.clear();
        for (int i = s->numEdicts - 1; i >= 0; --i) {
            Edict* e = s->Ed(i);
            if (!e->free && e->privateData) {
                ServerImpl::GameCall call(s);
                s->game.FreeObject(e);
                e->privateData = nullptr;
            }
        }
        s->pendingRemovals.clear();
    }
    if (s->net) s->net->Shutdown(s);
    s->net.reset();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        if (ClientLink* l = s->clients[static_cast<size_t>(i)].link) l->Dropped("server shut down");
    }
    if (s->library) os::FreeLibrary(s->library);
    if (g_server == s) g_server = nullptr;
}

bool Server::Start(std::string* error) {
    ServerImpl* s = impl_.get();
    auto fail = [&](const std::string& why) {
        s->PrintLine(why);
        if (error) *error = why;
        return false;
    };
    if (s->started) return true;
    g_server = s;
    std::string path = s->options.gameLibrary;
    if (path.empty() || path[0] != '/') path = s->gameFolder + "/" + path;
    std::string why;
    s->library = os::LoadLibrary(path, &why);
    if (!s->library) return fail("Game library " + path + " could not be loaded: " + why);
    auto entry = reinterpret_cast<TrevikGameEntryFn>(os::FindSymbol(s->library, kTrevikGameEntryName));
    if (!entry) {
        os::FreeLibrary(s->library);
        s->library = nullptr;
        return fail("Game library " + path + " has no entry " + kTrevikGameEntryName);
    }
    static EngineApi api;
    FillEngineApi(&api);
    GameApi bound{};
    int answer = entry(&api, &s->globals, &bound);
    if (answer != kTrevikEngineApiVersion) {
        os::FreeLibrary(s->library);
        s->library = nullptr;
        return fail("Game library " + path + " refused the engine (answered " +
                    std::to_string(answer) + ", version " +
                    std::to_string(kTrevikEngineApiVersion) + " needed)");
    }
    FillMissingGameEntries(&bound);
    s->game = bound;
    s->started = true;
    if (s->options.port >= 0) {
        s->net = std::make_unique<NetServer>();
        std::string netError;
        if (!s->net->Listen(static_cast<uint16_t>(s->options.port), &netError)) {
            s->net.reset();
            return fail("Cannot listen on 127.0.0.1:" + std::to_string(s->options.port) + ": " + netError);
        }
        s->PrintLine("Listening for clients on 127.0.0.1:" + std::to_string(s->net->Port()));
    }
    {
        ServerImpl::GameCall call(s);
        s->game.OnGameInit();
    }
    s->RunBuffer();
    return true;
}

void Server::Console(const std::string& line) {
    ServerImpl* s = impl_.get();
    s->consoleQueue.push_back(line);
    s->commandsThisRun = 0;
    while (!s->consoleQueue.empty() && !s->quit) {
        if (s->ConsoleHeld()) {
            s->RunFrame();
        } else {
            s->commandsThisRun = 0;
            s->ProcessConsoleQueue();
        }
    }
}

bool Server::StartUp(const std::vector<std::string>& lines) {
    ServerImpl* s = impl_.get();
    s->startingUp = true;
    s->startupFailed = false;
    s->commandsThisRun = 0;
    if (FileExists(s->gameFolder + "/Trevik/server.cfg")) s->consoleQueue.push_back("exec server.cfg");
    for (const auto& l : lines) s->consoleQueue.push_back(l);
    s->ProcessConsoleQueue();
    s->startingUp = false;
    if (s->startupFailed) {
        s->consoleQueue.clear();
        s->exitCode = 1;
        return false;
    }
    return true;
}

void Server::RunFrame() { impl_->RunFrame(); }

void Server::Advance(double seconds) {
    ServerImpl* s = impl_.get();
    double target = s->globals.time + seconds;
    while (s->globals.time < target - 1e-9 && !s->quit) s->RunFrame();
}

int Server::Run() {
    ServerImpl* s = impl_.get();
    LineEditor editor;
    bool interactive = editor.Open();
    if (interactive) s->editor = &editor;
    // frame k is due at t0 + k / fps: no drift against the game clock
    int64_t t0 = os::MonotonicMicros();
    int64_t k = 0;
    while (!s->quit) {
        if (!s->options.fast) {
            int64_t due = t0 + static_cast<int64_t>(static_cast<double>(k) * 1e6 / s->options.fps);
            int64_t now = os::MonotonicMicros();
            if (now - due > 1000000) {   // far behind (suspended): start again from now
                t0 = now;
                k = 0;
                due = now;
            }
            os::SleepUntilMicros(due);
            ++k;
        }
        std::string line;
        while (editor.ReadLine(&line)) s->consoleQueue.push_back(line);
        if (LineEditor::InterruptRequested()) s->quit = true;
        s->RunFrame();
    }
    s->editor = nullptr;
    editor.Close();
    return s->exitCode;
}

double Server::Time() const { return impl_->globals.time; }
int Server::FrameCount() const { return impl_->globals.frameCount; }
const GlobalVars& Server::Globals() const { return impl_->globals; }
std::string Server::MapName() const { return impl_->mapActive ? impl_->mapName : ""; }
bool Server::QuitRequested() const { return impl_->quit; }
int Server::MaxPlayers() const { return impl_->maxClients; }
int Server::ListenPort() const { return impl_->net ? impl_->net->Port() : 0; }

Edict* Server::EntityOfIndex(int index) const {
    return index >= 0 && index < kMaxEdicts ? impl_->Ed(index) : nullptr;
}
int Server::EntityCount() const { return kMaxEdicts; }

Edict* Server::FindEntity(const std::string& className, Edict* after) const {
    int start = after ? impl_->IndexOf(after) + 1 : 0;
    for (int i = std::max(start, 0); i < impl_->numEdicts; ++i) {
        Edict* e = impl_->Ed(i);
        if (!e->free && className == e->v.className) return e;
    }
    return nullptr;
}

const std::vector<std::string>& Server::Output() const { return impl_->output; }

bool Server::OutputContains(const std::string& text) const { return CountOutput(text) > 0; }

size_t Server::CountOutput(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : impl_->output) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void Server::ClearOutput() { impl_->output.clear(); }

LocalClient* Server::ConnectLocal(const std::string& name, std::string* rejectReason) {
    ServerImpl* s = impl_.get();
    auto client = std::unique_ptr<LocalClient>(new LocalClient(s, SanitizeName(name)));
    auto link = std::make_unique<LocalLink>(client.get());
    std::string reason;
    s->commandsThisRun = 0;
    Edict* e = s->ConnectHuman(name, link.get(), &reason);
    LocalClient* out = client.get();
    s->localLinks.push_back(std::move(link));
    s->localClients.push_back(std::move(client));
    if (!e) {
        out->dropReason_ = reason;
        if (rejectReason) *rejectReason = reason;
        return nullptr;
    }
    return out;
}

std::string Server::Cvar(const std::string& name) const {
    auto it = impl_->cvars.find(name);
    return it == impl_->cvars.end() ? "" : it->second.value;
}

}  // namespace trevik::engine
