// trevik-client: a person joins a running trevik-server as a player from a terminal. Typed
// lines are client commands ("say hi", "bot menu", "menuselect 3"); lines starting with '/'
// are the client's own words (commands.cpp). What the server sends is shown as a player reads
// it, or with --raw as the protocol's fields (display.cpp). main.cpp joins and runs the loop.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace trevik::client {

using Clock = std::chrono::steady_clock;

// Health, armour and the weapon's rounds may change every frame (a charger, a held trigger):
// each is shown at most this often, with its latest value.
inline constexpr auto kHeldInterval = std::chrono::milliseconds(500);
// A player who comes back into view sooner than this after leaving it (the edge of the view,
// a corner) is not announced again.
inline constexpr auto kBackInView = std::chrono::milliseconds(1000);

extern const char* const kHelp;

// A whole number as a person reads it ("12", never "-0").
std::string Whole(double value);

struct Movement {
    float pitch = 0, yaw = 0;
    float forward = 0, side = 0, up = 0;
    int held = 0;                   // buttons kept pressed
    int tapped = 0;                 // buttons pressed until tapEnd
    Clock::time_point tapEnd;
};

// A weapon as the game's "WeaponList" names it.
struct WeaponInfo {
    std::string name;               // "9mmhandgun"
    int ammo1 = 0, ammo2 = 0;       // ammunition indexes, 0 for none
};

struct Score {
    int frags = 0, deaths = 0;
};

// Another player in view, from the game's "InView": degrees to the left of the facing
// (negative: right) and above the horizontal (negative: below), as /turn and /look pitch use
// them with the other sign for the pitch.
struct Seen {
    int index = 0;
    int distance = 0, bearing = 0, elevation = 0;
};

// The player's place, from the server's state line.
struct Place {
    bool known = false;
    double x = 0, y = 0, z = 0, pitch = 0, yaw = 0;
    bool onGround = false;
    int waterLevel = 0;
    bool onLadder = false;
};

class Client {
public:
    Client(int fd, bool raw) : fd_(fd), raw_(raw) {}

    bool Send(const std::string& line);
    bool SendMove();
    // One typed line; false to leave.
    bool Typed(const std::string& line);
    // One line from the server; false when the server let us go.
    bool Received(const std::string& line, int* exitStatus);
    // After the lines that came in together (one server frame): shows what changed in it.
    void EndOfBatch();
    // Lets go of tapped buttons and shows held-back changes when their time has come.
    bool Tick();
    // Milliseconds until Tick has something to do; -1 for nothing.
    int WaitMillis() const;

private:
    // A value that may change every frame is shown at most every so often, the latest each time.
    enum Held { kHealthLine, kArmourLine, kWeaponLine, kHeldLines };
    struct HeldLine {
        bool changed = false;
        bool now = false;           // show at the end of this batch whatever the interval
        Clock::time_point shown;
    };

    // commands.cpp
    static int ButtonOf(const std::string& word);
    static bool Bad(const std::string& line);
    void ShowScores() const;
    void ShowSeen(const Seen& seen) const;
    bool Walked();   // a state line came while walking to a point

    // display.cpp
    void ShowMessage(const std::string& rest);
    bool Readable(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields);
    void ShowAsFields(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields);
    void ReceivedState(const std::string& rest, const std::string& line);
    void DeathNotice(int killer, int victim, const std::string& weapon);
    void ReceivedInView(const std::vector<std::pair<std::string, std::string>>& fields);
    void ShowHit(const std::vector<std::pair<std::string, std::string>>& fields);
    bool TeamScore(const std::vector<std::pair<std::string, std::string>>& fields);
    void Hold(Held which, bool now = false);
    void ShowHeld(Held which, Clock::time_point now);
    void ShowWhere(const char* lead);
    std::string HeldText(Held which) const;
    std::string WeaponText() const;
    std::string NameOf(int index) const;

    int fd_;
    bool raw_;
    int self_ = 0;                  // our player index
    Movement move_;
    std::string menu_;
    std::string hud_;   // the screen text last shown

    // what the client knows of the game
    int health_ = -1, armour_ = -1;
    bool dead_ = false;             // since our death notice or health 0, until health comes back
    int weapon_ = 0, clip_ = -1;
    std::array<int, 256> ammo_{};
    std::map<int, WeaponInfo> weapons_;
    std::map<int, std::string> ammoNames_;
    std::map<int, std::string> names_;
    std::map<int, std::string> teams_;   // in team play
    std::vector<Seen> inView_;
    std::vector<int> cameIntoView_;   // in this batch: announced after it, when names are known
    std::map<int, Clock::time_point> leftView_;
    std::map<int, Score> scores_;
    std::vector<int> scoreChanges_;   // in this batch
    Place place_;
    std::array<HeldLine, kHeldLines> held_{};

    // what the next state line answers
    bool spawned_ = false;          // the game turned us: we spawned
    bool whereAsked_ = false;
    bool facePending_ = false;
    double faceX_ = 0, faceY_ = 0;

    // /goto: walking toward a point, asking where we are as we go
    struct Walk {
        bool active = false;
        double x = 0, y = 0;
        bool asked = false;         // a "where" is on its way
        bool started = false;
        double lastX = 0, lastY = 0;
        int still = 0;              // answers in a row without moving
        Clock::time_point next;     // the next "where"
    };
    Walk walk_;
};

}  // namespace trevik::client
