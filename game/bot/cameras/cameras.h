// The two cameras a player can watch the game through: the chase camera, which orbits another
// player, and the free camera, which flies. The viewer is hidden and dead while it watches;
// the camera entity belongs to the engine and the viewer's m_pChaseCam / m_pFreeCam points at
// it until it stops.
#pragma once

#include "platform/game/cbase.h"

class CChaseCam : public CBaseEntity {
public:
    void OnSpawn() override;
    void IdleThink();
    // Follows another player; the viewer itself (or none) changes nothing.
    void SetTarget(CBasePlayer* player);
    void NextTarget();
    void PrevTarget();
    // Gives the viewer its own view and state back and removes the camera at once.
    void Stop();

    CBasePlayer* m_pViewer = nullptr;
    CBasePlayer* m_pTarget = nullptr;
    unsigned char m_bAttackReleased = 0;
    unsigned char m_bAttack2Released = 0;
    // The player numbers the two pointers were taken at: a player who left is noticed by
    // comparing the pointer with the player now at that number, without reading it.
    int m_iViewerNumber = 0;
    int m_iTargetNumber = 0;

private:
    // Places the camera 100 units from the target's eye (a wall pulls it in); answers the eye.
    Vec3 PlaceAt(const Vec3& orbit);
    void ShowTargetLine();
};

class CFreeCam : public CBaseEntity {
public:
    void OnSpawn() override;
    void IdleThink();
    void NextPlayer();
    void PrevPlayer();
    void MoveNear(CBasePlayer* player);
    void Stop();

    CBasePlayer* m_pViewer = nullptr;
    CBasePlayer* m_pNearPlayer = nullptr;
    unsigned char m_bAttackReleased = 0;
    unsigned char m_bAttack2Released = 0;
    int m_iViewerNumber = 0;
};

// Create and start a camera (null when no entity is free); the caller stores it in the
// viewer's member.
CChaseCam* CreateChaseCam(CBasePlayer* viewer, CBasePlayer* target);
CFreeCam* CreateFreeCam(CBasePlayer* viewer);

// The map's entities are about to go, cameras with them: every viewer gets its view back.
void StopAllCameras();
