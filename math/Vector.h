#pragma once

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

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a);
Vec3 operator*(const Vec3& a, float s);
Vec3 operator*(float s, const Vec3& a);
Vec3 operator/(const Vec3& a, float s);
bool operator==(const Vec3& a, const Vec3& b);

Vec4 operator+(const Vec4& a, const Vec4& b);
Vec4 operator-(const Vec4& a, const Vec4& b);
Vec4 operator-(const Vec4& a);
Vec4 operator*(const Vec4& a, float s);
Vec4 operator*(float s, const Vec4& a);
Vec4 operator/(const Vec4& a, float s);
bool operator==(const Vec4& a, const Vec4& b);

// Component-wise helpers.
Vec3 Multiply(const Vec3& a, const Vec3& b);
Vec3 Min(const Vec3& a, const Vec3& b);
Vec3 Max(const Vec3& a, const Vec3& b);
Vec3 Abs(const Vec3& a);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

Vec3 ToVec3(const Vec4& v);
Vec4 ToVec4(const Vec3& v, float w);

float Dot3(const Vec3& a, const Vec3& b);
float Dot3(const Vec4& a, const Vec4& b);
float Dot4(const Vec4& a, const Vec4& b);

// a × b = (a.y b.z − a.z b.y, a.z b.x − a.x b.z, a.x b.y − a.y b.x), whatever the handedness of the world.
Vec3 Cross3(const Vec3& a, const Vec3& b);
Vec4 Cross3(const Vec4& a, const Vec4& b);

float Length3(const Vec3& v);
float Length3(const Vec4& v);
float LengthSq3(const Vec3& v);
float LengthSq3(const Vec4& v);
float Length4(const Vec4& v);

// Divides by the length. A zero-length vector stays zero; a vector of infinite length becomes all NaN
// (callers rely on both: a degenerate axis stays visibly degenerate instead of becoming arbitrary).
Vec3 Normalize3(const Vec3& v);
Vec4 Normalize3(const Vec4& v);
