#pragma once

#include <cstddef>

#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

enum class ContainmentType
{
    Disjoint = 0,
    Intersects = 1,
    Contains = 2
};

// Axis-aligned box: center and extents (half sizes, never negative for a well-formed box).
struct BoundingBox
{
    Vec3 Center{0.0f, 0.0f, 0.0f};
    Vec3 Extents{1.0f, 1.0f, 1.0f};

    // Smallest box around the points; count 0 (or null points) gives a zero-sized box at the origin.
    static BoundingBox CreateFromPoints(const Vec3* points, std::size_t count);
    // Box spanned by two opposite corners, in any order.
    static BoundingBox CreateFromPoints(const Vec3& a, const Vec3& b);
    // From the per-axis minimum of the two minima to the per-axis maximum of the two maxima.
    static BoundingBox CreateMerged(const BoundingBox& a, const BoundingBox& b);

    Vec3 Min() const;
    Vec3 Max() const;
    // Corners in the order (−,−,+) (+,−,+) (+,+,+) (−,+,+) (−,−,−) (+,−,−) (+,+,−) (−,+,−) of the extents.
    void GetCorners(Vec3 out[8]) const;
    // The eight corners transformed by m (w divide included) and the smallest box around them. An affine m
    // takes a shortcut with the same result.
    BoundingBox Transform(const Mat4& m) const;

    // Points on the surface count as inside.
    bool Contains(const Vec3& point) const;
    ContainmentType Contains(const BoundingBox& box) const;
    // Touching boxes intersect.
    bool Intersects(const BoundingBox& box) const;
};

struct BoundingSphere
{
    Vec3 Center{0.0f, 0.0f, 0.0f};
    float Radius = 1.0f;

    // Center of the box, radius = length of its extents (the sphere through its corners).
    static BoundingSphere CreateFromBoundingBox(const BoundingBox& box);

    bool Contains(const Vec3& point) const;
    bool Intersects(const BoundingSphere& sphere) const;
};

// Box with its own orientation: a point p of the box's local space maps to Rotate(p, Orientation) + Center.
struct BoundingOrientedBox
{
    Vec3 Center{0.0f, 0.0f, 0.0f};
    Vec3 Extents{1.0f, 1.0f, 1.0f};
    Quat Orientation{0.0f, 0.0f, 0.0f, 1.0f};

    static BoundingOrientedBox CreateFromBoundingBox(const BoundingBox& box);

    // Places the box by m, which may hold rotation, uniform scale and translation; the largest row scale of m
    // scales the extents (a non-uniform scale therefore gives a box that still encloses the result). The
    // rotation comes from Decompose, so a mirroring matrix turns the box without mirroring it, and a matrix
    // flattened on two axes leaves the orientation unchanged.
    BoundingOrientedBox Transform(const Mat4& m) const;
    // Same corner order as BoundingBox::GetCorners, in world space.
    void GetCorners(Vec3 out[8]) const;

    bool Contains(const Vec3& point) const;
    ContainmentType Contains(const BoundingBox& box) const;
};

// View frustum with its apex at Origin looking along the local +z axis rotated by Orientation. The slopes are
// the x/z and y/z ratios of the side planes; Near and Far are the distances of the end planes along the axis.
struct BoundingFrustum
{
    Vec3 Origin{0.0f, 0.0f, 0.0f};
    Quat Orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float RightSlope = 1.0f;
    float LeftSlope = -1.0f;
    float TopSlope = 1.0f;
    float BottomSlope = -1.0f;
    float Near = 0.0f;
    float Far = 1.0f;

    // The frustum of a left-handed perspective projection, in view space (origin 0, identity orientation):
    // the slopes and near/far are recovered by unprojecting clip-space points through its inverse. A singular
    // projection has no inverse and gives the default frustum (slopes ±1, near 0, far 1).
    static BoundingFrustum CreateFromMatrix(const Mat4& projection);

    // Places the frustum by world (rotation, uniform scale, translation): the origin is transformed, the
    // orientation is composed with world's rotation, and Near/Far are multiplied by the largest row scale;
    // the slopes are kept. The rotation is taken as BoundingOrientedBox::Transform takes it.
    BoundingFrustum Transform(const Mat4& world) const;
    // Near corners (right-top, right-bottom, left-bottom, left-top) then the far corners in the same order.
    void GetCorners(Vec3 out[8]) const;

    // The six planes (a, b, c, d) with a·x + b·y + c·z + d > 0 outside, in world space, normals unit length:
    // near, far, right, left, top, bottom.
    void GetPlanes(Vec4 out[6]) const;

    // Points on a plane count as inside.
    bool Contains(const Vec3& point) const;
    // Disjoint when the box lies entirely outside one plane, Contains when it lies inside all six, otherwise
    // Intersects. A box near an edge but outside the frustum may still report Intersects (conservative).
    // To test many boxes against one frustum, build a FrustumCuller once instead.
    ContainmentType Contains(const BoundingBox& box) const;
    bool Intersects(const BoundingBox& box) const;
};
