// Simple physics of non-client entities: thrown, bouncing and flying things.
#include <algorithm>
#include <cmath>

#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

// This is the z of a unit normal, so floors may tilt up to about 45 degrees.
constexpr float kWalkableNormal = 0.7f;
constexpr float kBounceStopSpeed = 60.0f;   // slower bounces on a floor come to rest
constexpr float kMaxVelocity = 2000.0f;
constexpr int kMaxBumps = 4;

// An overbounce of 1 removes the speed into the plane, and 1.5 also returns half of it: falling at
// 200 on a flat floor, backoff is -300 and z becomes 100. Tiny parts are zeroed so that the exact
// comparisons with a zero vector can succeed.
void Clip(Vec3* velocity, const Vec3& normal, float overbounce) {
    float backoff = velocity->Dot(normal) * overbounce;
    *velocity -= normal * backoff;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs((*velocity)[a]) < 0.1f) (*velocity)[a] = 0.0f;
    }
}

void UpdateBounds(EntVars& v) {
    v.absMin = v.origin + v.mins;
    v.absMax = v.origin + v.maxs;
}

}  // namespace

// Returns the first entity struck in the step, even if later bumps strike others, or null when
// there was none.
Edict* PhysicsStep(const Collision& world, Edict* e, float frameTime, float gravity) {
    if (!e || e->free || frameTime <= 0.0f) return nullptr;
    EntVars& v = e->v;
    const int type = v.moveType;
    if (type != kMoveToss && type != kMoveBounce && type != kMoveFly && type != kMoveFlyMissile &&
        type != kMoveNoclip) {
        return nullptr;
    }
    v.angles += v.angularVelocity * frameTime;
    if (type == kMoveNoclip) {
        v.origin += v.velocity * frameTime;
        UpdateBounds(v);
        return nullptr;
    }

    const bool falls = type == kMoveToss || type == kMoveBounce;
    if (falls && (v.flags & kFlOnGround)) {
        // Resting: stay unless pushed or the support went away.
        if (v.velocity == Vec3{}) {
            // The probe looks one unit down. While something is there the step ends before
            // gravity, so a resting body gains no downward speed.
            TraceResult below;
            world.Trace(v.origin, v.origin - Vec3{0, 0, 1}, v.mins, v.maxs, 0, e, &below);
            if (below.fraction < 1.0f || below.startSolid) return nullptr;
        }
        v.flags &= ~kFlOnGround;
        v.groundEntity = nullptr;
    }
    // A gravity of zero on the entity means the normal scale of 1, not weightlessness.
    if (falls) v.velocity.z -= gravity * (v.gravity != 0.0f ? v.gravity : 1.0f) * frameTime;
    // The limit is per axis, so a diagonal velocity may be longer than 2000.
    for (int a = 0; a < 3; ++a) v.velocity[a] = std::clamp(v.velocity[a], -kMaxVelocity, kMaxVelocity);

    const float overbounce = type == kMoveBounce ? 1.5f : 1.0f;
    Edict* firstHit = nullptr;
    float timeLeft = frameTime;
    for (int bump = 0; bump < kMaxBumps && timeLeft > 0.0f; ++bump) {
        if (v.velocity == Vec3{}) break;
        TraceResult tr;
        world.Trace(v.origin, v.origin + v.velocity * timeLeft, v.mins, v.maxs, 0, e, &tr);
        if (tr.allSolid) {
            v.velocity = Vec3{};
            if (!firstHit) firstHit = tr.hit;
            break;
        }
        v.origin = tr.endPos;
        if (tr.fraction >= 1.0f) break;
        if (!firstHit) firstHit = tr.hit;
        // The fraction refers to this stretch, not the whole frame: 0.1 s left and a hit at 0.25
        // leave 0.075 s.
        timeLeft -= timeLeft * tr.fraction;
        if (type == kMoveFlyMissile) {
            // A missile stops where it strikes; its touch decides what happens next.
            v.velocity = Vec3{};
            break;
        }
        Clip(&v.velocity, tr.planeNormal, overbounce);
        if (falls && tr.planeNormal.z >= kWalkableNormal) {
            // A bouncing body that falls at 100 on a flat floor leaves at 50, which is under 60,
            // so it rests; at 200 it leaves at 100 and goes on. A tossed body rests on its first
            // walkable floor.
            if (type == kMoveToss || v.velocity.z < kBounceStopSpeed) {
                v.flags |= kFlOnGround;
                v.groundEntity = tr.hit;
                v.velocity = Vec3{};
                v.angularVelocity = Vec3{};
                break;
            }
        }
    }
    UpdateBounds(v);
    return firstHit;
}

}  // namespace trevik::engine
