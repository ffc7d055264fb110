// Inert: thinks without looking at anything and keeps every output at zero, so its bot
// stands still.
#include "mindlets/frame/mindlet.h"

namespace {

class CInertBehavior : public CBehavior {
public:
    CInertBehavior() { m_iDeltaTime = 100; }

    void Think(int now) override {
        m_iNow = now;
        UpdateTime();
        PreThink();
        SetRotate(0);
        SetTranslate(0);
        SetStrafe(0);
        SetPitch(0);
        SetShoot(false);
        SetDuck(false);
        SetJump(false);
        SetSecondShoot(false);
        SetWeapon(0);
        SetReload(false);
        // use is never set: it stays false from the constructor
        PostThink();
    }
};

CBehavior* NewInertBehavior() { return new CInertBehavior; }

}  // namespace

const MindletDefinition g_Mindlet = {NewInertBehavior, kSensorBindingOrder, kSensorsInert,
                                     kNoModDllText};
