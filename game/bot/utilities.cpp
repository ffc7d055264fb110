/*
 * Offers free functions for messages, mod paths, time, angles and number parsing. They keep no
 * state between calls; PrintToAll alone looks at a global, g_engine, to choose between the game's
 * channels and plain standard output. The angle functions take degrees and convert through
 * DegToRad, so all turns share its constant.
 */
#include "game/bot/utilities.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/game/cbase.h"
#include "platform/game/util.h"
#include "platform/os/clock.h"

void PrintToAll(const char* text) {
    if (!g_engine) {   // no server yet: only standard output
        std::fputs(text, stdout);
        return;
    }
    ClientPrintAll(kHudNotify, text);
    g_engine->ServerPrint(text);
}

bool MakeModPath(char* dest, size_t destSize, const char* relative) {
    static constexpr char kModFolder[] = "Trevik/";
    if (destSize == 0) return false;
    const std::string path = GameFolderPath(kModFolder + std::string(relative));
    if (path.size() + 1 > destSize) {
        dest[0] = '\0';
        return false;
    }
    std::memcpy(dest, path.c_str(), path.size() + 1);
    return true;
}

int MillisecondClock() {
    return static_cast<int>(trevik::os::MillisecondClock());
}

double RoundTo(float value, int decimals) {
    const double whole = std::floor(static_cast<double>(value));
    if (decimals < 1) return whole;
    // 10^10 no longer fits 32 bits; more decimals than 9 are cut at 9.
    if (decimals > 9) decimals = 9;
    // The fraction is measured up from the floor, so negative values are cut downward too: -1.25
    // to one decimal is -2 plus 0.7, which is -1.3.
    int32_t m = 1;
    for (int i = 0; i < decimals; ++i) m *= 10;
    const double fraction = static_cast<double>(value) - whole;
    return whole + std::floor(fraction * m) / m;
}

double DegToRad(float degrees) {
    return degrees * 0.017452938888888887;
}

double RadToDeg(float radians) {
    return radians * 57.29694043887547;
}

Vec3 RotateVector(const Vec3& v, float degrees) {
    const double a = DegToRad(degrees);
    return RotateVectorBy(v, std::cos(a), std::sin(a));
}

Vec3 RotateVectorBy(const Vec3& v, double c, double s) {
    return Vec3(static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), v.z);
}

// A positive angle turns x toward negative z: (1, 0, 0) by 90 degrees gives about (0, 0, -1).
Vec3 RotateVectorXZ(const Vec3& v, float degrees) {
    const double a = DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return Vec3(static_cast<float>(v.x * c + v.z * s), v.y, static_cast<float>(v.z * c - v.x * s));
}

double AddAngles(float a, float b) {
    double sum = static_cast<double>(a) + b;
    // This test comes first because a tiny negative sum plus 360 can round to 360, which the next
    // line turns into 0.
    if (sum < 0) sum += 360;
    if (sum >= 360) sum -= 360;
    return sum;
}

int ToggleFlag(unsigned char flag) {
    return flag == 0 ? 1 : 0;
}

int ReadDecimal(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Capping at 2147483648 after each digit keeps the sum from overflowing, and negated it is
        // exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}
