// The idioms of the signal networks, fed inputs over time: each row is one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mindlets/frame/signal_network.h"

namespace {

using namespace signal_network;

// One input q drives every idiom at once, the way a network's memory fields start: edge bytes
// 0, the edge stamp "never", the elapsed-time stamp at the constructor's time 0, the latch 0
// (set by q, reset by `reset`), the held value -1 (takes now while q holds).
TEST(SignalNetwork, IdiomsOverTime) {
    struct Pass {
        int now;
        bool q, reset;
        bool edge, pulse;   // pulse: 300 ms from the edge's stamp
        int elapsed;        // of q
        int latch, held;
    };
    const Pass passes[] = {
        // q in the very first pass: an edge, and the counter counts from the start stamp 0
        {1000, true, false, true, true, 1000, 1, 1000},
        {1100, true, false, false, true, 1100, 1, 1100},
        {1200, false, false, false, true, 0, 1, 1100},
        // an edge within the pulse restamps it
        {1250, true, false, true, true, 50, 1, 1250},
        {1549, true, false, false, true, 349, 1, 1549},
        {1550, true, false, false, false, 350, 1, 1550},
        {1600, false, true, false, false, 0, 0, 1550},
        // set and reset in one pass: the reset wins
        {1700, true, true, true, true, 100, 0, 1700},
        {1800, false, false, false, true, 0, 0, 1700},
        {2000, false, false, false, false, 0, 0, 1700},
    };
    unsigned char cur = 0, prev = 0, latch = 0;
    int edgeStamp = kNever, elapsedStamp = 0, held = -1;
    for (const Pass& p : passes) {
        const bool edge = RisingEdge(cur, prev, p.q);
        StampOn(edge, edgeStamp, p.now);
        const int elapsed = ElapsedWhile(p.q, elapsedStamp, p.now);
        Latch(latch, p.q, p.reset);
        Hold(p.q, held, p.now);
        EXPECT_EQ(edge, p.edge) << "at " << p.now;
        EXPECT_EQ(Pulse(p.now, edgeStamp, 300), p.pulse) << "at " << p.now;
        EXPECT_EQ(elapsed, p.elapsed) << "at " << p.now;
        EXPECT_EQ(latch, p.latch) << "at " << p.now;
        EXPECT_EQ(held, p.held) << "at " << p.now;
    }
}

TEST(SignalNetwork, APulseNeverStampedIsFalseAtAnyTime) {
    for (int now : {0, 1, 1 << 30, std::numeric_limits<int>::max()})
        EXPECT_FALSE(Pulse(now, kNever, 300)) << now;
    EXPECT_TRUE(Pulse(-9999999 + 299, kNever, 300));
}

// A toggle flipped every pass as the source of a rate-limited pulse: a 50 ms pulse, started
// only where the toggle rises, at most once per 1000 ms.
TEST(SignalNetwork, RateLimitedPulseFromAToggle) {
    struct Pass {
        int now;
        bool toggle, pulse;
    };
    const Pass passes[] = {
        {0, true, true},       // rises, and 0 > -9999999 + 1000: stamped
        {40, false, true},
        {80, true, false},     // rises again within the second: no restamp, the pulse is over
        {1000, false, false},
        {1040, true, true},    // rises after 1000 ms
        {1080, false, true},
        {1090, true, false},
    };
    unsigned char toggle = 0, cur = 0, prev = 0;
    int stamp = kNever;
    for (const Pass& p : passes) {
        Toggle(toggle);
        RateLimitedStart(cur, prev, toggle != 0, stamp, p.now, 1000);
        EXPECT_EQ(toggle != 0, p.toggle) << "at " << p.now;
        EXPECT_EQ(Pulse(p.now, stamp, 50), p.pulse) << "at " << p.now;
    }
}

TEST(SignalNetwork, RoundIsTruncationOfXPlusOneHalf) {
    const struct {
        float x;
        int rounded;
    } cases[] = {
        {2.5f, 3}, {1.5f, 2}, {-0.5f, 0}, {-1.5f, -1}, {-2.7f, -2}, {0.49f, 0},
        {0.49999997f, 0},   // just below one half: in float arithmetic it would give 1
        {-0.49f, 0}, {359.9f, 360}, {-90.0f, -89},   // toward zero, not down
        {3.0e9f, 2147483647}, {-3.0e9f, -2147483647},
        {std::numeric_limits<float>::infinity(), 2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.rounded) << c.x;
}

TEST(SignalNetwork, ChangeDetectionAgainstThePreviousPass) {
    float prev = 0.0f;
    const struct {
        float x, change;
    } passes[] = {{100.0f, 100.0f}, {100.0f, 0.0f}, {85.0f, -15.0f}, {0.0f, -85.0f}, {100.0f, 100.0f}};
    for (const auto& p : passes) EXPECT_EQ(Change(prev, p.x), p.change) << p.x;
}

TEST(SignalNetwork, FirstTrueRuleWins) {
    const struct {
        bool a, b, c;
        int value;
    } cases[] = {
        {true, true, true, 1}, {false, true, true, 2}, {false, false, true, 3}, {false, false, false, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstTrue<int>({{c.a, 1}, {c.b, 2}, {c.c, 3}}, 4), c.value);
}

TEST(SignalNetwork, TimeArithmeticWrapsInsteadOfOverflowing) {
    const int max = std::numeric_limits<int>::max();
    EXPECT_EQ(TimePlus(max, 1), std::numeric_limits<int>::min());
    EXPECT_EQ(TimeSince(std::numeric_limits<int>::min(), max), 1);
    EXPECT_EQ(TimeSince(5000, kNever), 10004999);
}

}  // namespace
