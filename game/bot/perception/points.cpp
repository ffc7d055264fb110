// A bot's waypoints and infopoints: adding and deleting them with their shared beams, the
// expiry of infopoints, and the queries behind the sensor exports.
#include <cstdint>

#include "game/bot/bot.h"
#include "game/bot/perception/markers.h"
#include "game/bot/perception/perception.h"
#include "game/bot/players.h"
#include "platform/game/beam.h"

namespace {

constexpr int kMinInfopointType = 1, kMaxInfopointType = 100;

// The slot a new point takes: the first deleted one, else the next one; -1 when all are live.
template <class Point, size_t N>
int FreeSlot(const Point (&points)[N], int count) {
    for (int i = 0; i < count; ++i)
        if (points[i].bDeleted) return i;
    return count < static_cast<int>(N) ? count : -1;
}

// Where a point's queries measure to: its own position while it lives, beam or none; once
// deleted, the foot of its beam while another point still keeps that standing; else nowhere.
template <class Point>
const Vec3* MeasuredPosition(PointKind kind, const Point& point) {
    if (!point.bDeleted) return &point.vecOrigin;
    const CBeam* beam = MarkerBeam(kind, point.iMarker, point.vecOrigin);
    return beam ? &beam->pev->origin : nullptr;
}

// An expiry time, in 64 bits so that no creation time and duration can overflow it.
int64_t ExpiryOf(const Infopoint& ip) {
    return static_cast<int64_t>(ip.iCreated) + ip.iDuration;
}

}  // namespace

// ---- adding and deleting

// A full set drops the point and changes nothing; a point that gets no beam is kept all the
// same, without a marker.
void CBot::AddWaypoint(const Vec3& position, int value) {
    const int slot = FreeSlot(m_rgWaypoints, m_iWaypointCount);
    if (slot < 0) return;
    Waypoint& w = m_rgWaypoints[slot];
    w.vecOrigin = position;
    w.iValue = value;
    w.iMarker = AcquireMarker(PointKind::kWaypoint, position);
    w.bDeleted = 0;
    if (slot == m_iWaypointCount) ++m_iWaypointCount;
}

void CBot::AddInfopoint(const Infopoint& infopoint) {
    const int slot = FreeSlot(m_rgInfopoints, m_iInfopointCount);
    if (slot < 0) return;
    Infopoint& ip = m_rgInfopoints[slot];
    ip.vecOrigin = infopoint.vecOrigin;
    ip.iType = infopoint.iType;
    ip.iCreated = infopoint.iCreated;
    ip.iDuration = infopoint.iDuration;
    ip.iMarker = AcquireMarker(PointKind::kInfopoint, infopoint.vecOrigin);
    ip.iOwner = m_iPlayerNum;
    ip.bDeleted = 0;
    if (slot == m_iInfopointCount) ++m_iInfopointCount;
}

// The first live waypoint at exactly that position.
void CBot::DeleteWaypoint(const Waypoint& waypoint) {
    const Vec3 position = waypoint.vecOrigin;
    for (int i = 0; i < m_iWaypointCount; ++i) {
        Waypoint& w = m_rgWaypoints[i];
        if (w.bDeleted || w.vecOrigin != position) continue;
        w.bDeleted = 1;
        ReleaseMarker(PointKind::kWaypoint, w.iMarker);
        return;
    }
}

// Every live infopoint of this bot at exactly that position, whatever its type, each giving
// back one use of the marker. The retired marker ends nothing: a point kept without a beam
// may still be live there.
void CBot::DeleteInfopoint(const Infopoint& infopoint) {
    const Vec3 position = infopoint.vecOrigin;
    for (int i = 0; i < m_iInfopointCount; ++i) {
        Infopoint& ip = m_rgInfopoints[i];
        if (ip.bDeleted || ip.vecOrigin != position) continue;
        ip.bDeleted = 1;
        ReleaseMarker(PointKind::kInfopoint, ip.iMarker);
    }
}

void CBot::AddWaypointHere() {
    AddWaypoint(pev->origin, 0);
}

void CBot::AddInfopointHere(int type, int duration) {
    if (type < kMinInfopointType || type > kMaxInfopointType) return;
    Infopoint ip;
    ip.vecOrigin = pev->origin;
    ip.iType = type;
    ip.iCreated = WholeSeconds(GameTime());
    ip.iDuration = duration;
    AddInfopoint(ip);
}

// ---- upkeep, once per think cycle

void CBot::ExpireInfopoints() {
    const int64_t now = WholeSeconds(GameTime());
    for (int i = 0; i < m_iInfopointCount; ++i) {
        const Infopoint& ip = m_rgInfopoints[i];
        if (!ip.bDeleted && now - ip.iCreated > ip.iDuration) DeleteInfopoint(ip);
    }
}

// ---- map starts and leaving bots

// At a map's start the live points stand where they stood, with new beams where entities
// allow; a point without one waits for the next map's start, not asking again every think.
void CBot::RestorePointMarkers() {
    for (int i = 0; i < m_iWaypointCount; ++i) {
        Waypoint& w = m_rgWaypoints[i];
        if (!w.bDeleted && w.iMarker == kNoMarker) w.iMarker = AcquireMarker(PointKind::kWaypoint, w.vecOrigin);
    }
    for (int i = 0; i < m_iInfopointCount; ++i) {
        Infopoint& ip = m_rgInfopoints[i];
        if (!ip.bDeleted && ip.iMarker == kNoMarker)
            ip.iMarker = AcquireMarker(PointKind::kInfopoint, ip.vecOrigin);
    }
}

// A bot that goes takes its points' uses of the markers with it, so no beam stays behind
// for a point that no longer exists.
void CBot::ReleasePointMarkers() {
    for (int i = 0; i < m_iWaypointCount; ++i) {
        Waypoint& w = m_rgWaypoints[i];
        if (!w.bDeleted) ReleaseMarker(PointKind::kWaypoint, w.iMarker);
        w.bDeleted = 1;
    }
    for (int i = 0; i < m_iInfopointCount; ++i) {
        Infopoint& ip = m_rgInfopoints[i];
        if (!ip.bDeleted) ReleaseMarker(PointKind::kInfopoint, ip.iMarker);
        ip.bDeleted = 1;
    }
}

// ---- queries: to the point's position, where its beam starts when it has one

float CBot::YawToWaypoint(int index) {
    if (index < 0 || index >= m_iWaypointCount) return 0.0f;
    const Vec3* at = MeasuredPosition(PointKind::kWaypoint, m_rgWaypoints[index]);
    return at ? YawToPoint(*at) : 0.0f;
}

int CBot::DistanceToWaypoint(int index) {
    if (index < 0 || index >= m_iWaypointCount) return 0;
    const Vec3* at = MeasuredPosition(PointKind::kWaypoint, m_rgWaypoints[index]);
    return at ? DistanceToPoint(*at) : 0;
}

float CBot::PitchToWaypoint(int index) {
    if (index < 0 || index >= m_iWaypointCount || m_rgWaypoints[index].bDeleted) return 0.0f;
    return PitchToPoint(m_rgWaypoints[index].vecOrigin);
}

int CBot::NearestWaypoint() {
    int best = -1, bestDistance = 0;
    for (int i = 0; i < m_iWaypointCount; ++i) {
        const Waypoint& w = m_rgWaypoints[i];
        if (w.bDeleted) continue;
        const int d = DistanceToWaypoint(i);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The type is not examined.
float CBot::YawToInfopoint(int index, int) {
    if (index < 0 || index >= m_iInfopointCount) return 0.0f;
    const Vec3* at = MeasuredPosition(PointKind::kInfopoint, m_rgInfopoints[index]);
    return at ? YawToPoint(*at) : -1.0f;
}

int CBot::DistanceToInfopoint(int index, int type) {
    if (index < 0 || index >= m_iInfopointCount || m_rgInfopoints[index].iType != type) return -1;
    const Vec3* at = MeasuredPosition(PointKind::kInfopoint, m_rgInfopoints[index]);
    return at ? DistanceToPoint(*at) : -1;
}

// The type comes first here, unlike the yaw and distance.
float CBot::PitchToInfopoint(int type, int index) {
    if (index < 0 || index >= m_iInfopointCount) return -1.0f;
    const Infopoint& ip = m_rgInfopoints[index];
    if (ip.bDeleted || ip.iType != type) return -1.0f;
    return PitchToPoint(ip.vecOrigin);
}

int CBot::NearestInfopoint(int type) {
    int best = -1, bestDistance = 0;
    for (int i = 0; i < m_iInfopointCount; ++i) {
        const Infopoint& ip = m_rgInfopoints[i];
        if (ip.bDeleted || ip.iType != type) continue;
        const int d = DistanceToInfopoint(i, type);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int CBot::NextIPToExpire(int type) {
    int best = -1;
    for (int i = 0; i < m_iInfopointCount; ++i) {
        const Infopoint& ip = m_rgInfopoints[i];
        if (ip.bDeleted || ip.iType != type) continue;
        if (best < 0 || ExpiryOf(ip) < ExpiryOf(m_rgInfopoints[best])) best = i;
    }
    return best;
}
