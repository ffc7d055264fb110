// Client commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/game/client.h"
#include "platform/game/framework_hooks.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

namespace {

// Carries out the command lines clients send and relays their chat. OnClientCommand compares the
// first word with one command after another, asks the framework partway and the game rules last,
// and reports what nobody took as unknown. HostSay builds one line from the engine's current
// command arguments, sends it to the chosen players and prints it on the server.
constexpr size_t kMaxSayText = 190;

bool CheatsOn() { return g_engine->CvarGetFloat("sv_cheats") != 0.0f; }

void SendSay(CBasePlayer* to, int sender, const char* text) {
    g_engine->MessageBegin(kMsgOne, g_msgSayText, nullptr, to->edict());
    g_engine->WriteByte(sender);
    g_engine->WriteString(text);
    g_engine->MessageEnd();
}

}  // namespace

void HostSay(CBasePlayer* player, bool teamOnly) {
    const char* args = g_engine->CmdArgs();
    if (!args) return;
    char said[kMaxSayText + 1];
    CopyText(said, args);
    // A line typed as say "hello there" arrives with its quotes.
    size_t n = std::strlen(said);
    char* body = said;
    // The length test keeps a lone quote from counting as both opening and closing. For "hi" with
    // its quotes n is 4: index 3 becomes the terminator and body starts at index 1, leaving hi.
    if (n >= 2 && said[0] == '"' && said[n - 1] == '"') {
        said[n - 1] = '\0';
        body = said + 1;
    }
    if (!*body) return;
    char line[kMaxSayText + 64];
    std::snprintf(line, sizeof line, teamOnly ? "(TEAM) %s: %s\n" : "%s: %s\n",
                  player->pev->netName, body);
    // Only the filter depends on teamplay, not the (TEAM) prefix: without teamplay rules say_team
    // reaches the same players as say.
    const bool team = teamOnly && g_pGameRules && g_pGameRules->IsTeamplay();
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        CBasePlayer* other = PlayerByIndex(i);
        if (!other || !other->IsNetworkClient()) continue;
        if (team && g_pGameRules->PlayerRelationship(player, other) != kGrTeammate) continue;
        SendSay(other, player->entindex(), line);
    }
    g_engine->ServerPrint(line);
}

// The order of the branches is the precedence: say, give and drop never reach the framework, while
// fov, use and the weapon commands run only when it declines.
void OnClientCommand(Edict* e) {
    CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e));
    if (!player) return;   // not spawned yet: the command is ignored
    const char* command = g_engine->CmdArgv(0);
    const char* arg1 = g_engine->CmdArgv(1);
    if (std::strcmp(command, "say") == 0) {
        HostSay(player, false);
    } else if (std::strcmp(command, "say_team") == 0) {
        HostSay(player, true);
    } else if (std::strcmp(command, "give") == 0) {
        if (!CheatsOn()) {
            ClientConsolePrint(player, "\"give\" needs sv_cheats 1\n");
        } else if (!*arg1) {
            ClientConsolePrint(player, "Usage: give <item class>\n");
        } else if (!player->GiveNamedItem(arg1)) {
            ClientConsolePrint(player, FormatStatic("Unknown item \"%.64s\"\n", arg1));
        }
    } else if (std::strcmp(command, "drop") == 0) {
        if (!player->DropPlayerItem(arg1)) {
            if (*arg1)
                ClientConsolePrint(player, FormatStatic("You carry no \"%.64s\"\n", arg1));
            else
                ClientConsolePrint(player, "You have no weapon to drop\n");
        }
    } else if (FrameworkClientCommand(player, command)) {
        // taken by the framework
    } else if (std::strcmp(command, "fov") == 0) {
        if (g_engine->CmdArgc() > 1) {
            int fov = std::atoi(arg1);
            // atoi gives 0 for text that is no number, so "fov abc" and "fov 200" both set 90,
            // while 1 to 179 are kept.
            player->m_iFOV = (fov < 1 || fov > 179) ? 90 : fov;
        } else {
            ClientConsolePrint(player, FormatStatic("\"fov\" is \"%d\"\n", player->m_iFOV));
        }
    } else if (std::strcmp(command, "use") == 0) {
        player->SelectItem(arg1);
    } else if (std::strncmp(command, "weapon_", 7) == 0) {
        // Here the command word itself is the item name, so arg1 plays no part.
        player->SelectItem(command);
    } else if (std::strcmp(command, "lastinv") == 0) {
        player->SelectLastItem();
    } else if (g_pGameRules && g_pGameRules->ClientCommand(player, command)) {
        // taken by the game rules
    } else {
        ClientPrint(player, kHudConsole, FormatStatic("Unknown a: %s\n", command));
    }
}
