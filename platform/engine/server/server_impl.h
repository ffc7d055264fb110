// The server's state, shared by the files of the engine (not for the game library or tests).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/server/console/console.h"
#include "platform/engine/server/server.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {

class LineEditor;
class NetServer;

// A human player's own place, for its client.
struct PlayerState {
    Vec3 origin;
    Vec3 viewAngles;
    bool onGround = false;
    int waterLevel = 0;       // 0 dry, 1 feet, 2 waist, 3 eyes under water
    bool onLadder = false;
};

// Where a human client's prints, messages and view changes go.
class ClientLink {
public:
    virtual ~ClientLink() = default;
    virtual void Print(int type, const std::string& text) = 0;
    virtual void Message(const ReceivedMessage& message) = 0;
    // The entity whose eyes the client sees through, and its class ("player", a camera's).
    virtual void View(int index, const std::string& className) = 0;
    virtual void Joined(int index, const std::string& name) = 0;   // the name it plays under
    // The server let the client go (kick, removal, refusal); the link forgets its slot.
    virtual void Dropped(const std::string& reason) = 0;
    // The game turned the player (at spawn): the client looks this way from now on.
    virtual void Angles(const Vec3& /*angles*/) {}
    virtual void State(const PlayerState& /*state*/) {}
    // The name of player `index`; "" when that slot is free again.
    virtual void PlayerName(int /*index*/, const std::string& /*name*/) {}
    // The team of player `index` in team play; "" outside team play and for a free slot.
    virtual void PlayerTeam(int /*index*/, const std::string& /*team*/) {}
};

struct ClientSlot {
    bool active = false;
    bool fake = false;
    ClientLink* link = nullptr;   // humans only
    char info[kInfoBufferSize] = {};
    MoveCommand move;             // a human's latest movement
    bool stateAsked = false;      // a human's client waits for its state line
    int viewEntity = 0;
};

struct Cvar {
    std::string value;
    float number = 0.0f;
};

// Interned strings; they live for the process, since the game may keep them across servers.
const char* InternString(const std::string& text);

// printf into a string (at most 2047 characters).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A regular file exists at this path.
bool FileExists(const std::string& path);

// The pairs of an info key buffer ("\\key\\value\\key\\value"), and one key's value ("" if none).
std::vector<std::pair<std::string, std::string>> InfoPairs(const char* buffer);
std::string InfoValue(const char* buffer, const std::string& key);

inline constexpr size_t kMaxBufferedCommands = 4096;   // the server-command buffer's length
inline constexpr int kMaxExecDepth = 8;                 // files an exec may nest through

// A command waiting in the buffer; `depth` counts the execs it came through.
struct BufferedCommand {
    std::string text;
    int depth = 0;
};

struct ServerImpl {
    explicit ServerImpl(const ServerOptions& o);
    ~ServerImpl();

    // ---- output
    void Print(const std::string& text);
    void PrintLine(const std::string& text) { Print(text + "\n"); }

    // ---- calls into the game: deferred work runs when the outermost call returns
    struct GameCall {
        explicit GameCall(ServerImpl* s) : server(s) { ++server->gameDepth; }
        ~GameCall() {
            if (--server->gameDepth == 0) server->AfterGameCall();
        }
        ServerImpl* server;
    };
    void AfterGameCall();
    void FlushRemovals();

    // ---- edicts
    Edict* Ed(int i) { return &edicts[static_cast<size_t>(i)]; }
    int IndexOf(const Edict* e) const;
    bool IsClientIndex(int i) const { return i >= 1 && i <= maxClients; }
    void InitEdict(Edict* e);
    Edict* AllocEntity();
    Edict* AllocClientSlot();   // a free client slot's edict
    void FreeEdictSlot(Edict* e, bool reusableAtOnce);
    // The slots above the client slots that are free, each looked at: for the start and a
    // change of maxplayers; the count is kept up to date from then on.
    int CountFreeEntitySlots() const;
    void DestroyEntity(Edict* e, bool reusableAtOnce = false);   // object, then the slot
    void RemoveEntityDeferred(Edict* e);
    void Relink(Edict* e);

    // ---- console
    void QueueCommands(const std::string& text, bool atFront = false);
    void RunBuffer();
    void ExecuteLine(const std::string& line);
    void ProcessConsoleQueue();
    bool ConsoleHeld() const { return holdUntil > globals.time + 1e-9 || heldOnMap == mapChanges; }
    // The next line of a script on standard input into the console queue, waiting for it; false
    // once the script has ended.
    bool NextScriptLine();
    void RegisterEngineCommands();
    void RegisterCvar(const std::string& name, const std::string& value);
    void SetCvar(const std::string& name, const std::string& value);
    Cvar* FindCvar(const std::string& name);

    // engine commands
    void CmdExec();
    void CmdQuit();
    void CmdMap();
    void CmdStatus();
    void CmdKick();
    void CmdSay();
    void CmdEcho();
    void CmdMaxPlayers();
    void CmdAdvance();
    void CmdHelp();

    // ---- maps
    bool LoadMap(const std::string& name);
    void FreeMapEntities();

    // ---- clients
    // `model`: the client's "model" key ("" for none), in place before the game sees the client.
    Edict* ConnectHuman(const std::string& name, ClientLink* link, std::string* reason,
                        const std::string& model = "");
    void DisconnectClient(int index, const std::string& reason, bool callGame = true);
    void RunClientCommand(int index, const std::string& line);
    void PlayerMoveFor(Edict* e, const MoveCommand& move);
    int FindClientByName(const std::string& name) const;
    // `name`, or "(N)name" cut to the name limit when another client than `self` has it.
    std::string UniqueName(const std::string& name, int self) const;
    void SendMessageTo(int index, const ReceivedMessage& message);
    // The player's place to its own client: when asked, after the player's next move (so that
    // it holds the angles the client sent before), and when the game turned the player.
    void AskPlayerState(int index);
    void SendPlayerState(int index);
    // Names and teams that changed since the last call, to every human client.
    void SendPlayerNames();

    // ---- frames
    void RunFrame();
    void ThinkDispatch();
    void PhysicsAll();
    void FreeKilled();
    void Touch(Edict* touched, Edict* other);

    // ---- the generator
    uint64_t NextRandom();

    // ---- state
    ServerOptions options;
    std::string gameFolder;
    void* library = nullptr;
    GameApi game{};
    GlobalVars globals{};
    double startTime = 1.0;
    double frameTime = 1.0 / 30.0;
    int maxClients = kDefaultMaxPlayers;
    bool started = false;
    bool quit = false;
    int exitCode = 0;
    int gameDepth = 0;

    std::vector<Edict> edicts;
    std::vector<int> freedInFrame;   // frame a slot was freed in (-1: reusable at once)
    int numEdicts = 1;               // highest index ever used + 1
    int freeEntitySlots = 0;         // free slots above the client slots: CreateEntity's pool
                                     // (one freed in this frame counts, given out from the next)
    std::vector<Edict*> pendingRemovals;
    bool flushing = false;
    std::array<ClientSlot, kMaxPlayers + 1> clients{};
    std::array<std::string, kMaxPlayers + 1> sentNames;   // as the human clients know them
    std::array<std::string, kMaxPlayers + 1> sentTeams;

    Collision collision;
    MoveSettings moveSettings;
    bool mapActive = false;
    bool mapEverLoaded = false;
    std::string mapName;
    std::string levelChangeTo;   // the map the game asked for: it restarts this one if that fails
    bool teamPlay = false;   // mp_teamplay when the map started: status shows the teams
    std::vector<std::string> models, sounds;

    // console
    std::deque<BufferedCommand> buffer;      // the server-command buffer
    int runningDepth = 0;                    // depth of the command being run
    std::deque<std::string> consoleQueue;    // lines typed or given with +, not yet run
    double holdUntil = 0.0;                  // `advance`: console input waits until then
    int mapChanges = 0;                      // maps started or asked for so far
    int heldOnMap = -1;                      // `advance` alone: input waits while mapChanges is this
    LineEditor* script = nullptr;            // standard input fixes when frames run (fast, no terminal)
    int commandsThisRun = 0;
    bool capReported = false;
    bool overflowReported = false;
    bool execDepthReported = false;
    bool startingUp = false;
    bool startupFailed = false;
    using EngineCommand = void (ServerImpl::*)();
    std::map<std::string, EngineCommand> engineCommands;
    std::map<std::string, void (*)()> gameCommands;
    std::map<std::string, Cvar> cvars;
    std::deque<CommandLine> argsStack;       // the command being run (CmdArgc/CmdArgv); a deque
                                             // keeps the words in place while commands nest
    CommandLine noArgs;
    const CommandLine& Args() const { return argsStack.empty() ? noArgs : argsStack.back(); }

    // user messages
    std::vector<std::string> messageNames;   // id = position + 1
    bool messageOpen = false;
    int messageDest = 0;
    Edict* messageTo = nullptr;
    ReceivedMessage message;
    bool messageWarned = false;

    // output
    std::vector<std::string> output;
    std::string partialLine;
    LineEditor* editor = nullptr;

    // in-process clients
    std::vector<std::unique_ptr<LocalClient>> localClients;
    std::vector<std::unique_ptr<ClientLink>> localLinks;

    // the loopback port
    std::unique_ptr<NetServer> net;

    uint64_t randomState = 0;
};

extern ServerImpl* g_server;

// Fills the engine table.
void FillEngineApi(EngineApi* api);

}  // namespace trevik::engine
