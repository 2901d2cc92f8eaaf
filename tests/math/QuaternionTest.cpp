/*
 * Checks the quaternion functions against the matrix functions and against values worked out by
 * hand. Most tests turn an axis and an angle into a quaternion, convert that to a matrix and
 * compare it with the one built directly, so both forms must agree on direction and order of
 * rotation. The fixed-value cases then pin those conventions down on their own. Edge cases cover
 * zero-length input, half turns, negated quaternions and nearly equal ones.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "tests/math/MathTestSupport.h"

namespace
{
// The axis need not have unit length, since QuaternionRotationAxis has to normalize it; the angle
// is in radians.
struct AxisAngle
{
    Vec3 axis;
    float angle;
};

// Includes half turns about each axis and near-half turns, which take every branch of the
// matrix-to-quaternion conversion.
const AxisAngle kRotations[] = {
    {{1, 0, 0}, 0.0f}, {{1, 0, 0}, 0.7f},     {{0, 1, 0}, -1.3f},        {{0, 0, 1}, 2.9f},
    {{1, 0, 0}, kPi},  {{0, 1, 0}, kPi},      {{0, 0, 1}, kPi},          {{1, 1, 0}, kPi},
    {{1, 2, 3}, 3.1f}, {{-2, 1, 0.5f}, 1.0f}, {{0.3f, -0.4f, 1}, -2.5f}, {{0, 1, 1}, 3.14f},
};

TEST(Quaternion, AxisAngleMatchesTheMatrixRotations)
{
    const float angle = 1.1f;
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationAxis({1, 0, 0}, angle)),
                     MatrixRotationX(angle));
    // An axis of length 5, and below one of length 0.1, must give the same rotation as a unit
    // axis.
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationAxis({0, 5, 0}, angle)),
                     MatrixRotationY(angle));
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationAxis({0, 0, 0.1f}, angle)),
                     MatrixRotationZ(angle));
    // A zero axis has no direction to normalize, so the result is exactly the identity whatever
    // the angle.
    EXPECT_EQ(QuaternionRotationAxis({0, 0, 0}, angle), Quat::Identity());
    // (x, y, z) = axis × sin(angle / 2), w = cos(angle / 2).
    const Quat q = QuaternionRotationAxis({0, 0, 2}, kPi / 2.0f);
    // The turn is 90°, so the half angle is 45° and both z and w are about 0.7071.
    ExpectSameRotation(q, {0, 0, std::sin(kPi / 4.0f), std::cos(kPi / 4.0f)});
}

TEST(Quaternion, MatrixRoundTrip)
{
    for (const AxisAngle& r : kRotations)
    {
        SCOPED_TRACE(testing::Message() << "axis (" << r.axis.x << ", " << r.axis.y << ", " << r.axis.z
                                        << ") angle " << r.angle);
        const Quat q = QuaternionRotationAxis(r.axis, r.angle);
        const Mat4 m = MatrixRotationQuaternion(q);
        // A matrix is the same for q and −q, so the sign of q cannot be recovered from it.
        const Quat back = QuaternionRotationMatrix(m);
        ExpectSameRotation(back, q, 1e-4f);
        ExpectMatrixNear(MatrixRotationQuaternion(back), m, 1e-4f);
        EXPECT_NEAR(QuaternionDot(back, back), 1.0f, 1e-4f);
    }
}

TEST(Quaternion, RotationMatrixIgnoresTranslation)
{
    const Quat q = QuaternionRotationAxis({1, 2, 3}, 0.9f);
    ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationQuaternion(q) * MatrixTranslation(5, -6, 7)),
                       q);
}

TEST(Quaternion, RollPitchYawMatchesTheMatrix)
{
    // The first three rows turn about one axis by 90°; the last three mix all angles, so the order
    // of the turns matters too.
    const float angles[][3] = {{0, kPi / 2.0f, 0}, {kPi / 2.0f, 0, 0},  {0, 0, kPi / 2.0f},
                               {0.3f, 0.5f, 0.7f}, {-1.2f, 2.5f, 0.1f}, {1.5f, -3.0f, -2.2f}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        const Quat q = QuaternionRotationRollPitchYaw(a[0], a[1], a[2]);
        ExpectMatrixNear(MatrixRotationQuaternion(q), MatrixRotationRollPitchYaw(a[0], a[1], a[2]));
        EXPECT_NEAR(QuaternionDot(q, q), 1.0f, 1e-5f);
    }
}

TEST(Quaternion, MultiplyAppliesTheFirstRotationFirst)
{
    for (const AxisAngle& first : kRotations)
    {
        // The y of 1 keeps this axis from being zero. For example {1, 0, 0} with 0.7 gives the
        // axis (0, 1, −1) and the angle −0.1.
        const AxisAngle second{{first.axis.z, 1.0f, -first.axis.x}, 0.6f - first.angle};
        const Quat q1 = QuaternionRotationAxis(first.axis, first.angle);
        const Quat q2 = QuaternionRotationAxis(second.axis, second.angle);
        ExpectMatrixNear(MatrixRotationQuaternion(QuaternionMultiply(q1, q2)),
                         MatrixRotationQuaternion(q1) * MatrixRotationQuaternion(q2), 1e-4f);
    }
    // Yaw 90° then pitch 90°: +z goes to +x, and pitch leaves +x alone.
    const Quat yaw = QuaternionRotationAxis({0, 1, 0}, kPi / 2.0f);
    const Quat pitch = QuaternionRotationAxis({1, 0, 0}, kPi / 2.0f);
    ExpectVec3Near(Rotate({0, 0, 1}, QuaternionMultiply(yaw, pitch)), {1, 0, 0});
    // In the other order pitch takes +z to −y, and yaw leaves −y alone.
    ExpectVec3Near(Rotate({0, 0, 1}, QuaternionMultiply(pitch, yaw)), {0, -1, 0});
}

TEST(Quaternion, RotateMatchesTheMatrixAndItsInverseUndoesIt)
{
    const Vec3 v{1.5f, -2.0f, 0.5f};
    for (const AxisAngle& r : kRotations)
    {
        const Quat q = QuaternionRotationAxis(r.axis, r.angle);
        const Vec3 rotated = Rotate(v, q);
        ExpectVec3Near(rotated, TransformNormal(v, MatrixRotationQuaternion(q)), 1e-4f);
        ExpectVec3Near(InverseRotate(rotated, q), v, 1e-4f);
        ExpectVec3Near(Rotate(rotated, QuaternionInverse(q)), v, 1e-4f);
    }
}

TEST(Quaternion, NormalizeInverseAndConjugate)
{
    const Quat q = QuaternionNormalize({0, 3, 0, 4});
    ExpectSameRotation(q, {0, 0.6f, 0, 0.8f});
    // Zero length cannot be divided out, so zero must come back as zero and not as NaN.
    EXPECT_EQ(QuaternionNormalize({0, 0, 0, 0}), (Quat{0, 0, 0, 0}));
    EXPECT_EQ(QuaternionConjugate({1, 2, 3, 4}), (Quat{-1, -2, -3, 4}));
    // q × q⁻¹ is the identity even when q is not unit length.
    const Quat scaled{0, 6, 0, 8};
    // The squared length is 100, so the inverse is (0, −0.06, 0, 0.08) and the product has w =
    // 0.36 + 0.64 = 1.
    ExpectSameRotation(QuaternionMultiply(scaled, QuaternionInverse(scaled)), Quat::Identity());
    EXPECT_EQ(QuaternionInverse({0, 0, 0, 0}), (Quat{0, 0, 0, 0}));
}

TEST(Quaternion, SlerpFollowsTheShorterArc)
{
    const Quat a = Quat::Identity();
    const Quat b = QuaternionRotationAxis({0, 1, 0}, kPi / 2.0f);
    ExpectSameRotation(QuaternionSlerp(a, b, 0.0f), a);
    ExpectSameRotation(QuaternionSlerp(a, b, 1.0f), b);
    ExpectSameRotation(QuaternionSlerp(a, b, 0.5f), QuaternionRotationAxis({0, 1, 0}, kPi / 4.0f));
    // −b is the same rotation; the blend must not take the long way round.
    const Quat negated{-b.x, -b.y, -b.z, -b.w};
    // Without a sign flip the halfway point would be a turn of −135° instead of 45°.
    ExpectSameRotation(QuaternionSlerp(a, negated, 0.5f), QuaternionRotationAxis({0, 1, 0}, kPi / 4.0f));
    // Nearly equal inputs stay well defined.
    const Quat near = QuaternionRotationAxis({0, 1, 0}, 1e-4f);
    // The cosine between these two rounds to 1 in float, so a plain slerp formula would divide by
    // a sine of zero.
    ExpectSameRotation(QuaternionSlerp(a, near, 0.5f), QuaternionRotationAxis({0, 1, 0}, 5e-5f));
}
} // namespace
