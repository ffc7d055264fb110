// The free camera: looks where the viewer looks and moves by its movement keys; attack and
// secondary attack jump it next to the next and previous living player.
#include <cmath>

#include "game/bot/bot.h"
#include "game/bot/cameras/camera_viewer.h"
#include "game/bot/cameras/cameras.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

REGISTER_ENTITY_CLASS(entity_freecam, CFreeCam);

namespace {

constexpr int kForwardSpeed = 250;
constexpr int kSideSpeed = 200;
constexpr int kUpSpeed = 115;
constexpr double kFirstThinkDelay = 0.1;
constexpr float kNearOffset = 50.0f;

}  // namespace

CFreeCam* CreateFreeCam(CBasePlayer* viewer) {
    if (!viewer) return nullptr;
    if (CChaseCam* chase = viewer->m_pChaseCam) {
        // Fly on from where the chase camera watched.
        viewer->SetOrigin(chase->pev->origin);
        chase->Stop();
    }
    Edict* e = g_engine->CreateEntity();
    if (!e) {
        ClientConsolePrint(viewer, "No free cam: the server has no free entity.\n");
        return nullptr;
    }
    CFreeCam* camera = AttachObject<CFreeCam>(e);
    g_engine->PrecacheModel(kCameraModel);
    camera->m_pNearPlayer = nullptr;
    camera->m_pViewer = viewer;
    camera->m_iViewerNumber = PlayerNumberOf(viewer);
    HideViewer(viewer);
    viewer->pev->gravity = 0.0f;
    // Not moved by the player move at all, so the hidden body stays where it was hidden.
    viewer->pev->moveType = kMoveNone;
    camera->pev->gravity = 0.0f;
    camera->OnSpawn();
    return camera;
}

void CFreeCam::OnSpawn() {
    if (!m_pViewer) return;
    pev->className = g_engine->AllocString("entity_freecam");
    SetOrigin(m_pViewer->pev->origin);
    pev->angles.y = m_pViewer->pev->viewAngles.y;
    ShowThroughCamera(this, m_pViewer);
    pev->gravity = 0.0f;
    m_pViewer->pev->gravity = 0.0f;
    m_pViewer->EnableControl(true);
    ClearTouch();
    SetThink(&CFreeCam::IdleThink);
    pev->nextThink = GameTime() + kFirstThinkDelay;
}

void CFreeCam::IdleThink() {
    if (!m_pViewer) return;
    if (!StillPlayerAt(m_iViewerNumber, m_pViewer)) {
        // The viewer left without stopping us: nothing of it is left to give back.
        m_pViewer = nullptr;
        m_pNearPlayer = nullptr;
        g_engine->RemoveEntity(edict());
        return;
    }
    const EntVars* viewer = m_pViewer->pev;
    if (PressedAfterRelease(viewer->buttons, kInAttack, m_bAttackReleased)) NextPlayer();
    if (PressedAfterRelease(viewer->buttons, kInAttack2, m_bAttack2Released)) PrevPlayer();
    if (viewer->takeDamage != static_cast<float>(kDamageNo)) {
        Stop();
        return;
    }

    pev->angles = viewer->viewAngles;
    pev->fixAngle = 1;
    // Moves come from the keys pressed in this frame only; a held jump keeps rising.
    const int pressed = m_pViewer->m_afButtonPressed;
    const int up = (viewer->buttons & kInJump) ? kUpSpeed : 0;
    const int forward = (pressed & kInBack) ? -kForwardSpeed : ((pressed & kInForward) ? kForwardSpeed : 0);
    const int side = (pressed & kInMoveRight) ? -kSideSpeed : ((pressed & kInMoveLeft) ? kSideSpeed : 0);
    const float yaw = pev->angles.y, pitch = pev->angles.x;
    pev->velocity = Vec3(static_cast<float>(forward * std::cos(DegToRad(yaw)) + side * std::cos(DegToRad(yaw + 90.0f))),
                         static_cast<float>(forward * std::sin(DegToRad(yaw)) + side * std::sin(DegToRad(yaw + 90.0f))),
                         static_cast<float>(up + forward * std::cos(DegToRad(pitch + 90.0f))));
    pev->nextThink = GameTime();
}

void CFreeCam::NextPlayer() {
    const int k = m_pNearPlayer ? PlayerNumberOf(m_pNearPlayer) : 1;
    if (CBasePlayer* player = PlayerByNumber(ChoosePlayerNumber(k, true))) MoveNear(player);
}

void CFreeCam::PrevPlayer() {
    const int k = m_pNearPlayer ? PlayerNumberOf(m_pNearPlayer) : 1;
    if (CBasePlayer* player = PlayerByNumber(ChoosePlayerNumber(k, false))) MoveNear(player);
}

void CFreeCam::MoveNear(CBasePlayer* player) {
    m_pNearPlayer = player;
    SetOrigin(player->pev->origin - Vec3(kNearOffset, 0.0f, 0.0f));
    ShowHudText(m_pViewer, FormatStatic("Free cam is near %s\n", player->pev->netName));
}

void CFreeCam::Stop() {
    if (m_pViewer) {
        RestoreViewer(m_pViewer);
        m_pViewer->m_pFreeCam = nullptr;
    }
    m_pNearPlayer = nullptr;
    m_pViewer = nullptr;
    g_engine->RemoveEntity(edict());
}

void StopAllCameras() {
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (!player) continue;
        if (player->m_pFreeCam) player->m_pFreeCam->Stop();
        if (player->m_pChaseCam) player->m_pChaseCam->Stop();
    }
}
