// A test Mindlet that fights, for tournaments while the game library cannot yet tell a bot
// where the others are: every bot that runs this library publishes its position in the
// library's own table, turns toward the nearest published bot of the other team, walks up to
// it (round a wall that holds it) and fires while it looks at it. Both teams must run this same file so that they share
// the table. The team is told by the player number's parity: with a team list of two teams
// the game puts bots into them in turn.
#include <cmath>

#include "mindlets/frame/mindlet.h"

namespace {

constexpr int kMaxPlayers = 32;
constexpr int kFreshMs = 1000;   // a position older than this is of a bot that left or died

struct Sighting {
    bool alive;
    int seenMs;
    float x, y, z;
};

Sighting g_Sightings[kMaxPlayers + 1];

float Normalize(float degrees) {
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees < -180.0f) degrees += 360.0f;
    return degrees;
}

// A turn rate (tenths of a degree per second) that covers `degrees` in one pass.
int RateFor(float degrees, int deltaMs) {
    const float rate = degrees * 10.0f * 1000.0f / static_cast<float>(deltaMs > 0 ? deltaMs : 33);
    return static_cast<int>(std::fmax(-30000.0f, std::fmin(30000.0f, rate)));
}

class CMarksmanBehavior : public CBehavior {
public:
    CMarksmanBehavior() { m_iDeltaTime = 33; }

    void Think(int now) override {
        m_iNow = now;
        UpdateTime();
        PreThink();
        const int me = BOTEXP_PlayerNum();
        const float x = static_cast<float>(BOTEXP_GetX());
        const float y = static_cast<float>(BOTEXP_GetY());
        const float z = static_cast<float>(BOTEXP_GetZ());
        if (me >= 1 && me <= kMaxPlayers)
            g_Sightings[me] = {BOTEXP_GetHealth() > 0, now, x, y, z};

        int target = -1;
        float best = 0.0f;
        for (int i = 1; i <= kMaxPlayers; ++i) {
            const Sighting& s = g_Sightings[i];
            if (i % 2 == me % 2 || !s.alive || now - s.seenMs > kFreshMs || now < s.seenMs) continue;
            const float d = std::hypot(s.x - x, s.y - y);
            if (target < 0 || d < best) {
                target = i;
                best = d;
            }
        }
        SetShoot(false);
        SetJump(false);
        SetTranslate(0);
        SetStrafe(0);
        SetRotate(0);
        SetPitch(0);
        if (target < 0) {
            PostThink();
            return;
        }
        const Sighting& t = g_Sightings[target];
        const float yaw = static_cast<float>(std::atan2(t.y - y, t.x - x) * 180.0 / M_PI);
        const float up = static_cast<float>(std::atan2(t.z - z, std::fmax(best, 1.0f)) * 180.0 / M_PI);
        // Held by a wall on the way: go round it, off to one side for a while.
        const bool walking = best > 250.0f;
        if (walking && !BOTEXP_IsMoving()) {
            if (m_iStuckSince < 0) m_iStuckSince = now;
            if (now - m_iStuckSince > 300) {
                m_iDetourUntil = now + 2000;
                m_fDetour = ((now / 2000 + me) % 2 ? 1.0f : -1.0f) * (60.0f + static_cast<float>(now % 60));
                m_iStuckSince = -1;
            }
        } else {
            m_iStuckSince = -1;
        }
        const bool detouring = now < m_iDetourUntil;
        const float turn = Normalize(yaw + (detouring ? m_fDetour : 0.0f) - BOTEXP_GetYaw());
        SetRotate(RateFor(turn, m_iDeltaTime));
        SetPitch(RateFor((detouring ? 0.0f : up) + BOTEXP_GetPitch(), m_iDeltaTime));
        SetShoot(!detouring && std::fabs(turn) < 5.0f);
        if (walking || detouring) SetTranslate(2);
        // Side-steps now and then make a harder target.
        if (!detouring && (now / 1500 + me) % 3 == 0) SetStrafe((now / 3000 + me) % 2 ? 2 : -2);
        PostThink();
    }

private:
    int m_iStuckSince = -1;
    int m_iDetourUntil = 0;
    float m_fDetour = 0.0f;
};

CBehavior* NewMarksman() { return new CMarksmanBehavior; }

}  // namespace

const MindletDefinition g_Mindlet = {NewMarksman, kSensorBindingOrder, kSensorsPlenwick,
                                     kNoModDllText};
