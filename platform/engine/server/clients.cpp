// Clients: names and keys, humans joining and leaving, client commands and player moves.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

namespace {

// ---- info key buffers: "\key\value\key\value"

bool WriteInfo(const std::vector<std::pair<std::string, std::string>>& keys, char* buffer) {
    // Each pair becomes backslash, key, backslash, value: {name, Bob} gives \name\Bob. Nothing is
    // escaped here, so keys and values must already be free of backslashes, which SanitizeKeyValue
    // sees to for the callers.
    std::string text;
    for (const auto& [k, v] : keys) text += "\\" + k + "\\" + v;
    // The >= keeps one byte for the terminating zero that the copy below takes along. A text that
    // does not fit leaves the buffer untouched.
    if (text.size() >= static_cast<size_t>(kInfoBufferSize)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

// Reverse of WriteInfo. For \name\Bob\model\x the first round has k=1, ke=5 and ve=9, yields
// name/Bob and goes on at 9, the backslash before model. A null buffer gives no pairs, and text
// that does not start with a backslash gives none either.
std::vector<std::pair<std::string, std::string>> InfoPairs(const char* buffer) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!buffer) return out;
    // The length is bounded by the buffer size, so a buffer filled to its last byte without a
    // terminator is not read past its end.
    size_t n = strnlen(buffer, kInfoBufferSize);
    std::string text(buffer, n);
    size_t p = 0;
    while (p < text.size() && text[p] == '\\') {
        size_t k = p + 1;
        size_t ke = text.find('\\', k);
        // A last key with no backslash after it has no value and is dropped; a key followed by a
        // backslash and nothing more is kept with an empty value.
        if (ke == std::string::npos) break;
        size_t ve = text.find('\\', ke + 1);
        if (ve == std::string::npos) ve = text.size();
        out.emplace_back(text.substr(k, ke - k), text.substr(ke + 1, ve - ke - 1));
        p = ve;
    }
    return out;
}

// The first pair with the key wins if it occurs twice. A missing key and a key with an empty value
// both give an empty string, so callers cannot tell them apart.
std::string InfoValue(const char* buffer, const std::string& key) {
    for (const auto& [k, v] : InfoPairs(buffer)) {
        if (k == key) return v;
    }
    return "";
}

// Replaces one character by one, so the length stays the same. A backslash would start a new key
// in the info buffer, a double quote would end a quoted word on a command line, and control
// characters would break up printed lines. Bytes from 0x80 up pass unchanged.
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

// The limit counts bytes, not letters. ConnectHuman relies on it when it works out how much of the
// info buffer is left for the model.
std::string SanitizeName(const std::string& name) {
    std::string out = SanitizeKeyValue(name);
    if (out.size() > static_cast<size_t>(kMaxNameLength)) out.resize(kMaxNameLength);
    return out;
}

// Compares whole names, case included, among active slots. Slots are numbered from 1, which leaves
// 0 free to mean that nobody has the name.
int ServerImpl::FindClientByName(const std::string& name) const {
    for (int i = 1; i <= maxClients; ++i) {
        const char* netName = edicts[static_cast<size_t>(i)].v.netName;
        if (clients[static_cast<size_t>(i)].active && netName && name == netName)
            return i;
    }
    return 0;
}

// Kicks by name must be able to tell every client apart.
std::string ServerImpl::UniqueName(const std::string& name, int self) const {
    // The slot `self` is left out, so a client never collides with its own name.
    auto taken = [&](const std::string& candidate) {
        for (int i = 1; i <= maxClients; ++i) {
            const char* other = edicts[static_cast<size_t>(i)].v.netName;
            if (i != self && clients[static_cast<size_t>(i)].active && other && candidate == other) return true;
        }
        return false;
    };
    if (!taken(name)) return name;
    std::string candidate;
    for (int n = 1; n <= kMaxPlayers; ++n) {   // fewer other clients than candidates
        // The number goes in front so that cutting at kMaxNameLength takes letters off the end of
        // the name and not the number. A second Bob becomes (1)Bob, a third (2)Bob.
        candidate = "(" + std::to_string(n) + ")" + name;
        if (candidate.size() > static_cast<size_t>(kMaxNameLength)) candidate.resize(kMaxNameLength);
        if (!taken(candidate)) break;
    }
    return candidate;
}

// The name and model are checked before a slot is taken, so those refusals have nothing to undo.
// From the slot on, a refusal by the game has to give the entity back. Returns null with `reason`
// filled in when the client does not get in.
Edict* ServerImpl::ConnectHuman(const std::string& rawName, ClientLink* link, std::string* reason,
                                const std::string& rawModel) {
    std::string asked = SanitizeName(rawName);
    // Catches the empty name and one of blanks only, including a name whose control characters
    // SanitizeName just turned into blanks.
    if (asked.find_first_not_of(' ') == std::string::npos) {
        *reason = "a name is needed";
        return nullptr;
    }
    const std::string model = SanitizeKeyValue(rawModel);
    // the longest name leaves this much of the info buffer to the model
    if (model.size() > static_cast<size_t>(kInfoBufferSize - kMaxNameLength - 16)) {
        *reason = "the model name is too long";
        return nullptr;
    }
    Edict* e = AllocClientSlot();
    if (!e) {
        *reason = "server is full";
        PrintLine("Client \"" + asked + "\" refused: " + *reason);
        return nullptr;
    }
    int index = IndexOf(e);
    const std::string name = UniqueName(asked, index);
    ClientSlot& slot = clients[static_cast<size_t>(index)];
    // Clears what the slot's former player left behind before the new values go in.
    slot = ClientSlot{};
    slot.active = true;
    slot.fake = false;
    slot.viewEntity = index;
    e->v.flags = kFlClient;
    e->v.netName = InternString(name);
    std::vector<std::pair<std::string, std::string>> keys = {{"name", name}};
    if (!model.empty()) keys.emplace_back("model", model);
    // The info buffer and netName are filled before ClientConnect, so the game can already look at
    // them while it decides.
    WriteInfo(keys, slot.info);

    char rejectReason[128] = "";
    int accepted;
    {
        GameCall call(this);
        accepted = game.ClientConnect(e, name.c_str(), "127.0.0.1", rejectReason);
    }
    if (!accepted) {
        // The game fills this array itself; the last byte is forced to zero so that reading it as
        // a string ends inside the array.
        rejectReason[sizeof rejectReason - 1] = '\0';
        *reason = rejectReason[0] ? SanitizeKeyValue(rejectReason) : "refused by the game";
        PrintLine("Client \"" + name + "\" refused: " + *reason);
        slot.link = nullptr;
        DestroyEntity(e, /*reusableAtOnce=*/true);   // the game turned it down; nothing refers to it
        return nullptr;
    }
    // The link is attached only after the game has accepted the client, and Joined goes out first,
    // ahead of the names and any messages of ClientPutInServer.
    slot.link = link;
    link->Joined(index, name);
    if (name != asked) {
        link->Print(kPrintConsole, "The name \"" + asked + "\" is taken; you play as \"" + name + "\"\n");
    }
    // the names the others know; the frame's end brings news, this client's own name included
    for (int i = 1; i <= kMaxPlayers; ++i) {
        if (!sentNames[static_cast<size_t>(i)].empty()) link->PlayerName(i, sentNames[static_cast<size_t>(i)]);
        if (!sentTeams[static_cast<size_t>(i)].empty()) link->PlayerTeam(i, sentTeams[static_cast<size_t>(i)]);
    }
    PrintLine(Format("Client \"%s\" connected (slot %d)", name.c_str(), index));
    // Without a running map there is no world to enter, so the client just holds its slot.
    if (mapActive) {
        GameCall call(this);
        game.ClientPutInServer(e);
    }
    // Runs what the game queued while the client joined. It has to come after the GameCall scopes
    // have closed, as RunBuffer returns at once inside a call into the game.
    RunBuffer();
    return e;
}

// Does nothing for a slot that is not in use, so a second call for the same client is harmless.
// With callGame false the game is not told.
void ServerImpl::DisconnectClient(int index, const std::string& reason, bool callGame) {
    if (!IsClientIndex(index) || !clients[static_cast<size_t>(index)].active) return;
    Edict* e = Ed(index);
    ClientSlot& slot = clients[static_cast<size_t>(index)];
    ClientLink* link = slot.link;
    // Detached before the game is called, so whatever the game sends during ClientDisconnect no
    // longer goes to this client, and SendMessageTo skips it. The local copy is kept for the final
    // Dropped.
    slot.link = nullptr;
    if (callGame) {
        GameCall call(this);
        game.ClientDisconnect(e);
    }
    // the game may already have removed it (deferred); either way it goes now
    auto it = std::find(pendingRemovals.begin(), pendingRemovals.end(), e);
    // The entity is destroyed right below; left in the list, it would be removed a second time
    // later, perhaps after the slot had gone to someone else.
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
    // One line can hold several commands: "say hi; kill" runs as two pieces, in order.
    for (const std::string& piece : SplitCommands(line)) {
        // An earlier piece may have cost the client its slot, in which case the rest of the line
        // is dropped.
        if (!clients[static_cast<size_t>(index)].active) break;
        CommandLine cmd = Tokenize(piece);
        if (cmd.words.empty()) continue;
        // The game's entry points get only the entity, so the words of the command reach the game
        // through this stack. Push and pop must stay paired around the call, as in ExecuteLine.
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

// One move of one player: input, PreThink, movement, touches, PostThink, then the client's data.
// Any call into the game can remove the player, hence the check of gone() after each step that may
// do so.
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
        // The move can report the same entity more than once. Sorting puts equal pointers side by
        // side, which unique needs, so each entity is touched once per move.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        // `touched` is shared by all calls on this thread; a nested PlayerMoveFor would clear it
        // during the loop, so the loop walks its own copy.
        std::vector<Edict*> list = touched;   // touches may move other players
        for (Edict* t : list) {
            if (t == e) continue;
            Touch(t, e);
            if (gone()) return;
            // The first touch may have freed the other entity, so it is looked at again. A trigger
            // is told of the player, but the player is not told of the trigger.
            if (!t->free && t->v.solid != kSolidTrigger) Touch(e, t);
            if (gone()) return;
        }
    }
    if (e->privateData) {
        GameCall call(this);
        game.PlayerPostThink(e);
    }
    if (gone()) return;
    // Kept for the next move, where comparing the two fields shows which buttons were newly
    // pressed or released. It comes after PostThink so that the game still sees the older state
    // there.
    e->v.oldButtons = e->v.buttons;
    if (e->privateData) {
        GameCall call(this);
        game.UpdateClientData(e);
    }
    ClientSlot& slot = clients[static_cast<size_t>(index)];
    if (e->v.fixAngle && slot.link && !gone()) {
        // The game turned the player (a spawn); this frame's move looked the old way. The
        // client looks the new way from now on and sends it back with its moves.
        e->v.fixAngle = 0;
        e->v.viewAngles = e->v.angles;
        slot.link->Angles(e->v.angles);
        // Makes the block below send the new state in this same move.
        slot.stateAsked = true;
    }
    if (slot.stateAsked && slot.link && !gone()) {
        slot.stateAsked = false;
        SendPlayerState(index);
    }
}

void ServerImpl::SendMessageTo(int index, const ReceivedMessage& m) {
    if (!IsClientIndex(index)) return;
    ClientSlot& c = clients[static_cast<size_t>(index)];
    if (c.active && c.link) c.link->Message(m);
}

// With a map running, the request is only noted and PlayerMoveFor answers it after the player's
// next move, so several requests before then get one reply.
void ServerImpl::AskPlayerState(int index) {
    if (!IsClientIndex(index) || !clients[static_cast<size_t>(index)].active) return;
    if (mapActive) clients[static_cast<size_t>(index)].stateAsked = true;
    else SendPlayerState(index);   // nobody moves without a map
}

void ServerImpl::SendPlayerState(int index) {
    if (!IsClientIndex(index)) return;
    ClientSlot& c = clients[static_cast<size_t>(index)];
    if (!c.active || !c.link) return;
    const EntVars& v = Ed(index)->v;
    PlayerState state;
    state.origin = v.origin;
    state.viewAngles = v.viewAngles;
    state.onGround = (v.flags & kFlOnGround) != 0;
    state.waterLevel = v.waterLevel;
    state.onLadder = v.moveType == kMoveFly;   // the player move flies a player on a ladder
    c.link->State(state);
}

// Death notices and scores name players by number: every human client learns the names, and
// in team play the teams (the game keeps a player's team in its "team" key).
void ServerImpl::SendPlayerNames() {
    for (int i = 1; i <= kMaxPlayers; ++i) {
        // Slots above maxClients and empty slots count as having an empty name and team. When Bob
        // leaves slot 3, "" differs from the sent "Bob", and the clients get an empty name for 3.
        const bool active = i <= maxClients && clients[static_cast<size_t>(i)].active;
        const char* netName = edicts[static_cast<size_t>(i)].v.netName;
        const std::string name = active && netName ? netName : "";
        const std::string team = active && teamPlay ? InfoValue(clients[static_cast<size_t>(i)].info, "team") : "";
        const bool newName = name != sentNames[static_cast<size_t>(i)];
        const bool newTeam = team != sentTeams[static_cast<size_t>(i)];
        if (!newName && !newTeam) continue;
        // Noted as sent even if no human is connected; ConnectHuman hands these stored names to
        // whoever joins later.
        sentNames[static_cast<size_t>(i)] = name;
        sentTeams[static_cast<size_t>(i)] = team;
        for (int j = 1; j <= maxClients; ++j) {
            ClientSlot& c = clients[static_cast<size_t>(j)];
            if (!c.active || !c.link) continue;
            if (newName) c.link->PlayerName(i, name);
            if (newTeam) c.link->PlayerTeam(i, team);
        }
    }
}

}  // namespace trevik::engine
