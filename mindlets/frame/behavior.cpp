#include "mindlets/frame/behavior.h"

// m_iLastTime is read only after the first UpdateTime and m_iDeltaTime belongs to the derived
// class; both start at 0 here only so that nothing ever reads garbage.
CBehavior::CBehavior()
    : m_iRotate(0),
      m_iTranslate(0),
      m_iStrafe(0),
      m_iPitch(0),
      m_bShoot(false),
      m_bDuck(false),
      m_bJump(false),
      m_bSecondShoot(false),
      m_iWeapon(0),
      m_bReload(false),
      m_bUse(false),
#ifdef TREVIK_MINDLET_TEAM_BOARD
      m_iOwnPlayerNum(0),
#endif
      m_bHaveLastTime(false),
      m_iNow(0),
      m_iLastTime(0),
      m_iDeltaTime(0) {
#ifdef TREVIK_MINDLET_TEAM_BOARD
    // The rows the Plenwick bots write: bool rows being shot, sees an enemy, leader present;
    // int rows leader number and view yaw.
    TeamInitIntRows(2);
    TeamInitBoolRows(3);
#endif
}

CBehavior::~CBehavior() = default;

void CBehavior::UpdateTime() {
    if (m_bHaveLastTime) m_iDeltaTime = m_iNow - m_iLastTime;
    m_iLastTime = m_iNow;
    m_bHaveLastTime = true;
}
