#pragma once

#include "math/Quaternion.h"
#include "math/Vector.h"

// 4×4 float matrix in the row-vector convention: a point is transformed as p' = p × M, the fourth row holds
// the translation, and A × B applies A first. Projections are left-handed with depth mapped to [0, 1].
struct alignas(16) Mat4
{
    Vec4 r[4];

    // 0-based element access: m(row, col).
    float& operator()(int row, int col);
    float operator()(int row, int col) const;

    static Mat4 Identity();
};

Mat4 operator*(const Mat4& a, const Mat4& b);
bool operator==(const Mat4& a, const Mat4& b);

Mat4 Transpose(const Mat4& m);
float Determinant(const Mat4& m);

// General 4×4 inverse. The determinant is written to *determinant when given, so a caller can detect a
// singular input. A singular matrix (determinant exactly 0, or not finite) has no inverse: the result is
// then the identity, so a degenerate transform (e.g. a zero scale) leaves geometry in place instead of
// spreading infinities and NaN through everything derived from it.
Mat4 Inverse(const Mat4& m, float* determinant = nullptr);

Mat4 MatrixTranslation(float x, float y, float z);
Mat4 MatrixTranslation(const Vec3& t);
Mat4 MatrixScaling(float x, float y, float z);
Mat4 MatrixScaling(const Vec3& s);
// Rotations by angle radians, clockwise when looking along the axis towards the origin (left-handed).
Mat4 MatrixRotationX(float angle);
Mat4 MatrixRotationY(float angle);
Mat4 MatrixRotationZ(float angle);
// The axis is normalised here; a zero axis gives the identity.
Mat4 MatrixRotationAxis(const Vec3& axis, float angle);
// R = Rz(roll) × Rx(pitch) × Ry(yaw): roll first, then pitch, then yaw.
Mat4 MatrixRotationRollPitchYaw(float pitch, float yaw, float roll);
Mat4 MatrixRotationQuaternion(const Quat& q);

// Left-handed perspective: x scale = y scale / aspect, y scale = cos(fovY/2) / sin(fovY/2),
// m(2,2) = far / (far − near), m(2,3) = 1, m(3,2) = −near × far / (far − near).
// Parameters that describe no projection (fovY outside (0, π), aspect ≤ 0, near or far ≤ 0, near == far, or
// anything not finite) give the identity instead of a matrix of infinities.
Mat4 MatrixPerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ);
// Left-handed orthographic projection of the box [left, right] × [bottom, top] × [nearZ, farZ] onto
// x, y in [−1, 1] and depth in [0, 1]. An empty box (left == right, bottom == top or nearZ == farZ) or a
// non-finite bound gives the identity.
Mat4 MatrixOrthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ);
// View matrices: the inverse of a camera at eye looking along direction (or towards focus) with up roughly
// up. A zero direction looks along +z; an up that is zero or parallel to the direction is replaced by the
// world axis least aligned with the direction.
Mat4 MatrixLookToLH(const Vec3& eye, const Vec3& direction, const Vec3& up);
Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& focus, const Vec3& up);

// Splits m = S × R × T into scale, rotation and translation. Returns false (with the translation still set,
// scale and rotation best effort) when the upper 3×3 has no usable rotation, e.g. a zero scale on two axes.
// A mirroring matrix gives a negative x scale.
bool Decompose(const Mat4& m, Vec3& scale, Quat& rotation, Vec3& translation);

// (v, 1) × m divided by the resulting w (a point mapped to w = 0 has no finite image and gives infinities).
Vec3 TransformCoord(const Vec3& v, const Mat4& m);
// (v, 0) × m: the upper 3×3 only.
Vec3 TransformNormal(const Vec3& v, const Mat4& m);
Vec4 Transform(const Vec4& v, const Mat4& m);
