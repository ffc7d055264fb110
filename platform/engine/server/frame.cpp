// One server frame: input, player moves, the game's start of frame, thinks, physics, freeing.
#include <algorithm>
#include <cstdint>

#include "platform/engine/server/net.h"
#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

// RunFrame moves the clock, takes input, and, while a map is active, moves clients and runs the
// game's start of frame, thinks and physics. Entities marked kFlKillMe are passed over by thinks,
// touches and physics until FreeKilled frees them. Player names and network output go last, after
// the final buffer run.
void ServerImpl::Touch(Edict* touched, Edict* other) {
    if (touched->free || other->free || !touched->privateData) return;
    if ((touched->v.flags | other->v.flags) & kFlKillMe) return;
    GameCall call(this);
    game.Touch(touched, other);
}

void ServerImpl::ThinkDispatch() {
    // numEdicts is read again on each pass, so an entity made by a think in a higher slot can
    // still think this frame.
    for (int i = 0; i < numEdicts; ++i) {
        if (IsClientIndex(i)) continue;   // clients think only through OnStartFrame
        Edict* e = Ed(i);
        if (e->free || !e->privateData || (e->v.flags & (kFlKillMe | kFlClient))) continue;
        double t = e->v.nextThink;
        // Zero or less means no think is wanted; the small margin lets one due exactly now run
        // despite rounding.
        if (t <= 0.0 || t > globals.time + 1e-9) continue;
        // Cleared before the call, since the think may set its next time and clearing later would
        // wipe it.
        e->v.nextThink = 0.0;
        GameCall call(this);
        game.Think(e);
    }
}

void ServerImpl::PhysicsAll() {
    float gravity = moveSettings.gravity;
    for (int i = maxClients + 1; i < numEdicts; ++i) {
        Edict* e = Ed(i);
        if (e->free || (e->v.flags & (kFlKillMe | kFlClient))) continue;
        switch (e->v.moveType) {
            case kMoveToss: case kMoveBounce: case kMoveFly: case kMoveFlyMissile: case kMoveNoclip:
                break;
            default:
                continue;
        }
        Edict* hit = PhysicsStep(collision, e, static_cast<float>(frameTime), gravity);
        Relink(e);
        if (hit && hit != e) {
            Touch(e, hit);
            // Touch checks both entities again, so nothing happens here if the first touch removed
            // one of them.
            Touch(hit, e);
        }
    }
}

void ServerImpl::FreeKilled() {
    for (int i = maxClients + 1; i < numEdicts; ++i) {
        Edict* e = Ed(i);
        if (!e->free && (e->v.flags & kFlKillMe)) DestroyEntity(e);
    }
}

void ServerImpl::RunFrame() {
    ++globals.frameCount;
    globals.time = startTime + globals.frameCount * frameTime;   // no drift
    commandsThisRun = 0;

    ProcessConsoleQueue();   // typed lines first, whatever the buffer holds
    if (net) net->Poll(this);
    RunBuffer();
    if (mapActive && !quit) {
        for (int i = 1; i <= maxClients; ++i) {
            ClientSlot& c = clients[static_cast<size_t>(i)];
            if (!c.active || c.fake) continue;
            MoveCommand m = c.move;
            // The field holds 8 bits: a frame of 1/30 s gives 33, and one of half a second is
            // capped at 255.
            m.msec = static_cast<uint8_t>(std::min(255.0, frameTime * 1000.0));
            PlayerMoveFor(Ed(i), m);
        }
        {
            GameCall call(this);
            game.OnStartFrame();
        }
        RunBuffer();
        ThinkDispatch();
        PhysicsAll();
    }
    FreeKilled();
    RunBuffer();
    if (commandsThisRun < kMaxCommandsPerFrame) capReported = false;
    SendPlayerNames();
    if (net) net->Flush(this);
    // A duration of zero sets no limit; with frames of 0.1 s and a duration of 2, frame 20 is the
    // last.
    if (options.duration > 0 &&
        globals.frameCount * frameTime >= options.duration - 1e-9) {
        quit = true;
    }
}

// The output depends on randomState alone, so the same starting state repeats the same sequence.
uint64_t ServerImpl::NextRandom() {
    // splitmix64
    uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace trevik::engine
