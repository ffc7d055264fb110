// The player: every client's entity (human or bot) carries a CBasePlayer (or a class derived
// from it) as its object.
#pragma once

#include "platform/game/cbase.h"
#include "platform/game/weapons.h"

class CChaseCam;
class CFreeCam;
class CBotMenu;

inline constexpr int kTeamNameLength = 16;
inline constexpr float kForcedRespawnDelay = 10.0f;   // a dead player who presses nothing
inline constexpr float kPlayerFatalFallSpeed = 1024.0f;
inline constexpr float kPlayerMaxSafeFallSpeed = 580.0f;
inline constexpr float kPlayerUseReach = 64.0f;

// Drowning: a player whose eyes are under water has air for a while, then takes damage at
// intervals, a little more each time up to a cap; one breath at the surface gives it all back.
inline constexpr float kAirSeconds = 12.0f;
inline constexpr float kDrownInterval = 1.0f;      // seconds between two hurts
inline constexpr float kDrownFirstDamage = 2.0f;
inline constexpr float kDrownDamageStep = 1.0f;
inline constexpr float kDrownMaxDamage = 5.0f;

// A player sees others this far either side of its facing, bots and people alike.
inline constexpr float kHalfViewCone = 60.0f;
inline constexpr int kMaxPlayersInGame = 32;   // the engine's limit
// Hits of one frame from different sources that a human's client is told apart.
inline constexpr int kMaxHitsPerFrame = 4;

// Hidden-HUD bits.
enum : int { kHideWeapons = 0x1, kHideFlashlight = 0x2, kHideAll = 0x4, kHideHealth = 0x8 };

class CBasePlayer : public CBaseEntity {
public:
    CBasePlayer();
    ~CBasePlayer() override;

    void OnSpawn() override;
    void Precache() override;
    int TakeDamage(EntVars* inflictor, EntVars* attacker, float damage, int damageType) override;
    int TakeHealth(float amount, int damageType) override;
    void OnKilled(EntVars* attacker, int gib) override;
    bool IsPlayer() override { return true; }
    bool IsNetworkClient() override;
    int GetBloodColour() override { return kBloodRed; }

    // Every frame before the player moves (bots included): the framework's steps, then button
    // edges, the rules' per-player think, water, use, the death think while dying or dead.
    virtual void OnPreThink();
    // Every frame after the move: fall damage, weapons, weapon volume.
    virtual void PostThink();
    // The death think: dying -> dead -> respawnable -> respawn.
    void PlayerDeathThink();
    // The one step from dead to respawnable (`anyButton`: a button other than the score is
    // held). A player class that times its own respawn replaces it.
    virtual void MayBecomeRespawnable(bool anyButton);
    // The client update: refreshes the integer health copy (and tells a human client).
    void UpdateClientData();

    // ---- what a human's client learns of the others (player_view.cpp)
    // Another player in view: alive, drawn, within the view cone and in the line of sight,
    // the test a bot's view makes (without a bot's aim jitter).
    bool SeesPlayer(CBasePlayer* other);
    // A hit taken, told to a human's client at its next client update.
    void NoteHit(EntVars* inflictor, EntVars* attacker, float damage);
    // "InView" when the players in view changed, "Hit" for each hit taken.
    void SendHits();
    void SendInView();

    // ---- inventory
    bool HasWeapon(int id) const { return id > 0 && id < kMaxWeapons && m_rgpWeapons[id]; }
    bool HasNamedPlayerItem(const char* className) const;
    // Gives a weapon object to this player; false (and the weapon unchanged) when it already
    // carries one of that id.
    bool AddPlayerItem(CBasePlayerWeapon* weapon);
    // Takes a carried weapon away (the object stays with the caller).
    void RemovePlayerItem(CBasePlayerWeapon* weapon);
    void RemoveAllItems();
    // Drops every pointer to carried weapons without removing them (their entities are being
    // freed with the map).
    void ForgetItems();
    CBasePlayerWeapon* FindWeapon(const char* className) const;
    // Holsters the weapon in hand (it becomes the last one) and deploys `weapon`.
    void TakeInHand(CBasePlayerWeapon* weapon);
    // Adds carried ammunition within its limit; answers how much was taken (-1 unknown name).
    int GiveAmmo(int amount, const char* ammoName, int maxCarry);
    // Taken by touch: AddPlayerItem and GiveAmmo that tell a human's client what it took
    // ("WeapPickup", "AmmoPickup").
    bool PickUpWeapon(CBasePlayerWeapon* weapon);
    int PickUpAmmo(int amount, const char* ammoName, int maxCarry);
    // Tells a human's client that it took an item of this class ("ItemPickup").
    void AnnounceItem(const char* className);
    // Tells a human's client the weapons and their ammunition ("WeaponList"), so that it can
    // name the weapon and ammunition numbers of the other messages.
    void SendWeaponList();
    int AmmoInventory(int index) const;
    // Makes a new item of a class (weapons, ammunition, items) and gives it; false for a class
    // that is not an item.
    bool GiveNamedItem(const char* className);
    // Switches to a carried weapon by class name; answers false when it carries none.
    bool SelectItem(const char* className);
    void SelectLastItem();
    // Takes out the best carried weapon other than `not` (null: any).
    void SwitchToBestWeapon(CBasePlayerWeapon* exclude = nullptr);
    // Drops the named (or the active) weapon in a weapon box; false when there is none.
    bool DropPlayerItem(const char* className);
    // Packs every weapon and all ammunition into a weapon box where the player is.
    void PackDeadPlayerItems();

    // ---- state queries
    bool IsOnLadder() const { return pev->moveType == kMoveFly; }
    void EnableControl(bool enable);
    bool HasCamera() const { return m_pChaseCam != nullptr || m_pFreeCam != nullptr; }
    const char* TeamName() const { return m_szTeamName; }
    void SetTeamName(const char* team);
    // The client kill command: unless the next allowed suicide lies ahead, kills the player.
    void ClientKill();
    void Respawn();

    // ---- the parts of OnPreThink
    void UpdateButtons();
    void PlayerUse();
    void CheckFallDamage();
    // Air and drowning, by the water level the last move left.
    void WaterMove();
    void DecayWeaponVolume();
    void SelectSpawnSpot(Vec3* origin, Vec3* angles);
    Vec3 SpawnPlace(const Vec3& spot);
    bool IsClearPlace(const Vec3& at);
    bool FindPlaceBeside(const Vec3& spot, Vec3* place);

    // ---- the game's own members
    int m_iClientHealth = 0;      // the integer copy of health kept by the client update
    int m_iSentHealth = -1;       // what a network client was last told
    int m_iClientBattery = -1;
    int m_iClientClip = -2;
    int m_iClientWeapon = -1;
    int m_rgClientAmmo[kMaxAmmoSlots] = {};
    int m_afButtonLast = 0;
    int m_afButtonPressed = 0;    // newly pressed this frame
    int m_afButtonReleased = 0;
    int m_iHideHUD = 0;
    int m_iFOV = 90;
    int m_iWeaponVolume = 0;      // loudness of the last weapon sound, decaying
    int m_iDeaths = 0;            // the scoreboard's deaths
    int m_iRespawnFrames = 0;
    int m_rgAmmo[kMaxAmmoSlots] = {};
    CBasePlayerWeapon* m_rgpWeapons[kMaxWeapons] = {};
    CBasePlayerWeapon* m_pActiveItem = nullptr;
    CBasePlayerWeapon* m_pLastItem = nullptr;
    double m_flDeathTime = 0.0;
    double m_flDeathAnimationEnd = 0.0;
    double m_flNextSuicideTime = 0.0;
    float m_flFallVelocity = 0.0f;
    double m_flAirFinished = 0.0;   // when the air of a player under water runs out
    double m_flNextDrownTime = 0.0;
    float m_flDrownDamage = kDrownFirstDamage;   // the next hurt
    char m_szTeamName[kTeamNameLength] = {};
    bool m_bPutInServer = false;
    // The players in view as the client was last told, and the hits not told yet.
    struct SeenPlayer {
        int number, distance, bearing, elevation;
        bool operator==(const SeenPlayer&) const = default;
    };
    SeenPlayer m_rgSentInView[kMaxPlayersInGame] = {};
    int m_iSentInView = 0;
    struct TakenHit {
        int attacker;    // player number, 0: not a player
        int inflictor;   // entity index
        bool directed;   // came from a place (not the world, not the player itself)
        Vec3 from;
        float damage;
    };
    TakenHit m_rgHits[kMaxHitsPerFrame] = {};
    int m_iHits = 0;

    // ---- the framework's members of every player, in their order ----------------------------
    CChaseCam* m_pChaseCam;
    CFreeCam* m_pFreeCam;
    unsigned char m_bIsBot;
    int m_iStatKills;
    int m_iStatFriendlyKills;
    int m_iStatDeaths;
    int m_iStatSuicides;
    float m_flStatTimeMoving;
    float m_flStatTotalTime;
    unsigned char m_bStatRegistered;
    int m_iSentKills;
    int m_iSentFriendlyKills;
    int m_iSentDeaths;
    int m_iSentSuicides;
    int m_iShownMenu;
    CBotMenu* m_pBotMenu;
    // The framework's reports of a player (defined by the framework, called from its pre-think).
    void SendMonitorUpdate();
    void SendStatChanges();
    // ---- end of the framework's members ------------------------------------------------------
};

// The player of a client entity, attaching a plain CBasePlayer when it has none yet.
CBasePlayer* PlayerOfClient(Edict* e);
