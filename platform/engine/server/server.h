// The engine's server, in process: it loads the game library, runs console lines and frames,
// and lets tests join as human clients without a socket.
//
//   trevik::engine::ServerOptions options;
//   options.fast = true;
//   options.port = -1;                       // do not listen
//   trevik::engine::Server server(options);
//   ASSERT_TRUE(server.Start());             // loads Trevik/dlls/Trevik.so, OnGameInit
//   server.Console("map arena");
//   trevik::engine::LocalClient* me = server.ConnectLocal("Ada");
//   me->Command("say hi");
//   me->SetMove({0, 90, 0}, 300, 0, 0, kInForward);
//   server.Advance(2.0);                     // 60 frames at 30 fps
//   EXPECT_TRUE(server.OutputContains("..."));
//
// One Server exists at a time in a process (the engine table is plain C functions). Everything
// runs on the calling thread. Output is what the engine printed: its own messages and the game
// library's ServerPrint / AlertMessage texts (game code that prints to standard output should go
// through ServerPrint so that tests see it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/engine.h"

namespace trevik::engine {

struct ServerImpl;
class LocalLink;

inline constexpr int kMaxEdicts = 2048;
inline constexpr int kMaxPlayers = 32;
inline constexpr int kDefaultMaxPlayers = 16;
inline constexpr int kMaxConsoleLine = 1023;   // characters; a longer line is refused
inline constexpr int kMaxNameLength = 31;      // player names are cut to this
inline constexpr int kInfoBufferSize = 512;    // a client's info key buffer
inline constexpr int kMaxCommandsPerFrame = 512;

struct ServerOptions {
    int fps = 30;                    // fixed frame time 1/fps
    bool fast = false;               // frames back to back instead of real time
    double duration = 0.0;           // > 0: quit after this many game seconds
    std::optional<uint32_t> seed;    // the engine's generator; unset: from the clock
    int port = 27015;                // loopback TCP port for human clients; 0 picks one; -1 none
    int maxPlayers = kDefaultMaxPlayers;
    std::string gameFolder = ".";    // holds Trevik/ (maps, configs, libraries)
    std::string gameLibrary = "Trevik/dlls/Trevik.so";   // relative to gameFolder or absolute
    bool echo = true;                // also write the output to standard output
    bool capture = true;             // keep the output lines for Output() (tests)
};

// One field of a user message as the game wrote it.
struct MessageField {
    enum Kind { kByte, kChar, kShort, kLong, kFloat, kCoord, kString };
    Kind kind = kByte;
    int32_t number = 0;      // byte, char, short, long
    float real = 0.0f;       // float, coord
    std::string text;        // string
};

struct ReceivedMessage {
    std::string name;        // as registered ("ShowMenu", "HudText", ...)
    std::vector<MessageField> fields;
    int Int(size_t i) const { return i < fields.size() ? fields[i].number : 0; }
    float Float(size_t i) const { return i < fields.size() ? fields[i].real : 0.0f; }
    std::string Text(size_t i) const { return i < fields.size() ? fields[i].text : ""; }
};

struct ReceivedPrint {
    int type = kPrintConsole;   // kPrintConsole, kPrintCenter, kPrintChat
    std::string text;
};

// An in-process human client. It belongs to the Server and stays valid (disconnected) after it
// leaves or is kicked, until the Server is destroyed.
class LocalClient {
public:
    bool Connected() const { return index_ > 0; }
    int Index() const { return index_; }   // entity index 1..max players, 0 once gone
    Edict* Entity() const;                 // null once gone
    const std::string& Name() const { return name_; }   // the name it plays under

    // Runs a client command line at once ("say hi", "menuselect 3"), then the command buffer.
    void Command(const std::string& line);
    // The movement sent with every following frame until changed.
    void SetMove(const Vec3& viewAngles, float forwardMove, float sideMove, float upMove,
                 uint16_t buttons, uint8_t impulse = 0);
    // Leaves: ClientDisconnect, then the entity and its object are freed.
    void Disconnect();

    // What it received, oldest first.
    const std::vector<ReceivedPrint>& Prints() const { return prints_; }
    const std::vector<ReceivedMessage>& Messages() const { return messages_; }
    std::vector<ReceivedMessage> MessagesNamed(const std::string& name) const;
    bool PrintsContain(const std::string& text) const;   // any print holding `text`
    int ViewEntity() const { return viewEntity_; }       // own index unless SetView changed it
    const std::string& DropReason() const { return dropReason_; }   // why it was let go
    void ClearReceived();

private:
    friend class Server;
    friend class LocalLink;
    friend struct ServerImpl;
    LocalClient(ServerImpl* server, const std::string& name) : server_(server), name_(name) {}
    ServerImpl* server_;
    std::string name_;
    int index_ = 0;
    int viewEntity_ = 0;
    std::string dropReason_;
    std::vector<ReceivedPrint> prints_;
    std::vector<ReceivedMessage> messages_;
};

class Server {
public:
    explicit Server(const ServerOptions& options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the game library, binds its entry and calls OnGameInit; opens the port. False (with
    // the reason printed and in `error`) when the library is missing or refuses.
    bool Start(std::string* error = nullptr);

    // Runs one console line as typed at the server console, then the command buffer. `advance S`
    // runs frames until S more game seconds have passed.
    void Console(const std::string& line);
    // The start-up lines: server.cfg when present, then these (the +command groups). False when
    // a map was refused (the program exits non-zero then).
    bool StartUp(const std::vector<std::string>& lines);

    void RunFrame();
    // Runs frames until `seconds` more game seconds have passed.
    void Advance(double seconds);
    // The program's loop: standard input, the network, paced or fast frames, until quit or the
    // duration. Answers the exit status.
    int Run();

    double Time() const;
    int FrameCount() const;
    const GlobalVars& Globals() const;
    std::string MapName() const;            // "" before the first map
    bool QuitRequested() const;
    int MaxPlayers() const;
    int ListenPort() const;                 // 0 when not listening

    Edict* EntityOfIndex(int index) const;  // null outside the array
    int EntityCount() const;                // kMaxEdicts
    // The first entity in use of this class name after `after` (null: from the start).
    Edict* FindEntity(const std::string& className, Edict* after = nullptr) const;

    // Output lines printed so far (without line ends; a line still open is not listed).
    const std::vector<std::string>& Output() const;
    bool OutputContains(const std::string& text) const;
    size_t CountOutput(const std::string& text) const;   // lines holding `text`
    void ClearOutput();

    // Joins as a human client ("127.0.0.1"). Null when refused (the reason in `rejectReason`):
    // the server is full or the game's ClientConnect refused.
    LocalClient* ConnectLocal(const std::string& name, std::string* rejectReason = nullptr);

    // The server variables.
    std::string Cvar(const std::string& name) const;

private:
    std::unique_ptr<ServerImpl> impl_;
};

// Replaces what could end a command or inject a key: '"' becomes '\'', '\\' becomes '/', line
// breaks and other control characters a blank. Names are also cut to kMaxNameLength.
std::string SanitizeKeyValue(const std::string& text);
std::string SanitizeName(const std::string& name);

}  // namespace trevik::engine
