// Signal lines put together by hand give exactly the C library's "%s %d" / "%s %f" text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "mindlets/frame/signal_line.h"

namespace {

// The format's conversion must fit the overload: %f goes with this one and %d with the int one,
// since snprintf cannot check the type of what it is handed.
std::string Expected(const char* format, const char* name, double value) {
    char line[signal_line::kLineSize];
    // snprintf stores at most kLineSize - 1 characters and a terminator, so the expected text of
    // an overlong line is already cut.
    std::snprintf(line, sizeof line, format, name, value);
    return line;
}
std::string Expected(const char* format, const char* name, int value) {
    char line[signal_line::kLineSize];
    std::snprintf(line, sizeof line, format, name, value);
    return line;
}

// Returning a std::string makes the tests compare characters; two char arrays under EXPECT_EQ
// would compare addresses.
std::string FloatLine(const char* name, float value) {
    char line[signal_line::kLineSize];
    signal_line::FloatLine(line, name, value);
    return line;
}

TEST(SignalLine, IntsAndBools) {
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    const int values[] = {0, 7, -1, 100, -9999999, 2147483647, -2147483647 - 1};
    for (int v : values) {
        char line[signal_line::kLineSize];
        signal_line::IntLine(line, "nearest-teammate", v);
        EXPECT_EQ(std::string(line), Expected("%s %d", "nearest-teammate", v));
    }
    char line[signal_line::kLineSize];
    signal_line::BoolLine(line, "teammate-exists?", true);
    EXPECT_STREQ(line, "teammate-exists? TRUE");
    signal_line::BoolLine(line, "see-enemy?", false);
    EXPECT_STREQ(line, "see-enemy? FALSE");
}

TEST(SignalLine, FloatsThatNeedCare) {
    // Tiny negatives keep their sign, so -0.0000004f gives "-0.000000", while 3.4e38f needs 39
    // digits before the point. Comparing text also lets NaN be checked, which never equals itself
    // as a number.
    const float values[] = {
        2.5f, 0.0f, -0.0f, -12.5f, 359.9f, -180.0f, 1.0f / 3.0f,
        0.0078125f,      // exactly half a millionth past 0.007812: stays even
        0.0234375f,      // past 0.023437: rounds up to even
        0.0000005f, -0.0000004f, 1e-30f, std::numeric_limits<float>::denorm_min(),
        123456.789f, 8.5e12f, 9.0e12f, 3.4e38f, -3.4e38f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (float v : values)
        EXPECT_EQ(FloatLine("enemy-yaw", v), Expected("%s %f", "enemy-yaw", static_cast<double>(v))) << v;
}

TEST(SignalLine, FloatsAcrossTheRange) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_real_distribution<float> bearing(-400.0f, 400.0f);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = anyBits(random);
        float v;
        // Copying raw bits reaches infinities, NaNs and denormals too, but few values of everyday
        // size, which is why `near` is drawn separately.
        std::memcpy(&v, &bits, sizeof v);
        const float near = bearing(random);
        ASSERT_EQ(FloatLine("x", v), Expected("%s %f", "x", static_cast<double>(v))) << bits;
        ASSERT_EQ(FloatLine("x", near), Expected("%s %f", "x", static_cast<double>(near))) << near;
    }
}

TEST(SignalLine, LongNamesAreCutAt255Characters) {
    const std::string name(300, 'a');
    char line[signal_line::kLineSize];
    signal_line::IntLine(line, name.c_str(), 7);
    EXPECT_EQ(std::string(line), std::string(255, 'a'));
    const std::string almost(250, 'b');
    signal_line::FloatLine(line, almost.c_str(), 2.5f);
    // The full text would be 250 + 9 = 259 characters, so the last four zeros of " 2.500000" are
    // lost.
    EXPECT_EQ(std::string(line), almost + " 2.50");
    // A null name counts as empty, and the separating blank stays.
    signal_line::BoolLine(line, nullptr, true);
    EXPECT_STREQ(line, " TRUE");
}

// Names of every length around the cut, with the longest values of each kind: the line is
// always the C library's text cut to 255 characters.
TEST(SignalLine, EveryNameLengthNearTheCut) {
    const int ints[] = {0, -2147483647 - 1, 2147483647};
    const float floats[] = {2.5f, -3.4e38f, -123456.789f};
    // The longest value, -3.4e38f, takes 48 characters with its blank, so names up to 207 fit
    // whole; from 255 on, not even the blank is left.
    for (int length = 170; length <= 260; ++length) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<std::size_t>(length), 'n');
        char line[signal_line::kLineSize];
        for (int v : ints) {
            signal_line::IntLine(line, name.c_str(), v);
            ASSERT_EQ(std::string(line), Expected("%s %d", name.c_str(), v));
        }
        for (float v : floats) {
            signal_line::FloatLine(line, name.c_str(), v);
            ASSERT_EQ(std::string(line), Expected("%s %f", name.c_str(), static_cast<double>(v)));
        }
        for (bool v : {true, false}) {
            signal_line::BoolLine(line, name.c_str(), v);
            // Expected has no overload for text values, so the reference line is built here.
            char want[signal_line::kLineSize];
            std::snprintf(want, sizeof want, "%s %s", name.c_str(), v ? "TRUE" : "FALSE");
            ASSERT_STREQ(line, want);
        }
    }
}

}  // namespace
