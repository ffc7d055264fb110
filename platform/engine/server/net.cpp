/*
 * Carries players over TCP connections on the loopback interface, with one text line per request
 * or event. Once per call, Poll accepts new connections, reads each peer's bytes into its input
 * buffer and lets HandleInput cut them into lines, which HandleLine turns into server calls.
 * Answers come back through the ClientLink callbacks of Peer, which only append to an output
 * buffer; Flush sends that at the end. Ending a connection is mostly a matter of setting `closing`
 * or `dead`, and Flush then closes the socket and erases the peer. The server's client slot holds
 * a plain pointer to the peer, so it has to be cleared before the peer is destroyed.
 */
#include "platform/engine/server/net.h"

#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/protocol/line_protocol.h"
#include "platform/engine/server/server_impl.h"
#include "platform/os/clock.h"
#include "platform/os/tcp.h"

namespace trevik::engine {
namespace {

constexpr size_t kMaxPeers = 64;
// Per peer, so one busy sender cannot hold up the others for a whole frame.
constexpr size_t kMaxReadPerFrame = 64 * 1024;
// Input not yet handled; past it the server stops reading, so a flood waits in the sender.
constexpr size_t kMaxUnhandledInput = 64 * 1024;
// Commands of one client per frame; the rest wait for the next frames, in order.
constexpr int kMaxClientCommandsPerFrame = 8;
// A peer whose queued output has not moved for this long does not read: it is dropped.
constexpr int64_t kStallMicros = 5 * 1000000;
// Memory guard only: a reading peer never gets near it, since commands are rate-limited.
constexpr size_t kMaxQueuedOutput = 32 * 1024 * 1024;

const char* KindName(MessageField::Kind k) {
    switch (k) {
        case MessageField::kByte: return "byte";
        case MessageField::kChar: return "char";
        case MessageField::kShort: return "short";
        case MessageField::kLong: return "long";
        case MessageField::kFloat: return "float";
        case MessageField::kCoord: return "coord";
        case MessageField::kString: return "string";
    }
    return "byte";
}

}  // namespace

// A connection starts with index 0 and an empty name, gets both by "hello", and falls back to
// index 0 when dropped. `closing` still lets queued output go out; `dead` discards it.
struct NetServer::Peer : ClientLink {
    int fd = -1;
    std::string in, out;
    size_t inStart = 0;     // `in` before this is handled
    std::deque<std::string> pending;   // commands of a line that wait for their turn
    bool eof = false;       // the peer closed its side; what it sent is still handled
    int64_t lastProgress = 0;   // when `out` was last empty or last accepted bytes
    int index = 0;          // player index once joined
    bool closing = false;   // close once the output is sent
    bool dead = false;      // the socket is gone
    // Only chooses the reason that Flush prints.
    bool overflowed = false;
    // Also shows that a hello was taken: HandleLine refuses a second one when this is set, and
    // Poll spares such peers when it makes room.
    std::string name;

    void Send(const std::string& line) {
        // Nothing may follow the final line, so callers send it first and set `closing`
        // afterwards.
        if (closing || dead) return;
        if (out.size() + line.size() > kMaxQueuedOutput) {
            overflowed = dead = true;   // handled in Flush
            return;
        }
        // Restarts the stall clock when output begins to queue, so a long quiet spell before it
        // does not count as not reading.
        if (out.empty()) lastProgress = os::MonotonicMicros();
        out += line;
        out += '\n';
    }
    void Print(int type, const std::string& text) override {
        Send("print " + std::to_string(type) + " " + EscapeText(text));
    }
    // Fields are separated by tabs, each as its kind, a blank and the value: a message "Health"
    // with one byte field of 100 becomes "msg Health", a tab, then "byte 100".
    void Message(const ReceivedMessage& m) override {
        std::string line = "msg " + EscapeText(m.name);
        for (const MessageField& f : m.fields) {
            line += '\t';
            line += KindName(f.kind);
            line += ' ';
            char buf[64];
            switch (f.kind) {
                case MessageField::kFloat:
                case MessageField::kCoord:
                    std::snprintf(buf, sizeof buf, "%g", f.real);
                    line += buf;
                    break;
                case MessageField::kString: line += EscapeText(f.text); break;
                default: line += std::to_string(f.number);
            }
        }
        Send(line);
    }
    void View(int i, const std::string& className) override {
        Send("view " + std::to_string(i) + " " + EscapeText(className));
    }
    void Angles(const Vec3& a) override { Send(Format("angles %g %g %g", a.x, a.y, a.z)); }
    // "state 0 0 36 0 90 1 0 0" means origin (0 0 36), view angles x 0 and y 90, on the ground,
    // water level 0, not on a ladder.
    void State(const PlayerState& s) override {
        Send(Format("state %g %g %g %g %g %d %d %d", s.origin.x, s.origin.y, s.origin.z, s.viewAngles.x,
                    s.viewAngles.y, s.onGround ? 1 : 0, s.waterLevel, s.onLadder ? 1 : 0));
    }
    void PlayerName(int i, const std::string& playerName) override {
        Send("player " + std::to_string(i) + " " + EscapeText(playerName));
    }
    void PlayerTeam(int i, const std::string& team) override {
        Send("team " + std::to_string(i) + " " + EscapeText(team));
    }
    void Joined(int i, const std::string& joinedAs) override {
        index = i;
        // Replaces the name set from the hello line with the one the server really gave.
        name = joinedAs;
        Send("welcome " + std::to_string(i));
    }
    void Dropped(const std::string& reason) override {
        // Cleared first, so later code sees a peer without a player and does not disconnect it a
        // second time.
        index = 0;
        Send("bye " + EscapeText(reason));
        closing = true;
    }
};

NetServer::NetServer() = default;

NetServer::~NetServer() {
    for (auto& p : peers_) os::tcp::Close(p->fd);
    if (listenFd_ >= 0) os::tcp::Close(listenFd_);
}

bool NetServer::Listen(uint16_t port, std::string* error) {
    listenFd_ = os::tcp::Listen(port, /*loopbackOnly=*/true, error);
    if (listenFd_ < 0) return false;
    // Asked back from the socket because with port 0 the system picks the number.
    port_ = os::tcp::BoundPort(listenFd_);
    return true;
}

// For a joined peer the server's disconnect leads back to Peer::Dropped through the link;
// otherwise that is called directly. Both ways queue the "bye" line and set `closing`, so a second
// Drop returns at the top.
void NetServer::Drop(ServerImpl* server, Peer* peer, const std::string& reason) {
    if (peer->closing) return;
    std::string who = peer->name.empty() ? "a peer" : "\"" + peer->name + "\"";
    server->PrintLine("Client " + who + " dropped: " + reason);
    if (peer->index > 0) {
        server->DisconnectClient(peer->index, reason);   // calls Dropped
    } else {
        peer->Dropped(reason);
    }
}

// Before joining, only "hello" is accepted; afterwards "cmd", "move", "where" and "bye". Anything
// else drops the peer. The line is cut at its first blank: "cmd say hi" gives the verb "cmd" and
// the rest "say hi".
void NetServer::HandleLine(ServerImpl* server, Peer* peer, const std::string& line) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb.empty() && rest.empty()) return;   // blank line
    if (peer->index == 0) {
        if (verb != "hello" || !peer->name.empty()) {
            Drop(server, peer, "expected \"hello NAME\"");
            return;
        }
        // hello NAME, then optionally <TAB>model MODEL
        size_t tab = rest.find('\t');
        std::string name, model;
        if (!UnescapeText(rest.substr(0, tab), &name)) {
            Drop(server, peer, "bad escape in the name");
            return;
        }
        if (tab != std::string::npos) {
            const std::string key = rest.substr(tab + 1);
            // Exactly one tab-separated extra is allowed, and it must begin with "model "; a
            // further tab refuses the line.
            if (key.compare(0, 6, "model ") != 0 || key.find('\t') != std::string::npos ||
                !UnescapeText(key.substr(6), &model)) {
                Drop(server, peer, "bad hello line");
                return;
            }
        }
        // Set before connecting, so the name is there even if the server refuses. On success
        // Joined overwrites it.
        peer->name = SanitizeName(name);
        std::string reason;
        if (!server->ConnectHuman(name, peer, &reason, model)) {
            peer->Send("reject " + EscapeText(reason));
            // Marks the peer only, so Flush can still deliver the reject line before it closes the
            // socket.
            peer->closing = true;
        }
        return;
    }
    if (verb == "cmd") {
        // Queued, not run: HandleInput takes them out at its limited rate and reads no further
        // line until the queue is empty.
        for (std::string& piece : SplitCommands(rest)) peer->pending.push_back(std::move(piece));
    } else if (verb == "move") {
        std::vector<std::string> w = SplitBlanks(rest);
        // Three angles, three move amounts, buttons and an optional impulse. "move 0 90 0 400 0 0
        // 1" has seven words: second angle 90, forward 400, buttons 1, impulse 0 by default.
        if (w.size() != 7 && w.size() != 8) {
            Drop(server, peer, "bad move line");
            return;
        }
        // Collected here first, so a bad word further on leaves the player's stored move as it
        // was.
        float f[6];
        for (int i = 0; i < 6; ++i) {
            double d;
            if (!ParseDouble(w[static_cast<size_t>(i)], &d) || !std::isfinite(d) || std::fabs(d) > 1e6) {
                Drop(server, peer, "bad number in a move line");
                return;
            }
            f[i] = static_cast<float>(d);
        }
        long buttons = 0, impulse = 0;
        // The limits are those of the 16-bit and 8-bit fields below, so the casts lose nothing.
        if (!ParseInt(w[6], &buttons) || buttons < 0 || buttons > 0xffff ||
            (w.size() == 8 && (!ParseInt(w[7], &impulse) || impulse < 0 || impulse > 255))) {
            Drop(server, peer, "bad buttons or impulse in a move line");
            return;
        }
        MoveCommand& m = server->clients[static_cast<size_t>(peer->index)].move;
        m.viewAngles = Vec3{f[0], f[1], f[2]};
        m.forwardMove = f[3];
        m.sideMove = f[4];
        m.upMove = f[5];
        m.buttons = static_cast<uint16_t>(buttons);
        m.impulse = static_cast<uint8_t>(impulse);
    } else if (verb == "where" && rest.empty()) {
        server->AskPlayerState(peer->index);
    } else if (verb == "bye") {
        server->PrintLine("Client \"" + peer->name + "\" left");
        server->DisconnectClient(peer->index, "left");
    } else {
        // The verb is cut to 32 characters so that a long line of garbage does not fill the log.
        Drop(server, peer, "unknown line \"" + SanitizeKeyValue(verb.substr(0, 32)) + "\"");
    }
}

void NetServer::Poll(ServerImpl* server) {
    if (listenFd_ < 0) return;
    for (;;) {
        int fd = os::tcp::Accept(listenFd_);
        if (fd < 0) break;
        if (peers_.size() >= kMaxPeers) {
            // peers that never said hello must not lock everyone out: the oldest makes room
            auto idle = std::find_if(peers_.begin(), peers_.end(), [](const std::unique_ptr<Peer>& q) {
                return q->index == 0 && q->name.empty() && !q->closing && !q->dead;
            });
            if (idle == peers_.end()) {
                // With every place held by a peer that has said hello or is on its way out, the
                // newcomer is closed without a message.
                os::tcp::Close(fd);
                continue;
            }
            Peer* old = idle->get();
            // This peer is erased before Flush would reach it, so its last line goes out here in a
            // single attempt whose result is ignored.
            Drop(server, old, "too many connections without \"hello NAME\"");
            ::send(old->fd, old->out.data(), old->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            os::tcp::Close(old->fd);
            peers_.erase(idle);
        }
        auto p = std::make_unique<Peer>();
        p->fd = fd;
        peers_.push_back(std::move(p));
    }
    // Handles the input of all peers before sending, so what a later peer causes for an earlier
    // one still goes out in this call. Nothing is erased from the list in this loop.
    for (size_t n = 0; n < peers_.size(); ++n) {
        Peer* peer = peers_[n].get();
        if (peer->dead || peer->closing) continue;
        Read(server, peer);
        if (!peer->dead && !peer->closing) HandleInput(server, peer);
    }
    Flush(server);
}

void NetServer::Read(ServerImpl* server, Peer* peer) {
    size_t got = 0;
    char buf[4096];
    // Both limits are tested before a read, so they can be passed by almost one buffer: with 65535
    // bytes unhandled, another 4096 may still come in.
    while (!peer->eof && got < kMaxReadPerFrame && peer->in.size() - peer->inStart < kMaxUnhandledInput) {
        ssize_t r = os::tcp::Receive(peer->fd, buf, sizeof buf);
        if (r == 0) {
            peer->eof = true;
            break;
        }
        if (r < 0) {
            // These three codes mean no data right now, not a broken connection.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                // Takes the player out here; Dropped resets the index, so Flush does not report
                // the same loss again.
                if (peer->index > 0) server->DisconnectClient(peer->index, "connection lost");
                peer->dead = true;
            }
            break;
        }
        got += static_cast<size_t>(r);
        peer->in.append(buf, static_cast<size_t>(r));
    }
}

// Queued commands go before the next line, which keeps everything in the order it was sent. If a
// line holds ten commands, eight run in this frame and two in the next, and the lines behind it
// wait until then.
void NetServer::HandleInput(ServerImpl* server, Peer* peer) {
    int budget = kMaxClientCommandsPerFrame;
    bool waiting = false;
    while (!peer->closing && !peer->dead) {
        if (!peer->pending.empty()) {
            if (budget == 0 || peer->index == 0) {
                waiting = true;
                break;
            }
            --budget;
            std::string piece = std::move(peer->pending.front());
            peer->pending.pop_front();
            // The command may end the connection, which is why the loop tests `closing` and `dead`
            // on each round.
            server->RunClientCommand(peer->index, piece);
            continue;
        }
        size_t nl = peer->in.find('\n', peer->inStart);
        if (nl == std::string::npos) break;
        std::string line = peer->in.substr(peer->inStart, nl - peer->inStart);
        // Only the start position moves here; the handled part is erased once after the loop, not
        // shifted out line by line.
        peer->inStart = nl + 1;
        // Accepts lines that end in CR LF as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
            Drop(server, peer, "line too long");
            break;
        }
        bool binary = false;
        // Tabs pass because the hello line uses them, and bytes from 0x80 up pass too.
        for (unsigned char c : line) binary |= (c < 0x20 && c != '\t') || c == 0x7f;
        if (binary) {
            Drop(server, peer, "binary data");
            break;
        }
        HandleLine(server, peer, line);
    }
    peer->in.erase(0, peer->inStart);
    peer->inStart = 0;
    // While commands wait, the buffer may hold whole lines, so the checks for an unfinished line
    // would be wrong here. A closed peer also stays until its queue has run.
    if (peer->closing || peer->dead || waiting) return;
    // the unfinished line: garbage is dropped without waiting for its end
    bool binary = false;
    // Unlike above, a CR is allowed, since it may be the first half of a line end whose LF has not
    // arrived.
    for (unsigned char c : peer->in) binary |= (c < 0x20 && c != '\t' && c != '\r') || c == 0x7f;
    if (binary) {
        Drop(server, peer, "binary data");
    } else if (peer->in.size() > static_cast<size_t>(kMaxConsoleLine) + 1) {
        Drop(server, peer, "line too long");
    } else if (peer->eof) {
        // everything it sent has been handled
        if (peer->index > 0) {
            server->PrintLine("Client \"" + peer->name + "\" left");
            server->DisconnectClient(peer->index, "left");
        }
        // A last line without its newline is never handled; it goes away with the peer.
        peer->dead = true;
    }
}

// Sends what each socket takes without blocking and then decides who goes. The position moves on
// only when the peer stays, because erasing shifts the next one into its place.
void NetServer::Flush(ServerImpl* server) {
    for (size_t n = 0; n < peers_.size();) {
        Peer* peer = peers_[n].get();
        const int64_t now = os::MonotonicMicros();
        size_t sent = 0;
        while (!peer->dead && sent < peer->out.size()) {
            ssize_t r = ::send(peer->fd, peer->out.data() + sent, peer->out.size() - sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r > 0) {
                sent += static_cast<size_t>(r);
                peer->lastProgress = now;
            } else {
                if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
                peer->dead = true;
            }
        }
        peer->out.erase(0, sent);
        if (peer->out.empty()) peer->lastProgress = now;
        // If the last bytes were accepted at second 10 and some output is still queued at second
        // 15.1, the peer counts as stalled.
        bool stalled = !peer->dead && !peer->out.empty() && now - peer->lastProgress > kStallMicros;
        if ((peer->dead || stalled) && peer->index > 0) {
            std::string why = peer->overflowed ? "too much unread output"
                              : stalled        ? "not reading"
                                               : "connection lost";
            server->PrintLine("Client \"" + peer->name + "\" dropped: " + why);
            // Must happen while the peer still exists: the server reaches it through the link and
            // lets go of that pointer here.
            server->DisconnectClient(peer->index, why);
        }
        // Set after the disconnect, so the test below removes the peer although its output is not
        // empty.
        if (stalled) peer->dead = true;
        if (peer->dead || (peer->closing && peer->out.empty())) {
            os::tcp::Close(peer->fd);
            peers_.erase(peers_.begin() + static_cast<long>(n));
            continue;
        }
        ++n;
    }
}

void NetServer::Shutdown(ServerImpl* server) {
    for (auto& p : peers_) {
        if (p->index > 0) {
            // Cuts the tie from the server's side, so a later disconnect of this client does not
            // call into a peer that is gone. With the index at 0, Flush makes no disconnect call
            // either.
            server->clients[static_cast<size_t>(p->index)].link = nullptr;
            p->index = 0;
        }
        p->Send("bye server shut down");
        p->closing = true;
    }
    // One attempt only; peers that do not take all their output stay in the list until the
    // destructor closes them.
    Flush(server);
}

}  // namespace trevik::engine
