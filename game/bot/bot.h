// The bot: a player of the game whose client is a fake client and whose decisions come from
// its Mindlet. One CBot per bot, owned by the engine as the object of the bot's entity.
#pragma once

#include <cstdint>

#include "abi/mindlet.h"
#include "abi/vec3.h"
#include "game/bot/bot_types.h"
#include "platform/game/player.h"
#include "platform/os/library.h"

class CBeam;
struct CommandWords;

class CBot : public CBasePlayer {
public:
    CBot();
    ~CBot() override;

    void OnSpawn() override;
    void OnKilled(EntVars* attacker, int gib) override;
    int GetBloodColour() override { return kBloodRed; }
    bool IsNetworkClient() override { return false; }
    Vec3 GetGunOrigin() override { return pev->origin + pev->viewOffset; }

    // Think functions: alive, and dead.
    void ThinkCycle();
    void DeathThink();
    // Dead -> respawnable whenever the rules allow, buttons or not; the time of that change
    // starts the wait before the bot presses attack. The player's death think asks here too.
    void MayBecomeRespawnable(bool anyButton) override;
    // True when this cycle must stop: the bot is dead or has left the world.
    bool HandleDeadState();
    void SetActivity(int activity);

    // Vision beams.
    void UpdateDebugBeams();
    CBeam* CreateVisionBeam(int red, int green, int blue);
    void RemoveDebugBeams();
    // The map's entities are about to go: forget what points at them.
    void OnMapEnd();

    // ---- the Mindlet host: loading (mindlet_host.cpp), the outputs (output_appliers.cpp) and
    // the order handler (message_handler.cpp)
    bool LoadMindlet(const char* fileName);
    void UnloadMindlet();
    void ApplyRotate(int r);
    void ApplyTranslate(int t);
    void ApplyStrafe(int s);
    void ApplyPitch(int p);
    void ApplyShoot(unsigned char b);
    void ApplyDuck(unsigned char b);
    void ApplyJump(unsigned char b);
    void ApplySecondShoot(unsigned char b);
    void ApplyWeapon(int w);
    void ApplyReload(unsigned char b);
    void ApplyUse(unsigned char b);
    void HandleMessage();

    // ---- steps of the think cycle: the item scan (perception/items.cpp), the upkeep of the
    // points (perception/points.cpp)
    void ScanItems();
    void ExpireInfopoints();
    // ---- the reports to the modules (game/modules/player_reports.cpp)
    void SendMonitorUpdate();
    void SendStatChanges();

    // ---- what the sensor exports answer for this bot (sensor_exports.cpp)
    int GetHealth();
    float GetYaw();
    float GetPitch();
    bool IsMoving();
    int GetX();
    int GetY();
    int GetZ();

    // ---- what the bot perceives (perception/)
    // Vision rays (rays.cpp). A ray's offset is positive to the bot's left.
    int CastVisionRay(float yawOffset, int range, CBeam* beam);
    int CastVisionRayPitched(float yawOffset, float pitch, int range, CBeam* beam);
    int GetVisionDistance(float yawOffset, int range);
    int GetVisionDistanceWithPitch(float yawOffset, float pitch, int range);
    int VisionSweep(float centre, int range, int halfWidth, int step);
    int GetVisionSweepDistance(float centre, int range, int halfWidth, int step);
    int GetLeftDistance(int range);
    int GetRightDistance(int range);
    int GetCenterDistance(int range);
    // Directions, distances and line of sight to things (geometry.cpp). A yaw is positive when
    // the target lies to the bot's right, a pitch when it lies above the view.
    float YawToEntity(CBaseEntity* entity);
    float YawToPoint(const Vec3& point);
    float PitchToEntity(CBaseEntity* entity);
    float PitchToPoint(const Vec3& point);
    int DistanceToEntity(CBaseEntity* entity);
    int DistanceToPoint(const Vec3& point);
    bool CanSeeEntity(CBaseEntity* entity);
    bool CanSeePoint(const Vec3& point);
    // Players (other_players.cpp).
    float YawToPlayer(int player);
    float PitchToPlayer(int player);
    int DistanceToPlayer(int player);
    bool IsPlayerVisible(int player);
    int NearestVisEnemyNum();
    int NearestVisTeammateNum();
    bool IsFriend(int player);
    float YawToEnemySound();
    int DistanceToEnemySound();
    // Items (items.cpp) and weapons (weapon_knowledge.cpp).
    int NearestItem(int type);
    int NearestVisibleEntity(const CItemList& list);
    int NearestVisiblePosition(const CItemList& list);
    int NearestLadder(const CItemList& list);
    float YawToItem(int type, int index);
    int DistanceToItem(int type, int index);
    float PitchToItem(int type, int index);
    bool CanGetItem(int type, int index);
    int GetCurrentWeapon();
    bool PossessesGun(int weapon);
    int PrimaryAmmoInStock(int weapon);
    int SecondaryAmmoInStock(int weapon);
    int AmmoInClip();
    // Waypoints and infopoints (points.cpp, waypoint_files.cpp).
    float YawToWaypoint(int index);
    int DistanceToWaypoint(int index);
    float PitchToWaypoint(int index);
    int NearestWaypoint();
    float YawToInfopoint(int index, int type);
    int DistanceToInfopoint(int index, int type);
    int NearestInfopoint(int type);
    int NextIPToExpire(int type);
    float PitchToInfopoint(int type, int index);
    void AddWaypointHere();
    void AddInfopointHere(int type, int duration);
    void AddWaypoint(const Vec3& position, int value);
    void DeleteWaypoint(const Waypoint& waypoint);
    // `sender`: the player number of who gave the order, -1 for none; a player's order is
    // answered to everyone.
    void LoadWaypoints(const char* fileName, int sender);
    void ExportWaypoints(const char* fileName, int sender);
    void AddInfopoint(const Infopoint& infopoint);
    void DeleteInfopoint(const Infopoint& infopoint);
    // Live points whose beams went with the map get them back; a leaving bot gives its up.
    void RestorePointMarkers();
    void ReleasePointMarkers();
    // The comms blackboard (comms.cpp).
    void CommsSetInt(int slot, int value);
    void CommsSetFloat(int slot, float value);
    void CommsSetBool(int slot, bool value);
    int CommsGetInt(int player, int slot);
    float CommsGetFloat(int player, int slot);
    bool CommsGetBool(int player, int slot);

    // ---- the order handler's parts (message_handler.cpp)
    void HandleWaypointOrder(const CommandWords& words, int sender);
    void HandleInfopointOrder(const CommandWords& words, int sender);
    // Formats a reply into m_szMessageText (cut to fit, keeping its line end) and prints it.
    void PrintReply(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- the bot's data, in order
    unsigned char m_bPaused;
    int m_iPlayerNum;
    CItemList m_rgItemLists[ITEMTYPE_COUNT];
    uint16_t m_iSkill;
    float m_flNextJitterTime;
    Vec3 m_vecAimJitter;
    char m_szMindletName[256];
    Waypoint m_rgWaypoints[kMaxWaypoints];
    int m_iWaypointCount;
    Infopoint m_rgInfopoints[kMaxInfopoints];
    int m_iInfopointCount;
    unsigned char m_bUsesNewTurningValues;
    unsigned char m_bDebug;
    unsigned char m_bAutoDebug;
    // The Mindlet binding: the library, the instance slot, the bound entry points, the timing.
    trevik::os::LibraryHandle m_hMindlet;
    int m_iMindletHandle;
    MindletCreateFn m_pfnCreateMindlet;
    MindletRemoveFn m_pfnRemoveMindlet;
    MindletThinkFn m_pfnMindletThink;
    MindletGetIntFn m_pfnGetRotate;
    MindletGetIntFn m_pfnGetTranslate;
    MindletGetIntFn m_pfnGetStrafe;
    MindletGetIntFn m_pfnGetPitch;
    MindletGetBoolFn m_pfnGetShoot;
    MindletGetBoolFn m_pfnGetJump;
    MindletGetBoolFn m_pfnGetDuck;
    MindletGetBoolFn m_pfnGetSecondShoot;
    MindletGetIntFn m_pfnGetWeapon;
    MindletGetBoolFn m_pfnGetReload;
    MindletGetBoolFn m_pfnGetUse;
    int m_iThinkMsTotal;
    int m_iThinkCount;
    int m_iActivity;
    Vec3 m_vecLastOrigin;
    int m_fMindletActive;
    double m_flLastThinkTime;
    float m_flNextItemScan;
    float m_flSideMove;
    float m_flForwardMove;
    char m_szMessageText[256];
    unsigned char m_bCenterBeam;
    CBeam* m_pCenterBeam;
    unsigned char m_bRightBeam;
    CBeam* m_pRightBeam;
    unsigned char m_bLeftBeam;
    CBeam* m_pLeftBeam;
};

// Bots created so far, bots still to add, game time of the last paced add. Visible outside
// the library so that tests running the real server can read and reset them.
extern int g_iBotCounter __attribute__((visibility("default")));
extern int g_iPendingBots __attribute__((visibility("default")));
extern double g_flLastBotAdd __attribute__((visibility("default")));
// The bot whose Mindlet is thinking (visible so that in-process tests can choose it).
extern CBot* g_pCurrentBot __attribute__((visibility("default")));

// Creates one bot now; answers the new bot count, or 0 when no bot could be made.
int CreateBot();
// At most one pending bot, 0.25 s of game time after the previous paced add.
void AddPendingBots();
// No more bots pending than there are free player slots.
void LimitPendingBots();
CBot* FirstBot();
// The player number of that player object; MaxClients() + 1 for none.
int PlayerNumberOf(CBaseEntity* entity);
void KickBot(int playerNum);

// The player object of a client slot (a plain player is attached when it has none).
CBasePlayer* GetClientPlayer(int index);

// Exactly the client flag and the fake-client flag.
inline constexpr int kBotSpawnFlags = kFlClient | kFlFakeClient;
