#pragma once

#include <gtest/gtest.h>

#include "math/Bounding.h"
#include "tests/math/MathTestSupport.h"

// Stands in for the model import's mesh: a mesh node needs nothing of it but its bounds.
class Mesh
{
public:
    explicit Mesh(const BoundingBox& box) : box(box) {}
    const BoundingBox& GetBoundingBox() const { return box; }

private:
    BoundingBox box;
};

inline void ExpectBoxNear(const BoundingBox& actual, const Vec3& center, const Vec3& extents,
                          float tolerance = 1e-4f)
{
    ExpectVec3Near(actual.Center, center, tolerance);
    ExpectVec3Near(actual.Extents, extents, tolerance);
}
