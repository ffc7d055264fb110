// Typed lines: client commands for the server, and the client's own words for movement,
// buttons and what the player wants to know.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/protocol/line_protocol.h"
#include "platform/os/tcp.h"
#include "tools/client/client.h"

namespace trevik::client {

namespace {

// All taps share the one tapEnd, so a later tap lengthens an earlier one: /fire at 0 ms and /jump
// at 100 ms are both let go at 250 ms.
constexpr int kTapMillis = 150;   // how long a tapped button stays pressed
// /goto asks where we are this often, is there this close to the point, and gives up when it
// has not moved for this many answers (a wall, or dead).
constexpr auto kWalkInterval = std::chrono::milliseconds(100);
constexpr double kArrived = 12.0;
// At about 100 ms between answers this makes roughly one second of standing still.
constexpr int kBlockedAnswers = 10;

}  // namespace

const char* const kHelp =
    "Lines you type are client commands, e.g. \"say hi\", \"bot menu\", \"menuselect 3\".\n"
    "The client's own words:\n"
    "  /move forward|back|left|right [SPEED]   keep moving (SPEED default 300)\n"
    "  /move up|down [SPEED]                   swim or fly up or down\n"
    "  /stop                                   stop moving and let go of every button\n"
    "  /look yaw DEGREES | pitch DEGREES       face an absolute direction: yaw 0 is east (+x),\n"
    "                                          90 north (+y); pitch 89 looks down, -89 up\n"
    "  /turn DEGREES                           turn left (positive) or right (negative)\n"
    "  /face X Y                               turn toward the map point X Y\n"
    "  /goto X Y                               walk straight to the map point X Y\n"
    "  /fire  /fire2  /jump  /use  /reload     press the button briefly\n"
    "  /duck                                   hold or let go of duck\n"
    "  /hold fire|fire2|use|jump|reload        keep a button pressed until /stop\n"
    "  /where                                  your position, facing, health, armour, weapon\n"
    "  /seen                                   the players in view (also shown as each comes\n"
    "                                          into view): distance, degrees left or right of\n"
    "                                          your facing (/turn by them; right is negative),\n"
    "                                          degrees above or below (/look pitch: below is\n"
    "                                          positive)\n"
    "  /scores                                 everyone's frags and deaths, by team in team play\n"
    "  /status                                 show the movement being sent\n"
    "  /help                                   this text\n"
    "  /quit                                   leave\n";

// Adds the newline itself, so callers pass the bare line. On false the player has already been
// told; callers pass the false on and print nothing more.
bool Client::Send(const std::string& line) {
    std::string text = line + "\n";
    if (!os::tcp::SendAll(fd_, text.data(), text.size())) {
        std::printf("Connection lost.\n");
        return false;
    }
    return true;
}

// Each line carries the whole movement, so callers change move_ first and then call this. The
// direction buttons are derived from the signs of the speeds and are not kept in held: forward 300
// with side -50 sets kInForward and kInMoveLeft, and a speed of 0 sets neither button of its pair.
bool Client::SendMove() {
    int buttons = move_.held | move_.tapped;
    if (move_.forward > 0) buttons |= kInForward;
    if (move_.forward < 0) buttons |= kInBack;
    if (move_.side > 0) buttons |= kInMoveRight;
    if (move_.side < 0) buttons |= kInMoveLeft;
    char line[256];
    std::snprintf(line, sizeof line, "move %g %g 0 %g %g %g %d", move_.pitch, move_.yaw, move_.forward,
                  move_.side, move_.up, buttons & 0xffff);
    return Send(line);
}

// Input that is not understood still returns true, since false ends the session: that is left to
// /quit and to a failed send.
bool Client::Typed(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return true;
    if (line[0] != '/') {
        if (line.size() > 1000) {
            std::printf("That line is too long (at most 1000 characters).\n");
            return true;
        }
        // the server drops a client that sends control bytes (arrow keys give ESC [ A)
        for (unsigned char c : line) {
            // The loop variable is an unsigned char so that the bytes of accented letters, 0x80
            // and above, pass. As signed chars they would be negative and count as less than 0x20.
            if ((c < 0x20 && c != '\t') || c == 0x7f) {
                std::printf("That line holds control characters (arrow keys?); not sent.\n");
                return true;
            }
        }
        return Send("cmd " + line);
    }
    const std::vector<std::string> w = engine::SplitBlanks(line.substr(1));   // after the '/'
    if (w.empty()) return true;
    // Reads word k as a number. A missing word gives the fallback, while one that does not parse
    // or lies outside the range gives false. Used as a condition in the chain below, a false falls
    // through to the later branches, so "/turn abc" ends in Bad.
    auto number = [&](size_t k, double fallback, double* out) {
        if (k >= w.size()) {
            *out = fallback;
            return true;
        }
        return engine::ParseDouble(w[k], out) && *out > -100000 && *out < 100000;
    };
    const std::string& word = w[0];
    double d = 0, e = 0;
    // Copied before the walk is switched off below, so that /goto can still name the walk it
    // replaces. Ending a walk this way leaves its forward speed in move_: after /turn the player
    // goes on in the new direction until /stop or another /move.
    const Walk walking = walk_;
    // moving or turning by hand ends a walk to a point
    if (word == "stop" || word == "move" || word == "look" || word == "turn" || word == "face" || word == "goto")
        walk_.active = false;
    if (word == "help") {
        std::fputs(kHelp, stdout);
    } else if (word == "quit") {
        // The result does not matter here, as the client leaves either way.
        Send("bye");
        return false;
    } else if (word == "stop") {
        // Clearing held lets go of duck too, and clearing tapped leaves Tick no button to release.
        move_.forward = move_.side = move_.up = 0;
        move_.held = move_.tapped = 0;
        return SendMove();
    } else if (word == "move" && w.size() >= 2) {
        // Each direction writes only its own axis, so "/move forward" and then "/move left 100"
        // gives forward 300 and side -100, a diagonal. "/move stop" clears the three speeds but
        // keeps the held buttons.
        if (!number(2, 300, &d)) return Bad(line);
        float s = static_cast<float>(d);
        const std::string& dir = w[1];
        if (dir == "forward") move_.forward = s;
        else if (dir == "back") move_.forward = -s;
        else if (dir == "right") move_.side = s;
        else if (dir == "left") move_.side = -s;
        else if (dir == "up") move_.up = s;
        else if (dir == "down") move_.up = -s;
        else if (dir == "stop") move_.forward = move_.side = move_.up = 0;
        else return Bad(line);
        return SendMove();
    } else if (word == "look" && w.size() == 3 && number(2, 0, &d)) {
        if (w[1] == "yaw") move_.yaw = static_cast<float>(d);
        else if (w[1] == "pitch") move_.pitch = static_cast<float>(std::clamp(d, -89.0, 89.0));
        else return Bad(line);
        return SendMove();
    } else if (word == "turn" && w.size() == 2 && number(1, 0, &d)) {
        // The added 100 full turns keep the sum positive for ordinary turns, because fmod keeps
        // the sign of its first argument: yaw 10 turned by -30 gives 35980, and from that 340.
        move_.yaw = static_cast<float>(std::fmod(move_.yaw + d + 360.0 * 100, 360.0));
        return SendMove();
    } else if (word == "face" && w.size() == 3 && number(1, 0, &d) && number(2, 0, &e)) {
        // the direction needs our position: the answer to "where" turns us
        facePending_ = true;
        // A second /face before the answer replaces the point, and the next state line then serves
        // the newer one.
        faceX_ = d;
        faceY_ = e;
        return Send("where");
    } else if (word == "goto" && w.size() == 3 && number(1, 0, &d) && number(2, 0, &e)) {
        if (dead_) {
            std::printf("You are dead and cannot walk: /use respawns you.\n");
            return true;
        }
        if (walking.active) {
            std::printf("The walk to %s %s gives way to the walk to %s %s.\n", Whole(walking.x).c_str(),
                        Whole(walking.y).c_str(), Whole(d).c_str(), Whole(e).c_str());
        }
        // A fresh Walk also clears started and still, so the new walk does not inherit the old
        // one's count of answers without movement. The flag asked is set because the question goes
        // out right here; otherwise Tick would send a second one.
        walk_ = Walk{};
        walk_.active = true;
        walk_.x = d;
        walk_.y = e;
        walk_.asked = true;
        return Send("where");
    } else if (word == "where" && w.size() == 1) {
        // Only this flag or a spawn makes ReceivedState print the place; the answers that steer a
        // walk arrive without a line of their own.
        whereAsked_ = true;
        return Send("where");
    } else if (word == "scores" && w.size() == 1) {
        ShowScores();
    } else if (word == "seen" && w.size() == 1) {
        // Answered from the last "InView" message, without asking the server.
        if (inView_.empty()) std::printf("Nobody in view.\n");
        for (const Seen& seen : inView_) ShowSeen(seen);
    } else if (word == "duck") {
        // Toggles the bit among the held buttons, which is why /hold does not take duck: it can
        // only set a bit.
        move_.held ^= kInDuck;
        std::printf("Duck %s.\n", (move_.held & kInDuck) ? "held" : "let go");
        return SendMove();
    } else if (word == "hold" && w.size() == 2) {
        int b = ButtonOf(w[1]);
        if (!b) return Bad(line);
        move_.held |= b;
        return SendMove();
    } else if (int b = ButtonOf(word)) {
        // A tap takes two sends: this one presses the button, and Tick sends the movement again
        // without it once tapEnd has passed.
        move_.tapped |= b;
        move_.tapEnd = Clock::now() + std::chrono::milliseconds(kTapMillis);
        return SendMove();
    } else if (word == "status") {
        std::printf("Sending: pitch %g yaw %g forward %g side %g up %g buttons %d\n", move_.pitch, move_.yaw,
                    move_.forward, move_.side, move_.up, move_.held | move_.tapped);
    } else {
        return Bad(line);
    }
    return true;
}

// The 0 for an unknown word lets Typed use the result directly as a condition.
int Client::ButtonOf(const std::string& w) {
    if (w == "fire") return kInAttack;
    if (w == "fire2") return kInAttack2;
    if (w == "jump") return kInJump;
    if (w == "use") return kInUse;
    if (w == "reload") return kInReload;
    return 0;
}

// Returns true so that "return Bad(line)" reports the line and keeps the client running.
bool Client::Bad(const std::string& line) {
    std::printf("Not understood: %s (try /help)\n", line.c_str());
    return true;
}

void Client::ShowScores() const {
    // a player the game sent no score for yet has none
    std::map<int, Score> all = scores_;
    // emplace leaves an index that already has a score untouched and adds 0/0 for the rest, in the
    // copy only.
    for (const auto& [index, name] : names_) all.emplace(index, Score{});
    std::vector<std::pair<int, Score>> rows(all.begin(), all.end());
    // More frags come first, then fewer deaths: 5/2 stands above 5/4. Full ties stay in order of
    // player index, because the rows come from a map and the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second.frags != b.second.frags) return a.second.frags > b.second.frags;
        return a.second.deaths < b.second.deaths;
    });
    if (rows.empty()) {
        std::printf("No scores yet.\n");
        return;
    }
    if (teams_.empty()) {
        std::printf("%-32s %5s %6s\n", "Scores", "frags", "deaths");
        for (const auto& [index, score] : rows) {
            std::printf("%-32s %5d %6d\n", NameOf(index).c_str(), score.frags, score.deaths);
        }
        return;
    }
    // team play: each team's totals, its players below it, the best team first; the game
    // compares team names ignoring case
    auto teamOf = [&](int index) {
        auto t = teams_.find(index);
        std::string key = t == teams_.end() ? std::string() : t->second;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key;
    };
    struct Team {
        std::string name;
        Score total;
    };
    std::map<std::string, Team> byKey;
    for (const auto& [index, score] : rows) {
        // The rows are already sorted, so the heading takes its spelling from the team's best
        // player: with "Red" and "red" under one key, that player's form is shown. Players without
        // a team gather under the empty key.
        Team& team = byKey[teamOf(index)];
        if (team.name.empty() && teams_.count(index)) team.name = teams_.at(index);
        team.total.frags += score.frags;
        team.total.deaths += score.deaths;
    }
    std::vector<std::pair<std::string, Team>> teams(byKey.begin(), byKey.end());
    std::stable_sort(teams.begin(), teams.end(), [](const auto& a, const auto& b) {
        if (a.second.total.frags != b.second.total.frags) return a.second.total.frags > b.second.total.frags;
        return a.second.total.deaths < b.second.total.deaths;
    });
    std::printf("%-33s %5s %6s\n", "Scores", "frags", "deaths");
    for (const auto& [key, team] : teams) {
        std::printf("%-33s %5d %6d\n", key.empty() ? "No team" : ("Team " + team.name).c_str(), team.total.frags,
                    team.total.deaths);
        for (const auto& [index, score] : rows) {
            // Two blanks and 31 characters make the 33 of the team line, which keeps the columns
            // aligned.
            if (teamOf(index) == key) std::printf("  %-31s %5d %6d\n", NameOf(index).c_str(), score.frags, score.deaths);
        }
    }
}

// One step of the walk, run by ReceivedState once place_ is fresh: it either halts or steers anew
// and sets the time of the next question. Only x and y count, so a point on another floor is
// reached when the player stands above or below it.
bool Client::Walked() {
    walk_.asked = false;
    const double dx = walk_.x - place_.x, dy = walk_.y - place_.y;
    const double distance = std::hypot(dx, dy);
    auto halt = [&] {
        walk_.active = false;
        move_.forward = move_.side = 0;
        return SendMove();
    };
    const std::string at = Whole(walk_.x) + " " + Whole(walk_.y);
    if (distance <= kArrived) {
        std::printf("Arrived at %s.\n", at.c_str());
        return halt();
    }
    // The first answer has no earlier place to compare with, hence started. Any answer that shows
    // a unit or more of movement resets the count.
    if (walk_.started && std::hypot(place_.x - walk_.lastX, place_.y - walk_.lastY) < 1.0) {
        if (++walk_.still >= kBlockedAnswers) {
            std::printf("Blocked at %s %s, %s units short of %s.\n", Whole(place_.x).c_str(), Whole(place_.y).c_str(),
                        Whole(distance).c_str(), at.c_str());
            return halt();
        }
    } else {
        walk_.still = 0;
    }
    walk_.started = true;
    walk_.lastX = place_.x;
    walk_.lastY = place_.y;
    // atan2 gives -180 to 180, and negative angles move up by a full turn: a point straight south
    // gives -90, sent as 270.
    double yaw = std::atan2(dy, dx) * 180.0 / M_PI;
    move_.yaw = static_cast<float>(yaw < 0 ? yaw + 360.0 : yaw);
    // Full speed from 100 units away, 150 at 50 units, and never below 50, so the player neither
    // runs past the point between two answers nor creeps.
    move_.forward = static_cast<float>(std::clamp(distance * 3.0, 50.0, 300.0));   // slower near the point
    move_.side = 0;
    // Counted from the answer and not from the question, so a slow connection never has two walk
    // questions under way.
    walk_.next = Clock::now() + kWalkInterval;
    return SendMove();
}

// The conditions here and in WaitMillis must match. A timed action added to one only would either
// run late or wake the loop for nothing.
bool Client::Tick() {
    Clock::time_point now = Clock::now();
    if (move_.tapped && now >= move_.tapEnd) {
        move_.tapped = 0;
        if (!SendMove()) return false;
    }
    if (walk_.active && !walk_.asked && now >= walk_.next) {
        walk_.asked = true;
        if (!Send("where")) return false;
    }
    for (int i = 0; i < kHeldLines; ++i) {
        if (held_[i].changed && now - held_[i].shown >= kHeldInterval) ShowHeld(static_cast<Held>(i), now);
    }
    std::fflush(stdout);
    return true;
}

int Client::WaitMillis() const {
    Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    if (move_.tapped) next = move_.tapEnd;
    if (walk_.active && !walk_.asked) next = std::min(next, walk_.next);
    for (const HeldLine& h : held_) {
        if (h.changed) next = std::min(next, h.shown + kHeldInterval);
    }
    if (next == Clock::time_point::max()) return -1;
    // The cast drops fractions, so 2.7 ms left becomes 2; the added one waits 3. Without it the
    // loop would wake just before the time and spin on waits of 0.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace trevik::client
