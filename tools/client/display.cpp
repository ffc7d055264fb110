// What the server sends, shown as a player reads it ("Health 100", "Weapon 9mmhandgun 17/68",
// "Ivo (Bot 1) killed Ada with 357"), or with --raw as the protocol's fields for scripts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/protocol/line_protocol.h"
#include "tools/client/client.h"

namespace trevik::client {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;   // kind, value

void Show(const char* prefix, const std::string& text) {
    std::string t = text;
    if (t.empty() || t.back() != '\n') t += '\n';
    // The text is passed as an argument and not as the format, so a percent sign in a chat line
    // prints as typed.
    std::printf("%s%s", prefix, t.c_str());
}

// Gives "9mmhandgun" for "weapon_9mmhandgun"; a string without the prefix comes back whole.
std::string CutPrefix(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0 ? s.substr(prefix.size()) : s;
}

// "INDEX TEXT" of the view, player and team lines.
bool IndexAndText(const std::string& rest, int* index, std::string* text) {
    // Without a blank the whole rest is the index and the text is empty: "3" gives index 3 with no
    // text, which Received takes as a removal for player and team lines. The outputs count only
    // when the result is true, as the index may be set before the text fails.
    const size_t sp = rest.find(' ');
    long n = 0;
    if (!engine::ParseInt(rest.substr(0, sp), &n) || n < 0 || n > 100000) return false;
    *index = static_cast<int>(n);
    return engine::UnescapeText(sp == std::string::npos ? "" : rest.substr(sp + 1), text);
}

std::string Degrees(double yaw) {
    // Rounds before wrapping, so 359.6 becomes 360 and then 0; the other order would show "360".
    // Adding a turn handles negatives: -90 becomes 270.
    double r = std::fmod(std::fmod(std::round(yaw), 360.0) + 360.0, 360.0);
    return Whole(r);
}

}  // namespace

std::string Whole(double v) {
    // -0.4 rounds to negative zero, which would print as "-0". Negative zero compares equal to 0,
    // so the test below swaps in a plain 0.
    double r = std::round(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
    return buf;
}

// False ends the session: on "reject", on "bye", or when the reply to "angles" cannot be sent.
// Only "reject" writes exitStatus, so the caller must set it beforehand.
bool Client::Received(const std::string& line, int* exitStatus) {
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::string text;
    if (verb == "welcome") {
        long index = 0;
        // Kept to tell our own view, deaths and hits from those of other players.
        if (engine::ParseInt(rest, &index)) self_ = static_cast<int>(index);
        std::printf("Joined as player %s. Type /help for the client's own words.\n", rest.c_str());
    } else if (verb == "reject") {
        engine::UnescapeText(rest, &text);
        std::printf("The server refused: %s\n", text.c_str());
        *exitStatus = 1;
        return false;
    } else if (verb == "bye") {
        engine::UnescapeText(rest, &text);
        std::printf("Disconnected: %s\n", text.c_str());
        return false;
    } else if (verb == "print") {
        size_t sp2 = rest.find(' ');
        int type = std::atoi(rest.substr(0, sp2).c_str());
        engine::UnescapeText(sp2 == std::string::npos ? "" : rest.substr(sp2 + 1), &text);
        Show(type == kPrintCenter ? "[centre] " : "", text);
    } else if (verb == "view") {
        // say whose eyes or which camera
        int i = 0;
        std::string className;
        const bool ok = IndexAndText(rest, &i, &className);
        if (raw_ || !ok) {
            std::printf("[view] seeing through entity %s\n", rest.c_str());
        } else if (i == self_) {
            // Tested before names_, which may hold our own name too and would then announce our
            // eyes like a stranger's.
            std::printf("You see through your own eyes.\n");
        } else if (names_.count(i)) {
            std::printf("You see through the eyes of %s.\n", NameOf(i).c_str());
        } else if (className == "entity_chasecam") {
            std::printf("You see through the chase camera.\n");
        } else if (className == "entity_freecam") {
            std::printf("You see through the free camera.\n");
        } else {
            std::printf("You see through entity %d%s.\n", i, className.empty() ? "" : (" (" + className + ")").c_str());
        }
    } else if (verb == "msg") {
        ShowMessage(rest);
    } else if (verb == "angles") {
        std::vector<std::string> w = engine::SplitBlanks(rest);
        double p = 0, y = 0;
        // The third angle must be present but is not used. The finite checks matter because fmod
        // of an infinity is not a number, and that would then be sent as our yaw.
        bool ok = w.size() == 3 && engine::ParseDouble(w[0], &p) && engine::ParseDouble(w[1], &y) &&
                  std::isfinite(p) && std::isfinite(y);
        if (raw_ || !ok) std::printf("[server] %s\n", line.c_str());
        if (ok) {
            // the game turned us (a spawn): look that way, and tell the server we do
            move_.pitch = static_cast<float>(std::clamp(p, -89.0, 89.0));
            // The inner fmod brings the angle within one turn of zero and the rest makes it
            // positive: -90 gives 270, 450 gives 90.
            move_.yaw = static_cast<float>(std::fmod(std::fmod(y, 360.0) + 360.0, 360.0));
            // Only a mark, as the place is not known yet: the next state line prints "Spawned at".
            spawned_ = true;
            if (!SendMove()) return false;
        }
    } else if (verb == "state") {
        ReceivedState(rest, line);
    } else if (verb == "player" || verb == "team") {
        int index = 0;
        std::string name;
        const bool ok = IndexAndText(rest, &index, &name);
        if (raw_ || !ok) std::printf("[server] %s\n", line.c_str());
        // Both verbs have the same form, so one piece of code fills either map.
        std::map<int, std::string>& known = verb == "player" ? names_ : teams_;
        // An empty name means the entry is gone. The score goes with the player, or the next one
        // to get this index would inherit it. When the last team entry goes, ShowScores returns to
        // its plain list.
        if (ok && name.empty()) {
            known.erase(index);
            if (verb == "player") scores_.erase(index);
        } else if (ok) {
            known[index] = name;
        }
    } else {
        std::printf("[server] %s\n", line.c_str());
    }
    // Output to a pipe or file is buffered in blocks, so a script reading it would otherwise get
    // the lines late.
    std::fflush(stdout);
    return true;
}

// One state line can answer several questions at once: /face, a walk, /where and a spawn. place_
// is stored first because all of them read it. A malformed line leaves both the old place and the
// pending questions as they were.
void Client::ReceivedState(const std::string& rest, const std::string& line) {
    std::vector<std::string> w = engine::SplitBlanks(rest);
    double n[8] = {};
    bool ok = w.size() == 8;
    for (size_t i = 0; ok && i < 8; ++i) ok = engine::ParseDouble(w[i], &n[i]) && std::isfinite(n[i]);
    if (raw_ || !ok) std::printf("[server] %s\n", line.c_str());
    if (!ok) return;
    place_ = Place{true, n[0], n[1], n[2], n[3], n[4], n[5] != 0, static_cast<int>(n[6]), n[7] != 0};
    if (facePending_) {
        facePending_ = false;
        double dx = faceX_ - place_.x, dy = faceY_ - place_.y;
        double distance = std::hypot(dx, dy);
        // This close to the point a direction means little, so the player is not turned.
        if (distance < 1.0) {
            std::printf("You are at %s %s already.\n", Whole(faceX_).c_str(), Whole(faceY_).c_str());
        } else {
            // Standing at 100 100, "/face 0 100" gives dx -100 and dy 0, so yaw 180.
            double yaw = std::atan2(dy, dx) * 180.0 / M_PI;
            if (yaw < 0) yaw += 360.0;
            move_.yaw = static_cast<float>(yaw);
            SendMove();
            std::printf("Facing %s, toward %s %s, %s units away.\n", Degrees(yaw).c_str(), Whole(faceX_).c_str(),
                        Whole(faceY_).c_str(), Whole(distance).c_str());
        }
    }
    // Needs a question under way: otherwise a state line that answers /where could count as one
    // more answer without movement and end the walk as blocked too early.
    if (walk_.active && walk_.asked) Walked();
    if (!raw_ && (spawned_ || whereAsked_)) ShowWhere(spawned_ ? "Spawned at" : "At");
    // Cleared in raw mode too, where nothing was printed. When both flags were set, the one line
    // above served for both.
    spawned_ = whereAsked_ = false;
}

// Splits at tabs first and unescapes each piece afterwards, so a tab that appears only through
// unescaping stays inside its field.
void Client::ShowMessage(const std::string& rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = rest.find('\t', start);
        // The last piece is stored before the loop ends, so parts has at least one element and
        // parts[0] exists even for an empty message.
        parts.push_back(rest.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    std::string name;
    engine::UnescapeText(parts[0], &name);
    Fields f;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Cut at the first blank only: "string Hello there" becomes kind "string" with value
        // "Hello there".
        size_t sp = parts[i].find(' ');
        std::pair<std::string, std::string> field{parts[i].substr(0, sp),
                                                  sp == std::string::npos ? "" : parts[i].substr(sp + 1)};
        if (field.first == "string") {
            std::string v;
            engine::UnescapeText(field.second, &v);
            field.second = v;
        }
        f.push_back(field);
    }
    // Runs in raw mode as well, because it also keeps the health, weapons and scores that other
    // code relies on. Raw mode then adds the fields.
    bool taken = Readable(name, f);
    if (raw_ || !taken) ShowAsFields(name, f);
}

// Learns from the messages the game sends about the player and the players; in the readable
// mode shows them. False for a message it does not know (shown as fields).
bool Client::Readable(const std::string& name, const Fields& f) {
    // A missing field reads as 0 here and as empty text in str. The branches below still check the
    // number of fields, so a message that is too short falls to the end, returns false and is
    // shown as fields.
    auto num = [&](size_t i) { return i < f.size() ? std::atoi(f[i].second.c_str()) : 0; };
    auto str = [&](size_t i) { return i < f.size() ? f[i].second : std::string(); };
    if (name == "Health" && f.size() >= 1) {
        // Compared before the new value is stored. Hold only marks the line; its text is built
        // from the members when it is shown, so it carries the latest number.
        if (num(0) != health_) Hold(kHealthLine);
        health_ = num(0);
        dead_ = health_ == 0;
    } else if (name == "Battery" && f.size() >= 1) {
        if (num(0) != armour_) Hold(kArmourLine);
        armour_ = num(0);
    } else if (name == "CurWeapon" && f.size() >= 3) {
        int weapon = num(0) ? num(1) : 0;
        // A change of weapon is shown at the end of this batch, while a change in the clip alone,
        // say 17 to 16, waits for the interval.
        if (weapon != weapon_ || num(2) != clip_) Hold(kWeaponLine, weapon != weapon_);
        weapon_ = weapon;
        clip_ = num(2);
    } else if (name == "AmmoX" && f.size() >= 2) {
        int index = num(0);
        // Outside the 256 entries of ammo_ there is nowhere to store the count. The message is
        // still known, hence true.
        if (index < 0 || index >= static_cast<int>(ammo_.size())) return true;
        auto w = weapons_.find(weapon_);
        // Only ammunition of the weapon in hand alters the weapon line. Index 0 is left out
        // because it means "none" in WeaponInfo and would match weapons that use no ammunition.
        if (ammo_[static_cast<size_t>(index)] != num(1) && w != weapons_.end() && index > 0 &&
            (w->second.ammo1 == index || w->second.ammo2 == index))
            Hold(kWeaponLine);
        ammo_[static_cast<size_t>(index)] = num(1);
    } else if (name == "WeaponList" && f.size() >= 6) {
        // The fields are the weapon's number, its name, then index and name of the first and of
        // the second ammunition. Later messages carry only the numbers, so these tables must be
        // filled for names to appear.
        weapons_[num(0)] = WeaponInfo{CutPrefix(str(1), "weapon_"), num(2), num(4)};
        if (num(2) > 0) ammoNames_[num(2)] = str(3);
        if (num(4) > 0) ammoNames_[num(4)] = str(5);
    } else if (name == "WeapPickup" && f.size() >= 1) {
        auto w = weapons_.find(num(0));
        if (!raw_) {
            std::printf("Picked up %s\n",
                        w != weapons_.end() ? w->second.name.c_str() : ("weapon " + str(0)).c_str());
        }
    } else if (name == "AmmoPickup" && f.size() >= 2) {
        auto a = ammoNames_.find(num(0));
        if (!raw_) {
            std::printf("Picked up %d %s\n", num(1),
                        a != ammoNames_.end() ? a->second.c_str() : ("of ammunition " + str(0)).c_str());
        }
    } else if (name == "ItemPickup" && f.size() >= 1) {
        if (!raw_) std::printf("Picked up %s\n", CutPrefix(str(0), "item_").c_str());
    } else if (name == "DeathMsg" && f.size() >= 3) {
        if (!raw_) DeathNotice(num(0), num(1), str(2));
    } else if (name == "InView") {
        ReceivedInView(f);
    } else if (name == "Hit" && f.size() >= 2) {
        if (!raw_) ShowHit(f);
    } else if (name == "TextMsg") {
        // Only a team score line is taken here; any other text returns false and is printed by
        // ShowAsFields.
        return TeamScore(f);
    } else if (name == "ScoreInfo" && f.size() >= 3) {
        Score now{num(1), num(2)};
        auto known = scores_.find(num(0));
        // An unknown player counts as 0/0, so a first message of 0/0 for someone who just joined
        // announces nothing.
        Score before = known == scores_.end() ? Score{} : known->second;
        scores_[num(0)] = now;
        if ((now.frags != before.frags || now.deaths != before.deaths) &&
            std::find(scoreChanges_.begin(), scoreChanges_.end(), num(0)) == scoreChanges_.end())
            scoreChanges_.push_back(num(0));
    } else {
        return false;
    }
    return true;
}

// Menus, screen texts and chat in both modes; every other message as its fields.
void Client::ShowAsFields(const std::string& name, const Fields& f) {
    auto str = [&](size_t i) { return i < f.size() ? f[i].second : std::string(); };
    if (name == "ShowMenu" && f.size() >= 4) {
        // A long menu comes in pieces, and a nonzero third field says more will follow: "A" with 1
        // and then "B" with 0 print together as "AB". The buffer is emptied after printing, or the
        // next menu would start with this one.
        menu_ += str(3);
        if (std::atoi(str(2).c_str()) == 0) {
            // Key 0 answers as selection 10; "menuselect 0" would name no entry.
            const bool keyZero = (std::atoi(str(0).c_str()) & 512) != 0;
            std::printf("[menu] (answer with \"menuselect N\"%s)\n%s",
                        keyZero ? "; for 0 type \"menuselect 10\"" : "", menu_.c_str());
            if (menu_.empty() || menu_.back() != '\n') std::printf("\n");
            menu_.clear();
        }
    } else if (name == "HudText" && !f.empty()) {
        // A camera repeats its line on every frame: show it when it changes.
        if (str(0) != hud_) {
            hud_ = str(0);
            Show("[hud] ", hud_);
        }
    } else if ((name == "TextMsg" || name == "SayText") && !f.empty()) {
        // the text is the first string field
        for (const auto& [kind, value] : f) {
            if (kind == "string") {
                Show("", value);
                break;
            }
        }
    } else if (name == "DeathMsg" && f.size() >= 3) {
        // Reached in raw mode only, since Readable takes every DeathMsg with three fields. It
        // gives player numbers and not names.
        std::printf("[death] player %s killed player %s with %s\n", str(0).c_str(), str(1).c_str(), str(2).c_str());
    } else {
        // For example: [Name] byte 3 string "hi".
        std::string s = "[" + name + "]";
        for (const auto& [kind, value] : f) s += " " + kind + " " + (kind == "string" ? "\"" + value + "\"" : value);
        std::printf("%s\n", s.c_str());
    }
}

// The order of the cases matters: "teammate" is a marker in the weapon's place and is tested
// first, and killer 0 means no player. Killer 2, victim 2 and "world" gives "killed themself" with
// no weapon named.
void Client::DeathNotice(int killer, int victim, const std::string& weapon) {
    const std::string who = NameOf(victim);
    const bool byWorld = weapon.empty() || weapon == "world" || weapon == "worldspawn";
    if (weapon == "teammate") {
        std::printf("%s killed teammate %s\n", NameOf(killer).c_str(), who.c_str());
    } else if (killer == 0) {
        std::printf("%s died%s\n", who.c_str(), byWorld ? "" : (" (" + weapon + ")").c_str());
    } else if (killer == victim) {
        std::printf("%s killed themself%s\n", who.c_str(), byWorld ? "" : (" with " + weapon).c_str());
    } else {
        std::printf("%s killed %s with %s\n", NameOf(killer).c_str(), who.c_str(), weapon.c_str());
    }
    if (victim != self_) return;
    // Readable sets this from a Health of 0 too, which covers raw mode, where this method is not
    // called.
    dead_ = true;
    if (walk_.active) {
        std::printf("The walk to %s %s ends: you are dead.\n", Whole(walk_.x).c_str(), Whole(walk_.y).c_str());
        walk_.active = false;
        // Sent at once, since the server would otherwise keep the walk's last forward speed.
        move_.forward = move_.side = 0;
        SendMove();
    }
    std::printf("You are dead: let go of everything (/stop); after a second /use respawns you.\n");
}

// Groups of four: number, distance, bearing, elevation. A player new in view is announced at
// the end of the batch, which brings the name of one who just joined.
void Client::ReceivedInView(const Fields& f) {
    std::vector<Seen> now;
    // Only whole groups are read: nine fields give two players and the ninth is ignored. A message
    // without fields leaves nobody in view.
    for (size_t i = 0; i + 3 < f.size(); i += 4) {
        now.push_back(Seen{std::atoi(f[i].second.c_str()), std::atoi(f[i + 1].second.c_str()),
                           std::atoi(f[i + 2].second.c_str()), std::atoi(f[i + 3].second.c_str())});
    }
    const Clock::time_point at = Clock::now();
    // Players are matched by index alone, because distance and angles differ from one message to
    // the next.
    auto among = [](const std::vector<Seen>& list, int index) {
        return std::any_of(list.begin(), list.end(), [&](const Seen& o) { return o.index == index; });
    };
    for (const Seen& s : inView_) {
        if (!among(now, s.index)) leftView_[s.index] = at;
    }
    for (const Seen& s : now) {
        if (raw_ || among(inView_, s.index)) continue;
        auto left = leftView_.find(s.index);
        // Someone who left at 0 ms and returns at 400 ms is passed over in silence; on return at
        // 1500 ms they are announced. A player with no entry in leftView_ is new and is announced
        // too.
        if ((left == leftView_.end() || at - left->second >= kBackInView) &&
            std::find(cameIntoView_.begin(), cameIntoView_.end(), s.index) == cameIntoView_.end())
            cameIntoView_.push_back(s.index);
    }
    // Replaced last, as both loops above compare against the previous list.
    inView_ = std::move(now);
}

// The sign becomes a word: bearing -30 and elevation 0 print as "30 right, level".
void Client::ShowSeen(const Seen& s) const {
    std::string across = s.bearing == 0  ? "ahead"
                         : s.bearing > 0 ? std::to_string(s.bearing) + " left"
                                         : std::to_string(-s.bearing) + " right";
    std::string height = s.elevation == 0  ? "level"
                         : s.elevation > 0 ? std::to_string(s.elevation) + " above"
                                           : std::to_string(-s.elevation) + " below";
    std::printf("In view: %s, %d units, %s, %s\n", NameOf(s.index).c_str(), s.distance, across.c_str(), height.c_str());
}

// Attacker (0: none known), damage, and the bearing when the hit came from somewhere.
void Client::ShowHit(const Fields& f) {
    // Readable has checked for two fields, so f[0] and f[1] exist. With attacker 3, damage 12 and
    // bearing -45 the line reads "Hit by NAME from 45 right: 12 damage".
    const int attacker = std::atoi(f[0].second.c_str());
    std::string text = "Hit";
    if (attacker == self_) text += " by yourself";
    else if (attacker > 0) text += " by " + NameOf(attacker);
    // The number of fields tells "no direction known" from "straight ahead", as a bearing of 0 is
    // a real direction.
    if (f.size() >= 3) {
        const int b = std::atoi(f[2].second.c_str());
        text += b == 0 ? " from ahead" : " from " + std::to_string(b > 0 ? b : -b) + (b > 0 ? " left" : " right");
    }
    std::printf("%s: %s damage\n", text.c_str(), f[1].second.c_str());
}

// The tournament's "stat team NAME kills N" as a team score line; false for any other text.
bool Client::TeamScore(const Fields& f) {
    const auto text = std::find_if(f.begin(), f.end(), [](const auto& field) { return field.first == "string"; });
    if (text == f.end()) return false;
    static const std::string kLead = "stat team ", kKills = " kills ";
    std::string t = text->second;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    // Searched from the end, so a team name may itself hold the word: "stat team a kills b kills
    // 7" gives team "a kills b" with 7.
    const size_t kills = t.rfind(kKills);
    long count = 0;
    // In "stat team kills 5" the blank that ends the lead also starts " kills ", so kills is 9 and
    // the lead's length 10. Without the size test, the subtraction for the name's length would
    // wrap around to a huge number.
    if (t.compare(0, kLead.size(), kLead) != 0 || kills == std::string::npos || kills < kLead.size() ||
        !engine::ParseInt(t.substr(kills + kKills.size()), &count))
        return false;
    // Returns true in raw mode as well; ShowMessage then prints the fields.
    if (!raw_) std::printf("Team score: %s kills %ld\n", t.substr(kLead.size(), kills - kLead.size()).c_str(), count);
    return true;
}

// In raw mode nothing is marked, so Tick and WaitMillis find no held line to act on.
void Client::Hold(Held which, bool now) {
    if (raw_) return;
    held_[which].changed = true;
    // Once set it stays set until the line is shown, so a clip change after a weapon change in the
    // same batch does not delay the new weapon.
    held_[which].now = held_[which].now || now;
}

void Client::ShowHeld(Held which, Clock::time_point now) {
    std::printf("%s\n", HeldText(which).c_str());
    held_[which].changed = held_[which].now = false;
    held_[which].shown = now;
}

// Scores and players in view wait until here because the name of someone who just joined may
// arrive later in the batch than their score.
void Client::EndOfBatch() {
    if (!raw_ && !scoreChanges_.empty()) {
        std::string text;
        for (int index : scoreChanges_) {
            auto s = scores_.find(index);
            // The player may have left after the score came, and Received then dropped the entry.
            if (s == scores_.end()) continue;
            text += (text.empty() ? "Score: " : "; ") + NameOf(index) + " frags " + std::to_string(s->second.frags) +
                    " deaths " + std::to_string(s->second.deaths);
        }
        if (!text.empty()) std::printf("%s\n", text.c_str());
    }
    scoreChanges_.clear();
    Clock::time_point now = Clock::now();
    for (int i = 0; i < kHeldLines; ++i) {
        HeldLine& h = held_[static_cast<size_t>(i)];
        // What is not yet due stays marked for Tick. Health 90 shown at 0 ms, then 80 at 200 ms
        // and 70 at 400 ms, gives a single further line, "Health 70", at about 500 ms.
        if (h.changed && (h.now || now - h.shown >= kHeldInterval)) ShowHeld(static_cast<Held>(i), now);
    }
    for (int index : cameIntoView_) {
        // Someone who came and went within the same batch is no longer in the list and is not
        // announced.
        auto seen = std::find_if(inView_.begin(), inView_.end(), [&](const Seen& o) { return o.index == index; });
        if (seen != inView_.end()) ShowSeen(*seen);   // with its latest numbers
    }
    cameIntoView_.clear();
    std::fflush(stdout);
}

void Client::ShowWhere(const char* lead) {
    std::vector<std::string> around;
    // "In the air" needs more than being off the ground: a player on a ladder or in water to the
    // waist is held up by something.
    if (place_.onGround) around.push_back("on the ground");
    else if (!place_.onLadder && place_.waterLevel < 2) around.push_back("in the air");
    if (place_.waterLevel == 1) around.push_back("feet in water");
    if (place_.waterLevel == 2) around.push_back("in water to the waist");
    if (place_.waterLevel >= 3) around.push_back("under water");
    if (place_.onLadder) around.push_back("on a ladder");
    std::string text;
    for (const std::string& a : around) text += ", " + a;
    std::printf("%s %s %s %s, facing %s (pitch %s)%s\n", lead, Whole(place_.x).c_str(), Whole(place_.y).c_str(),
                Whole(place_.z).c_str(), Degrees(place_.yaw).c_str(), Whole(place_.pitch).c_str(), text.c_str());
    std::printf("%s, %s, %s\n", HeldText(kHealthLine).c_str(), HeldText(kArmourLine).c_str(),
                HeldText(kWeaponLine).c_str());
    // everything is on screen now
    Clock::time_point now = Clock::now();
    // Drops changes still held back, whose values were just printed, and restarts the interval for
    // all three lines.
    for (HeldLine& h : held_) {
        h.changed = h.now = false;
        h.shown = now;
    }
}

std::string Client::HeldText(Held which) const {
    switch (which) {
        // The values start at -1, so "?" stands until the game has sent one.
        case kHealthLine: return "Health " + (health_ < 0 ? std::string("?") : std::to_string(health_));
        case kArmourLine: return "Armour " + (armour_ < 0 ? std::string("?") : std::to_string(armour_));
        default: return WeaponText();
    }
}

std::string Client::WeaponText() const {
    if (weapon_ == 0) return "Weapon none";
    auto w = weapons_.find(weapon_);
    if (w == weapons_.end()) return "Weapon number " + std::to_string(weapon_);
    // The mask keeps the index within the 256 entries of ammo_, as WeaponList stores its indexes
    // without a range check.
    auto count = [&](int index) { return std::to_string(ammo_[static_cast<size_t>(index) & 0xff]); };
    std::string text = "Weapon " + w->second.name;
    const int a1 = w->second.ammo1, a2 = w->second.ammo2;
    // With clip 17 and 68 in reserve the text is "17/68", and with a clip but no ammunition type
    // just "17". A negative clip stands for a weapon without one, which shows only its ammunition.
    if (clip_ >= 0 && a1 > 0) text += " " + std::to_string(clip_) + "/" + count(a1);
    else if (clip_ >= 0) text += " " + std::to_string(clip_);
    else if (a1 > 0) text += " " + count(a1);
    if (a2 > 0) {
        auto n = ammoNames_.find(a2);
        text += ", " + count(a2) + " " + (n != ammoNames_.end() ? n->second : "more");
    }
    return text;
}

// Always gives something printable, such as "player 7", so callers need not check whether the name
// has arrived.
std::string Client::NameOf(int index) const {
    auto n = names_.find(index);
    return n != names_.end() ? n->second : "player " + std::to_string(index);
}

}  // namespace trevik::client
