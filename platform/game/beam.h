// Beams (class "beam"): a sprite drawn between two points, a point and an entity, or two
// entities. They are entities so that clients can be told about them; nothing collides.
#pragma once

#include "platform/game/cbase.h"

enum : int { kBeamPoints = 0, kBeamEntPoint = 1, kBeamEnts = 2 };

class CBeam : public CBaseEntity {
public:
    void OnSpawn() override;
    void Precache() override;

    // A new beam entity with this sprite and width; null when no entity slot is free.
    static CBeam* BeamCreate(const char* sprite, int width);

    void PointsInit(const Vec3& start, const Vec3& end);
    // From a point to an entity (by entity index).
    void PointEntInit(const Vec3& start, int endIndex);
    void EntsInit(int startIndex, int endIndex);

    void SetType(int type) { pev->iUser[2] = type; }
    void SetStartPos(const Vec3& pos) { pev->origin = pos; }
    void SetEndPos(const Vec3& pos) { pev->vUser[0] = pos; }
    // The entity words hold the entity index in the low 12 bits and the attachment in the
    // upper 4.
    void SetStartEntity(int index) { pev->iUser[0] = (pev->iUser[0] & 0xF000) | (index & 0x0FFF); }
    void SetEndEntity(int index) { pev->iUser[1] = (pev->iUser[1] & 0xF000) | (index & 0x0FFF); }
    void SetStartAttachment(int a) { pev->iUser[0] = (pev->iUser[0] & 0x0FFF) | ((a & 0xF) << 12); }
    void SetEndAttachment(int a) { pev->iUser[1] = (pev->iUser[1] & 0x0FFF) | ((a & 0xF) << 12); }
    void SetWidth(int width) { pev->scale = static_cast<float>(width); }
    void SetNoise(int amplitude) { pev->body = amplitude; }
    void SetColor(int r, int g, int b) {
        pev->renderColor = Vec3(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
    void SetBrightness(int brightness) { pev->renderAmount = static_cast<float>(brightness); }
    void SetScrollRate(int speed) { pev->animTime = static_cast<float>(speed); }

    int GetType() const { return pev->iUser[2]; }
    int GetStartEntity() const { return pev->iUser[0] & 0x0FFF; }
    int GetEndEntity() const { return pev->iUser[1] & 0x0FFF; }
    int GetStartAttachment() const { return (pev->iUser[0] >> 12) & 0xF; }
    int GetEndAttachment() const { return (pev->iUser[1] >> 12) & 0xF; }
    // End points follow their entities when the beam is tied to one.
    Vec3 GetStartPos() const;
    Vec3 GetEndPos() const;
    int GetWidth() const { return static_cast<int>(pev->scale); }
    int GetBrightness() const { return static_cast<int>(pev->renderAmount); }
};
