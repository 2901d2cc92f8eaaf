/*
 * Shared helpers for the math tests: they compare vectors, matrices and rotations element by
 * element within an absolute tolerance, and build a matrix from its rows. Failures are non-fatal,
 * so one call can report several wrong elements.
 */
#pragma once

#include <gtest/gtest.h>

#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

// The tolerance is absolute. Floats near 100 are already about 8e-6 apart, so callers with large
// values pass a wider one.
inline constexpr float kTolerance = 1e-5f;

inline void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectVec4Near(const Vec4& actual, const Vec4& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void ExpectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance = kTolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            EXPECT_NEAR(actual(row, col), expected(row, col), tolerance)
                << "element (" << row << ", " << col << ")";
        }
    }
}

// q and −q are the same rotation.
inline void ExpectSameRotation(const Quat& actual, const Quat& expected, float tolerance = kTolerance)
{
    // A negative dot product means the two lie on opposite sides, so actual is negated before
    // comparing. With (0, 0, 0, −1) against the identity the dot product is −1 and w compares as
    // 1.
    const float sign = QuaternionDot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}

// The arguments read as the matrix is written. In the layout these tests use, a translation
// belongs in r3.
inline Mat4 MatFromRows(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
{
    Mat4 m;
    m.r[0] = r0;
    m.r[1] = r1;
    m.r[2] = r2;
    m.r[3] = r3;
    return m;
}
