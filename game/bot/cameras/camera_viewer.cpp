/*
 * Holds the steps the cameras share: switching a viewer between hidden and normal state, dressing
 * the camera entity, and turning held buttons into single steps between players. HideViewer and
 * RestoreViewer are a pair, and a field changed in one needs its counterpart in the other.
 */
#include "game/bot/cameras/camera_viewer.h"

#include "game/bot/players.h"
#include "platform/game/player.h"

bool StillPlayerAt(int number, const CBasePlayer* player) {
    return player && PlayerByNumber(number) == player;
}

void HideViewer(CBasePlayer* viewer) {
    viewer->pev->effects |= kEfNoDraw;
    viewer->pev->solid = kSolidNot;
    viewer->pev->takeDamage = kDamageNo;
    viewer->m_iHideHUD |= kHideWeapons | kHideHealth;
    g_engine->LinkEntity(viewer->edict());
}

void RestoreViewer(CBasePlayer* viewer) {
    g_engine->SetView(viewer->edict(), viewer->edict());
    viewer->pev->effects &= ~kEfNoDraw;
    viewer->pev->solid = kSolidSlideBox;
    viewer->pev->takeDamage = kDamageAim;
    viewer->m_iHideHUD &= ~(kHideAll | kHideHealth | kHideWeapons);
    viewer->EnableControl(true);
    g_engine->LinkEntity(viewer->edict());
}

void ShowThroughCamera(CBaseEntity* camera, CBasePlayer* viewer) {
    camera->pev->fixAngle = 1;
    g_engine->SetView(viewer->edict(), camera->edict());
    camera->SetModel(kCameraModel);
    camera->pev->moveType = kMoveFly;
    camera->pev->solid = kSolidNot;
    camera->pev->takeDamage = kDamageNo;
    camera->pev->renderAmount = 0.0f;
}

bool PressedAfterRelease(int buttons, int button, unsigned char& released) {
    if (!(buttons & button)) {
        released = 1;
        return false;
    }
    // With the flag starting at 0, a button already held when the camera starts does nothing until
    // it is let go.
    if (!released) return false;
    released = 0;
    return true;
}

// Zero can mean "none found" because player numbers start at 1. With 2, 5 and 7 eligible, next
// from 5 gives 7 and from 7 wraps to 2; previous from 2 keeps the last wrap seen, 7.
int ChoosePlayerNumber(int k, bool next) {
    int beyond = 0, wrap = 0;
    for (int i = 1; i <= MaxClients(); ++i) {
        if (i == k) continue;
        CBasePlayer* player = PlayerByNumber(i);
        if (!player || player->m_pChaseCam || player->pev->deadState != kDeadNo) continue;
        if (next) {
            if (i > k && beyond == 0) beyond = i;
            if (wrap == 0) wrap = i;
        } else {
            if (i < k) beyond = i;
            wrap = i;
        }
    }
    return beyond ? beyond : (wrap ? wrap : k);
}
