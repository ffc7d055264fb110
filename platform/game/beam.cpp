// Beams as entities.
#include "platform/game/beam.h"
#include "platform/game/util.h"

// Creates beam entities and answers where their two ends are. BeamCreate spawns one and sets its
// look, then one of the Init calls picks the type, which decides how the stored points and entity
// words are read back. An end tied to an entity is looked up at each query, so it moves with that
// entity.
void CBeam::Precache() {}

void CBeam::OnSpawn() {
    pev->solid = kSolidNot;
    pev->moveType = kMoveNone;
    Precache();
}

CBeam* CBeam::BeamCreate(const char* sprite, int width) {
    auto* beam = dynamic_cast<CBeam*>(CBaseEntity::Create("beam", Vec3(), Vec3(), nullptr));
    if (!beam) return nullptr;
    beam->pev->model = g_engine->AllocString(sprite ? sprite : "");
    beam->pev->modelIndex = g_engine->PrecacheModel(beam->pev->model);
    beam->SetWidth(width);
    beam->SetColor(255, 255, 255);
    beam->SetBrightness(255);
    return beam;
}

void CBeam::PointsInit(const Vec3& start, const Vec3& end) {
    SetType(kBeamPoints);
    SetStartPos(start);
    SetEndPos(end);
    pev->iUser[0] = 0;
    pev->iUser[1] = 0;
    SetOrigin(start);
}

void CBeam::PointEntInit(const Vec3& start, int endIndex) {
    SetType(kBeamEntPoint);
    SetStartPos(start);
    // Both words are zeroed first because SetEndEntity keeps the upper four bits, where an old
    // attachment would otherwise survive.
    pev->iUser[0] = 0;
    pev->iUser[1] = 0;
    SetEndEntity(endIndex);
    SetOrigin(start);
}

void CBeam::EntsInit(int startIndex, int endIndex) {
    SetType(kBeamEnts);
    pev->iUser[0] = 0;
    pev->iUser[1] = 0;
    SetStartEntity(startIndex);
    SetEndEntity(endIndex);
}

namespace {
// For a missing or freed entity the caller's stored point stands in.
Vec3 EntityPosition(int index, const Vec3& fallback) {
    Edict* e = g_engine->EntityOfIndex(index);
    return (e && !e->free) ? e->v.origin : fallback;
}
}  // namespace

Vec3 CBeam::GetStartPos() const {
    if (GetType() == kBeamEnts) return EntityPosition(GetStartEntity(), pev->origin);
    return pev->origin;
}

Vec3 CBeam::GetEndPos() const {
    if (GetType() == kBeamPoints) return pev->vUser[0];
    return EntityPosition(GetEndEntity(), pev->vUser[0]);
}

REGISTER_ENTITY_CLASS(beam, CBeam);
