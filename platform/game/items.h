// Things lying in the world for players to take (ammunition, health kits) and the brush
// entities of the maps (walls and glass, ladders, water, chargers).
#pragma once

#include "platform/game/cbase.h"

class CBasePlayer;

// Shared by everything taken by touch: hidden until it comes back after a pick-up.
class CItem : public CBaseEntity {
public:
    void OnSpawn() override;
    void ItemTouch(CBaseEntity* other);
    void Materialize();
    // Answers true when the player took the item.
    virtual bool MyTouch(CBasePlayer* player) = 0;
    virtual const char* ModelName() const { return "models/w_item.mdl"; }
    bool m_bRespawns = true;   // a map item comes back after a pick-up
};

class CHealthKit : public CItem {
public:
    bool MyTouch(CBasePlayer* player) override;
    const char* ModelName() const override { return "models/w_medkit.mdl"; }
};

// Every ammo_ class: its ammunition name and how much one pick-up holds.
class CBasePlayerAmmo : public CItem {
public:
    bool MyTouch(CBasePlayer* player) override;
    const char* ModelName() const override { return "models/w_ammo.mdl"; }
};

// ammo_ class -> ammunition name, amount of one pick-up, carry limit; null for another class.
struct AmmoPickup {
    const char* className;
    const char* ammoName;
    int amount;
    int maxCarry;
};
const AmmoPickup* AmmoPickupForClass(const char* className);

// ---- brush entities ------------------------------------------------------------------------

// A solid wall; with a render mode other than normal it is glass (traces may pass it).
class CFuncWall : public CBaseEntity {
public:
    void OnSpawn() override;
};

// A climbable volume: players touching it move by ladder rules.
class CFuncLadder : public CBaseEntity {
public:
    void OnSpawn() override;
};

// A volume of water.
class CFuncWater : public CBaseEntity {
public:
    void OnSpawn() override;
};

// Health (func_healthcharger) or armour (func_recharge) given while a player holds the use
// button at it. Frame 0 while it has charge left, frame 1 when used up; it recharges later.
class CWallCharger : public CBaseEntity {
public:
    explicit CWallCharger(bool armour) : m_bArmour(armour) {}
    void OnSpawn() override;
    int ObjectCaps() override { return kCapContinuousUse; }
    void ChargerUse(CBaseEntity* activator, CBaseEntity* caller, int useType, float value);
    void Recharge();

    bool m_bArmour;
    int m_iJuice = 0;
    double m_flNextCharge = 0.0;
};

class CHealthCharger : public CWallCharger {
public:
    CHealthCharger() : CWallCharger(false) {}
};
class CRecharge : public CWallCharger {
public:
    CRecharge() : CWallCharger(true) {}
};

inline constexpr int kHealthChargerJuice = 50;
inline constexpr int kArmourChargerJuice = 30;
inline constexpr int kHealthKitAmount = 25;
inline constexpr float kMaxArmour = 100.0f;

// Where players start.
class CPointEntity : public CBaseEntity {
public:
    void OnSpawn() override;
};
