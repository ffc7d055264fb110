// The base of every Mindlet behaviour: the eleven outputs the export layer hands to the game
// library, and the think-time bookkeeping in milliseconds of game time.
#pragma once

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

    bool m_bHaveLastTime;  // a previous pass exists
    int m_iNow;            // this pass, ms
    int m_iLastTime;       // the previous pass, ms
    int m_iDeltaTime;      // ms between the last two passes; derived classes give the first value
};
