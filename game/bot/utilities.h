// Small services the rest of the framework leans on: the report channel, mod-folder paths,
// timing and the angle arithmetic of vision rays and cameras.
#pragma once

#include <cstddef>

#include "abi/vec3.h"

// One text line to every client's console and to the server's standard output. The text is
// never used as a format; it carries its own line end.
void PrintToAll(const char* text);

// Writes "Trevik/" + relative into dest, under the game folder the engine uses. A result that
// would not fit leaves dest empty and answers false, so the caller's open of it fails like
// that of a missing file.
bool MakeModPath(char* dest, size_t destSize, const char* relative);
// Room for a mod path with a game folder in front of it.
inline constexpr size_t kModPathSize = 1024;
template <size_t N>
inline bool MakeModPath(char (&dest)[N], const char* relative) {
    return MakeModPath(dest, N, relative);
}

// Wall-clock milliseconds, low 32 bits; only differences of two readings mean anything.
int MillisecondClock();

// Cuts value down (toward minus infinity) to that many decimals; below 1 decimal: floor.
double RoundTo(float value, int decimals);
// Degrees to radians and back with the framework's own pi of 3.141529.
double DegToRad(float degrees);
double RadToDeg(float radians);
// Turns v about the z axis (counter-clockwise seen from above for a positive angle).
Vec3 RotateVector(const Vec3& v, float degrees);
// RotateVector by the angle whose cosine and sine (of DegToRad of it) are given.
Vec3 RotateVectorBy(const Vec3& v, double c, double s);
// Turns v in the x-z plane.
Vec3 RotateVectorXZ(const Vec3& v, float degrees);
// a + b brought into 0..360 by at most one correction each way.
double AddAngles(float a, float b);
// 1 for a clear flag, 0 for a set one.
int ToggleFlag(unsigned char flag);

// A number read in the manner of atoi: blanks, an optional sign, the digits up to the first
// other character; no digits read 0. Saturates instead of overflowing.
int ReadDecimal(const char* text);
