/*
 * Turns one line of text into bot actions. BotCommand splits the line into words on its own stack
 * and picks a handler by the second word. Some handlers act at once, such as adding a bot, opening
 * a menu or starting a camera, while orders meant for bots are checked, packed and left in
 * g_BotMessageQueue for each target to take later. A tournament issues further lines through
 * BotCommand itself, so handlers can be re-entered while the outer line's words are still in use.
 */
#include "game/bot/bot_command.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/bot/bot.h"
#include "game/bot/bot_messages.h"
#include "game/bot/bot_names.h"
#include "game/bot/cameras/cameras.h"
#include "game/bot/menus/bot_menu.h"
#include "game/bot/players.h"
#include "game/bot/tournament/tournament.h"
#include "game/bot/utilities.h"
#include "platform/game/cbase.h"

bool g_bBotServerCommandRegistered = false;

namespace {

constexpr char kUnrecognized[] = "Unrecognized command.";

// The comparison is exact and case-sensitive, so "Add" or "ON" does not match its lower-case form.
bool Is(const char* word, const char* expected) {
    return std::strcmp(word, expected) == 0;
}

// Joins words with single blanks into dest ("*none*" for no word); false when it does not fit.
bool JoinWords(const char* const* words, int count, char* dest, size_t size) {
    if (count == 0) {
        std::snprintf(dest, size, "%s", "*none*");
        return true;
    }
    // used counts characters already written, without the terminator. Joining "a" and "bc" takes
    // it to 1, then to 4 with the blank.
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = std::strlen(words[i]);
        const size_t need = n + (i > 0 ? 1 : 0);
        // The extra 1 keeps room for the terminator, so a 400-byte field takes at most 399
        // characters. The test comes before the copy; on false, dest may hold earlier words
        // without a terminator and must not be read.
        if (used + need + 1 > size) return false;
        if (i > 0) dest[used++] = ' ';
        std::memcpy(dest + used, words[i], n);
        used += n;
    }
    dest[used] = '\0';
    return true;
}

// The command word and argument text of an order, checked against the message fields.
struct Order {
    // Points into the buffer of the CommandWords the order was built from, so an Order must not
    // outlive that line.
    const char* pszCommand = nullptr;
    char szArgs[kMessageArgsChars + 1];
};

// The word at commandIndex becomes the command and all later words its arguments: for "bot all dll
// solo.so" with index 2 that is "dll" and "solo.so". The caller must make sure that commandIndex
// is below cWords. Both lengths are checked here because the message would otherwise cut the texts
// without telling anyone.
bool BuildOrder(const CommandWords& words, int commandIndex, Order& order) {
    order.pszCommand = words.rgpWords[commandIndex];
    if (std::strlen(order.pszCommand) > kMessageCommandChars) {
        PrintToAll("Bot command refused: the command word is longer than 99 characters.\n");
        return false;
    }
    if (!JoinWords(words.rgpWords + commandIndex + 1, words.cWords - commandIndex - 1,
                   order.szArgs, sizeof order.szArgs)) {
        PrintToAll("Bot command refused: the arguments are longer than 399 characters.\n");
        return false;
    }
    return true;
}

// The queue takes ownership of the message. CBotMessage keeps its texts in arrays of its own, so
// the order and the line's words may go away afterwards.
void Post(int sender, int target, const Order& order) {
    g_BotMessageQueue.Post(std::make_unique<CBotMessage>(sender, target, order.pszCommand, order.szArgs));
}

// Player numbers start at 1, so -1 cannot be mistaken for a player; it stands for the console.
int SenderOf(CBasePlayer* issuer) {
    return issuer ? PlayerNumberOf(issuer) : -1;
}

void AllOrTeam(CBasePlayer* issuer, const CommandWords& words, bool team) {
    // In "bot team red pause on" the team name is word 2 and the command word 3; "bot all pause
    // on" has no name, so its command is word 2.
    const int commandIndex = team ? 3 : 2;
    if (words.cWords < commandIndex + 1) return;
    Order order;
    // Built once before the loop, so an order that is too long prints one refusal and reaches no
    // bot, rather than one refusal per bot.
    if (!BuildOrder(words, commandIndex, order)) return;
    const int sender = SenderOf(issuer);
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (!player || !player->m_bIsBot) continue;
        if (team && !TeamsMatch(words.rgpWords[2], PlayerTeamName(player))) continue;
        Post(sender, i, order);
    }
}

void Add(const CommandWords& words) {
    // A plain "bot add" means one bot. Reading word 2 is valid otherwise, since BotCommand lets no
    // line with fewer than two words through.
    const int count = words.cWords == 2 ? 1 : ReadDecimal(words.rgpWords[2]);
    if (count < 1) return;
    if (g_BotNames.empty()) {
        PrintToAll("Cannot add bots: the bot-name list is empty (Trevik/bot_names.txt).\n");
        return;
    }
    // Pending adds wait for a bot's think cycle: with no bot in the game, stale ones would
    // keep every later add waiting for ever.
    if (g_iPendingBots == 0 || !FirstBot()) {
        // One bot is created now and the rest are left pending: "bot add 3" sets the pending count
        // to 2. Assigning instead of adding is what discards a stale count.
        CreateBot();
        g_iPendingBots = count - 1;
    } else {
        // Adds to the bots still awaited, so "bot add 3" with 2 pending gives 5. The comparison is
        // arranged as a subtraction because the sum itself could overflow int; a sum too large
        // stays at INT_MAX until LimitPendingBots runs.
        g_iPendingBots = count > INT_MAX - g_iPendingBots ? INT_MAX : g_iPendingBots + count;
    }
    LimitPendingBots();
}

void Remove(const CommandWords& words) {
    if (words.cWords < 3) return;
    const int number = ReadDecimal(words.rgpWords[2]);
    // A number that belongs to no player is ignored without a message.
    if (PlayerByNumber(number)) KickBot(number);
}

void Menu(CBasePlayer* issuer) {
    if (!issuer) {
        PrintToAll("Menu command not issued by a valid player.\n");
        return;
    }
    NewBotMenu(issuer, MENU_MAIN, "Select an action:", 9);
    // The menu is reached through the issuer's member, which is tested first because it may still
    // be null after NewBotMenu.
    if (issuer->m_pBotMenu) {
        FillMainMenu(issuer->m_pBotMenu);
        issuer->m_pBotMenu->Show(issuer);
    }
}

// Serves both "bot pause" and "bot debug"; the flag chooses which pair of calls is used. Without a
// third word it toggles, with "on" or "off" it sets, and other words or longer lines change
// nothing.
void PauseOrDebug(const CommandWords& words, bool pause) {
    if (words.cWords == 2) {
        CBot* first = FirstBot();
        if (!first) return;
        // The first bot's state decides for all of them, so mixed bots end up alike: if the first
        // is paused and the second is not, "bot pause" unpauses both.
        const bool set = pause ? first->m_bPaused != 0 : first->m_bDebug != 0;
        if (pause)
            set ? UnpauseAllBots() : PauseAllBots();
        else
            set ? UndebugAllBots() : DebugAllBots();
    } else if (words.cWords == 3) {
        const char* word = words.rgpWords[2];
        if (Is(word, "on"))
            pause ? PauseAllBots() : DebugAllBots();
        else if (Is(word, "off"))
            pause ? UnpauseAllBots() : UndebugAllBots();
    }
}

void ChaseCam(CBasePlayer* issuer, const CommandWords& words) {
    if (!issuer) return;
    if (words.cWords != 3) {
        PrintToAll("to use the chasecam enter the bot number of the bot you want to follow or off to  turn it off\n");
        return;
    }
    if (Is(words.rgpWords[2], "off")) {
        // Stop clears the issuer's m_pChaseCam itself, so nothing is reset here.
        if (issuer->m_pChaseCam) issuer->m_pChaseCam->Stop();
        return;
    }
    CBasePlayer* target = PlayerByNumber(ReadDecimal(words.rgpWords[2]));
    if (!target) {
        PrintToAll("There is no player with that client index.\n");
        return;
    }
    // An issuer who is already watching keeps the same camera and only changes target, without
    // being killed again.
    if (issuer->m_pChaseCam) {
        issuer->m_pChaseCam->SetTarget(target);
        return;
    }
    // A viewer is dead while it watches, so the kill comes before the camera hides the player.
    KillPlayer(issuer);
    issuer->m_pChaseCam = CreateChaseCam(issuer, target);
}

void FreeCam(CBasePlayer* issuer, const CommandWords& words) {
    if (!issuer) return;
    // "bot freecam" without a further word goes on to start the camera, just as "on" does.
    if (words.cWords == 3) {
        const char* word = words.rgpWords[2];
        if (Is(word, "off")) {
            if (issuer->m_pFreeCam) issuer->m_pFreeCam->Stop();
            return;
        }
        if (!Is(word, "on")) return;
    }
    // A second "on" must not create another camera, since the member can hold only one and the
    // first would lose its owner.
    if (issuer->m_pFreeCam) return;
    KillPlayer(issuer);
    issuer->m_pFreeCam = CreateFreeCam(issuer);
}

// The lines of one team's bots loading that team's Mindlet.
void LoadTeamMindlet(CBasePlayer* issuer, const char* teamName, const char* mindlet) {
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (!player || !player->m_bIsBot || !TeamsMatch(teamName, RulesTeamName(player))) continue;
        char line[kCommandLineChars + 2];
        // For player 2 and solo.so this gives "bot 2 dll solo.so". The mindlet is a single word of
        // the outer line and so holds no blank; it is still one word when the line is split again.
        const int n = std::snprintf(line, sizeof line, "bot %d dll %s", i, mindlet);
        // snprintf returns the length the full text would have had, so a line that was cut is
        // caught here too.
        if (n < 0 || n > kCommandLineChars) {
            PrintToAll("Bot command refused: longer than 499 characters.\n");
            continue;
        }
        // The nested call splits into its own CommandWords, which leaves the outer words, and
        // mindlet with them, intact for the next bot.
        BotCommand(issuer, line);
    }
}

void Tournament(CBasePlayer* issuer, const CommandWords& words) {
    if (words.cWords < 4) return;
    CBasePlayer* first = nullptr;
    // Stops at the lowest-numbered bot; its team becomes side one. The second search takes the
    // lowest-numbered bot whose team differs, and its team becomes side two.
    for (int i = 1; i <= MaxClients() && !first; ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (player && player->m_bIsBot) first = player;
    }
    if (!first) {
        PrintToAll("Couldn't find any bots for a tournament.\n");
        return;
    }
    // Team names are copied: the rules may hand out a buffer that the next query reuses.
    char team1[128], team2[128];
    std::snprintf(team1, sizeof team1, "%s", RulesTeamName(first));
    CBasePlayer* second = nullptr;
    for (int i = 1; i <= MaxClients() && !second; ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (player && player->m_bIsBot && !TeamsMatch(RulesTeamName(player), team1)) second = player;
    }
    if (!second) {
        PrintToAll("Couldn't find a bot on the opposing team for a tournament.\n");
        return;
    }
    std::snprintf(team2, sizeof team2, "%s", RulesTeamName(second));
    const char* mindlet1 = words.rgpWords[2];
    const char* mindlet2 = words.rgpWords[3];
    // The previous tournament is replaced only after both teams were found, so a refused request
    // leaves a running one in place. Deleting null is allowed.
    delete g_pTournament;
    g_pTournament = new CTournament(team1, mindlet1, team2, mindlet2);
    LoadTeamMindlet(issuer, team1, mindlet1);
    LoadTeamMindlet(issuer, team2, mindlet2);
}

// Leading numbers are targets and the first other word is the command: "bot 2 3 dll solo.so" posts
// "dll" with "solo.so" to 2 and 3. A word such as "33" is no bot number and would be taken as the
// command. A number given twice is posted twice.
void PerBot(CBasePlayer* issuer, const CommandWords& words) {
    int targets[kCommandMaxTargets];
    int count = 0;
    int index = 1;
    for (; index < words.cWords && IsBotNumberWord(words.rgpWords[index]); ++index) {
        // Checked before the store, because a line of 50 words can carry more numbers than targets
        // has room for.
        if (count == kCommandMaxTargets) {
            PrintToAll("Bot command refused: more than 32 bot numbers.\n");
            return;
        }
        targets[count++] = ReadDecimal(words.rgpWords[index]);
    }
    if (index == words.cWords) {
        PrintToAll("Unrecognized command. Wrong number of arguments.\n");
        return;
    }
    // Reached with no number when the second word is neither a known subcommand nor a bot number;
    // such a line is dropped silently.
    if (count == 0) return;
    Order order;
    if (!BuildOrder(words, index, order)) return;
    const int sender = SenderOf(issuer);
    for (int i = 0; i < count; ++i) Post(sender, targets[i], order);
}

}  // namespace

// Works in place on a copy of the text: blanks become terminators and rgpWords point into
// szBuffer, so a copied CommandWords would still point into the original. Only the space character
// separates; a tab stays part of its word. Runs of blanks yield no empty words, so "bot  add"
// gives two.
CommandWords::Result SplitCommandLine(const char* text, CommandWords& out) {
    out.cWords = 0;
    const size_t length = std::strlen(text);
    if (length > kCommandLineChars) {
        out.szBuffer[0] = '\0';
        return CommandWords::kTooLong;
    }
    std::memcpy(out.szBuffer, text, length + 1);
    char* p = out.szBuffer;
    for (;;) {
        while (*p == ' ') *p++ = '\0';
        if (*p == '\0') return CommandWords::kOk;
        // Tested only once another word has begun, so exactly 50 words with trailing blanks are
        // still accepted. On kTooManyWords the first 50 words are valid and terminated.
        if (out.cWords == kCommandMaxWords) return CommandWords::kTooManyWords;
        out.rgpWords[out.cWords++] = p;
        while (*p != ' ' && *p != '\0') ++p;
    }
}

// The joined line is split again at blanks, so an engine word that itself contains a blank arrives
// as several words.
void BotCommandFromEngineWords(CBasePlayer* issuer) {
    char line[kCommandLineChars + 1];
    size_t used = 0;
    const int count = g_engine->CmdArgc();
    for (int i = 0; i < count; ++i) {
        const char* word = g_engine->CmdArgv(i);
        const size_t n = std::strlen(word);
        // The limit leaves out the terminator, for which line has one more byte.
        if (used + n + (i > 0 ? 1 : 0) > kCommandLineChars) {
            PrintToAll("Command refused: longer than 499 characters.\n");
            return;
        }
        if (i > 0) line[used++] = ' ';
        std::memcpy(line + used, word, n);
        used += n;
    }
    line[used] = '\0';
    BotCommand(issuer, line);
}

// Leading zeros and signs fail: "7" and "32" pass, "0", "07", "+3" and "33" do not. Each character
// is read only after the one before it proved not to be the end.
bool IsBotNumberWord(const char* word) {
    if (word[0] < '1' || word[0] > '9') return false;
    if (word[1] == '\0') return true;
    if (word[1] < '0' || word[1] > '9' || word[2] != '\0') return false;
    return (word[0] - '0') * 10 + (word[1] - '0') <= 32;
}

void BotCommand(CBasePlayer* issuer, const char* text) {
    CommandWords words;
    const CommandWords::Result split = SplitCommandLine(text, words);
    if (split == CommandWords::kTooLong) {
        PrintToAll("Command refused: longer than 499 characters.\n");
        return;
    }
    // A blank line has no words, so the count is tested before word 0 is read.
    const bool botFirst = words.cWords > 0 && Is(words.rgpWords[0], "bot");
    // Past this test there are at least two words, which the handlers rely on when they read word
    // 2 after checking only for a count of 2.
    if (!botFirst || words.cWords == 1) {
        PrintToAll(kUnrecognized);
        // On a dedicated server "bot" is itself a server command: handing such a line back
        // would bring it straight here again, frame after frame.
        if (!(botFirst && g_bBotServerCommandRegistered)) IssueServerCommand(text);
        return;
    }
    // Tested after the first word, because a long line that is not a bot command is still passed
    // on whole to the server console.
    if (split == CommandWords::kTooManyWords) {
        PrintToAll("Bot command refused: more than 50 words.\n");
        return;
    }

    // Named subcommands are matched first; everything else goes to PerBot, which expects bot
    // numbers here.
    const char* sub = words.rgpWords[1];
    if (Is(sub, "all")) AllOrTeam(issuer, words, false);
    else if (Is(sub, "team")) AllOrTeam(issuer, words, true);
    else if (Is(sub, "add")) Add(words);
    else if (Is(sub, "remove")) Remove(words);
    else if (Is(sub, "about")) PrintAbout();
    else if (Is(sub, "help")) PrintHelp();
    else if (Is(sub, "menu")) Menu(issuer);
    else if (Is(sub, "pause")) PauseOrDebug(words, true);
    else if (Is(sub, "chasecam")) ChaseCam(issuer, words);
    else if (Is(sub, "freecam")) FreeCam(issuer, words);
    else if (Is(sub, "debug")) PauseOrDebug(words, false);
    else if (Is(sub, "tournament")) Tournament(issuer, words);
    else PerBot(issuer, words);
}

void PrintAbout() {
    static const char* const kLines[] = {
        "---------------\n",
        "About Trevik\n",
        "---------------\n",
        "Trevik is a framework for computer-controlled players (bots).\n",
        "Each bot is an ordinary player of the game whose decisions come from\n",
        "a behaviour plug-in, a Mindlet, loaded from dlls/behavior_dlls/.\n",
        "Bots take orders through the bot command and the in-game menus.\n",
        "Type bot help for the list of commands.\n",
    };
    for (const char* line : kLines) PrintToAll(line);
}

// The text is independent of the dispatch in BotCommand, so a new subcommand needs its line added
// here by hand.
void PrintHelp() {
    static const char* const kLines[] = {
        "---------------\n",
        "Trevik Help\n",
        "---------------\n",
        "Available Trevik console commands:\n",
        "  bot add\n",
        "  bot add [n]\n",
        "  bot remove [player-number]\n",
        "  bot menu\n",
        "  bot pause [on/off]\n",
        "  bot debug [on/off]\n",
        "  bot freecam [on/off]\n",
        "  bot chasecam [player-number] [on/off]\n",
        "  bot about\n",
        "  bot help\n",
        " For individual bots:\n",
        "   bot [n] dll [filename]\n",
        "   bot [n] pause [on/off]\n",
        "   bot [n] debug [on/off]\n",
        "   bot [n] autodebug [on/off]\n",
        "   bot [n] waypoint add\n",
        "   bot [n] waypoint remove\n",
        "   bot [n] waypoint load [filename]\n",
        "   bot [n] waypoint export [filename]\n",
        "   bot [n] infopoint add [type]\n",
        "   bot [n] infopoint remove\n",
        "   bot [n] skill [skill-level: 0-100]\n",
        "  For all bots:\n",
        "   bot all [any bot command]\n",
        "   bot tournament [behavior 1] [behavior 2]\n",
        "  For groups of bots:\n",
        "   bot [bot 1] [bot 2] [bot n] [any bot command]\n",
        "  For teams of bots:\n",
        "   bot team [teamname] [any bot command]\n",
    };
    for (const char* line : kLines) PrintToAll(line);
}
