// The game rules: deathmatch, and team play derived from it. One rules object exists while a
// map runs, chosen by mp_teamplay when the map starts; g_pGameRules points at it.
#pragma once

#include <cstddef>

#include "abi/engine.h"

class CBaseEntity;
class CBasePlayer;

// Relations of two players.
enum : int { kGrNotTeammate = 0, kGrTeammate = 1, kGrEnemy = 2, kGrAlly = 3, kGrNeutral = 4 };

inline constexpr float kIntermissionTime = 5.0f;   // seconds between the end and the next map
inline constexpr float kItemRespawnTime = 20.0f;
inline constexpr float kWeaponRespawnTime = 20.0f;
inline constexpr float kChargerRechargeTime = 60.0f;
inline constexpr float kWeaponBoxLifetime = 120.0f;
inline constexpr int kMaxTeams = 32;

class CDeathmatchRules {
public:
    CDeathmatchRules();
    virtual ~CDeathmatchRules() = default;

    // Once per frame.
    virtual void Think();
    virtual bool IsTeamplay() { return false; }
    virtual const char* GetGameDescription() { return "Deathmatch"; }

    // ---- clients
    // Connection of a client; false refuses it with `rejectReason` (128 characters).
    virtual bool ClientConnected(Edict* e, const char* name, const char* address,
                                 char rejectReason[128]);
    virtual void ClientDisconnected(Edict* e);
    virtual void ClientUserInfoChanged(CBasePlayer* player, char* infoBuffer);
    // The rules' own client commands; false for a command they do not take.
    virtual bool ClientCommand(CBasePlayer* player, const char* command);

    // ---- players
    virtual void PlayerSpawn(CBasePlayer* player);   // the last step of a player's spawn
    virtual void PlayerThink(CBasePlayer* player);
    virtual bool PlayerCanRespawn(CBasePlayer* player);
    virtual bool PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker);
    virtual float PlayerFallDamage(CBasePlayer* player);
    virtual bool CanHaveAmmo(CBasePlayer* player, const char* ammoName, int maxCarry);
    virtual bool CanHavePlayerItem(CBasePlayer* player, int weaponId);

    // ---- teams
    virtual const char* GetTeamName(CBaseEntity* entity);   // "" outside team play
    virtual int PlayerRelationship(CBaseEntity* a, CBaseEntity* b);
    virtual int PointsForKill(CBasePlayer* attacker, CBasePlayer* killed);

    // ---- a death: the handlers ----------------------------------------------------------------
    // The framework replaces these (their definitions here are weak); the defaults run the
    // steps below in their natural order.
    virtual void OnPlayerKilled(CBasePlayer* victim, EntVars* killer, EntVars* inflictor);
    virtual void OnDeathNotice(CBasePlayer* victim, EntVars* killer, EntVars* inflictor);

    // ---- a death: the steps ---------------------------------------------------------------------
    // Player-killed steps.
    void CountDeath(CBasePlayer* victim);                      // scoreboard deaths + 1
    void FireDeathTriggers(CBasePlayer* victim);               // targets of the victim
    void ChangeFragsForSuicide(CBasePlayer* victim);           // frags - 1
    void ChangeFragsForKill(CBasePlayer* killer, int points);  // frags + points
    void ChangeFragsForWorldKill(EntVars* killer);             // the killer entity's frags - 1
    void FireKillTriggers(CBasePlayer* killer, CBasePlayer* victim);
    // "ScoreInfo" to all: the victim's always (whoever the killer), a killer player's too.
    void SendScores(CBasePlayer* victim, CBasePlayer* killer);
    void FinishPlayerKilled(CBasePlayer* victim);              // the victim's satchels go
    // The killer player of the killer's variables, or null when it is no player.
    static CBasePlayer* KillerPlayer(EntVars* killer);
    // Death-notice steps.
    // The weapon name: "world" by default; for a client killer its active weapon's class when
    // the inflictor is the killer itself, else the inflictor's class; for other killers the
    // inflictor's class. A leading "weapon_", "monster_" or "func_" is cut off (one of them).
    static void DeathNoticeWeaponName(EntVars* killer, EntVars* inflictor, char* out,
                                      size_t size);
    // "DeathMsg" to all: killer index (0 for a killer that is not a client), victim index,
    // weapon name.
    static void SendDeathMsg(EntVars* killer, CBasePlayer* victim, const char* weapon);
    static void SendDeathMsg(int killerIndex, int victimIndex, const char* weapon);
    // "egon" -> "gluon gun", "gauss" -> "tau_cannon", and back.
    static void DisplayWeaponName(char* name, size_t size);
    static void TallyWeaponName(char* name, size_t size);
    // The game's log line of a death (on the server's standard output).
    void LogDeath(CBasePlayer* victim, EntVars* killer, const char* weapon);

    // ---- scores
    // "ScoreInfo" of one player (index, frags, deaths) to one client, or to all when `to` is null.
    static void SendScoreInfo(CBasePlayer* player, CBasePlayer* to);
    // A new map: every player's frags and deaths start at 0, and every client is told.
    void ResetScores();
    // A client that has just joined is told the scores of everyone present, its own included.
    static void SendAllScores(CBasePlayer* to);

    // ---- the end of a map
    void GoToIntermission();
    bool IsGameOver() const { return m_fGameOver; }
    // The map that follows this one: the next line of Trevik/mapcycle.txt after the current
    // map (the first when it is not listed), or the current map again when there is no cycle
    // (no file, or one that is not a regular file of at most 64 KiB).
    static void NextMapName(char* out, size_t size);

    bool m_fGameOver = false;
    double m_flIntermissionEnd = 0.0;
    double m_flMapStartTime = 0.0;
};

class CTeamplayRules : public CDeathmatchRules {
public:
    CTeamplayRules();

    void Think() override;
    bool IsTeamplay() override { return true; }
    const char* GetGameDescription() override { return "Team play"; }

    bool ClientConnected(Edict* e, const char* name, const char* address,
                         char rejectReason[128]) override;
    void ClientUserInfoChanged(CBasePlayer* player, char* infoBuffer) override;
    void PlayerSpawn(CBasePlayer* player) override;
    bool PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) override;
    bool ClientCommand(CBasePlayer* player, const char* command) override;

    const char* GetTeamName(CBaseEntity* entity) override;
    int PlayerRelationship(CBaseEntity* a, CBaseEntity* b) override;
    int PointsForKill(CBasePlayer* attacker, CBasePlayer* killed) override;

    // The platform's own: the deathmatch handler unless the death penalty is off, then a
    // recount of the teams.
    void OnPlayerKilled(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) override;
    // Replaced by the framework (weak here).
    void OnDeathNotice(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) override;

    bool DeathMessagesEnabled() const { return !m_bDisableDeathMessages; }
    // Puts a player in the team its model names (or, with a team list, in the smallest listed
    // team when its model is not listed).
    void AssignTeam(CBasePlayer* player);
    // Adds up the frags of each listed team.
    void RecountTeams();
    // Number of players in a team (ignoring case).
    int TeamSize(const char* team, CBasePlayer* except = nullptr);

    bool m_bDisableDeathMessages = false;
    bool m_bDisableDeathPenalty = false;
    // From mp_teamlist ("red;blue"), read when the map starts; empty: any model is a team.
    char m_szTeamList[kMaxTeams][16] = {};
    int m_iNumTeams = 0;
    int m_rgTeamFrags[kMaxTeams] = {};   // frags of each listed team, after each death
};

extern CDeathmatchRules* g_pGameRules;

// Makes the rules for a new map by mp_teamplay (deleting the previous ones).
CDeathmatchRules* InstallGameRules();
