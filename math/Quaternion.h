#pragma once

#include "math/Vector.h"

struct Mat4;

// Rotation quaternion (x, y, z) = axis × sin(angle / 2), w = cos(angle / 2).
struct alignas(16) Quat
{
    float x, y, z, w;

    static Quat Identity() { return Quat{0.0f, 0.0f, 0.0f, 1.0f}; }
};

bool operator==(const Quat& a, const Quat& b);

// Roll about Z first, then pitch about X, then yaw about Y (the same order as MatrixRotationRollPitchYaw).
Quat QuaternionRotationRollPitchYaw(float pitch, float yaw, float roll);
// The rotation held in the upper 3×3 of m, which must be a pure rotation (no scale).
Quat QuaternionRotationMatrix(const Mat4& m);
// The axis is normalised here; a zero axis gives the identity.
Quat QuaternionRotationAxis(const Vec3& axis, float angle);
// A zero quaternion stays zero.
Quat QuaternionNormalize(const Quat& q);
Quat QuaternionConjugate(const Quat& q);
// Inverse of any non-zero quaternion; a zero quaternion gives zero.
Quat QuaternionInverse(const Quat& q);
float QuaternionDot(const Quat& a, const Quat& b);
// The rotation q1 followed by q2 (the matrix product order: M(q1) × M(q2)).
Quat QuaternionMultiply(const Quat& q1, const Quat& q2);
// Spherical interpolation along the shorter arc, t in [0, 1].
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t);

// v rotated by the unit quaternion q (the same as v × MatrixRotationQuaternion(q)).
Vec3 Rotate(const Vec3& v, const Quat& q);
// v rotated by the inverse of q.
Vec3 InverseRotate(const Vec3& v, const Quat& q);
