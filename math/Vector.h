#pragma once

#include <cmath>

// Three- and four-component float vectors. Vec4 is 16-byte aligned so it can be loaded straight into an SSE
// register; the "3" functions on Vec4 use x, y, z only and return w = 0.

struct Vec3
{
    float x, y, z;
};

struct alignas(16) Vec4
{
    float x, y, z, w;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 operator-(const Vec3& a)
{
    return {-a.x, -a.y, -a.z};
}

inline Vec3 operator*(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline Vec3 operator*(float s, const Vec3& a)
{
    return a * s;
}

inline Vec3 operator/(const Vec3& a, float s)
{
    return {a.x / s, a.y / s, a.z / s};
}

inline bool operator==(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline Vec4 operator+(const Vec4& a, const Vec4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

inline Vec4 operator-(const Vec4& a, const Vec4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

inline Vec4 operator-(const Vec4& a)
{
    return {-a.x, -a.y, -a.z, -a.w};
}

inline Vec4 operator*(const Vec4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

inline Vec4 operator*(float s, const Vec4& a)
{
    return a * s;
}

inline Vec4 operator/(const Vec4& a, float s)
{
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}

inline bool operator==(const Vec4& a, const Vec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Component-wise helpers.
inline Vec3 Multiply(const Vec3& a, const Vec3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

inline Vec3 Min(const Vec3& a, const Vec3& b)
{
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}

inline Vec3 Max(const Vec3& a, const Vec3& b)
{
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

inline Vec3 Abs(const Vec3& a)
{
    return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
}

inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return a + (b - a) * t;
}

inline Vec3 ToVec3(const Vec4& v)
{
    return {v.x, v.y, v.z};
}

inline Vec4 ToVec4(const Vec3& v, float w)
{
    return {v.x, v.y, v.z, w};
}

inline float Dot3(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float Dot3(const Vec4& a, const Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float Dot4(const Vec4& a, const Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// a × b = (a.y b.z − a.z b.y, a.z b.x − a.x b.z, a.x b.y − a.y b.x), whatever the handedness of the world.
inline Vec3 Cross3(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec4 Cross3(const Vec4& a, const Vec4& b)
{
    return ToVec4(Cross3(ToVec3(a), ToVec3(b)), 0.0f);
}

inline float LengthSq3(const Vec3& v)
{
    return Dot3(v, v);
}

inline float LengthSq3(const Vec4& v)
{
    return Dot3(v, v);
}

inline float Length3(const Vec3& v)
{
    return std::sqrt(LengthSq3(v));
}

inline float Length3(const Vec4& v)
{
    return std::sqrt(LengthSq3(v));
}

inline float Length4(const Vec4& v)
{
    return std::sqrt(Dot4(v, v));
}

// Divides by the length. A zero-length vector stays zero; a vector of infinite length (an infinite component)
// becomes all NaN, and NaN input stays NaN: a degenerate axis stays visibly degenerate instead of becoming
// arbitrary. Very large and very small finite vectors are pre-scaled so their squared length neither
// overflows nor underflows.
Vec3 Normalize3(const Vec3& v);
Vec4 Normalize3(const Vec4& v);
