// The chase camera: orbits its target at 100 units, steered by the viewer's view angles;
// attack and secondary attack switch to the next and previous living player.
#include <algorithm>
#include <cmath>

#include "game/bot/bot.h"
#include "game/bot/cameras/camera_viewer.h"
#include "game/bot/cameras/cameras.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

REGISTER_ENTITY_CLASS(entity_chasecam, CChaseCam);

namespace {

constexpr float kOrbitDistance = 100.0f;
// Raises the wanted point above the orbit, so with a level view the camera looks slightly down on
// the target.
constexpr float kLift = 25.0f;
constexpr double kThinkInterval = 0.01;
constexpr float kBodyPitchScale = 0.33333334f;

}  // namespace

// Both pointers and player numbers are filled in before OnSpawn, which does nothing while either
// pointer is null. A free camera is stopped first, so that the viewer has its own state back
// before it is hidden again.
CChaseCam* CreateChaseCam(CBasePlayer* viewer, CBasePlayer* target) {
    if (!viewer || !target) return nullptr;
    if (viewer->m_pFreeCam) viewer->m_pFreeCam->Stop();
    Edict* e = g_engine->CreateEntity();
    if (!e) {
        ClientConsolePrint(viewer, "No chase cam: the server has no free entity.\n");
        return nullptr;
    }
    CChaseCam* camera = AttachObject<CChaseCam>(e);
    g_engine->PrecacheModel(kCameraModel);
    camera->m_pViewer = viewer;
    camera->m_pTarget = target;
    camera->m_iViewerNumber = PlayerNumberOf(viewer);
    camera->m_iTargetNumber = PlayerNumberOf(target);
    HideViewer(viewer);
    camera->OnSpawn();
    return camera;
}

// With a level orbit the wanted point lies 100 units across and 25 up, about 103 from the eye. The
// camera goes where the trace ends, and the target's own entity is ignored so that its body does
// not stop the trace at the start.
Vec3 CChaseCam::PlaceAt(const Vec3& orbit) {
    const Vec3 eye = m_pTarget->pev->origin + m_pTarget->pev->viewOffset;
    Vec3 wanted = eye + orbit;
    wanted.z += kLift;
    TraceResult tr;
    TraceLine(eye, wanted, 0, m_pTarget->edict(), &tr);
    SetOrigin(tr.endPos);
    return eye;
}

// The client copy of a dead player's health is not refreshed: it would show the last living
// health while the target lies dead.
void CChaseCam::ShowTargetLine() {
    const int health = m_pTarget->IsAlive() ? m_pTarget->m_iClientHealth : 0;
    ShowHudText(m_pViewer, FormatStatic("%s [Health %d]\n", m_pTarget->pev->netName, health));
}

void CChaseCam::OnSpawn() {
    if (!m_pViewer || !m_pTarget) return;
    pev->className = g_engine->AllocString("entity_chasecam");
    // The two yaws are added, so the camera turns along with the target: 90 for the target and 30
    // for the viewer place it at 120.
    const Vec3 orbit = RotateVector(Vec3(kOrbitDistance, 0.0f, 0.0f),
                                    m_pTarget->pev->viewAngles.y + m_pViewer->pev->viewAngles.y);
    const Vec3 eye = PlaceAt(orbit);
    pev->angles.y = VectorToAngles(eye - pev->origin).y;
    ShowThroughCamera(this, m_pViewer);
    m_pViewer->EnableControl(true);
    ClearTouch();
    SetThink(&CChaseCam::IdleThink);
    ShowHudText(m_pViewer, FormatStatic("Chase cam is following %s\n", m_pTarget->pev->netName));
    pev->nextThink = GameTime();
}

void CChaseCam::IdleThink() {
    if (!m_pViewer || !m_pTarget) return;
    if (!StillPlayerAt(m_iViewerNumber, m_pViewer)) {
        // The viewer left without stopping us: nothing of it is left to give back.
        m_pViewer = nullptr;
        m_pTarget = nullptr;
        g_engine->RemoveEntity(edict());
        return;
    }
    // Comes before anything of the target is read. Stop is usable here because it only drops the
    // target pointer.
    if (!StillPlayerAt(m_iTargetNumber, m_pTarget)) {
        Stop();
        return;
    }

    EntVars* viewer = m_pViewer->pev;
    viewer->viewAngles.x = std::clamp(viewer->viewAngles.x, -90.0f, 90.0f);
    // The body tilts by a third of the view pitch, so 90 becomes 30.
    viewer->angles.x = viewer->viewAngles.x * kBodyPitchScale;
    viewer->viewAngles.z = 0.0f;
    viewer->angles.z = 0.0f;

    // Switching may replace m_pTarget, so the damage test and placement below already apply to the
    // new player.
    if (PressedAfterRelease(viewer->buttons, kInAttack, m_bAttackReleased)) NextTarget();
    if (PressedAfterRelease(viewer->buttons, kInAttack2, m_bAttack2Released)) PrevTarget();

    // A target that can no longer be hurt ends the chase; a player hidden behind a camera of its
    // own is one such case.
    if (m_pTarget->pev->takeDamage == static_cast<float>(kDamageNo)) {
        Stop();
        return;
    }

    // The view pitch lifts the orbit: 30 degrees gives about 86.6 across and 50 up, 90 puts the
    // camera overhead, each before the lift is added.
    const double p = DegToRad(viewer->viewAngles.x);
    const Vec3 orbit = RotateVector(
        Vec3(static_cast<float>(kOrbitDistance * std::cos(p)), 0.0f, static_cast<float>(kOrbitDistance * std::sin(p))),
        m_pTarget->pev->viewAngles.y + viewer->viewAngles.y);
    const Vec3 eye = PlaceAt(orbit);
    const Vec3 look = VectorToAngles(eye - pev->origin);
    pev->angles.y = look.y;
    pev->angles.x = -look.x;
    pev->fixAngle = 1;
    // Has to be set on each pass to keep the camera thinking; the early returns leave it out.
    pev->nextThink = GameTime() + kThinkInterval;
    ShowTargetLine();
}

void CChaseCam::SetTarget(CBasePlayer* player) {
    if (!player || player == m_pViewer) return;
    // Pointer and number change together, since IdleThink compares them and would stop the camera
    // on a mismatch.
    m_pTarget = player;
    m_iTargetNumber = PlayerNumberOf(player);
    ShowTargetLine();
}

void CChaseCam::NextTarget() {
    // When no other player qualifies the same number comes back, so the target stays and only its
    // line is shown again.
    SetTarget(PlayerByNumber(ChoosePlayerNumber(PlayerNumberOf(m_pTarget), true)));
}

void CChaseCam::PrevTarget() {
    SetTarget(PlayerByNumber(ChoosePlayerNumber(PlayerNumberOf(m_pTarget), false)));
}

// Clearing the viewer's member lets a later command create a new camera instead of steering a
// removed one. Callers must return right after it, as both pointers are null and the entity is
// given up.
void CChaseCam::Stop() {
    if (m_pViewer) {
        RestoreViewer(m_pViewer);
        m_pViewer->m_pChaseCam = nullptr;
    }
    m_pTarget = nullptr;
    m_pViewer = nullptr;
    g_engine->RemoveEntity(edict());
}
