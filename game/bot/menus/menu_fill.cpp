// The entries of each menu.
#include <cstdio>
#include <string>
#include <vector>

#include "game/bot/bot.h"
#include "game/bot/menus/bot_menu.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "platform/os/files.h"

// Adds the label and command word pairs that make up a menu; the word is what BotMenuSelect gets
// back for the chosen entry. Fixed words are compared there as text, while list entries carry a
// player number or file name that goes into a bot command line. A word changed here must therefore
// change there too. FillBotCommands also depends on g_iMenuBot, which the bot list's answer sets
// before that menu opens.
void FillMainMenu(CBotMenu* menu) {
    menu->AddItem("Add a bot", "addbot");
    menu->AddItem("Command a bot", "command");
    // The first bot's state names the entries for all bots.
    if (CBot* first = FirstBot()) {
        if (first->m_bPaused)
            menu->AddItem("Unpause all bots", "unpause");
        else
            menu->AddItem("Pause all bots", "pause");
        if (first->m_bDebug)
            menu->AddItem("Stop debugging all bots", "nodebug");
        else
            menu->AddItem("Start debugging all bots", "debug");
    }
    menu->AddItem("Set bot skill level", "skill");
    menu->AddItem("Use the free camera", "freecam");
    menu->AddItem("Use the chase camera", "chasecam");
    menu->AddItem("Remove a bot", "remove");
}

void FillBotList(CBotMenu* menu) {
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (!player || !player->m_bIsBot) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%d", i);
        menu->AddItem(player->pev->netName, number);
    }
}

void FillPlayerList(CBotMenu* menu, CBasePlayer* requester) {
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        // An empty slot, the player who asked and a player whose takeDamage is exactly 0 get no
        // entry.
        if (!player || player == requester || player->pev->takeDamage == 0.0f) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%d", i);
        menu->AddItem(player->pev->netName, number);
    }
}

void FillBotCommands(CBotMenu* menu) {
    // The chosen bot may have left, or the number never named one: then the labels that
    // follow its state read as for a bot that is neither paused nor debugged.
    const CBot* bot = BotByNumber(g_iMenuBot);
    const bool paused = bot && bot->m_bPaused;
    const bool debug = bot && bot->m_bDebug;
    menu->AddItem("Load a behavior DLL", "loaddll");
    // The word stays "pause" under both labels: it is sent as "bot 3 pause" with no on or off,
    // which the bot takes as a toggle. The label shows the state at opening, so a change made
    // before the choice reverses its effect.
    menu->AddItem(paused ? "Unpause the bot" : "Pause the bot", "pause");
    menu->AddItem(debug ? "Stop debugging the bot" : "Start debugging the bot", "debug");
    menu->AddItem("Set skill level", "skill");
}

void FillSkillLevels(CBotMenu* menu) {
    static const char* const kLevels[][2] = {
        {"100 - Best", "100"}, {"80", "80"}, {"60", "60"}, {"50", "50"},
        {"40", "40"},          {"20", "20"}, {"0 - Worst", "0"},
    };
    for (const auto& level : kLevels) menu->AddItem(level[0], level[1]);
}

void FillMindletList(CBotMenu* menu) {
    char folder[kModPathSize];
    // Without a path the menu gets no entries, but OpenMenu still shows it.
    if (!MakeModPath(folder, "dlls/behavior_dlls/")) return;
    for (const std::string& name : trevik::os::FindFiles(folder, "*.so"))
        menu->AddItem(name.c_str(), name.c_str());
}
