// The frame driver and a living bot's think cycle.
#include <cmath>

#include "game/bot/bot.h"
#include "game/bot/perception/perception.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "game/modules/control_host.h"
#include "platform/game/framework_hooks.h"

// Gives every fake client its turn at the start of a frame, and defines what a bot does in one
// think cycle. A cycle first does upkeep, then takes a message and scans items, lets the Mindlet
// think, and turns the Mindlet's answers into movement and buttons. The engine move comes last
// because it consumes what the earlier steps left in the bot.
void FrameworkStartFrame() {
    // The bound is read again for every number: a bot added during the loop with a higher
    // number thinks in this same frame.
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = GetClientPlayer(i);
        if (player && (player->pev->flags & kFlFakeClient)) player->Think();
    }
}

void CBot::ThinkCycle() {
    AddPendingBots();
    SendMonitorUpdate();
    PollVoskControl();
    ExpireInfopoints();
    // A dead bot stops here: it still did the upkeep above, but it handles no message, runs no
    // Mindlet and makes no move below.
    if (HandleDeadState()) return;
    HandleMessage();
    ScanItems();

    const double now = GameTime();
    if (m_fMindletActive == 1 && m_bPaused == 0 && m_pfnMindletThink) {
        // Cleared before the Apply calls, so that a button pressed in the last cycle does not stay
        // down.
        pev->buttons = 0;
        g_pCurrentBot = this;
        const int t0 = MillisecondClock();
        ++g_uMindletThinks;
        // The Mindlet gets game time in whole milliseconds, rounded down: 12.3456 seconds becomes
        // 12345.
        m_pfnMindletThink(m_iMindletHandle, static_cast<int>(std::floor(now * 1000.0)));
        ++g_uMindletThinks;
        m_iThinkMsTotal += static_cast<int>(static_cast<unsigned>(MillisecondClock()) - static_cast<unsigned>(t0));
        m_iThinkCount += 1;
        const int slot = m_iMindletHandle;
        ApplyRotate(m_pfnGetRotate(slot));
        ApplyTranslate(m_pfnGetTranslate(slot));
        ApplyStrafe(m_pfnGetStrafe(slot));
        ApplyPitch(m_pfnGetPitch(slot));
        ApplyShoot(m_pfnGetShoot(slot));
        ApplyDuck(m_pfnGetDuck(slot));
        ApplyJump(m_pfnGetJump(slot));
        ApplySecondShoot(m_pfnGetSecondShoot(slot));
        ApplyWeapon(m_pfnGetWeapon(slot));
        ApplyReload(m_pfnGetReload(slot));
        ApplyUse(m_pfnGetUse(slot));
    } else {
        // A paused or inactive bot still goes through the engine move below, only with no input.
        m_flForwardMove = 0.0f;
        m_flSideMove = 0.0f;
        pev->buttons = 0;
    }

    UpdateDebugBeams();
    SendStatChanges();

    const double dt = now - m_flLastThinkTime;
    // Compare with the old origin before it is overwritten. A shift under one unit counts as
    // standing still.
    if ((pev->origin - m_vecLastOrigin).Length() >= 1.0f) m_flStatTimeMoving += static_cast<float>(dt);
    m_flStatTotalTime += static_cast<float>(dt);
    m_vecLastOrigin = pev->origin;
    m_flLastThinkTime = now;

    const Vec3 viewAngles = pev->viewAngles;
    const double frameMs = g_globals->frameTime * 1000.0;
    g_engine->RunPlayerMove(edict(), &viewAngles, m_flForwardMove, m_flSideMove, 0.0f,
                            static_cast<uint16_t>(pev->buttons), 0,
                            static_cast<uint8_t>(frameMs > 255.0 ? 255 : static_cast<int>(frameMs)));
}
