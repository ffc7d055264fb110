// What a bot knows of the other players: direction (with its aim jitter), distance, whether
// it sees them, the nearest visible enemy and teammate, friends, and the gunfire it hears.
#include <cmath>
#include <cstdint>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "game/bot/players.h"
#include "platform/game/gamerules.h"
#include "platform/game/util.h"

namespace {

constexpr float kJitterInterval = 0.5f;
// A shot is heard within this many times its shooter's weapon volume.
constexpr int64_t kHearingFactor = 3;

bool TeamPlay() { return g_pGameRules && g_pGameRules->IsTeamplay(); }

bool DeadOrHidden(const CBasePlayer* player) {
    return player->pev->deadState != kDeadNo || (player->pev->effects & kEfNoDraw);
}

bool SameTeamAs(CBot& bot, CBasePlayer* other) {
    return TeamsMatch(RulesTeamName(&bot), RulesTeamName(other));
}

// The direction to a living, drawn player with the bot's aim jitter, drawn anew when due.
float JitteredYaw(CBot& bot, CBasePlayer* target) {
    const double now = GameTime();
    if (now >= bot.m_flNextJitterTime) {
        int h = (100 - static_cast<int>(bot.m_iSkill)) / 2;
        if (h < 0) h = 0;
        const float spread = static_cast<float>(h);
        // one draw after the other: x, y, z
        const float x = g_engine->RandomFloat(-spread, spread);
        const float y = g_engine->RandomFloat(-spread, spread);
        const float z = g_engine->RandomFloat(-spread, spread);
        bot.m_vecAimJitter = Vec3(x, y, z);
        bot.m_flNextJitterTime = static_cast<float>(now + kJitterInterval);
    }
    return bot.YawToPoint(target->pev->origin + bot.m_vecAimJitter);
}

float YawTo(CBot& bot, CBasePlayer* target) {
    return target && !DeadOrHidden(target) ? JitteredYaw(bot, target) : 0.0f;
}

bool Sees(CBot& bot, CBasePlayer* target) {
    if (std::fabs(YawTo(bot, target)) > kHalfViewCone) return false;
    if (!target || DeadOrHidden(target)) return false;
    if (!bot.IsVisible(target)) return false;
    return target->IsAlive();
}

// The other players as a question sees them, in number order: each with its distance from
// the bot and whether it is on the bot's team in team play.
struct OtherPlayer {
    CBasePlayer* player;
    int number;
    int distance;
    bool sameTeam;
};

class OtherPlayers {
public:
    static constexpr int kRoom = 64;

    // Everyone but the bot; none, and not Full(), when there are more numbers than it holds.
    void Fill(CBot& bot) {
        const int clients = MaxClients();
        count_ = 0;
        full_ = clients <= kRoom;
        if (!full_) return;
        const bool teamPlay = TeamPlay();
        const char* ownTeam = teamPlay ? RulesTeamName(&bot) : nullptr;
        for (int i = 1; i <= clients; ++i) {
            CBasePlayer* other = PlayerByNumber(i);
            if (!other || other == &bot) continue;
            const bool sameTeam = teamPlay && SameTeamName(ownTeam, RulesTeamName(other));
            others_[count_++] = OtherPlayer{other, i, bot.DistanceToEntity(other), sameTeam};
        }
    }
    bool Full() const { return full_; }
    const OtherPlayer* begin() const { return others_; }
    const OtherPlayer* end() const { return others_ + count_; }

private:
    OtherPlayer others_[kRoom];
    int count_ = 0;
    bool full_ = false;
};

// What a bot is told, kept for the rest of the think it was first asked in: no export moves,
// adds or removes a player, changes a team or a weapon volume, turns the bot or draws its aim
// jitter anew once it is drawn, so asking again in the same think would find the same (and
// draw no jitter the first asking did not). Outside a think it is made anew every time.
template <class T>
class ThinkKept {
public:
    // make(bot, value) makes it into the kept value.
    template <class Make>
    const T& Get(CBot& bot, Make make) {
        if ((g_uMindletThinks & 1) == 0 || bot_ != &bot || think_ != g_uMindletThinks) {
            bot_ = &bot;
            think_ = g_uMindletThinks;
            make(bot, value_);
        }
        return value_;
    }

private:
    const CBot* bot_ = nullptr;
    uint64_t think_ = 0;
    T value_{};
};

ThinkKept<OtherPlayers> g_others;

// The other players of the bot's think (or of this question, outside a think).
const OtherPlayers& OthersOf(CBot& bot) {
    return g_others.Get(bot, [](CBot& b, OtherPlayers& others) { others.Fill(b); });
}

// Whether a player lies outside the view cone, as the jittered yaw decides it while the
// jitter is held, without the yaw's arctangent where the answer is plain: the cosine of the
// angle in the plane between the view and the direction to the jittered point, against the
// cosines half a degree inside and outside the cone's edge, a margin far wider than the
// rounding of either way. The yaw is wrapped only once each way, so a view far outside one
// turn goes the exact way, as do the angles near the edge.
class ViewCone {
public:
    explicit ViewCone(CBot& bot) : bot_(bot) {}

    bool Outside(CBasePlayer* target) {
        if (!ready_) Prepare();
        if (usable_) {
            const Vec3 d = (target->pev->origin + bot_.m_vecAimJitter) - bot_.pev->origin;
            const double x = d.x, y = d.y;
            const double along = x * cos_ + y * sin_, lengthSquared = x * x + y * y;
            if (along > 0.0 && along * along > kWithin * kWithin * lengthSquared) return false;
            if (along < 0.0 || along * along < kBeyond * kBeyond * lengthSquared) return true;
        }
        return std::fabs(JitteredYaw(bot_, target)) > kHalfViewCone;
    }

private:
    // cos(59.5 degrees) and cos(60.5 degrees)
    static constexpr double kWithin = 0.5075383629607042, kBeyond = 0.4924235601034671;

    void Prepare() {
        ready_ = true;
        const float view = bot_.pev->viewAngles.y;
        usable_ = view >= -179.0f && view <= 539.0f;
        if (!usable_) return;
        const double a = static_cast<double>(view) * (3.14159265358979323846 / 180.0);
        cos_ = std::cos(a);
        sin_ = std::sin(a);
    }

    CBot& bot_;
    bool ready_ = false, usable_ = false;
    double cos_ = 0.0, sin_ = 0.0;
};

// Sees with no jitter due: nothing it asks changes anything, so the cheap tests come first.
bool SeesWithJitterHeld(CBot& bot, ViewCone& cone, CBasePlayer* target) {
    if (DeadOrHidden(target) || !target->IsAlive()) return false;
    if (cone.Outside(target)) return false;
    return bot.IsVisible(target);
}

// The nearest visible player of the kind; the lower number of equal distances; -1 for none.
// While the aim jitter is due, the players are asked in number order, since the first one
// asked about draws it. After that every answer is fixed, and the candidates are asked
// nearest first, so that the first one seen is the answer and no one farther is traced.
int NearestVisible(CBot& bot, bool teammates) {
    const bool teamPlay = TeamPlay();
    if (teammates && !teamPlay) return -1;
    const OtherPlayers& others = OthersOf(bot);
    if (!others.Full()) return -1;
    const double now = GameTime();
    int best = -1, bestDistance = 0;
    // Candidates nearer than the best so far, by distance, then number.
    const OtherPlayer* candidates[OtherPlayers::kRoom];
    int count = 0;
    ViewCone cone(bot);
    for (const OtherPlayer& other : others) {
        if (other.sameTeam != teammates) continue;   // outside team play no one is a teammate
        const int d = other.distance;
        if (now >= bot.m_flNextJitterTime) {
            if (!Sees(bot, other.player)) continue;
            if (best == -1 || d < bestDistance) {
                best = other.number;
                bestDistance = d;
            }
            continue;
        }
        if (best != -1 && d >= bestDistance) continue;
        int at = count++;
        while (at > 0 && candidates[at - 1]->distance > d) {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = &other;
    }
    for (int c = 0; c < count; ++c) {
        if (best != -1 && candidates[c]->distance >= bestDistance) break;
        if (SeesWithJitterHeld(bot, cone, candidates[c]->player)) return candidates[c]->number;
    }
    return best;
}

// The nearest enemy whose last shot carries as far as the bot, seen or not; -1 for none.
int LoudestNearEnemy(CBot& bot) {
    const OtherPlayers& others = OthersOf(bot);
    if (!others.Full()) return -1;
    int best = -1, bestDistance = 0;
    for (const OtherPlayer& other : others) {
        const int d = other.distance;
        if (d > kHearingFactor * other.player->m_iWeaponVolume) continue;
        if (best != -1 && d >= bestDistance) continue;
        if (other.sameTeam) continue;
        best = other.number;
        bestDistance = d;
    }
    return best;
}

}  // namespace

// The aim jitter is one offset per bot in world units, drawn at most every half second by
// the first call that finds it due, so a poor bot aims loosely at whoever it looks at.
float CBot::YawToPlayer(int player) {
    return YawTo(*this, PlayerByNumber(player));
}

// No jitter here, and a dead or hidden player is answered like any other.
float CBot::PitchToPlayer(int player) {
    CBasePlayer* target = PlayerByNumber(player);
    return target ? PitchToEntity(target) : 0.0f;
}

int CBot::DistanceToPlayer(int player) {
    CBasePlayer* target = PlayerByNumber(player);
    return target ? DistanceToEntity(target) : 0;
}

bool CBot::IsPlayerVisible(int player) {
    return Sees(*this, PlayerByNumber(player));
}

bool CBot::IsFriend(int player) {
    if (player < 1) return false;
    CBasePlayer* other = PlayerByNumber(player);
    if (!other || other == this || !TeamPlay()) return false;
    return SameTeamAs(*this, other);
}

uint64_t g_uMindletThinks = 0;

namespace {

ThinkKept<int> g_heardEnemy, g_nearestEnemy, g_nearestTeammate;

int HeardEnemy(CBot& bot) {
    return g_heardEnemy.Get(bot, [](CBot& b, int& heard) { heard = LoudestNearEnemy(b); });
}

}  // namespace

int CBot::NearestVisEnemyNum() {
    return g_nearestEnemy.Get(*this, [](CBot& bot, int& nearest) { nearest = NearestVisible(bot, false); });
}

int CBot::NearestVisTeammateNum() {
    return g_nearestTeammate.Get(*this, [](CBot& bot, int& nearest) { nearest = NearestVisible(bot, true); });
}

float CBot::YawToEnemySound() {
    const int heard = HeardEnemy(*this);
    return heard < 0 ? 0.0f : YawToPlayer(heard);
}

int CBot::DistanceToEnemySound() {
    const int heard = HeardEnemy(*this);
    return heard < 0 ? 0 : DistanceToPlayer(heard);
}
