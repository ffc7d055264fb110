// The angle and rounding arithmetic of the framework.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

#include "game/bot/utilities.h"

namespace {

// Pins the results of the framework's number, angle, text and path helpers, its clock, and the
// position dump, mostly through small tables of edge cases with the exact value expected. The
// tests share no state, but the last one changes the working directory of the whole process and
// has to put it back before it ends.
struct RoundCase {
    float value;
    int decimals;
    double expected;
};

// The cut is a floor, not a truncation: -1.25 to one decimal goes through -12.5 to -13 and gives
// -1.3. A negative number of decimals behaves as zero, so 2.678 with -3 gives 2.
TEST(RoundTo, CutsTowardMinusInfinity) {
    const RoundCase cases[] = {
        {2.678f, 1, 2.6},     {-1.25f, 1, -1.3},   {2.678f, 0, 2.0},  {2.678f, -3, 2.0},
        {-0.5f, 0, -1.0},     {3.999f, 2, 3.99},   {7.0f, 1, 7.0},    {-2.001f, 2, -2.01},
        {1.5f, 12, 1.5},   // more decimals than a 32-bit power of ten holds
    };
    for (const RoundCase& c : cases)
        EXPECT_NEAR(RoundTo(c.value, c.decimals), c.expected, 1e-9) << c.value << " to " << c.decimals;
}

TEST(Angles, UseTheFrameworksOwnPi) {
    EXPECT_DOUBLE_EQ(DegToRad(180.0f), 3.141529);
    EXPECT_NE(DegToRad(180.0f), M_PI);
    EXPECT_NEAR(RadToDeg(3.141529f), 180.0, 1e-4);
}

TEST(Angles, RotateVectorTurnsCounterClockwise) {
    const Vec3 r = RotateVector(Vec3(1, 0, 5), 90);
    // The expected values use DegToRad as well, so they carry the same pi. With it the cosine of
    // 90 degrees is about 0.00003, not zero, and a comparison with exact quarter-turn values would
    // need a tolerance.
    const double a = DegToRad(90);
    EXPECT_FLOAT_EQ(r.x, static_cast<float>(std::cos(a)));
    EXPECT_FLOAT_EQ(r.y, static_cast<float>(std::sin(a)));
    EXPECT_GT(r.x, 0.0f);   // the framework's pi falls a little short of a quarter turn
    EXPECT_EQ(r.z, 5.0f);

    // A negative angle turns clockwise, taking (0, 2) to (2, 0). The short pi leaves an error of
    // about 0.00006 here, well inside the tolerance.
    const Vec3 back = RotateVector(Vec3(0, 2, -1), -90);
    EXPECT_NEAR(back.x, 2.0f, 1e-3);
    EXPECT_NEAR(back.y, 0.0f, 1e-3);
    EXPECT_EQ(back.z, -1.0f);

    // In the XZ plane a positive quarter turn takes +x to -z, and y passes through unchanged.
    const Vec3 xz = RotateVectorXZ(Vec3(1, 7, 0), 90);
    EXPECT_NEAR(xz.x, 0.0f, 1e-3);
    EXPECT_EQ(xz.y, 7.0f);
    EXPECT_NEAR(xz.z, -1.0f, 1e-3);
}

// At most one turn of 360 is added or taken off, so the result can stay outside 0 to 360: 400 +
// 400 = 800 becomes 440, and -400 becomes -40. A sum of exactly 360 wraps to 0.
TEST(Angles, AddAnglesCorrectsOnceEachWay) {
    const struct { float a, b; double expected; } cases[] = {
        {350, 20, 10}, {-10, -20, 330}, {-400, 0, -40}, {0, 0, 0}, {180, 180, 0}, {400, 400, 440},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AddAngles(c.a, c.b), c.expected) << c.a << "+" << c.b;
}

// Nonzero values such as 2 and 255 count as set and go to 0; this is not a flip of the lowest bit.
TEST(Flags, ToggleFlag) {
    EXPECT_EQ(ToggleFlag(0), 1);
    EXPECT_EQ(ToggleFlag(1), 0);
    EXPECT_EQ(ToggleFlag(2), 0);
    EXPECT_EQ(ToggleFlag(255), 0);
}

// Leading spaces and one sign are accepted, and reading stops at the first character that is not a
// digit. Values out of range stop at the limits of int. The lowest one is written as a subtraction
// because 2147483648 itself does not fit an int.
TEST(ReadDecimal, ReadsLikeAtoiWithoutOverflow) {
    const struct { const char* text; int expected; } cases[] = {
        {"3", 3},       {"-2", -2},  {"+7x", 7},  {"x", 0},  {"", 0},          {"  12", 12},
        {"01", 1},      {"4.5", 4},  {"-", 0},    {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.expected) << '"' << c.text << '"';
}

TEST(MakeModPath, PrefixesAndRefusesWhatDoesNotFit) {
    char path[32];
    EXPECT_TRUE(MakeModPath(path, "bot_names.txt"));
    EXPECT_STREQ(path, "Trevik/bot_names.txt");

    char small[20];
    EXPECT_TRUE(MakeModPath(small, "abcdefghijkl"));   // 7 + 12 + NUL = 20
    EXPECT_STREQ(small, "Trevik/abcdefghijkl");
    // One character more needs 7 + 13 + 1 = 21 bytes. The refusal also empties the buffer, so the
    // path from the earlier call does not linger in it.
    EXPECT_FALSE(MakeModPath(small, "abcdefghijklm"));
    EXPECT_STREQ(small, "");
}

// Think times are differences of this clock: the steady clock's milliseconds, going on.
TEST(MillisecondClock, IsTheSteadyClockInMilliseconds) {
    const auto steadyMs = [] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                     static_cast<uint64_t>(now.tv_nsec / 1000000));
    };
    const uint32_t before = steadyMs();
    const int t0 = MillisecondClock();
    const uint32_t after = steadyMs();
    // Comparing distances from `before` in unsigned arithmetic holds even if the counter wraps
    // between the readings: with before 4294967290, t0 -2 and after 4, it checks 4 <= 10.
    EXPECT_LE(static_cast<uint32_t>(t0) - before, after - before);

    ::usleep(5000);
    const int t1 = MillisecondClock();
    const int diff = static_cast<int>(static_cast<unsigned>(t1) - static_cast<unsigned>(t0));
    EXPECT_GE(diff, 4);
    EXPECT_LT(diff, 60000);
}

}  // namespace

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/bot/position_dump.h"

namespace {

// The process id in the folder name keeps test processes running side by side apart. Setting entry
// 2 alone makes entry 1 appear too, filled with -1, while the ignored entry 40 does not lengthen
// the output.
TEST(PositionDump, WritesEntriesOneToTheHighestAsAQueryString) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("trevik_pos_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Trevik");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    CPositionDump dump;
    dump.Set(0, 9, 9, 9, 9);   // entry 0 is never written
    dump.Set(2, -5, 6, 90, 1);
    dump.Set(40, 1, 1, 1, 1);  // out of range: ignored
    dump.Write();
    std::stringstream text;
    text << std::ifstream("Trevik/pos.txt").rdbuf();
    EXPECT_EQ(text.str(),
              "bot1_x=-1&bot1_y=-1&bot1_facing=-1&bot1_life=-1"
              "&bot2_x=-5&bot2_y=6&bot2_facing=90&bot2_life=1");
    // Writing resets the highest entry and the count of sets, but the entries themselves keep
    // their values.
    EXPECT_EQ(dump.m_iHighest, 0);
    EXPECT_EQ(dump.m_cSets, 0);
    EXPECT_EQ(dump.m_rgEntries[2].facing, 90);

    // Leave the folder before deleting it, or the process would be left in a directory that no
    // longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
