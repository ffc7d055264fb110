// Per-bot orders: one process-wide first-in-first-out queue of command messages. Each bot
// takes the oldest message addressed to it, one per think cycle.
#pragma once

#include <memory>
#include <vector>

inline constexpr int kMessageCommandChars = 99;
inline constexpr int kMessageArgsChars = 399;

class CBotMessage {
public:
    // Texts longer than their fields are cut; the command line reader refuses such lines
    // before they get here.
    CBotMessage(int sender, int target, const char* command, const char* args);

    int m_iTarget;
    int m_iSender;
    char m_szCommand[kMessageCommandChars + 1];
    char m_szArgs[kMessageArgsChars + 1];
};

class CBotMessageQueue {
public:
    void Post(std::unique_ptr<CBotMessage> message);
    // The oldest message for that player number, removed from the queue; null when none.
    std::unique_ptr<CBotMessage> TakeMessageFor(int playerNum);

    // For inspection (tests, diagnostics): the messages in queue order.
    const std::vector<std::unique_ptr<CBotMessage>>& Messages() const { return m_Messages; }
    void Clear() { m_Messages.clear(); }

private:
    std::vector<std::unique_ptr<CBotMessage>> m_Messages;
};

// Visible outside the library so that tests running the real server can look into it.
extern CBotMessageQueue g_BotMessageQueue __attribute__((visibility("default")));

// One message from the console (sender -1) to every bot player now in the game.
void PauseAllBots();
void UnpauseAllBots();
void DebugAllBots();
void UndebugAllBots();
