#pragma once

#include <gtest/gtest.h>

#include "math/Bounding.h"
#include "math/Matrix.h"
#include "math/Vector.h"

// Stands in for the model import's mesh: a mesh node needs nothing of it but its bounds.
class Mesh
{
public:
    explicit Mesh(const BoundingBox& box) : box(box) {}
    const BoundingBox& GetBoundingBox() const { return box; }

private:
    BoundingBox box;
};

inline void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-4f)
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

inline void ExpectBoxNear(const BoundingBox& actual, const Vec3& center, const Vec3& extents,
                          float tolerance = 1e-4f)
{
    ExpectVec3Near(actual.Center, center, tolerance);
    ExpectVec3Near(actual.Extents, extents, tolerance);
}
