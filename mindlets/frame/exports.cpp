// The exports the game library binds, and the instance table behind them. One loaded library
// serves every bot that runs it; each bot owns one slot and passes it with every call.
#include <type_traits>

#include "abi/mindlet.h"
#include "mindlets/frame/mindlet.h"

namespace {

constexpr int kMaxBehaviors = 32;

CBehavior* g_rgpBehaviors[kMaxBehaviors];
unsigned char g_bBehaviorsReady = 0;

bool IsValidIndex(int slot) {
    return slot >= 0 && slot < kMaxBehaviors && g_rgpBehaviors[slot] != nullptr;
}

}  // namespace

TREVIK_MINDLET_EXPORT int CreateMindlet(void) {
    if (!g_bBehaviorsReady) {
        for (CBehavior*& slot : g_rgpBehaviors) slot = nullptr;
        g_bBehaviorsReady = 1;
    }
    for (int slot = 0; slot < kMaxBehaviors; ++slot) {
        if (g_rgpBehaviors[slot]) continue;
        // An instance that cannot be made is reported like a full table.
        try {
            g_rgpBehaviors[slot] = g_Mindlet.create();
        } catch (...) {
            return -1;
        }
        return g_rgpBehaviors[slot] ? slot : -1;
    }
    return -1;
}

TREVIK_MINDLET_EXPORT void RemoveMindlet(int slot) {
    if (!IsValidIndex(slot)) return;
    delete g_rgpBehaviors[slot];
    g_rgpBehaviors[slot] = nullptr;
}

TREVIK_MINDLET_EXPORT void Think(int slot, int now) {
    if (IsValidIndex(slot)) g_rgpBehaviors[slot]->Think(now);
}

TREVIK_MINDLET_EXPORT int GetRotate(int slot) {
    return IsValidIndex(slot) ? g_rgpBehaviors[slot]->m_iRotate : 0;
}
TREVIK_MINDLET_EXPORT int GetTranslate(int slot) {
    return IsValidIndex(slot) ? g_rgpBehaviors[slot]->m_iTranslate : 0;
}
TREVIK_MINDLET_EXPORT int GetStrafe(int slot) {
    return IsValidIndex(slot) ? g_rgpBehaviors[slot]->m_iStrafe : 0;
}
TREVIK_MINDLET_EXPORT int GetPitch(int slot) {
    return IsValidIndex(slot) ? g_rgpBehaviors[slot]->m_iPitch : 0;
}
TREVIK_MINDLET_EXPORT unsigned char GetShoot(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bShoot;
}
TREVIK_MINDLET_EXPORT unsigned char GetDuck(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bDuck;
}
TREVIK_MINDLET_EXPORT unsigned char GetJump(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bJump;
}
TREVIK_MINDLET_EXPORT unsigned char GetSecondShoot(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bSecondShoot;
}
TREVIK_MINDLET_EXPORT int GetWeapon(int slot) {
    return IsValidIndex(slot) ? g_rgpBehaviors[slot]->m_iWeapon : 0;
}
TREVIK_MINDLET_EXPORT unsigned char GetReload(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bReload;
}
TREVIK_MINDLET_EXPORT unsigned char GetUse(int slot) {
    return IsValidIndex(slot) && g_rgpBehaviors[slot]->m_bUse;
}

// The loader's initialisation hook: a Mindlet that cannot reach its sensors refuses to load.
TREVIK_MINDLET_EXPORT int LibraryAttach(void) {
    return BindSensorExports(g_Mindlet.sensors, g_Mindlet.sensorCount, g_Mindlet.missingGameText)
               ? 0
               : 1;
}

// Before the last release: instances a host left behind go with the library, and so does the
// reference to the game library.
TREVIK_MINDLET_EXPORT void LibraryDetach(void) {
    for (CBehavior*& slot : g_rgpBehaviors) {
        delete slot;
        slot = nullptr;
    }
    g_bBehaviorsReady = 0;
    ReleaseSensorExports();
}

static_assert(std::is_same_v<decltype(&CreateMindlet), MindletCreateFn>);
static_assert(std::is_same_v<decltype(&RemoveMindlet), MindletRemoveFn>);
static_assert(std::is_same_v<decltype(&Think), MindletThinkFn>);
static_assert(std::is_same_v<decltype(&GetRotate), MindletGetIntFn>);
static_assert(std::is_same_v<decltype(&GetWeapon), MindletGetIntFn>);
static_assert(std::is_same_v<decltype(&GetShoot), MindletGetBoolFn>);
static_assert(std::is_same_v<decltype(&GetUse), MindletGetBoolFn>);
