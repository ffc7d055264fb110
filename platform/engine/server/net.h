// Human clients over the loopback TCP port, one text line per message.
//
// Client to server:
//   hello NAME[<TAB>model MODEL]     first line: join under this name (and with this model)
//   cmd LINE                         a client command line ("say hi", "menuselect 3")
//   move PITCH YAW ROLL FORWARD SIDE UP BUTTONS [IMPULSE]
//                                    the movement sent with every frame until the next move
//   where                            asks for a state line (sent after the player's next move)
//   bye                              leave
// Server to client:
//   welcome INDEX                    joined as player INDEX
//   reject REASON                    not joined; the server closes the connection
//   print TYPE TEXT                  console (0), centre (1) or chat (2) print
//   msg NAME<TAB>KIND VALUE<TAB>...  a user message; KIND is byte, char, short, long, float,
//                                    coord or string
//   view INDEX CLASS                 the entity whose eyes the client sees through, and its
//                                    class name ("player", "entity_chasecam", ...)
//   angles PITCH YAW ROLL            the game turned the player (at spawn): look this way
//   state X Y Z PITCH YAW GROUND WATER LADDER
//                                    the player's origin and view angles; on the ground (0 or
//                                    1), water level (0 dry .. 3 eyes under), on a ladder (0 or
//                                    1); after "where" and after "angles"
//   player INDEX NAME                the name of player INDEX, for every player at joining and
//                                    for each change; an empty NAME: the slot is free
//   team INDEX TEAM                  in team play the team of player INDEX, for every player at
//                                    joining and for each change; an empty TEAM: none
//   bye REASON                       the server let the client go (kicked, dropped, ...)
// Texts (TEXT, string values, REASON, NAME, MODEL, CLASS, TEAM) are escaped: \\ \n \r \t and
// \xHH. Lines end with "\n"; a line longer than 1023 characters, a control byte, an unknown or
// malformed line, or anything before "hello" but "hello" gets the peer dropped. A client's
// commands run a few per frame, the rest (and the lines after them) wait their turn; a peer
// whose output has not moved for some seconds does not read and is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trevik::engine {

struct ServerImpl;

class NetServer {
public:
    NetServer();
    ~NetServer();
    bool Listen(uint16_t port, std::string* error);
    int Port() const { return port_; }
    // Accepts new peers and handles what they sent (in the frame's input step).
    void Poll(ServerImpl* server);
    // Sends what is queued; closes peers that are done.
    void Flush(ServerImpl* server);
    // Lets every peer go before the server is destroyed.
    void Shutdown(ServerImpl* server);

    struct Peer;

private:
    void Read(ServerImpl* server, Peer* peer);
    // Handles what the peer sent, at most a few commands per frame; the rest waits.
    void HandleInput(ServerImpl* server, Peer* peer);
    void HandleLine(ServerImpl* server, Peer* peer, const std::string& line);
    void Drop(ServerImpl* server, Peer* peer, const std::string& reason);

    int listenFd_ = -1;
    int port_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace trevik::engine
