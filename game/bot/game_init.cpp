// The framework's steps of the game's initialisation: the "bot" server command and the
// bot-name list.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/bot/bot_command.h"
#include "game/bot/bot_names.h"
#include "game/bot/utilities.h"
#include "platform/game/cbase.h"
#include "platform/game/framework_hooks.h"
#include "platform/game/game_random.h"
#include "platform/os/msgbox.h"

namespace {

void BotServerCommand() {
    // No player stands behind an order from the server console, so null goes where
    // FrameworkClientCommand passes the client.
    BotCommandFromEngineWords(nullptr);
}

}  // namespace

void LoadBotNames() {
    // Emptied before the read, so a file that can't be opened leaves no names rather than those of
    // an earlier load.
    g_BotNames.clear();
    char path[kModPathSize];
    MakeModPath(path, "bot_names.txt");
    std::vector<BotName> names;
    bool cut = false;
    if (!ReadBotNameFile(path, names, &cut)) {
        trevik::os::MessageBox("Could not open the file bot_names.txt", "Tolen's Debug Message");
        return;
    }
    if (cut) {
        // The 96 extra bytes hold the fixed words of the message, about 70 characters, after the
        // longest path.
        char text[kModPathSize + 96];
        std::snprintf(text, sizeof text, "%s: only its first 10000 names (1 MiB) are read; the rest is ignored\n", path);
        PrintToAll(text);
    }
    g_BotNames = std::move(names);
    // Seeding must come before the shuffle, which draws from GameRandom; loads within the same
    // second get the same seed.
    GameRandomSeed(static_cast<uint32_t>(std::time(nullptr)));
    ShuffleBotNames(g_BotNames, GameRandom);
}

void FrameworkGameInit() {
    if (g_engine->IsDedicatedServer()) {
        g_engine->AddServerCommand("bot", BotServerCommand);
        g_bBotServerCommandRegistered = true;
    }
    LoadBotNames();
}
