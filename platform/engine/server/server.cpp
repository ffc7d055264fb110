// The server: construction, output, loading the game library, start-up and the program's loop.
#include "platform/engine/server/server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/server/console/line_editor.h"
#include "platform/engine/server/net.h"
#include "platform/engine/server/server_impl.h"
#include "platform/os/clock.h"
#include "platform/os/library.h"

namespace trevik::engine {

// Set by the Server constructor and again by Start, cleared by the destructor. The engine table
// holds plain functions that get no server pointer, hence one global.
ServerImpl* g_server = nullptr;

namespace {

constexpr size_t kMaxOutputLines = 200000;   // the capture keeps the newest lines

// Puts a do-nothing function in each null entry, so callers need no null check. Entries already
// set stay. It runs on the empty table in the constructor and on the library's table in Start; a
// new GameApi entry needs a line here too.
void FillMissingGameEntries(GameApi* g) {
    if (!g->OnGameInit) g->OnGameInit = [] {};
    if (!g->CreateObject) g->CreateObject = [](Edict*, const char*) { return 0; };
    // The default frees nothing: it only forgets the pointer, so the slot no longer counts as
    // holding an object.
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

}  // namespace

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
    // stat follows symbolic links, so a link to a regular file counts; a directory does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- ServerImpl -----------------------------------------------------------------------------

ServerImpl::ServerImpl(const ServerOptions& o) : options(o), edicts(kMaxEdicts), freedInFrame(kMaxEdicts, -1) {
    gameFolder = options.gameFolder.empty() ? "." : options.gameFolder;
    // The limits come before the division: 0 fps becomes 1 (frames of 1 s), 5000 becomes 1000
    // (frames of 0.001 s).
    if (options.fps < 1) options.fps = 1;
    if (options.fps > 1000) options.fps = 1000;
    frameTime = 1.0 / options.fps;
    // Keeps client indexes inside `clients`, which has kMaxPlayers + 1 places because index 0 is
    // the world: 40 asked for gives 32.
    maxClients = std::clamp(options.maxPlayers, 1, kMaxPlayers);
    for (int i = 0; i < kMaxEdicts; ++i) {
        Edict* e = Ed(i);
        e->free = 1;
        // Each edict points back at itself by address, so `edicts` must keep its size from here
        // on.
        e->v.containingEntity = e;
    }
    InitEdict(Ed(0));   // the world always exists
    // Needs maxClients, since only slots above the client slots are counted.
    freeEntitySlots = CountFreeEntitySlots();
    Ed(0)->v.className = InternString("worldspawn");
    globals.time = startTime;
    globals.frameTime = frameTime;
    globals.frameCount = 0;
    globals.maxClients = maxClients;
    globals.mapName = InternString("");
    globals.modFolder = "Trevik/";
    // A given seed, even 0, makes the start state repeatable; the added constant keeps seed 0 from
    // giving state 0. Only an unset seed takes the clock.
    uint64_t seed = options.seed ? *options.seed : (static_cast<uint64_t>(os::MonotonicMicros()) ^ os::SecondsSince1970());
    randomState = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    FillMissingGameEntries(&game);   // safe to use before a library is bound
    RegisterEngineCommands();
    RegisterCvar("sv_gravity", "800");
    RegisterCvar("sv_maxspeed", "320");
    RegisterCvar("sv_cheats", "0");
}

ServerImpl::~ServerImpl() = default;

// Text need not end at a line end: "ab" and then "c\nd" stores the line "abc" and keeps "d" in
// partialLine until its own line end comes.
void ServerImpl::Print(const std::string& text) {
    if (text.empty()) return;
    if (options.echo) {
        // The typed line is taken off the terminal first and put back after, so output does not
        // land in the middle of it.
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

// Reached when gameDepth falls back to 0, so entities the game removes in nested calls are dealt
// with once none of its functions is still running.
void ServerImpl::AfterGameCall() { FlushRemovals(); }

// ---- Server ----------------------------------------------------------------------------------

Server::Server(const ServerOptions& options) : impl_(std::make_unique<ServerImpl>(options)) {
    g_server = impl_.get();
}

// The order matters: the game shuts down and its objects are freed while the library is loaded,
// then the clients are let go, and only then is the library unloaded.
Server::~Server() {
    ServerImpl* s = impl_.get();
    if (s->started) {
        if (s->mapActive) {
            ServerImpl::GameCall call(s);
            s->game.ServerDeactivate();
        }
        // The loop below frees the object of every entity in use, so removals still queued are
        // forgotten rather than done on top of it.
        s->pendingRemovals.clear();
        // Runs from the highest index down, so the world at 0 goes last, after the entities that
        // may refer to it.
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
    // Nothing may call through s->game after this, as its pointers lead into the unloaded library.
    if (s->library) os::FreeLibrary(s->library);
    // Leaves the pointer alone if another server has put itself there in the meantime.
    if (g_server == s) g_server = nullptr;
}

// Loads the library, exchanges tables with it, opens the port, then lets the game initialise. Once
// `started` is set, a further call answers true without loading again.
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
    // A relative path is taken from the game folder: "." and "Trevik/dlls/Trevik.so" give
    // "./Trevik/dlls/Trevik.so".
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
    // Static, so that a pointer to the table kept by the library stays valid after Start returns.
    static EngineApi api;
    FillEngineApi(&api);
    // The library fills a local table, so a refusal leaves s->game with its harmless defaults
    // instead of pointers into an unloaded library.
    GameApi bound{};
    int answer = entry(&api, &s->globals, &bound);
    if (answer != kTrevikEngineApiVersion) {
        os::FreeLibrary(s->library);
        s->library = nullptr;
        return fail("Game library " + path + " refused the engine (answered " +
                    std::to_string(answer) + ", version " +
                    std::to_string(kTrevikEngineApiVersion) + " needed)");
    }
    // Must follow the entry call, which sets the real functions, and precede the copy, so s->game
    // never holds a null entry.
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
        // Prints the port really in use, which matters when the option was 0 and one was picked.
        s->PrintLine("Listening for clients on 127.0.0.1:" + std::to_string(s->net->Port()));
    }
    {
        // The braces end the GameCall before RunBuffer, so removals made during OnGameInit are
        // handled before any command it queued runs.
        ServerImpl::GameCall call(s);
        s->game.OnGameInit();
    }
    s->RunBuffer();
    return true;
}

// Works until the queue is empty or the server quits. While an `advance` holds console input,
// frames are run here so that game time passes and the hold can end.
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

// Unlike Console it runs no frames of its own: at a hold it stops, leaves the remaining lines
// queued and answers true.
bool Server::StartUp(const std::vector<std::string>& lines) {
    ServerImpl* s = impl_.get();
    s->startingUp = true;
    s->startupFailed = false;
    s->commandsThisRun = 0;
    // whatever is there: exec says so when it is not a file it can run
    struct stat st;
    if (::stat((s->gameFolder + "/Trevik/server.cfg").c_str(), &st) == 0) s->consoleQueue.push_back("exec server.cfg");
    for (const auto& l : lines) s->consoleQueue.push_back(l);
    // each line in turn, however many commands the one before queued
    while (!s->consoleQueue.empty() && !s->quit && !s->ConsoleHeld() && !s->startupFailed) {
        s->commandsThisRun = 0;
        s->ProcessConsoleQueue();
    }
    s->startingUp = false;
    if (s->startupFailed) {
        // The lines after the refused one are dropped, so none of them runs later.
        s->consoleQueue.clear();
        s->exitCode = 1;
        return false;
    }
    return true;
}

void Server::RunFrame() { impl_->RunFrame(); }

void Server::Advance(double seconds) {
    ServerImpl* s = impl_.get();
    // The target is in game time. At 30 fps, 2 s take 60 frames; the small tolerance keeps a
    // rounding error in the summed frame times from adding a 61st.
    double target = s->globals.time + seconds;
    while (s->globals.time < target - 1e-9 && !s->quit) s->RunFrame();
}

int Server::Run() {
    ServerImpl* s = impl_.get();
    LineEditor editor;
    bool interactive = editor.Open();
    // Set only for an interactive terminal; Print uses it to keep the typed line apart from the
    // output.
    if (interactive) s->editor = &editor;
    // Fast frames would run ahead of a script's lines by however long their bytes take to come:
    // the frames wait for its next line instead, and only `advance` moves the game between two.
    if (s->options.fast && !editor.InputIsTerminal()) s->script = &editor;
    // frame k is due at t0 + k / fps: no drift against the game clock
    int64_t t0 = os::MonotonicMicros();
    int64_t k = 0;
    while (!s->quit) {
        if (!s->options.fast) {
            // Worked out from k each time, so rounding does not add up: at 30 fps frame 3 is due
            // 100000 microseconds after t0. A delay of up to a second keeps the old schedule, and
            // the late frames catch up.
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
        // With a script attached nothing is read here; NextScriptLine fetches its lines one at a
        // time.
        std::string line;
        while (!s->script && editor.ReadLine(&line)) s->consoleQueue.push_back(line);
        // The frame below still runs once before the loop ends.
        if (LineEditor::InterruptRequested()) s->quit = true;
        s->RunFrame();
    }
    // Both pointers lead to the local editor, so they are cleared before it goes out of scope; the
    // destructor may still cause prints.
    s->script = nullptr;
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

// The edict may be a free slot; callers check `free` themselves.
Edict* Server::EntityOfIndex(int index) const {
    return index >= 0 && index < kMaxEdicts ? impl_->Ed(index) : nullptr;
}
int Server::EntityCount() const { return kMaxEdicts; }

// Passing the last result as `after` walks through all matches, since the search starts one index
// above it. Names are compared by content and in full.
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

// Counts lines, not occurrences: a line holding the text twice adds 1, and an empty text matches
// every line.
size_t Server::CountOutput(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : impl_->output) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// An open line in partialLine survives, so its start shows up in the first line completed
// afterwards.
void Server::ClearOutput() { impl_->output.clear(); }

// Uses find, as operator[] would create the variable. An unknown name and an empty value both give
// "".
std::string Server::Cvar(const std::string& name) const {
    auto it = impl_->cvars.find(name);
    return it == impl_->cvars.end() ? "" : it->second.value;
}

}  // namespace trevik::engine
