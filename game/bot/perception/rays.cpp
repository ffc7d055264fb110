// Vision rays: straight lines from the bot's eye at an angle to its view, each answering how
// far the bot sees before something is in the way. Walls, glass and players all stop them.
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "game/bot/utilities.h"
#include "platform/game/beam.h"
#include "platform/game/util.h"

namespace {

// A sweep never casts more than this many rays: half widths beyond a full turn are cut.
constexpr int kMaxSweepHalfWidth = 360;
constexpr int kMaxSweepRays = 2 * kMaxSweepHalfWidth + 1;

// The three fixed fans: centre, and the ray that places the fan's beam while debugging.
constexpr float kLeftFanCentre = 40.0f, kLeftBeamRay = 60.0f;
constexpr float kRightFanCentre = -40.0f, kRightBeamRay = -60.0f;
constexpr float kCenterFanCentre = 0.0f, kCenterBeamRay = 0.0f;
constexpr int kFanHalfWidth = 20, kFanStep = 8;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Traces `ray` from the eye; answers the whole distance to where it stopped. A ray the
// Mindlet's angles made meaningless (NaN, infinite) sees nothing.
int Cast(CBot& bot, const Vec3& ray, CBeam* beam) {
    if (!IsFinite(ray)) return 0;
    const Vec3 eye = bot.pev->origin + bot.pev->viewOffset;
    TraceResult tr;
    TraceLine(eye, eye + ray, 0, bot.edict(), &tr);
    if (beam && bot.m_bDebug) beam->SetStartPos(tr.endPos);
    return TruncateToInt((tr.endPos - eye).Length());
}

// The cosine and sine of angles, as RotateVector works them out, kept for the last angles
// met by their bits: the rays of a pass meet at few yaws (a Mindlet's fans and probes share
// their angles to the view) and fewer pitches.
struct Turn {
    uint32_t bits;
    double c, s;
};

class Turns {
public:
    Turns() {
        const double zero = DegToRad(0.0f);
        for (Turn& turn : turns_) turn = Turn{std::bit_cast<uint32_t>(0.0f), std::cos(zero), std::sin(zero)};
    }
    const Turn& For(float degrees) {
        const uint32_t bits = std::bit_cast<uint32_t>(degrees);
        Turn& turn = turns_[(bits * 2654435761u) >> 27];
        if (turn.bits != bits) {
            const double a = DegToRad(degrees);
            turn = Turn{bits, std::cos(a), std::sin(a)};
        }
        return turn;
    }

private:
    Turn turns_[32];
};

Turns g_yaws, g_pitches;

Vec3 Turned(const Vec3& v, float degrees) {
    const Turn& turn = g_yaws.For(degrees);
    return RotateVectorBy(v, turn.c, turn.s);
}

}  // namespace

int CBot::CastVisionRay(float yawOffset, int range, CBeam* beam) {
    const Vec3 ray = Turned(Vec3(static_cast<float>(range), 0.0f, 0.0f), pev->viewAngles.y + yawOffset);
    return Cast(*this, ray, beam);
}

// The bot's own view pitch plays no part: a negative pitch always looks down.
int CBot::CastVisionRayPitched(float yawOffset, float pitch, int range, CBeam* beam) {
    const Turn& turn = g_pitches.For(pitch);
    const Vec3 level(static_cast<float>(range * turn.c), 0.0f, static_cast<float>(range * turn.s));
    return Cast(*this, Turned(level, pev->viewAngles.y + yawOffset), beam);
}

int CBot::GetVisionDistance(float yawOffset, int range) {
    return CastVisionRay(yawOffset, range, nullptr);
}

int CBot::GetVisionDistanceWithPitch(float yawOffset, float pitch, int range) {
    return CastVisionRayPitched(yawOffset, pitch, range, nullptr);
}

// The shortest ray of a fan: one at centre - half width, then the whole-number angles from
// there (cut toward zero) in steps, below centre + half width. The angles are counted in
// double, so no centre a Mindlet passes can overflow them; a step below 1 counts as 1. When
// the first angle is whole, the first of the steps would trace the same ray again: it is
// counted without tracing it twice.
int CBot::VisionSweep(float centre, int range, int halfWidth, int step) {
    const int h = halfWidth > kMaxSweepHalfWidth ? kMaxSweepHalfWidth : halfWidth;
    const int s = step < 1 ? 1 : step;
    const float first = centre - static_cast<float>(h);
    const float end = centre + static_cast<float>(h);
    int best = CastVisionRay(first, range, nullptr);
    int rays = 1;
    double i = std::trunc(static_cast<double>(first));
    if (static_cast<float>(i) == first && static_cast<float>(i) < end) {
        i += s;
        ++rays;
    }
    for (; static_cast<float>(i) < end && rays < kMaxSweepRays; i += s, ++rays) {
        const int d = CastVisionRay(static_cast<float>(i), range, nullptr);
        if (d < best) best = d;
    }
    return best;
}

int CBot::GetVisionSweepDistance(float centre, int range, int halfWidth, int step) {
    return VisionSweep(centre, range, halfWidth, step);
}

// While debugging each fixed fan asks for its beam and casts one more ray that moves the
// beam's start to where that ray stops.
int CBot::GetLeftDistance(int range) {
    if (m_bDebug) {
        m_bLeftBeam = 1;
        CastVisionRay(kLeftBeamRay, range, m_pLeftBeam);
    }
    return VisionSweep(kLeftFanCentre, range, kFanHalfWidth, kFanStep);
}

int CBot::GetRightDistance(int range) {
    if (m_bDebug) {
        m_bRightBeam = 1;
        CastVisionRay(kRightBeamRay, range, m_pRightBeam);
    }
    return VisionSweep(kRightFanCentre, range, kFanHalfWidth, kFanStep);
}

int CBot::GetCenterDistance(int range) {
    if (m_bDebug) {
        m_bCenterBeam = 1;
        CastVisionRay(kCenterBeamRay, range, m_pCenterBeam);
    }
    return VisionSweep(kCenterFanCentre, range, kFanHalfWidth, kFanStep);
}
