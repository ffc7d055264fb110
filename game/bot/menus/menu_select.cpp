// A player's answer to its menu: the next menu, or a bot command line run as that player's.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/bot/bot_command.h"
#include "game/bot/menus/bot_menu.h"
#include "game/bot/utilities.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

namespace {

bool Is(const char* word, const char* expected) { return std::strcmp(word, expected) == 0; }

// The buffers the lines are formed in; every line the menus' own entries give fits.
constexpr size_t kShortLine = 100;
constexpr size_t kLine = 500;

// Forms a line in a buffer of `size` bytes and runs it as the player's; a line that would not
// fit is not run at all rather than cut.
__attribute__((format(printf, 3, 4))) void RunLine(CBasePlayer* player, size_t size, const char* format, ...) {
    char line[kLine];
    if (size > sizeof line) size = sizeof line;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, size, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= size) return;
    BotCommand(player, line);
}

// The three steps of every opening: a new menu of that id, its entries, the first page.
void OpenMenu(CBasePlayer* player, int id) {
    NewBotMenu(player, id, g_rgszMenuTitles[id], kMenuPerPage);
    CBotMenu* menu = player->m_pBotMenu;
    switch (id) {
        case MENU_MAIN: FillMainMenu(menu); break;
        case MENU_WHICH_BOT:
        case MENU_REMOVE_BOT: FillBotList(menu); break;
        case MENU_BOT_COMMAND: FillBotCommands(menu); break;
        case MENU_LOAD_MINDLET: FillMindletList(menu); break;
        case MENU_FOLLOW:
            if (player->m_pChaseCam) menu->AddItem("Stop using the chase cam", "off");
            FillPlayerList(menu, player);
            break;
        case MENU_SKILL_ALL:
        case MENU_SKILL_BOT: FillSkillLevels(menu); break;
        default: break;
    }
    menu->Show(player);
}

void MainMenu(CBasePlayer* player, const char* w) {
    if (Is(w, "addbot")) BotCommand(player, "bot add");
    else if (Is(w, "remove")) OpenMenu(player, MENU_REMOVE_BOT);
    else if (Is(w, "command")) OpenMenu(player, MENU_WHICH_BOT);
    else if (Is(w, "pause")) BotCommand(player, "bot pause on");
    else if (Is(w, "unpause")) BotCommand(player, "bot pause off");
    else if (Is(w, "debug")) BotCommand(player, "bot debug on");
    else if (Is(w, "nodebug")) BotCommand(player, "bot debug off");
    else if (Is(w, "chasecam")) OpenMenu(player, MENU_FOLLOW);
    else if (Is(w, "freecam")) BotCommand(player, player->m_pFreeCam ? "bot freecam off" : "bot freecam on");
    else if (Is(w, "skill")) OpenMenu(player, MENU_SKILL_ALL);
}

void BotCommandMenu(CBasePlayer* player, const char* w) {
    if (Is(w, "loaddll")) {
        OpenMenu(player, MENU_LOAD_MINDLET);
    } else if (Is(w, "pause") || Is(w, "debug")) {
        RunLine(player, kLine, "bot %d %s", g_iMenuBot, w);
    } else if (Is(w, "skill")) {
        OpenMenu(player, MENU_SKILL_BOT);
    }
}

}  // namespace

void BotMenuSelect(CBasePlayer* player, int selection) {
    if (!player || !player->m_pBotMenu) return;
    CBotMenu* menu = player->m_pBotMenu;
    const int shown = player->m_iShownMenu;
    if (selection == kMenuMoreSelection) {
        if (shown >= MENU_MAIN && shown <= MENU_FOLLOW) {
            menu->NextPage();
            menu->Show(player);
        }
        return;
    }
    const char* command = menu->GetCommand(selection);
    if (command == kInvalidMenuSelection) return;
    // The word outlives the menu that the next opening frees.
    char w[kMenuTextChars + 1];
    CopyText(w, command);

    switch (shown) {
        case MENU_MAIN:
            MainMenu(player, w);
            break;
        case MENU_WHICH_BOT:
            g_iMenuBot = ReadDecimal(w);
            OpenMenu(player, MENU_BOT_COMMAND);
            break;
        case MENU_BOT_COMMAND:
            BotCommandMenu(player, w);
            break;
        case MENU_LOAD_MINDLET:
            RunLine(player, kLine, "bot %d dll %s", g_iMenuBot, w);
            break;
        case MENU_REMOVE_BOT:
            RunLine(player, kShortLine, "bot remove %s", w);
            break;
        case MENU_FOLLOW:
            if (Is(w, "off")) {
                BotCommand(player, "bot chasecam off");
            } else {
                RunLine(player, kLine, "bot chasecam %d", ReadDecimal(w));
            }
            break;
        case MENU_SKILL_ALL:
            RunLine(player, kShortLine, "bot all skill %s", w);
            break;
        case MENU_SKILL_BOT:
            RunLine(player, kShortLine, "bot %d skill %s", g_iMenuBot, w);
            break;
        default:
            break;
    }
}
