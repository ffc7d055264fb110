// Three floats: positions, directions, angles (pitch, yaw, roll in degrees).
// Shared by the engine and the game library; plain data, so it crosses the boundary by value.
#pragma once

#include <cmath>

// Holds three floats with component-wise arithmetic, lengths and products. The plain operators
// return a new vector and leave their operands alone, while the compound ones change the vector in
// place and return it for chaining. Nothing here checks for a zero divisor except Normalized.
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison without tolerance: 0 equals -0, and a NaN component makes a vector unequal
    // even to itself.
    constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }
    // There is no range check: any index other than 0 or 1, negative ones included, reaches z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float Length2D() const { return std::sqrt(x * x + y * y); }
    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 Cross(const Vec3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // A zero vector comes back as zero instead of dividing by zero; (3, 4, 0) has length 5 and
    // gives (0.6, 0.8, 0).
    Vec3 Normalized() const {
        float l = Length();
        return l > 0.0f ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

inline constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }
