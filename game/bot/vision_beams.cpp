// The beams that show, while a bot is being debugged, where its fixed vision rays end.
#include "game/bot/bot.h"
#include "game/bot/players.h"
#include "platform/game/beam.h"

void CBot::UpdateDebugBeams() {
    if (!m_bDebug) return;
    if (!m_pCenterBeam && m_bCenterBeam) m_pCenterBeam = CreateVisionBeam(255, 0, 0);
    if (!m_pRightBeam && m_bRightBeam) m_pRightBeam = CreateVisionBeam(0, 255, 255);
    if (!m_pLeftBeam && m_bLeftBeam) m_pLeftBeam = CreateVisionBeam(0, 255, 255);
}

CBeam* CBot::CreateVisionBeam(int red, int green, int blue) {
    // No entity to spare, or none free: asked for again next cycle.
    CBeam* beam = MayTakeBeamEntity() ? CBeam::BeamCreate("sprites/laserbeam.spr", 7) : nullptr;
    if (!beam) return nullptr;
    beam->pev->renderColor = Vec3(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
    beam->pev->renderAmount = 255.0f;
    beam->PointEntInit(pev->origin, entindex());
    beam->SetEndAttachment(1);
    return beam;
}

namespace {

void RemoveBeam(CBeam*& beam) {
    if (!beam) return;
    beam->SetThink(&CBaseEntity::SUB_Remove);
    beam->pev->nextThink = GameTime() + 0.01;
    beam = nullptr;
}

}  // namespace

void CBot::RemoveDebugBeams() {
    RemoveBeam(m_pLeftBeam);
    RemoveBeam(m_pRightBeam);
    RemoveBeam(m_pCenterBeam);
    m_bCenterBeam = 0;
    m_bLeftBeam = 0;
    m_bRightBeam = 0;
}

void CBot::OnMapEnd() {
    // The map frees the beam entities itself; the requests stay, so the beams come back on
    // the next map while debugging.
    m_pCenterBeam = m_pRightBeam = m_pLeftBeam = nullptr;
    for (CItemList& list : m_rgItemLists) list.Clear();
}
