// A Mindlet built on the frame like the shipped ones, for the frame's own tests: each Think
// prints a fixed set of signal lines (some from sensor answers) and sets every output to a
// distinct value, so the tests can see the print formats, the sensor forwarding, the time
// bookkeeping and which member each getter reads.
#include <cstring>

#include "mindlets/frame/mindlet.h"

namespace {

constexpr int kLongNameLength = 300;
char g_szLongName[kLongNameLength + 1];

class CPrinterBehavior : public CBehavior {
public:
    CPrinterBehavior() {
        m_iDeltaTime = 100;
        std::memset(g_szLongName, 'a', kLongNameLength);
        g_szLongName[kLongNameLength] = '\0';
    }

    void Think(int now) override {
        m_iNow = now;
        UpdateTime();
        PreThink();
        PrintInt("delta-time", m_iDeltaTime);
        PrintInt("nearest-teammate", -1);
        PrintFloat("speed", 2.5f);
        PrintBool("teammate-exists?", true);
        PrintBool("enemy-exists?", false);
        PrintFloat("bot-yaw", BOTEXP_GetYaw());
        PrintInt("ahead", BOTEXP_GetVisionDistance(-22.5f, 300));
        PrintBool("moving?", BOTEXP_IsMoving());
        PrintInt("own-number", BOTEXP_PlayerNum());
        PrintInt(g_szLongName, 7);
        SetRotate(-900);
        SetTranslate(-2);
        SetStrafe(1);
        SetPitch(300);
        SetShoot(true);
        SetDuck(false);
        SetJump(true);
        SetSecondShoot(true);
        SetWeapon(7);
        SetReload(false);
        SetUse(true);
        PostThink();
    }
};

CBehavior* NewPrinterBehavior() { return new CPrinterBehavior; }

}  // namespace

const MindletDefinition g_Mindlet = {NewPrinterBehavior, kSensorBindingOrder, kSensorsPlenwick,
                                     kNoModDllTextWithHint};
