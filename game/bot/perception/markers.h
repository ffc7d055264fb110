// The beams that show where the bots' waypoints (blue) and infopoints (green) are. Points of
// all bots at exactly one position share one marker: a beam and the count of the live points
// that use it.
#pragma once

#include <cstdint>

#include "abi/vec3.h"

class CBeam;

struct PointMarker {
    CBeam* pBeam;     // null once the marker is retired
    int iRefCount;    // live points of all bots that use it
};

inline constexpr int kMaxPointMarkers = 3200;

extern PointMarker g_WaypointMarkers[kMaxPointMarkers];
extern int16_t g_nWaypointMarkers;   // entries used so far
extern PointMarker g_InfopointMarkers[kMaxPointMarkers];
extern int16_t g_nInfopointMarkers;

enum class PointKind { kWaypoint, kInfopoint };

// A beam from start to end with the laser sprite; null when no entity may be taken for it.
CBeam* DrawBeam(const Vec3& start, const Vec3& end, int width, int red, int green, int blue);

// The marker for a new point at p: the one whose beam starts there (one more user), else a
// new beam in the next unused entry or, with every entry used, in a retired one. kNoMarker
// when there is no entry or no beam may be made: the point is kept without one (the console
// is told once per map) and gets one at the next map's start if it can.
int AcquireMarker(PointKind kind, const Vec3& p);
// One user less; at none the marker is retired and its beam removed. Answers whether it was
// retired now.
bool ReleaseMarker(PointKind kind, int marker);
// The marker's beam while it still stands at p; null for a retired marker, or an entry given
// to another position since.
CBeam* MarkerBeam(PointKind kind, int marker, const Vec3& p);

// The map's entities are about to go, beams with them: every table entry and every bot's
// point forgets its marker.
void ForgetPointMarkers();
// The next map's entities are in place: every bot's live points get markers again.
void RestoreAllPointMarkers();
