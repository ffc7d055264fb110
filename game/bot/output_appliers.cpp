// The eleven Mindlet outputs turned into the bot's view angles, move speeds, buttons and
// weapon. Rates are tenths of a degree per second of game time, speeds are levels -2..2,
// booleans are buttons (only their low byte counts), the weapon is a number 1..15.
#include "game/bot/bot.h"
#include "game/bot/players.h"

namespace {

// Indexed by the absolute value of a level.
constexpr float kSpeedTable[3] = {0.0f, 50.0f, 300.0f};

constexpr const char* kWeaponClasses[16] = {
    nullptr,           "weapon_crowbar", "weapon_9mmhandgun",  "weapon_357",      "weapon_9mmAR",
    nullptr,           "weapon_crossbow", "weapon_shotgun",    "weapon_rpg",      "weapon_gauss",
    "weapon_egon",     "weapon_hornetgun", "weapon_handgrenade", "weapon_tripmine", "weapon_satchel",
    "weapon_snark",
};

// Levels beyond the table are taken as the nearest level it has.
int ClampLevel(int level) { return level < -2 ? -2 : level > 2 ? 2 : level; }

float SignedSpeed(int level) {
    level = ClampLevel(level);
    const float speed = kSpeedTable[level < 0 ? -level : level];
    return level < 0 ? -speed : speed;
}

}  // namespace

// Seconds since the previous completed think cycle.
static double ElapsedSinceLastThink(const CBot& bot) { return GameTime() - bot.m_flLastThinkTime; }

void CBot::ApplyRotate(int r) {
    if (r == 0) return;
    const double rate = m_bUsesNewTurningValues ? -static_cast<double>(r) : static_cast<double>(r);
    double yaw = pev->viewAngles.y + ElapsedSinceLastThink(*this) * rate * 0.1;
    if (yaw < 0.0) yaw += 360.0;
    if (yaw >= 360.0) yaw -= 360.0;
    pev->viewAngles.y = static_cast<float>(yaw);
    pev->angles.y = pev->viewAngles.y;
    pev->angles.z = 0.0f;
}

void CBot::ApplyTranslate(int t) {
    m_flForwardMove = SignedSpeed(t);
    pev->buttons |= t < 0 ? kInBack : kInForward;
}

void CBot::ApplyStrafe(int s) { m_flSideMove = SignedSpeed(s); }

void CBot::ApplyPitch(int p) {
    if (p == 0) return;
    // The Mindlet's pitch is the negated view pitch.
    double x = -static_cast<double>(pev->viewAngles.x) + ElapsedSinceLastThink(*this) * p * 0.1;
    if (x < -180.0) x = -180.0;
    if (x > 180.0) x = 180.0;
    pev->angles.x = static_cast<float>(x * 0.33333334f);
    pev->viewAngles.x = static_cast<float>(-x);
}

void CBot::ApplyShoot(unsigned char b) {
    if (b) pev->buttons |= kInAttack;
}

void CBot::ApplyDuck(unsigned char b) {
    if (b) pev->buttons |= kInDuck;
}

void CBot::ApplyJump(unsigned char b) {
    if (b)
        pev->buttons |= kInJump;
    else
        pev->buttons &= ~kInJump;
}

void CBot::ApplySecondShoot(unsigned char b) {
    if (b) pev->buttons |= kInAttack2;
}

// Any other number (0, 5, negative, above 15) keeps the current weapon.
void CBot::ApplyWeapon(int w) {
    if (w < 1 || w > 15 || !kWeaponClasses[w]) return;
    SelectItem(kWeaponClasses[w]);
}

void CBot::ApplyReload(unsigned char b) {
    if (b) pev->buttons |= kInReload;
}

void CBot::ApplyUse(unsigned char b) {
    if (b) pev->buttons |= kInUse;
}
