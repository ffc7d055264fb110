// The base of every Mindlet behaviour: the eleven outputs the export layer hands to the game
// library, and the think-time bookkeeping in milliseconds of game time. Plenwick's build
// (TREVIK_MINDLET_TEAM_BOARD) also holds the bot's own player number and reaches the team
// board through it.
#pragma once

#ifdef TREVIK_MINDLET_TEAM_BOARD
#include "mindlets/plenwick/team_board.h"
#endif

class CBehavior {
public:
    CBehavior();
    virtual ~CBehavior();
    CBehavior(const CBehavior&) = delete;
    CBehavior& operator=(const CBehavior&) = delete;

    // One pass: store now in m_iNow, UpdateTime, PreThink, the work, the setters, PostThink.
    virtual void Think(int now) = 0;

    void UpdateTime();
    void PreThink() {}
    void PostThink() {}

    void SetRotate(int value) { m_iRotate = value; }
    void SetTranslate(int value) { m_iTranslate = value; }
    void SetStrafe(int value) { m_iStrafe = value; }
    void SetPitch(int value) { m_iPitch = value; }
    void SetShoot(bool value) { m_bShoot = value; }
    void SetDuck(bool value) { m_bDuck = value; }
    void SetJump(bool value) { m_bJump = value; }
    void SetSecondShoot(bool value) { m_bSecondShoot = value; }
    void SetWeapon(int value) { m_iWeapon = value; }
    void SetReload(bool value) { m_bReload = value; }
    void SetUse(bool value) { m_bUse = value; }

#ifdef TREVIK_MINDLET_TEAM_BOARD
    // The team board: forwards to the board's own operations ...
    void TeamInitIntRow(int row) { m_TeamBoard.InitIntRow(row); }
    void TeamInitIntRow2(int row) { m_TeamBoard.InitIntRow2(row); }
    void TeamInitBoolRow(int row) { m_TeamBoard.InitBoolRow(row); }
    void TeamInitIntRows(int count) { m_TeamBoard.InitIntRows(count); }
    void TeamInitIntRows2(int count) { m_TeamBoard.InitIntRows2(count); }
    void TeamInitBoolRows(int count) { m_TeamBoard.InitBoolRows(count); }
    void TeamInitAllRows() { m_TeamBoard.InitAllRows(); }
    int* TeamGetIntRow(int row) { return m_TeamBoard.GetIntRow(row); }
    int* TeamGetIntRow2(int row) { return m_TeamBoard.GetIntRow2(row); }
    bool* TeamGetBoolRow(int row) { return m_TeamBoard.GetBoolRow(row); }
    void TeamSetInt(int player, int row, int value) { m_TeamBoard.SetInt(player, row, value); }
    void TeamSetInt2(int player, int row, int value) { m_TeamBoard.SetInt2(player, row, value); }
    void TeamSetBool(int player, int row, bool value) { m_TeamBoard.SetBool(player, row, value); }
    void TeamSetMembers(unsigned mask) { m_TeamBoard.SetMembers(mask); }
    unsigned TeamGetMembers() const { return m_TeamBoard.GetMembers(); }
    bool TeamIsMember(int player) const { return m_TeamBoard.IsMember(player); }
    int TeamRank(int player) const { return m_TeamBoard.Rank(player); }
    void TeamAddMember(int player) { m_TeamBoard.AddMember(player); }
    int TeamCountMembers() const { return m_TeamBoard.CountMembers(); }
    int TeamLeadingRunPlusTwo() const { return m_TeamBoard.LeadingRunPlusTwo(); }

    // ... and queries over the members, scanning player numbers 0..31 upward.
    int TeamGetInt(int row, int player) const { return m_TeamBoard.GetInt(player, row); }
    bool TeamGetBool(int row, int player) const { return m_TeamBoard.GetBool(player, row); }
    // No member has a true cell in the bool row (also with no members).
    bool TeamAllFalse(int row) const;
    bool TeamAnyTrue(int row) const;
    // Members whose cell of the int row equals this bot's own cell of it.
    int TeamCountSameInt(int row) const;
    // The lowest member with a true cell in the bool row, else -1.
    int TeamFirstTrue(int row) const;
    // Members whose int row cell equals value and whose "leader-exists?" cell holds.
    int TeamCountIntWithFlag(int row, int value) const;
    // The lowest member that follows this bot, has its leader present and is being shot or
    // sees an enemy; 0 when there is none.
    int TeamFirstFightingFollower() const;
#endif

    // Outputs; they keep their values until a setter changes them.
    int m_iRotate;       // turn rate, tenths of a degree per second
    int m_iTranslate;    // forward level -2..2
    int m_iStrafe;       // side level -2..2
    int m_iPitch;        // pitch rate, tenths of a degree per second
    bool m_bShoot;
    bool m_bDuck;
    bool m_bJump;
    bool m_bSecondShoot;
    int m_iWeapon;       // weapon number; -1 or 0 keeps the weapon
    bool m_bReload;
    bool m_bUse;

#ifdef TREVIK_MINDLET_TEAM_BOARD
    CTeamBoard m_TeamBoard;  // no data of its own; constructing it wipes the shared board
    int m_iOwnPlayerNum;     // set by every pass
#endif

    bool m_bHaveLastTime;  // a previous pass exists
    int m_iNow;            // this pass, ms
    int m_iLastTime;       // the previous pass, ms
    int m_iDeltaTime;      // ms between the last two passes; derived classes give the first value
};
