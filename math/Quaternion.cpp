/*
 * Creates, combines, interpolates and applies rotations stored as quaternions with the scalar part
 * in w. Composition follows the matrix convention, first argument first, so a product of
 * quaternions and the product of their matrices agree in order. Converting from a matrix, rotating
 * vectors and slerp expect pure rotations or unit quaternions and do not check for them.
 */
#include "math/Quaternion.h"

#include <cmath>

#include "math/Matrix.h"

// Compares components exactly, so q and −q differ here although they describe the same rotation.
bool operator==(const Quat& a, const Quat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Quat QuaternionRotationRollPitchYaw(float pitch, float yaw, float roll)
{
    const Quat qRoll = QuaternionRotationAxis({0, 0, 1}, roll);
    const Quat qPitch = QuaternionRotationAxis({1, 0, 0}, pitch);
    const Quat qYaw = QuaternionRotationAxis({0, 1, 0}, yaw);
    // Roll, then pitch, then yaw, the order MatrixRotationRollPitchYaw uses.
    return QuaternionMultiply(QuaternionMultiply(qRoll, qPitch), qYaw);
}

// The upper 3×3 must be a rotation without scale or mirroring, as the formulas rely on unit rows.
Quat QuaternionRotationMatrix(const Mat4& m)
{
    // Shepperd's method: divide by the largest of the four candidates to stay accurate near 180° turns.
    const float m00 = m(0, 0);
    const float m11 = m(1, 1);
    const float m22 = m(2, 2);
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f)
    {
        // For a rotation the trace is 4w² − 1, so s equals 4w. The identity has trace 3, giving s
        // = 4 and w = 1.
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        return {(m(1, 2) - m(2, 1)) / s, (m(2, 0) - m(0, 2)) / s, (m(0, 1) - m(1, 0)) / s, 0.25f * s};
    }
    if (m00 >= m11 && m00 >= m22)
    {
        // Here s is 4|x|. A half turn about x has the diagonal (1, −1, −1), so s = 4, x = 1 and w
        // = 0. Picking the largest diagonal element keeps s away from zero.
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        return {0.25f * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(1, 2) - m(2, 1)) / s};
    }
    if (m11 >= m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        return {(m(0, 1) + m(1, 0)) / s, 0.25f * s, (m(1, 2) + m(2, 1)) / s, (m(2, 0) - m(0, 2)) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    return {(m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25f * s, (m(0, 1) - m(1, 0)) / s};
}

Quat QuaternionRotationAxis(const Vec3& axis, float angle)
{
    const Vec3 n = Normalize3(axis);
    // Written as a negation so that a NaN length also yields the identity.
    if (!(LengthSq3(n) > 0.0f))
    {
        return Quat::Identity();
    }
    // Half the angle, because rotating a vector applies the quaternion twice: 90° about z gives
    // (0, 0, 0.7071, 0.7071).
    const float s = std::sin(0.5f * angle);
    return {n.x * s, n.y * s, n.z * s, std::cos(0.5f * angle)};
}

float QuaternionDot(const Quat& a, const Quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat QuaternionNormalize(const Quat& q)
{
    const float length = std::sqrt(QuaternionDot(q, q));
    // A zero quaternion has no direction and stays zero, avoiding a division by zero.
    if (length == 0.0f)
    {
        return {0, 0, 0, 0};
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quat QuaternionConjugate(const Quat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

Quat QuaternionInverse(const Quat& q)
{
    const float lengthSq = QuaternionDot(q, q);
    if (lengthSq == 0.0f)
    {
        return {0, 0, 0, 0};
    }
    // Dividing by the squared length makes this valid for any non-zero length: w = 2 alone gives 2
    // / 4 = 0.5, and the product is 1. For unit input it equals the conjugate.
    return {-q.x / lengthSq, -q.y / lengthSq, -q.z / lengthSq, q.w / lengthSq};
}

Quat QuaternionMultiply(const Quat& q1, const Quat& q2)
{
    // The Hamilton product q2 q1: rotating by the result rotates by q1 first.
    const Quat& a = q2;
    const Quat& b = q1;
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat QuaternionSlerp(const Quat& a, const Quat& b, float t)
{
    float cosine = QuaternionDot(a, b);
    Quat end = b;
    // q and −q are the same rotation, so flipping one end makes the blend take the shorter arc. It
    // also keeps the cosine non-negative for acos.
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - t;
    float wb = t;
    // Nearly identical rotations: the sine below vanishes, and a linear blend is exact enough.
    if (cosine < 0.9999f)
    {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    // The linear weights cut slightly inside the unit sphere, so the length is restored here.
    return QuaternionNormalize(
        {wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z, wa * a.w + wb * end.w});
}

Vec3 Rotate(const Vec3& v, const Quat& q)
{
    // v' = v + w t + u × t with t = 2 (u × v): the expanded form of q v q*.
    const Vec3 u{q.x, q.y, q.z};
    // For v = +x and a quarter turn about z, t is (0, 1.414, 0); w t adds (0, 1, 0) and u × t adds
    // (−1, 0, 0), leaving +y. This holds for unit q only.
    const Vec3 t = 2.0f * Cross3(u, v);
    return v + q.w * t + Cross3(u, t);
}

Vec3 InverseRotate(const Vec3& v, const Quat& q)
{
    // The conjugate undoes the rotation only while q has unit length.
    return Rotate(v, QuaternionConjugate(q));
}
