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
      m_bHaveLastTime(false),
      m_iNow(0),
      m_iLastTime(0),
      m_iDeltaTime(0) {}

CBehavior::~CBehavior() = default;

void CBehavior::UpdateTime() {
    if (m_bHaveLastTime) m_iDeltaTime = m_iNow - m_iLastTime;
    m_iLastTime = m_iNow;
    m_bHaveLastTime = true;
}
