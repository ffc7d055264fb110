// The per-bot message queue: each bot takes its own messages, oldest first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/bot/bot_messages.h"

namespace {

// Each test gets a fresh fixture and so a queue of its own. The sender is fixed at -1, since these
// tests look only at target and order.
class QueueTest : public ::testing::Test {
protected:
    void TearDown() override { queue_.Clear(); }
    void Post(int target, const char* command, const char* args = "*none*") {
        queue_.Post(std::make_unique<CBotMessage>(-1, target, command, args));
    }
    // The returned string is a copy made before m frees the message. An empty string stands for no
    // message, so tests must post commands that aren't empty.
    std::string Take(int target) {
        std::unique_ptr<CBotMessage> m = queue_.TakeMessageFor(target);
        return m ? m->m_szCommand : "";
    }
    CBotMessageQueue queue_;
};

TEST_F(QueueTest, EachBotTakesItsOwnInPostingOrder) {
    Post(3, "pause");
    Post(5, "skill");
    Post(3, "dll");
    EXPECT_EQ(Take(3), "pause");
    EXPECT_EQ(Take(5), "skill");
    EXPECT_EQ(Take(5), "");
    EXPECT_EQ(Take(3), "dll");
    EXPECT_TRUE(queue_.Messages().empty());
}

TEST_F(QueueTest, NoMessageForANumberLeavesTheQueueAlone) {
    EXPECT_EQ(queue_.TakeMessageFor(1), nullptr);
    Post(7, "pause");
    Post(2, "debug");
    EXPECT_EQ(queue_.TakeMessageFor(4), nullptr);
    // This must be an ASSERT: with fewer than two messages, the indexing below would read past the
    // end.
    ASSERT_EQ(queue_.Messages().size(), 2u);
    EXPECT_EQ(queue_.Messages()[0]->m_iTarget, 7);
    EXPECT_EQ(queue_.Messages()[1]->m_iTarget, 2);
}

TEST(BotMessage, KeepsItsFieldsAndNeverRunsPastThem) {
    const CBotMessage m(4, 9, "skill", "50");
    EXPECT_EQ(m.m_iSender, 4);
    EXPECT_EQ(m.m_iTarget, 9);
    EXPECT_STREQ(m.m_szCommand, "skill");
    EXPECT_STREQ(m.m_szArgs, "50");

    const std::string longCommand(150, 'c'), longArgs(600, 'a');
    const CBotMessage cut(-1, 1, longCommand.c_str(), longArgs.c_str());
    // Of 150 characters 99 stay, and of 600 arguments characters 399. Building a string stops at
    // the terminator, so equality also proves where it stands.
    EXPECT_EQ(std::string(cut.m_szCommand), longCommand.substr(0, 99));
    EXPECT_EQ(std::string(cut.m_szArgs), longArgs.substr(0, 399));
}

}  // namespace
