// The framework's client commands ("addbot", "observer", "bot", "menuselect") and its steps
// of a client's disconnect, the client precache, the player pre-think and the map's end and
// start.
#include <cstdio>
#include <cstring>

#include "game/bot/bot.h"
#include "game/bot/bot_command.h"
#include "game/bot/cameras/cameras.h"
#include "game/bot/menus/bot_menu.h"
#include "game/bot/perception/markers.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "game/modules/player_reports.h"
#include "platform/game/framework_hooks.h"
#include "platform/game/util.h"

int g_iObserver = 0;

bool FrameworkClientCommand(CBasePlayer* player, const char* command) {
    char text[64];
    if (std::strcmp(command, "addbot") == 0) {
        CreateBot();
    } else if (std::strcmp(command, "observer") == 0) {
        if (g_engine->CmdArgc() > 1) {
            g_iObserver = ReadDecimal(g_engine->CmdArgv(1));
            std::snprintf(text, sizeof text, "observer set to %d\n", g_iObserver);
        } else {
            std::snprintf(text, sizeof text, "observer is %d\n", g_iObserver);
        }
        ClientConsolePrint(player, text);
    } else if (std::strcmp(command, "bot") == 0) {
        BotCommandFromEngineWords(player);
    } else if (std::strcmp(command, "menuselect") == 0) {
        if (g_engine->CmdArgc() > 1) BotMenuSelect(player, ReadDecimal(g_engine->CmdArgv(1)));
    } else {
        return false;
    }
    return true;
}

void FrameworkClientDisconnect(CBasePlayer* player) {
    if (player->m_pFreeCam) player->m_pFreeCam->Stop();
    if (player->m_pChaseCam) player->m_pChaseCam->Stop();
}

void FrameworkClientPrecache() {
    g_engine->PrecacheModel("sprites/laserbeam.spr");
    PrecacheOtherEntity("entity_chasecam");
    g_engine->PrecacheModel("models/mechgibs.mdl");
}

void FrameworkPlayerPreThink(CBasePlayer* player) {
    ReportPlayerPreThink(player);
}

void FrameworkPlayerDestroyed(CBasePlayer* player) {
    FreeBotMenu(player);
}

void FrameworkServerDeactivate() {
    // The cameras are freed with the map; their viewers must not go on pointing at them.
    StopAllCameras();
    for (int i = 1; i <= MaxClients(); ++i)
        if (CBot* bot = BotByNumber(i)) bot->OnMapEnd();
    ForgetPointMarkers();
}

void FrameworkServerActivate() {
    RestoreAllPointMarkers();
}
