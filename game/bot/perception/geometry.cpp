// Where things lie from a bot: yaw, pitch and distance to an entity or a point, and whether
// the bot can see it. The player, item and point queries all measure through these.
#include <cmath>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "platform/game/util.h"

namespace {

// The yaw VectorToAngles answers for a direction, the same expression the engine evaluates,
// without the pitch (a second arctangent) that no yaw needs: bots ask it of every player and
// item they judge. A test holds the two to the same answers.
float YawOf(const Vec3& d) {
    if (d.x == 0 && d.y == 0) return 0.0f;
    float yaw = static_cast<float>(std::atan2(d.y, d.x) * 180.0 / M_PI);
    if (yaw < 0) yaw += 360.0f;
    return yaw;
}

}  // namespace

// From the bot's origin (not its eye): positive when the target lies clockwise seen from
// above, to the bot's right.
float CBot::YawToPoint(const Vec3& point) {
    const float target = YawOf(point - pev->origin);
    float d = pev->viewAngles.y - target;
    if (d < -180.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float CBot::YawToEntity(CBaseEntity* entity) {
    if (!entity || !entity->pev) return 0.0f;
    return YawToPoint(entity->pev->origin);
}

// From the gun: positive when the target lies above the view direction. The view pitch is
// positive looking down, so the view's elevation is its negation.
float CBot::PitchToPoint(const Vec3& point) {
    const float elevation = VectorToAngles(point - GetGunOrigin()).x;
    const float own = -pev->viewAngles.x;
    float d = elevation - own;
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

float CBot::PitchToEntity(CBaseEntity* entity) {
    if (!entity || !entity->pev) return 0.0f;
    return PitchToPoint(entity->pev->origin);
}

int CBot::DistanceToPoint(const Vec3& point) {
    return TruncateToInt((point - pev->origin).Length());
}

int CBot::DistanceToEntity(CBaseEntity* entity) {
    if (!entity || !entity->pev) return 0;
    return DistanceToPoint(entity->pev->origin);
}

// Inside the view cone and nothing of the world in between; players, monsters and glass do
// not hide anything from this line of sight.
bool CBot::CanSeePoint(const Vec3& point) {
    if (std::fabs(YawToPoint(point)) > kHalfViewCone) return false;
    TraceResult tr;
    TraceLine(pev->origin + pev->viewOffset, point, kTraceIgnoreMonsters | kTraceIgnoreGlass, edict(), &tr);
    return tr.fraction >= 1.0f;
}

bool CBot::CanSeeEntity(CBaseEntity* entity) {
    if (!entity || !entity->pev) return false;
    return CanSeePoint(entity->pev->origin);
}
