// The player move: one client command applied to one player's body.
#include <algorithm>
#include <cmath>

#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kWalkableNormal = 0.7f;   // steeper surfaces are walls, not floors
constexpr float kGroundProbe = 2.0f;
constexpr float kLeaveGroundSpeed = 180.0f;   // moving up faster than this is not standing
constexpr float kDuckSpeedScale = 1.0f / 3.0f;
constexpr float kDuckShift = 18.0f;           // stand hull centre minus duck hull centre
constexpr float kLadderSpeed = 200.0f;
constexpr float kLadderJumpSpeed = 270.0f;
constexpr float kLadderDownPitch = 15.0f;     // looking further down than this climbs down
constexpr float kWaterSpeedScale = 0.8f;
constexpr float kSinkSpeed = 60.0f;
constexpr float kSwimUpSpeed = 100.0f;
constexpr float kWaterJumpSpeed = 225.0f;
constexpr float kWaterJumpReach = 24.0f;   // how near ahead of the body the edge must be
constexpr float kWaterJumpTime = 2.0f;     // longest the leap keeps its push
constexpr float kAirWishCap = 30.0f;
constexpr float kStopEpsilon = 0.1f;
constexpr int kMaxBumps = 4;
constexpr int kMaxPlanes = 5;
// A longer command is cut to this length, and the rest of its time is dropped.
constexpr float kMaxFrameTime = 0.25f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

void ClipVelocity(const Vec3& in, const Vec3& normal, Vec3* out, float overbounce) {
    float backoff = in.Dot(normal) * overbounce;
    for (int a = 0; a < 3; ++a) {
        float c = in[a] - normal[a] * backoff;
        (*out)[a] = std::fabs(c) < kStopEpsilon ? 0.0f : c;
    }
}

struct Mover {
    const Collision& world;
    Edict* e;
    EntVars& v;
    const MoveSettings& s;
    std::vector<Edict*>* touched;
    float dt = 0.0f;
    Vec3 mins, maxs;
    bool onGround = false;

    Mover(const Collision& w, Edict* ent, const MoveSettings& settings, std::vector<Edict*>* t)
        : world(w), e(ent), v(ent->v), s(settings), touched(t) {}

    TraceResult Trace(const Vec3& from, const Vec3& to) const {
        TraceResult tr;
        world.Trace(from, to, mins, maxs, 0, e, &tr);
        return tr;
    }

    // The hull is passed in so that the standing size can be tried while the ducked one is still
    // in use. A trace of no length just asks whether the place is free.
    bool Fits(const Vec3& at, const Vec3& hullMins, const Vec3& hullMaxs) const {
        TraceResult tr;
        world.Trace(at, at, hullMins, hullMaxs, 0, e, &tr);
        return !tr.startSolid;
    }

    // The list is added to and never cleared here. The search keeps an entity from being listed
    // twice when several bumps or the final trigger check meet it again.
    void AddTouched(Edict* hit) {
        if (!touched || !hit || hit == e || hit == world.WorldEntity()) return;
        if (std::find(touched->begin(), touched->end(), hit) == touched->end()) {
            touched->push_back(hit);
        }
    }

    // The origin is not moved here; a caller that wants the feet to stay in place shifts it
    // itself.
    void SetHull(bool ducked) {
        mins = ducked ? kDuckMins : kPlayerMins;
        maxs = ducked ? kDuckMaxs : kPlayerMaxs;
        if (ducked) v.flags |= kFlDucking;
        else v.flags &= ~kFlDucking;
        v.viewOffset = Vec3{0, 0, ducked ? kDuckViewHeight : kStandViewHeight};
    }

    void CategorizeGround() {
        onGround = false;
        v.groundEntity = nullptr;
        // Without this test a body that has just jumped would still find the floor within the
        // probe and be pulled back onto it.
        if (v.velocity.z <= kLeaveGroundSpeed) {
            Vec3 below = v.origin - Vec3{0, 0, kGroundProbe};
            TraceResult tr = Trace(v.origin, below);
            if (tr.fraction < 1.0f && !tr.allSolid && tr.planeNormal.z >= kWalkableNormal) {
                onGround = true;
                v.groundEntity = tr.hit;
                // Snapping to the end of the probe keeps a walker on the floor over small drops
                // and downhill slopes. A body that starts in something solid is left where it is.
                if (!tr.startSolid) v.origin = tr.endPos;
            }
        }
        if (onGround) v.flags |= kFlOnGround;
        else v.flags &= ~kFlOnGround;
    }

    // Levels are 1 for the feet, 2 for the middle of the hull and 3 for the eyes, each tested only
    // if the one below is wet. The points depend on the current hull and view offset, so this
    // follows any change of ducking.
    void CategorizeWater() {
        int level = 0;
        Vec3 feet = v.origin + Vec3{0, 0, mins.z + 1.0f};
        if (world.PointContents(feet) == kContentsWater) {
            level = 1;
            Vec3 waist = v.origin + Vec3{0, 0, (mins.z + maxs.z) * 0.5f};
            if (world.PointContents(waist) == kContentsWater) {
                level = 2;
                if (world.PointContents(v.origin + v.viewOffset) == kContentsWater) level = 3;
            }
        }
        v.waterLevel = level;
        v.waterType = level > 0 ? kContentsWater : kContentsEmpty;
        if (level > 0) v.flags |= kFlInWater;
        else v.flags &= ~kFlInWater;
    }

    void Friction(bool wishing) {
        Vec3& vel = v.velocity;
        // On the ground only horizontal speed is braked; otherwise the vertical part is braked
        // too.
        float speed = onGround ? std::sqrt(vel.x * vel.x + vel.y * vel.y) : vel.Length();
        if (speed < 0.1f) {
            vel.x = vel.y = 0.0f;
            if (!onGround) vel.z = 0.0f;
            return;
        }
        // The stop-speed floor brakes a player who lets go; one who keeps walking is only
        // slowed in proportion, so that slow walks reach their speed within a few frames.
        float control = wishing ? speed : std::max(speed, s.stopSpeed);
        // With speed 50, stopSpeed 100, friction 4, an entity friction of 1 and 0.01 s, letting go
        // drops 4 while walking on drops 2.
        float drop = control * s.friction * v.friction * dt;
        float scale = std::max(speed - drop, 0.0f) / speed;
        vel.x *= scale;
        vel.y *= scale;
        if (!onGround) vel.z *= scale;
    }

    // Limits the speed along wishDir, not the total speed, and wishDir must have unit length. With
    // wishSpeed 300 and 290 already along it, at most 10 is added, however large accel is.
    void Accelerate(const Vec3& wishDir, float wishSpeed, float accel) {
        float current = v.velocity.Dot(wishDir);
        float add = wishSpeed - current;
        if (add <= 0.0f) return;
        float step = std::min(accel * dt * wishSpeed * v.friction, add);
        v.velocity += wishDir * step;
    }

    void AirAccelerate(const Vec3& wishDir, float wishSpeed) {
        // The cap limits the speed along the wish, while the step below uses the full wishSpeed.
        // Flying forward at 300, a forward wish adds nothing, but a sideways one may add up to 30,
        // which is what makes steering in the air work.
        float capped = std::min(wishSpeed, kAirWishCap);
        float current = v.velocity.Dot(wishDir);
        float add = capped - current;
        if (add <= 0.0f) return;
        float step = std::min(s.airAccelerate * wishSpeed * dt * v.friction, add);
        v.velocity += wishDir * step;
    }

    float Gravity() const { return s.gravity * (v.gravity != 0.0f ? v.gravity : 1.0f); }

    void ClampVelocity() {
        for (int a = 0; a < 3; ++a) {
            v.velocity[a] = std::clamp(v.velocity[a], -s.maxVelocity, s.maxVelocity);
        }
    }

    // Moves by the velocity for the frame, sliding along what it meets; false when stuck.
    // `first`, when given, is the trace of the first stretch, already made from here.
    bool SlideMove(const TraceResult* first = nullptr) {
        Vec3 planes[kMaxPlanes];
        int planeCount = 0;
        // primal stays the velocity at entry, while original is the velocity at the start of the
        // latest stretch that made progress. Clipping always begins from original, so planes met
        // at one spot do not build on each other's results.
        Vec3 primal = v.velocity;
        Vec3 original = v.velocity;
        float timeLeft = dt;
        for (int bump = 0; bump < kMaxBumps; ++bump) {
            if (v.velocity == Vec3{}) break;
            TraceResult tr;
            // The given trace must come from the same origin and velocity over the full dt, or the
            // body would jump to a wrong place.
            if (bump == 0 && first) tr = *first;
            else tr = Trace(v.origin, v.origin + v.velocity * timeLeft);
            if (tr.allSolid) {
                v.velocity = Vec3{};
                return false;
            }
            if (tr.fraction > 0.0f) {
                v.origin = tr.endPos;
                original = v.velocity;
                // Once the body has moved, the planes met at the old spot no longer hold it.
                planeCount = 0;
            }
            if (tr.fraction >= 1.0f) break;
            AddTouched(tr.hit);
            timeLeft -= timeLeft * tr.fraction;
            if (planeCount >= kMaxPlanes) {
                v.velocity = Vec3{};
                break;
            }
            planes[planeCount++] = tr.planeNormal;

            int i = 0;
            Vec3 clipped;
            // Look for one plane whose clipped velocity does not run into any other plane met
            // here. With a single plane the first try always succeeds.
            for (; i < planeCount; ++i) {
                ClipVelocity(original, planes[i], &clipped, 1.0f);
                int j = 0;
                for (; j < planeCount; ++j) {
                    if (j != i && clipped.Dot(planes[j]) < 0.0f) break;
                }
                if (j == planeCount) break;
            }
            if (i < planeCount) {
                v.velocity = clipped;
            } else if (planeCount == 2) {
                Vec3 crease = planes[0].Cross(planes[1]);
                v.velocity = crease * crease.Dot(v.velocity);
            } else {
                // Three or more planes with no way out along any of them form a corner, so the
                // body stops.
                v.velocity = Vec3{};
                break;
            }
            // A velocity turned against the starting direction would make the body shake back and
            // forth in a corner.
            if (v.velocity.Dot(primal) <= 0.0f) {
                v.velocity = Vec3{};
                break;
            }
        }
        return true;
    }

    // Walking move: straight when free, else the better of sliding and stepping up first.
    void StepSlideMove() {
        Vec3 start = v.origin;
        Vec3 startVelocity = v.velocity;
        Vec3 dest = start + v.velocity * dt;
        TraceResult direct = Trace(start, dest);
        // Nothing is in the way, so the slide and the three step traces are saved.
        if (direct.fraction >= 1.0f && !direct.allSolid) {
            v.origin = dest;
            return;
        }

        SlideMove(&direct);   // its first stretch is the direct move
        // The plain slide is kept as the fallback for each case in which stepping up fails or
        // gains nothing.
        Vec3 downOrigin = v.origin;
        Vec3 downVelocity = v.velocity;

        v.origin = start;
        v.velocity = startVelocity;
        // A low ceiling only shortens the lift; the step is still tried from the height reached.
        TraceResult up = Trace(start, start + Vec3{0, 0, s.stepSize});
        if (up.allSolid) {
            v.origin = downOrigin;
            v.velocity = downVelocity;
            return;
        }
        v.origin = up.endPos;
        // Both tries report to AddTouched, so an entity met only by the discarded one stays in the
        // list.
        SlideMove();
        TraceResult down = Trace(v.origin, v.origin - Vec3{0, 0, s.stepSize});
        // Coming down on a surface too steep to stand on rejects the step; otherwise a player
        // could climb steep slopes in step-sized hops.
        if (down.allSolid || (down.fraction < 1.0f && down.planeNormal.z < kWalkableNormal)) {
            v.origin = downOrigin;
            v.velocity = downVelocity;
            return;
        }
        v.origin = down.endPos;
        Vec3 upOrigin = v.origin;
        auto flat = [&](const Vec3& p) {
            float dx = p.x - start.x, dy = p.y - start.y;
            return dx * dx + dy * dy;
        };
        // Only horizontal progress counts, and a tie keeps the slide. Against a 16-unit ledge with
        // a stepSize of 18 the slide stops at its face, while the stepped try gets over it and
        // wins.
        if (flat(downOrigin) >= flat(upOrigin)) {
            v.origin = downOrigin;
            v.velocity = downVelocity;
        } else {
            // The vertical speed comes from the slide, so stepping up changes the height but not
            // the rise or fall.
            v.velocity.z = downVelocity.z;
        }
    }

    // A swimmer in to the waist pushing toward an edge it can see over leaps out: a wall ahead
    // at the waist, nothing ahead at the eyes. Only such a swimmer pays for the two traces.
    bool StartWaterJump(const Vec3& forward, float fmove, float maxSpeed) {
        if (v.waterLevel != 2 || fmove <= 0.0f) return false;
        TraceResult tr;
        Vec3 waist = v.origin + Vec3{0, 0, (mins.z + maxs.z) * 0.5f};
        world.TraceLine(waist, waist + forward * kWaterJumpReach, kTraceIgnoreMonsters, e, &tr);
        if (tr.fraction >= 1.0f) return false;
        Vec3 eye = v.origin + v.viewOffset;
        world.TraceLine(eye, eye + forward * kWaterJumpReach, kTraceIgnoreMonsters, e, &tr);
        if (tr.fraction < 1.0f || tr.startSolid) return false;
        v.flags |= kFlWaterJump;
        v.waterJumpTime = kWaterJumpTime;
        v.waterJumpPush = forward * (std::min(fmove, maxSpeed) * kWaterSpeedScale);
        v.velocity = Vec3{v.waterJumpPush.x, v.waterJumpPush.y, kWaterJumpSpeed};
        return true;
    }

    void EndWaterJump() {
        v.flags &= ~kFlWaterJump;
        v.waterJumpTime = 0.0f;
        v.waterJumpPush = Vec3{};
    }

    // The leap keeps its push against the wall until the body is over the edge. While any of
    // it is in the water the rise keeps its speed, or a body hanging 36 units below its waist
    // could never clear an edge above the surface; out of it, gravity takes over.
    // Answers the downward speed before the move, for the landing.
    float WaterJumpMove() {
        v.velocity.x = v.waterJumpPush.x;
        v.velocity.y = v.waterJumpPush.y;
        if (v.waterLevel >= 1 && v.velocity.z > 0.0f) {
            v.velocity.z = kWaterJumpSpeed;
            ClampVelocity();
            SlideMove();
            return 0.0f;
        }
        return FallMove(Vec3{}, 0.0f);
    }

    // Through the air, steering toward wishDir when wishSpeed > 0. Half the gravity before the
    // move and half after gives the exact arc. Answers the downward speed before the move.
    float FallMove(const Vec3& wishDir, float wishSpeed) {
        v.velocity.z -= Gravity() * dt * 0.5f;
        const float fallSpeed = -v.velocity.z;
        if (wishSpeed > 0.0f) AirAccelerate(wishDir, wishSpeed);
        ClampVelocity();
        SlideMove();
        v.velocity.z -= Gravity() * dt * 0.5f;
        ClampVelocity();
        return fallSpeed;
    }

    Edict* Ladder() const {
        return world.TouchingVolume(v.origin + mins, v.origin + maxs, kContentsLadder);
    }

    // Outward normal of the ladder's climbing face: away from the wall it stands against.
    Vec3 LadderNormal(const Edict* ladder) const {
        Vec3 lmin = ladder->v.absMin, lmax = ladder->v.absMax;
        Box model;
        // Bounds of the brush model, moved by the ladder's origin, are preferred; the entity's
        // absolute bounds serve when there is no such model.
        if (world.BrushModelBounds(ladder->v.model, &model)) {
            lmin = model.min + ladder->v.origin;
            lmax = model.max + ladder->v.origin;
        }
        // The thinner horizontal side gives the facing: a ladder 4 wide in x and 32 in y faces
        // along x. Equal sides choose x.
        int axis = (lmax.x - lmin.x) <= (lmax.y - lmin.y) ? 0 : 1;
        Vec3 probe = v.origin;
        // The height is kept one unit inside the ladder, so a player at its very top or bottom
        // still probes the wall beside it and not the space beyond.
        probe.z = std::clamp(v.origin.z, lmin.z + 1.0f, lmax.z - 1.0f);
        Vec3 below = probe, above = probe;
        below[axis] = lmin[axis] - 1.0f;
        above[axis] = lmax[axis] + 1.0f;
        bool wallBelow = world.PointContents(below) == kContentsSolid;
        bool wallAbove = world.PointContents(above) == kContentsSolid;
        float sign;
        // A wall on just one side decides: solid on the low side gives a normal of +1. With walls
        // on both sides or neither, the side the player is on decides.
        if (wallBelow != wallAbove) sign = wallBelow ? 1.0f : -1.0f;
        else sign = v.origin[axis] >= (lmin[axis] + lmax[axis]) * 0.5f ? 1.0f : -1.0f;
        Vec3 n;
        n[axis] = sign;
        return n;
    }

    void LadderMove(const Edict* ladder, float fmove, float smove, float umove, int buttons,
                    const Vec3& forward, const Vec3& right) {
        Vec3 normal = LadderNormal(ladder);
        if (buttons & kInJump) {
            // Jumping pushes off the ladder; held, it keeps pushing until the body is free.
            v.moveType = kMoveWalk;
            v.velocity = normal * kLadderJumpSpeed;
            SlideMove();
            return;
        }
        float climb = std::clamp(fmove, -kLadderSpeed, kLadderSpeed);
        // Looking down turns forward into descent: at a pitch of 20, a forward move of 200 becomes
        // a climb of -200.
        if (v.viewAngles.x > kLadderDownPitch) climb = -climb;
        climb = std::clamp(climb + umove, -kLadderSpeed, kLadderSpeed);
        Vec3 wish = forward * fmove + right * smove;
        float away = wish.Dot(normal);
        // In the air the part of the wish that leads off the ladder is removed, so the player does
        // not drift off it by steering; jumping is the way to push away.
        if (away > 0.0f && !onGround) wish -= normal * away;   // only the floor lets go
        float flat = wish.Length();
        if (flat > kLadderSpeed) wish *= kLadderSpeed / flat;
        // The velocity is replaced, not accelerated, and no gravity applies, so a player who
        // releases the keys hangs still.
        v.velocity = Vec3{wish.x, wish.y, climb};
        // Stepping lets the push toward the ladder carry the body onto the floor at its top.
        StepSlideMove();
        // Off the ladder the climb's speed is spent: no hop at the top.
        if (!Ladder() && v.velocity.z > 0.0f) v.velocity.z = 0.0f;
    }
};

}  // namespace

void PlayerMove(const Collision& world, Edict* player, const MoveCommand& command,
                const MoveSettings& settings, std::vector<Edict*>* touched) {
    if (!player) return;
    EntVars& v = player->v;
    const bool frozen = (v.flags & kFlFrozen) != 0;
    // oldButtons holds the previous move's buttons; the caller copies them after each move.
    v.buttons = command.buttons;
    v.impulse = command.impulse;
    if (!frozen) v.viewAngles = command.viewAngles;
    v.fallVelocity = 0.0f;

    Mover m(world, player, settings, touched);
    m.dt = std::min(command.msec / 1000.0f, kMaxFrameTime);
    const int type = v.moveType;
    if (type != kMoveWalk && type != kMoveFly && type != kMoveNoclip && type != kMoveToss) return;
    const bool dead = type == kMoveToss;
    float fmove = (frozen || dead) ? 0.0f : command.forwardMove;
    float smove = (frozen || dead) ? 0.0f : command.sideMove;
    float umove = (frozen || dead) ? 0.0f : command.upMove;
    int buttons = (frozen || dead) ? 0 : command.buttons;
    const bool jumpPressed = (buttons & kInJump) && !(v.oldButtons & kInJump);

    float yaw = Radians(v.viewAngles.y), pitch = Radians(v.viewAngles.x);
    Vec3 forward{std::cos(yaw), std::sin(yaw), 0.0f};
    Vec3 right{std::sin(yaw), -std::cos(yaw), 0.0f};
    float maxSpeed = settings.maxSpeed;
    if (v.maxSpeed > 0.0f) maxSpeed = std::min(maxSpeed, v.maxSpeed);

    m.SetHull((v.flags & kFlDucking) != 0);
    auto finish = [&]() {
        v.mins = m.mins;
        v.maxs = m.maxs;
        v.size = m.maxs - m.mins;
        v.absMin = v.origin + m.mins;
        v.absMax = v.origin + m.maxs;
    };

    if (type == kMoveNoclip || m.dt <= 0.0f) {
        if (type == kMoveNoclip && m.dt > 0.0f) {
            Vec3 look{std::cos(pitch) * forward.x, std::cos(pitch) * forward.y, -std::sin(pitch)};
            Vec3 wish = look * fmove + right * smove + Vec3{0, 0, umove};
            float wishSpeed = std::min(wish.Length(), maxSpeed);
            m.onGround = false;
            m.Friction(wishSpeed > 0.0f);
            if (wishSpeed > 0.0f) m.Accelerate(wish.Normalized(), wishSpeed, settings.accelerate);
            m.ClampVelocity();
            v.origin += v.velocity * m.dt;
            v.flags &= ~kFlOnGround;
            v.groundEntity = nullptr;
        }
        finish();
        return;
    }

    m.CategorizeGround();
    const bool wasOnGround = m.onGround;

    // Ducking: on the ground the feet stay where they are; in the air the body tucks in.
    if (!dead) {
        bool ducked = (v.flags & kFlDucking) != 0;
        bool wantDuck = (buttons & kInDuck) != 0;
        if (wantDuck && !ducked) {
            if (m.onGround) v.origin.z -= kDuckShift;
            m.SetHull(true);
        } else if (!wantDuck && ducked) {
            Vec3 first = v.origin + Vec3{0, 0, m.onGround ? kDuckShift : 0.0f};
            Vec3 second = v.origin + Vec3{0, 0, kDuckShift};
            if (m.Fits(first, kPlayerMins, kPlayerMaxs)) {
                v.origin = first;
                m.SetHull(false);
            } else if (!m.onGround && m.Fits(second, kPlayerMins, kPlayerMaxs)) {
                v.origin = second;
                m.SetHull(false);
            }
        }
    }
    const bool ducked = (v.flags & kFlDucking) != 0;

    m.CategorizeWater();
    Edict* ladder = dead ? nullptr : m.Ladder();
    if (ladder) v.moveType = kMoveFly;
    else if (v.moveType == kMoveFly) v.moveType = kMoveWalk;
    if (v.flags & kFlWaterJump) {
        v.waterJumpTime -= m.dt;
        if (v.waterJumpTime <= 0.0f || dead || ladder) m.EndWaterJump();
    }

    float fallSpeed = 0.0f;
    if (ladder) {
        m.LadderMove(ladder, fmove, smove, umove, buttons, forward, right);
    } else if ((v.flags & kFlWaterJump) || m.StartWaterJump(forward, fmove, maxSpeed)) {
        fallSpeed = m.WaterJumpMove();
    } else if (v.waterLevel >= 2) {
        Vec3 look{std::cos(pitch) * forward.x, std::cos(pitch) * forward.y, -std::sin(pitch)};
        Vec3 wish = look * fmove + right * smove + Vec3{0, 0, umove};
        if (fmove == 0.0f && smove == 0.0f && umove == 0.0f) wish.z -= kSinkSpeed;
        float wishSpeed = std::min(wish.Length(), maxSpeed) * kWaterSpeedScale;
        // Water drags in every direction.
        float speed = v.velocity.Length();
        if (speed > 0.0f) {
            float keep = std::max(speed - m.dt * speed * settings.friction * v.friction, 0.0f);
            v.velocity *= keep / speed;
        }
        if (wishSpeed > 0.0f) m.Accelerate(wish.Normalized(), wishSpeed, settings.accelerate);
        if (buttons & kInJump) v.velocity.z = std::max(v.velocity.z, kSwimUpSpeed);
        m.ClampVelocity();
        // A swimmer steps up as a walker does, or it could not swim up a flight of steps.
        m.StepSlideMove();
    } else {
        Vec3 wish = forward * fmove + right * smove;
        wish.z = 0.0f;
        float wishSpeed = std::min(wish.Length(), maxSpeed);
        if (ducked && m.onGround) wishSpeed *= kDuckSpeedScale;
        Vec3 wishDir = wish.Normalized();
        if (m.onGround && jumpPressed) {
            v.velocity.z = settings.jumpSpeed;
            m.onGround = false;
        }
        if (m.onGround) {
            v.velocity.z = 0.0f;
            m.Friction(wishSpeed > 0.0f);
            if (wishSpeed > 0.0f) m.Accelerate(wishDir, wishSpeed, settings.accelerate);
            m.ClampVelocity();
            m.StepSlideMove();
        } else {
            fallSpeed = m.FallMove(wishDir, wishSpeed);
        }
    }

    m.CategorizeGround();
    if (m.onGround) {
        if (v.velocity.z < 0.0f) v.velocity.z = 0.0f;
        if (!wasOnGround && !ladder && fallSpeed > 0.0f) v.fallVelocity = fallSpeed;
    }
    m.CategorizeWater();
    if (v.waterLevel > 0) v.fallVelocity = 0.0f;
    // Over the edge, or fallen back short of it: swimming again.
    if ((v.flags & kFlWaterJump) && (m.onGround || (v.waterLevel >= 2 && v.velocity.z < 0.0f))) {
        m.EndWaterJump();
    }
    if (!dead) {
        if (m.Ladder()) v.moveType = kMoveFly;
        else if (v.moveType == kMoveFly) v.moveType = kMoveWalk;
    }
    finish();

    if (touched) {
        static thread_local std::vector<Edict*> near;   // every move asks: no allocation each time
        near.clear();
        world.EntitiesInBox(v.absMin, v.absMax, &near);
        for (Edict* other : near) {
            if (other->v.solid == kSolidTrigger) m.AddTouched(other);
        }
    }
}

}  // namespace trevik::engine
