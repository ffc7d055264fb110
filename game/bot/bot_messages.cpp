/*
 * Carries orders to bots through one shared queue. A message copies its texts into its own fixed
 * fields, goes to the back of g_BotMessageQueue and waits there until TakeMessageFor is called
 * with its target's number. The all-bots functions post a separate message per bot, so one bot
 * taking its order leaves the others' in place.
 */
#include "game/bot/bot_messages.h"

#include <cstring>

#include "game/bot/bot.h"
#include "game/bot/players.h"

namespace {

void CopyText(char* dest, size_t size, const char* text) {
    size_t n = std::strlen(text);
    // One byte is kept for the terminator: 120 characters into a 100-byte field leave 99.
    if (n >= size) n = size - 1;
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

void PostToEveryBot(const char* command, const char* args) {
    for (int i = 1; i <= MaxClients(); ++i) {
        CBasePlayer* player = PlayerByNumber(i);
        if (player && player->m_bIsBot)
            g_BotMessageQueue.Post(std::make_unique<CBotMessage>(-1, i, command, args));
    }
}

}  // namespace

CBotMessageQueue g_BotMessageQueue;

CBotMessage::CBotMessage(int sender, int target, const char* command, const char* args)
    : m_iTarget(target), m_iSender(sender) {
    CopyText(m_szCommand, sizeof m_szCommand, command);
    CopyText(m_szArgs, sizeof m_szArgs, args);
}

void CBotMessageQueue::Post(std::unique_ptr<CBotMessage> message) {
    m_Messages.push_back(std::move(message));
}

std::unique_ptr<CBotMessage> CBotMessageQueue::TakeMessageFor(int playerNum) {
    for (auto it = m_Messages.begin(); it != m_Messages.end(); ++it) {
        if ((*it)->m_iTarget == playerNum) {
            // Ownership moves out before the erase, which would otherwise destroy the message.
            std::unique_ptr<CBotMessage> taken = std::move(*it);
            m_Messages.erase(it);
            return taken;
        }
    }
    return nullptr;
}

void PauseAllBots() { PostToEveryBot("pause", "on"); }
void UnpauseAllBots() { PostToEveryBot("pause", "off"); }
void DebugAllBots() { PostToEveryBot("debug", "on"); }
void UndebugAllBots() { PostToEveryBot("debug", "off"); }
