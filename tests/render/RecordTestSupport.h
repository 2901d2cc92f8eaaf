/*
 * Compares vectors and matrices component by component within an absolute tolerance, 1e-5 unless
 * the caller passes another. Each check is an EXPECT_NEAR, so a mismatch is reported and the
 * remaining components are still compared.
 */
#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

#include <gtest/gtest.h>

inline void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectVec4Near(const Vec4& actual, const Vec4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void ExpectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            /* The macro prints the text row and col, not their values, hence the message. */
            EXPECT_NEAR(actual(row, col), expected(row, col), tolerance)
                << "element (" << row << ", " << col << ")";
        }
    }
}
