// A bot's side of the command system: once per think cycle it takes the oldest order
// addressed to it and executes it. Every reply goes to all clients and the server console.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/bot/bot.h"
#include "game/bot/bot_command.h"
#include "game/bot/bot_messages.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"

namespace {

// Carries out at most one queued order per call: the order's text is split into words and its
// command name picks the branch. Flags and skill change in place, a dll order goes to LoadMindlet,
// and waypoint and infopoint orders go to handlers of their own. Adding or deleting a point works
// from the sender's position, so those orders need a sender who is a player at that moment.
// Formatted replies share m_szMessageText, so each one overwrites the last.
bool Is(const char* word, const char* expected) { return std::strcmp(word, expected) == 0; }

// The on/off rule: no word (or "*none*") toggles, "on" sets, "off" clears, anything else
// leaves the flag as it is.
void ApplyOnOff(unsigned char& flag, const CommandWords& words) {
    // The count is tested first, so the first word is read only when there is one.
    if (words.cWords == 0 || Is(words.rgpWords[0], "*none*"))
        flag = static_cast<unsigned char>(ToggleFlag(flag));
    else if (Is(words.rgpWords[0], "on"))
        flag = 1;
    else if (Is(words.rgpWords[0], "off"))
        flag = 0;
}

// Each coordinate of the commander's origin cut toward zero to a whole number.
Vec3 OrderPosition(const CBasePlayer* commander) {
    // The text has room for the largest finite float: a sign, 39 digits, the point and six
    // decimals make 47 characters. 12.9 becomes 12 and -7.8 becomes -7.
    auto whole = [](float coordinate) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(coordinate));
        return static_cast<float>(ReadDecimal(text));
    };
    const Vec3& o = commander->pev->origin;
    return Vec3(whole(o.x), whole(o.y), whole(o.z));
}

// Straight-line distance with height included: an offset of (3, 4, 12) gives 13.
float DistanceBetween(const Vec3& a, const Vec3& b) { return (a - b).Length(); }

constexpr char kNoCommander[] =
    "Waypoint and infopoint orders need the position of the player who gives them; this order came from no player.\n";

}  // namespace

// Formats a reply into m_szMessageText and prints it. A reply too long for the buffer is cut
// and keeps its line end.
void CBot::PrintReply(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(m_szMessageText, sizeof m_szMessageText, format, args);
    va_end(args);
    const size_t formatLength = std::strlen(format);
    // vsnprintf returns the length the whole text needed, so a value at or above the buffer size
    // means it was cut. The size is cast to int to keep the comparison signed; otherwise a
    // negative error result would count as a huge length.
    if (length >= static_cast<int>(sizeof m_szMessageText) && formatLength > 0 && format[formatLength - 1] == '\n')
        m_szMessageText[sizeof m_szMessageText - 2] = '\n';
    PrintToAll(m_szMessageText);
}

void CBot::HandleMessage() {
    // The order is owned here and freed on every way out. The command and argument text read below
    // belong to it, so it has to live until the function ends.
    std::unique_ptr<CBotMessage> message = g_BotMessageQueue.TakeMessageFor(m_iPlayerNum);
    if (!message) return;

    CommandWords words;
    SplitCommandLine(message->m_szArgs, words);   // at most 50 words; an order's text always fits
    const char* command = message->m_szCommand;
    const char* args = message->m_szArgs;
    const int sender = message->m_iSender;
    // Counts from 1, so word(1) is rgpWords[0]. It checks nothing; callers test cWords first.
    auto word = [&](int i) { return words.rgpWords[i - 1]; };   // word 1, word 2, ...

    if (Is(command, "pause")) {
        if (m_bDebug) PrintReply("Player %d received a 'pause' command\n", m_iPlayerNum);
        ApplyOnOff(m_bPaused, words);
    } else if (Is(command, "metrics")) {
        // No think counted yet: nothing to average, so 0.
        const double average =
            m_iThinkCount ? static_cast<double>(static_cast<uint32_t>(m_iThinkMsTotal)) / m_iThinkCount : 0.0;
        // LoadMindlet sets both counters to 0, so the average covers only the Mindlet loaded last.
        // A total of 300 ms over 120 cycles prints 2.500000.
        PrintReply("Average milliseconds per think cycle: %f\n", average);
    } else if (Is(command, "skill")) {
        // "*none*" is the text of an order given without a value.
        if (words.cWords != 1 || Is(word(1), "*none*")) {
            PrintToAll("Skill setting must specify one value between 0 (terrible) and 100 (perfect).\n");
            return;
        }
        const int v = ReadDecimal(word(1));
        // The range is checked on the int, before the value is narrowed to 16 bits; after the cast
        // -1 would read as 65535.
        if (v < 0 || v > 100) {
            PrintToAll("Skill must be a value between 0 (terrible) and 100 (perfect).\n");
            return;
        }
        m_iSkill = static_cast<uint16_t>(v);
        PrintReply("Bot %d skill has been set to %d\n", m_iPlayerNum, v);
    } else if (Is(command, "dll")) {
        if (m_bDebug) PrintReply("Player %d received a 'dll' command (%s)\n", m_iPlayerNum, args);
        // The whole argument text is passed on, not its first word, so a file name with spaces
        // arrives in one piece. LoadMindlet releases the current Mindlet before it tries the new
        // one, so a failed load leaves the bot with none active.
        m_fMindletActive = LoadMindlet(args) ? 1 : 0;
    } else if (Is(command, "debug") || Is(command, "autodebug")) {
        // Reported before the flag changes: switching debugging on from off prints nothing here,
        // while switching it off is still announced.
        if (m_bDebug) PrintReply("Player %d received a 'debug' command from player %d\n", m_iPlayerNum, sender);
        ApplyOnOff(Is(command, "debug") ? m_bDebug : m_bAutoDebug, words);
        // Tests m_bDebug whichever flag was changed, so an autodebug order also removes the beams
        // while debugging is off.
        if (!m_bDebug) RemoveDebugBeams();
    } else if (Is(command, "waypoint")) {
        HandleWaypointOrder(words, sender);
    } else if (Is(command, "infopoint")) {
        HandleInfopointOrder(words, sender);
    } else if (m_bDebug) {
        // Outside debug mode an unknown order is dropped without a reply.
        PrintReply("UNRECOGNIZED MESSAGE: Player %d received a '%s' command (%s) from player %d\n",
                   m_iPlayerNum, command, args, sender);
    }
}

void CBot::HandleWaypointOrder(const CommandWords& words, int sender) {
    // No words at all ends silently; the text "*none*" counts as a word and reaches the usage
    // reply at the end.
    if (words.cWords == 0) return;
    const char* first = words.rgpWords[0];
    const bool add = Is(first, "add"), remove = Is(first, "delete");
    if (add || remove) {
        if (remove && m_iWaypointCount == 0) {
            PrintToAll("delete command not done; no waypoints to delete\n");
            return;
        }
        // The sender is looked up when the order is carried out, so the position used is where
        // that player stands now, not where the order was given.
        CBasePlayer* commander = PlayerByNumber(sender);
        if (!commander) {
            PrintToAll(kNoCommander);
            return;
        }
        Vec3 position = OrderPosition(commander);
        if (add) {
            // Only an added point is lowered: from a height of 100.7 it is stored at 66. A delete
            // order measures from the unlowered 100.
            position.z -= 34.0f;
            AddWaypoint(position, 0);
            PrintReply("player %d received a waypoint add command\n", m_iPlayerNum);
            return;
        }
        int nearest = -1;
        for (int i = 0; i < m_iWaypointCount && i < kMaxWaypoints; ++i) {
            if (m_rgWaypoints[i].bDeleted) continue;
            // The test for -1 comes first, so no entry is read at that index. The strict
            // comparison keeps the earlier of equal distances: 120, 80, 80 picks index 1.
            if (nearest < 0 || DistanceBetween(m_rgWaypoints[i].vecOrigin, position) <
                                   DistanceBetween(m_rgWaypoints[nearest].vecOrigin, position))
                nearest = i;
        }
        // The count can cover entries already marked deleted, so passing the earlier check for
        // zero does not prove that one is left.
        if (nearest < 0) {
            PrintToAll("waypoint delete command not done; no more waypoints to delete\n");
            return;
        }
        DeleteWaypoint(m_rgWaypoints[nearest]);
        PrintReply("player %d received a waypoint delete command; the nearest waypoint was deleted\n", m_iPlayerNum);
    } else if (Is(first, "export")) {
        if (words.cWords < 2)
            PrintToAll("Correct usage: bot n waypoint export [filename]\n");
        else
            ExportWaypoints(words.rgpWords[1], sender);
    } else if (Is(first, "load")) {
        if (words.cWords < 2)
            PrintToAll("Correct usage: bot n waypoint load [filename]\n");
        else
            LoadWaypoints(words.rgpWords[1], sender);
    } else {
        PrintToAll(
            "To use waypoints you must say weather to add or delete\n-add: creates a waypoint where you are "
            "standing\n-delete: destroys the nearest waypoint to you\n");
    }
}

void CBot::HandleInfopointOrder(const CommandWords& words, int sender) {
    if (words.cWords < 2) {
        PrintToAll(
            "To use infopoints you must say weather to add or delete and of what type:\n add - bot 2(bot) "
            "infopoint add 30(time) goto(type) \n delete - bot 2(bot) infopoint delete goto(type)\n");
        return;
    }
    const char* first = words.rgpWords[0];
    if (Is(first, "add")) {
        if (words.cWords < 3) {
            PrintToAll("To use infopoint add you must provide a time to last and a type; goto, enemy, or camping\n");
            return;
        }
        CBasePlayer* commander = PlayerByNumber(sender);
        if (!commander) {
            PrintToAll(kNoCommander);
            return;
        }
        Infopoint infopoint;
        infopoint.vecOrigin = OrderPosition(commander);
        infopoint.vecOrigin.z -= 34.0f;
        infopoint.iType = ReadDecimal(words.rgpWords[1]);
        // The fraction of the game time is dropped: 75.8 is stored as 75.
        infopoint.iCreated = static_cast<int>(GameTime());
        infopoint.iDuration = ReadDecimal(words.rgpWords[2]);
        AddInfopoint(infopoint);
        PrintReply("player %d received a infopoint add command\n", m_iPlayerNum);
    } else if (Is(first, "delete")) {
        const int type = ReadDecimal(words.rgpWords[1]);
        // Tested before the sender is looked up, so an empty list gets this reply even when the
        // order came from no player.
        if (m_iInfopointCount == 0) {
            PrintToAll("delete command not done; no infopoints to delete\n");
            return;
        }
        CBasePlayer* commander = PlayerByNumber(sender);
        if (!commander) {
            PrintToAll(kNoCommander);
            return;
        }
        const Vec3 position = OrderPosition(commander);
        int nearest = -1;
        for (int i = 0; i < m_iInfopointCount && i < kMaxInfopoints; ++i) {
            const Infopoint& ip = m_rgInfopoints[i];
            // Only entries of exactly the requested type compete, so a closer infopoint of another
            // type is left alone.
            if (ip.bDeleted || ip.iType != type) continue;
            if (nearest < 0 ||
                DistanceBetween(ip.vecOrigin, position) < DistanceBetween(m_rgInfopoints[nearest].vecOrigin, position))
                nearest = i;
        }
        // Reached with -1 when the list has entries but none of this type is still undeleted.
        if (nearest < 0) {
            PrintReply("delete enemy infopoint not done; no more infopoints of type %d to delete\n", type);
            return;
        }
        DeleteInfopoint(m_rgInfopoints[nearest]);
        PrintReply("player %d received a delete infopoint command of type, the nearest infopoint was deleted\n",
                   m_iPlayerNum);
    } else {
        PrintToAll("To use infopoint delete you must provide a type that has been used\n");
    }
}
