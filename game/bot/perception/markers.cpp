// The marker tables of the waypoint and infopoint beams, shared by all bots.
#include "game/bot/perception/markers.h"

#include "game/bot/bot.h"
#include "game/bot/players.h"
#include "platform/game/beam.h"
#include "platform/game/util.h"

// Keeps two fixed tables of reference-counted beams, so that points at one position, whichever bot
// owns them, share a single beam entity. AcquireMarker adds a user or draws a beam, and
// ReleaseMarker takes a user off and retires the entry at zero; the index handed out is what a
// point stores as iMarker. Retired entries stay in place, so the indexes other points hold remain
// valid. At a map change ForgetPointMarkers has to run before RestoreAllPointMarkers, since bots
// ask for markers only for points that hold kNoMarker.
PointMarker g_WaypointMarkers[kMaxPointMarkers];
int16_t g_nWaypointMarkers = 0;
PointMarker g_InfopointMarkers[kMaxPointMarkers];
int16_t g_nInfopointMarkers = 0;

namespace {

constexpr float kBeamHeight = 68.0f;
constexpr int kBeamWidth = 15;
constexpr double kRemoveDelay = 0.01;

struct MarkerTable {
    PointMarker* entries;
    // Points at the global count, so a MarkerTable passed by value or const still updates the real
    // table.
    int16_t* used;
    int red, green, blue;
};

MarkerTable TableOf(PointKind kind) {
    if (kind == PointKind::kWaypoint) return {g_WaypointMarkers, &g_nWaypointMarkers, 0, 0, 255};
    return {g_InfopointMarkers, &g_nInfopointMarkers, 0, 255, 0};
}

PointMarker* EntryOf(const MarkerTable& table, int marker) {
    return marker >= 0 && marker < *table.used ? &table.entries[marker] : nullptr;
}

// The next unused entry; with all used, the first retired one; -1 when every entry is live.
int FreeEntry(const MarkerTable& table) {
    if (*table.used < kMaxPointMarkers) return *table.used;
    for (int i = 0; i < kMaxPointMarkers; ++i)
        if (!table.entries[i].pBeam) return i;
    return -1;
}

// Said once per map: points kept without beams would otherwise go unnoticed.
bool g_bToldPointsWithoutBeams = false;

void TellPointsWithoutBeams() {
    if (g_bToldPointsWithoutBeams) return;
    g_bToldPointsWithoutBeams = true;
    ServerPrintf("Too few free entities: some waypoints and infopoints are kept without beams on this map.\n");
}

}  // namespace

CBeam* DrawBeam(const Vec3& start, const Vec3& end, int width, int red, int green, int blue) {
    if (!MayTakeBeamEntity()) return nullptr;
    CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.spr", width);
    if (!beam) return nullptr;
    beam->pev->renderColor = Vec3(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
    beam->pev->renderAmount = 255.0f;
    beam->PointsInit(start, end);
    return beam;
}

int AcquireMarker(PointKind kind, const Vec3& p) {
    const MarkerTable table = TableOf(kind);
    for (int i = 0; i < *table.used; ++i) {
        PointMarker& m = table.entries[i];
        // The null test comes first because retired entries below the used count have no beam;
        // positions must match exactly, with no tolerance.
        if (m.pBeam && m.pBeam->pev->origin == p) {
            ++m.iRefCount;
            return i;
        }
    }
    const int entry = FreeEntry(table);
    CBeam* beam = entry < 0 ? nullptr
                            : DrawBeam(p, p + Vec3(0.0f, 0.0f, kBeamHeight), kBeamWidth, table.red, table.green, table.blue);
    if (!beam) {
        TellPointsWithoutBeams();
        return kNoMarker;
    }
    // Counted only once the beam exists, so a failed draw uses up no entry. With 5 used, entry 5
    // makes it 6; a reused entry 7 of a full table leaves the count alone.
    if (entry == *table.used) ++*table.used;
    table.entries[entry] = {beam, 1};
    return entry;
}

// Infopoint beams go like waypoint beams: a dormant beam would keep its entity for ever.
bool ReleaseMarker(PointKind kind, int marker) {
    PointMarker* m = EntryOf(TableOf(kind), marker);
    if (!m || !m->pBeam) return false;
    // With two users the first release leaves 1 and the beam stands; the second reaches 0 and goes
    // on to retire it.
    if (--m->iRefCount > 0) return false;
    m->iRefCount = 0;
    m->pBeam->SetThink(&CBaseEntity::SUB_Remove);
    m->pBeam->pev->nextThink = GameTime() + kRemoveDelay;
    // Cleared at once, though the entity goes only at its next think, so no new point can join a
    // beam about to vanish.
    m->pBeam = nullptr;
    return true;
}

CBeam* MarkerBeam(PointKind kind, int marker, const Vec3& p) {
    const PointMarker* m = EntryOf(TableOf(kind), marker);
    return m && m->pBeam && m->pBeam->pev->origin == p ? m->pBeam : nullptr;
}

void ForgetPointMarkers() {
    for (PointKind kind : {PointKind::kWaypoint, PointKind::kInfopoint}) {
        const MarkerTable table = TableOf(kind);
        for (int i = 0; i < kMaxPointMarkers; ++i) table.entries[i] = {nullptr, 0};
        *table.used = 0;
    }
    for (int i = 1; i <= MaxClients(); ++i) {
        CBot* bot = BotByNumber(i);
        if (!bot) continue;
        // A stale index left here would later release a use of whatever marker then holds that
        // entry.
        for (Waypoint& w : bot->m_rgWaypoints) w.iMarker = kNoMarker;
        for (Infopoint& ip : bot->m_rgInfopoints) ip.iMarker = kNoMarker;
    }
    g_bToldPointsWithoutBeams = false;
}

void RestoreAllPointMarkers() {
    for (int i = 1; i <= MaxClients(); ++i)
        if (CBot* bot = BotByNumber(i)) bot->RestorePointMarkers();
}
