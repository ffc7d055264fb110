// What a human's client learns of the other players: who is in its view, and where each hit it
// takes came from and who dealt it. A player out of view is never in "InView"; only a hit,
// which the player feels, names its attacker.
#include <algorithm>
#include <cmath>

#include "platform/game/player.h"
#include "platform/game/util.h"

namespace {

// Degrees from the player's facing to a point, positive to the left (the way yaw grows).
float BearingTo(const EntVars* v, const Vec3& point) {
    const Vec3 d = point - v->origin;
    if (d.x == 0 && d.y == 0) return 0.0f;
    float b = std::fmod(VectorToAngles(d).y - v->viewAngles.y, 360.0f);
    if (b > 180.0f) b -= 360.0f;
    if (b < -180.0f) b += 360.0f;
    return b;
}

// A measure as a message's short.
int Short(double value) {
    if (!(value == value)) return 0;
    return static_cast<int>(std::clamp(value, -32768.0, 32767.0));
}

}  // namespace

bool CBasePlayer::SeesPlayer(CBasePlayer* other) {
    if (!other || other == this || !other->IsAlive() || (other->pev->effects & kEfNoDraw)) return false;
    if (std::fabs(BearingTo(pev, other->pev->origin)) > kHalfViewCone) return false;
    return IsVisible(other);
}

void CBasePlayer::SendInView() {
    SeenPlayer seen[kMaxPlayersInGame];
    int count = 0;
    // the dead (and so every camera's viewer) see nobody through their own eyes
    if (IsAlive()) {
        const int clients = std::min(g_globals->maxClients, kMaxPlayersInGame);
        const Vec3 eye = EyePosition();
        for (int i = 1; i <= clients; ++i) {
            CBasePlayer* other = PlayerByIndex(i);
            if (!SeesPlayer(other)) continue;
            const Vec3& at = other->pev->origin;
            seen[count++] = SeenPlayer{i, Short(std::trunc((at - pev->origin).Length())),
                                       Short(std::round(BearingTo(pev, at))),
                                       Short(std::round(VectorToAngles(at - eye).x))};
        }
    }
    if (count == m_iSentInView && std::equal(seen, seen + count, m_rgSentInView)) return;
    std::copy(seen, seen + count, m_rgSentInView);
    m_iSentInView = count;
    g_engine->MessageBegin(kMsgOne, g_msgInView, nullptr, edict());
    for (int k = 0; k < count; ++k) {
        g_engine->WriteByte(seen[k].number);
        g_engine->WriteShort(seen[k].distance);
        g_engine->WriteShort(seen[k].bearing);
        g_engine->WriteShort(seen[k].elevation);
    }
    g_engine->MessageEnd();
}

// A shotgun's pellets are one hit: the damage of a frame adds up per attacker and inflictor.
void CBasePlayer::NoteHit(EntVars* inflictor, EntVars* attacker, float damage) {
    if (!IsNetworkClient()) return;
    CBaseEntity* by = CBaseEntity::Instance(attacker);
    const int attackerNumber = by && by->IsPlayer() ? by->entindex() : 0;
    const int inflictorIndex =
        inflictor && inflictor->containingEntity ? g_engine->IndexOfEntity(inflictor->containingEntity) : 0;
    for (int k = 0; k < m_iHits; ++k) {
        TakenHit& h = m_rgHits[k];
        if (h.attacker == attackerNumber && h.inflictor == inflictorIndex) {
            h.damage += damage;
            return;
        }
    }
    if (m_iHits == kMaxHitsPerFrame) SendHits();
    // the world (a fall, water) and the player itself give no direction
    const bool directed = inflictorIndex > 0 && inflictor != pev;
    m_rgHits[m_iHits++] = TakenHit{attackerNumber, inflictorIndex, directed, directed ? inflictor->origin : Vec3(),
                                   damage};
}

void CBasePlayer::SendHits() {
    for (int k = 0; k < m_iHits; ++k) {
        const TakenHit& h = m_rgHits[k];
        g_engine->MessageBegin(kMsgOne, g_msgHit, nullptr, edict());
        g_engine->WriteByte(h.attacker);
        g_engine->WriteShort(Short(std::round(h.damage)));
        if (h.directed) g_engine->WriteShort(Short(std::round(BearingTo(pev, h.from))));
        g_engine->MessageEnd();
    }
    m_iHits = 0;
}
