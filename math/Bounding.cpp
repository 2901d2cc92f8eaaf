/*
 * Builds, moves and tests the bounding volumes: axis-aligned box, sphere, oriented box and
 * frustum. Boxes are held as a centre and half-sizes, the frustum as an origin, an orientation,
 * four side slopes and two depths. The oriented box and the frustum are moved through a rotation
 * and a single scale taken from the matrix, while the axis-aligned box uses the matrix directly.
 * The box, sphere and point tests written out here count touching as contact. Box tests against a
 * frustum are passed on to FrustumCuller.
 */
#include "math/Bounding.h"

#include "math/FrustumCuller.h"

#include <cmath>

namespace
{
// Rotation and largest axis scale of a placement matrix. Decompose copes with a mirrored or flattened
// matrix; when even that fails the rotation is left out rather than filled with NaN.
struct Placement
{
    Quat rotation;
    float scale;
};

Placement PlacementOf(const Mat4& m)
{
    Vec3 scale;
    Quat rotation;
    Vec3 translation;
    if (!Decompose(m, scale, rotation, translation))
    {
        rotation = Quat::Identity();
    }
    // Mirroring gives negative scales, so the sizes are compared without sign: (1, -3, 2) yields
    // 3.
    const Vec3 s = Abs(scale);
    return {rotation, std::fmax(s.x, std::fmax(s.y, s.z))};
}

// The four corners at +z come first, then the four at -z in the same order, so corners i and i + 4
// differ only in z. BoundingFrustum::GetCorners uses a different order within a face.
void CornersOf(const Vec3& center, const Vec3& extents, Vec3 out[8])
{
    static const Vec3 kSigns[8] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                   {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        out[i] = center + Multiply(extents, kSigns[i]);
    }
}

// Separating-axis test between an oriented box (center ca, unit axes a, extents ea) and an axis-aligned box.
bool OrientedIntersectsAligned(const Vec3& ca, const Vec3 a[3], const Vec3& ea, const BoundingBox& box)
{
    const float extentsA[3] = {ea.x, ea.y, ea.z};
    const float extentsB[3] = {box.Extents.x, box.Extents.y, box.Extents.z};
    const Vec3 d = box.Center - ca;
    // r[i][j] = a_i · e_j, i.e. component j of axis i; t in a's frame.
    float r[3][3];
    float absR[3][3];
    float t[3];
    for (int i = 0; i < 3; ++i)
    {
        const float row[3] = {a[i].x, a[i].y, a[i].z};
        for (int j = 0; j < 3; ++j)
        {
            r[i][j] = row[j];
            // The small bias keeps nearly parallel edge pairs from producing a false separating axis.
            absR[i][j] = std::fabs(row[j]) + 1e-6f;
        }
        t[i] = Dot3(d, a[i]);
    }
    // First the oriented box's own axes. rb is half the length of the aligned box's shadow on axis
    // i; a centre distance beyond both half-lengths proves a gap. The strict comparison lets
    // touching boxes count as intersecting.
    for (int i = 0; i < 3; ++i)
    {
        const float rb = extentsB[0] * absR[i][0] + extentsB[1] * absR[i][1] + extentsB[2] * absR[i][2];
        if (std::fabs(t[i]) > extentsA[i] + rb)
        {
            return false;
        }
    }
    // Next the world axes. The sum turns t back into component j of d, which works because the
    // axes a are orthonormal.
    for (int j = 0; j < 3; ++j)
    {
        const float ra = extentsA[0] * absR[0][j] + extentsA[1] * absR[1][j] + extentsA[2] * absR[2][j];
        const float distance = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(distance) > ra + extentsB[j])
        {
            return false;
        }
    }
    // Last the nine cross products of one edge direction from each box, which catch boxes that
    // pass each other edge to edge. An axis of the form a_i x e_j is perpendicular to both edges,
    // so extents i and j add nothing to the half-lengths and only the other two of each box
    // appear.
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = extentsA[i1] * absR[i2][j] + extentsA[i2] * absR[i1][j];
            const float rb = extentsB[j1] * absR[i][j2] + extentsB[j2] * absR[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

BoundingBox BoundingBox::CreateFromPoints(const Vec3* points, std::size_t count)
{
    // No points give a box of zero size at the origin. It is not a neutral element: merging it
    // with another box stretches the result to the origin.
    if (!points || count == 0)
    {
        return BoundingBox{{0, 0, 0}, {0, 0, 0}};
    }
    Vec3 lo = points[0];
    Vec3 hi = points[0];
    for (std::size_t i = 1; i < count; ++i)
    {
        // The leading :: is needed because the member functions Min and Max hide the vector
        // functions of the same name.
        lo = ::Min(lo, points[i]);
        hi = ::Max(hi, points[i]);
    }
    return CreateFromPoints(lo, hi);
}

// The points may be any two opposite corners, as they are sorted per axis first. For (4, 0, 0) and
// (0, 2, 0) the centre is (2, 1, 0) and the extents are (2, 1, 0).
BoundingBox BoundingBox::CreateFromPoints(const Vec3& a, const Vec3& b)
{
    const Vec3 lo = ::Min(a, b);
    const Vec3 hi = ::Max(a, b);
    return BoundingBox{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

BoundingBox BoundingBox::CreateMerged(const BoundingBox& a, const BoundingBox& b)
{
    return CreateFromPoints(::Min(a.Min(), b.Min()), ::Max(a.Max(), b.Max()));
}

Vec3 BoundingBox::Min() const
{
    return Center - Extents;
}

Vec3 BoundingBox::Max() const
{
    return Center + Extents;
}

void BoundingBox::GetCorners(Vec3 out[8]) const
{
    CornersOf(Center, Extents, out);
}

BoundingBox BoundingBox::Transform(const Mat4& m) const
{
    // The comparison is exact on purpose of correctness, not speed: a last column that is off by
    // rounding just takes the corner route below.
    const bool affine = m(0, 3) == 0.0f && m(1, 3) == 0.0f && m(2, 3) == 0.0f && m(3, 3) == 1.0f;
    if (affine)
    {
        // Without a projective part the box around the eight corners is the moved centre with extents
        // e'_j = sum_i |m(i, j)| e_i, which needs no corner loop.
        const Vec3 extents = Abs(ToVec3(m.r[0])) * Extents.x + Abs(ToVec3(m.r[1])) * Extents.y +
                             Abs(ToVec3(m.r[2])) * Extents.z;
        // A quarter turn about z changes extents (2, 1, 3) to (1, 2, 3). At angles in between, the
        // result encloses the turned box with room to spare.
        return BoundingBox{TransformCoord(Center, m), extents};
    }
    Vec3 corners[8];
    GetCorners(corners);
    for (Vec3& corner : corners)
    {
        corner = TransformCoord(corner, m);
    }
    // With a projective part the extents no longer transform linearly, so a new box is fitted
    // around the moved corners.
    return CreateFromPoints(corners, 8);
}

bool BoundingBox::Contains(const Vec3& point) const
{
    const Vec3 d = Abs(point - Center);
    return d.x <= Extents.x && d.y <= Extents.y && d.z <= Extents.z;
}

ContainmentType BoundingBox::Contains(const BoundingBox& box) const
{
    if (!Intersects(box))
    {
        return ContainmentType::Disjoint;
    }
    const Vec3 lo = box.Min();
    const Vec3 hi = box.Max();
    const Vec3 ownLo = Min();
    const Vec3 ownHi = Max();
    // Boxes that only share a face reach this point too. With extents of 1 and centres 2 apart on
    // x, one box spans -1 to 1 and the other 1 to 3, so the answer is Intersects.
    const bool inside = lo.x >= ownLo.x && lo.y >= ownLo.y && lo.z >= ownLo.z && hi.x <= ownHi.x &&
                        hi.y <= ownHi.y && hi.z <= ownHi.z;
    return inside ? ContainmentType::Contains : ContainmentType::Intersects;
}

bool BoundingBox::Intersects(const BoundingBox& box) const
{
    const Vec3 d = Abs(box.Center - Center);
    const Vec3 reach = Extents + box.Extents;
    return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
}

// The radius is the half diagonal, so the sphere passes through all eight corners: extents (1, 2,
// 2) give 3.
BoundingSphere BoundingSphere::CreateFromBoundingBox(const BoundingBox& box)
{
    return BoundingSphere{box.Center, Length3(box.Extents)};
}

bool BoundingSphere::Contains(const Vec3& point) const
{
    // Comparing squares avoids a square root and gives the same answer for radii that are not
    // negative.
    return LengthSq3(point - Center) <= Radius * Radius;
}

bool BoundingSphere::Intersects(const BoundingSphere& sphere) const
{
    const float reach = Radius + sphere.Radius;
    return LengthSq3(sphere.Center - Center) <= reach * reach;
}

BoundingOrientedBox BoundingOrientedBox::CreateFromBoundingBox(const BoundingBox& box)
{
    return BoundingOrientedBox{box.Center, box.Extents, Quat::Identity()};
}

// The box's own orientation applies first and the matrix's rotation after it. The one scale
// enlarges all three extents, so a matrix that stretches only y by 3 still triples x and z.
// Normalizing keeps rounding from building up over repeated transforms.
BoundingOrientedBox BoundingOrientedBox::Transform(const Mat4& m) const
{
    const Placement placement = PlacementOf(m);
    return BoundingOrientedBox{TransformCoord(Center, m), Extents * placement.scale,
                               QuaternionNormalize(QuaternionMultiply(Orientation, placement.rotation))};
}

void BoundingOrientedBox::GetCorners(Vec3 out[8]) const
{
    // The corners are made around the origin and moved only after the rotation; otherwise the box
    // would swing around the world origin.
    CornersOf({0, 0, 0}, Extents, out);
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Rotate(out[i], Orientation) + Center;
    }
}

bool BoundingOrientedBox::Contains(const Vec3& point) const
{
    // Turning the offset back by the orientation makes the box axis-aligned, which leaves a simple
    // comparison per axis.
    const Vec3 local = Abs(InverseRotate(point - Center, Orientation));
    return local.x <= Extents.x && local.y <= Extents.y && local.z <= Extents.z;
}

ContainmentType BoundingOrientedBox::Contains(const BoundingBox& box) const
{
    const Vec3 axes[3] = {Rotate({1, 0, 0}, Orientation), Rotate({0, 1, 0}, Orientation),
                          Rotate({0, 0, 1}, Orientation)};
    // Corner tests alone could not tell Disjoint from Intersects, since two boxes can cross
    // without a corner of one lying in the other.
    if (!OrientedIntersectsAligned(Center, axes, Extents, box))
    {
        return ContainmentType::Disjoint;
    }
    Vec3 corners[8];
    box.GetCorners(corners);
    // The oriented box is convex, so it holds the whole other box once it holds all eight corners.
    for (const Vec3& corner : corners)
    {
        if (!Contains(corner))
        {
            return ContainmentType::Intersects;
        }
    }
    return ContainmentType::Contains;
}

// Recovers the frustum by taking known clip-space points back through the inverse projection, with
// depth 0 at the near face and 1 at the far face. A symmetric projection with a 90 degree opening
// and depth along +z gives slopes of 1 and -1. The result sits at the origin, in the projection's
// own space.
BoundingFrustum BoundingFrustum::CreateFromMatrix(const Mat4& projection)
{
    // Clip-space points: the middles of the right, left, top and bottom edges of the far face, then the
    // centres of the near and far faces.
    static const Vec4 kClip[6] = {{1, 0, 1, 1},  {-1, 0, 1, 1}, {0, 1, 1, 1},
                                  {0, -1, 1, 1}, {0, 0, 0, 1},  {0, 0, 1, 1}};
    const Mat4 inverse = Inverse(projection);
    Vec4 p[6];
    for (int i = 0; i < 6; ++i)
    {
        p[i] = ::Transform(kClip[i], inverse);
    }
    BoundingFrustum f;
    f.Origin = {0, 0, 0};
    f.Orientation = Quat::Identity();
    // Slopes are ratios, so the homogeneous w cancels out.
    f.RightSlope = p[0].x / p[0].z;
    f.LeftSlope = p[1].x / p[1].z;
    f.TopSlope = p[2].y / p[2].z;
    f.BottomSlope = p[3].y / p[3].z;
    // Unlike the slopes, a depth is a single coordinate and must be divided by w.
    f.Near = p[4].z / p[4].w;
    f.Far = p[5].z / p[5].w;
    return f;
}

BoundingFrustum BoundingFrustum::Transform(const Mat4& world) const
{
    const Placement placement = PlacementOf(world);
    // The copy carries the four slopes over unchanged, because one scale for all axes leaves x/z
    // and y/z as they were. Near 1 and far 100 under a scale of 2 become 2 and 200.
    BoundingFrustum f = *this;
    f.Origin = TransformCoord(Origin, world);
    f.Orientation = QuaternionNormalize(QuaternionMultiply(Orientation, placement.rotation));
    f.Near = Near * placement.scale;
    f.Far = Far * placement.scale;
    return f;
}

// The near face fills entries 0 to 3 and the far face 4 to 7, each in the order right top, right
// bottom, left bottom, left top.
void BoundingFrustum::GetCorners(Vec3 out[8]) const
{
    const float depths[2] = {Near, Far};
    for (int i = 0; i < 2; ++i)
    {
        const float z = depths[i];
        const Vec3 local[4] = {{RightSlope * z, TopSlope * z, z},
                               {RightSlope * z, BottomSlope * z, z},
                               {LeftSlope * z, BottomSlope * z, z},
                               {LeftSlope * z, TopSlope * z, z}};
        for (int k = 0; k < 4; ++k)
        {
            out[i * 4 + k] = Rotate(local[k], Orientation) + Origin;
        }
    }
}

// The planes come in the order near, far, right, left, top, bottom, with normals pointing
// outwards, so a positive value means outside. With RightSlope 1 and no rotation or offset, the
// point (3, 0, 2) gives 3 - 2 = 1 before scaling and lies beyond the right plane.
void BoundingFrustum::GetPlanes(Vec4 out[6]) const
{
    const Mat4 rotation = MatrixRotationQuaternion(Orientation);
    const Vec3 x = ToVec3(rotation.r[0]);
    const Vec3 y = ToVec3(rotation.r[1]);
    const Vec3 z = ToVec3(rotation.r[2]);
    const Vec3 normals[6] = {
        -z, z, x - z * RightSlope, z * LeftSlope - x, y - z * TopSlope, z * BottomSlope - y};
    // The side planes pass through Origin and need no offset of their own. For Near 1, a point at
    // depth 0.5 gives 1 - 0.5, which is positive and so outside.
    const float offsets[6] = {Near, -Far, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        const float length = Length3(normals[i]);
        // Dividing normal and offset by the same length makes the plane's value a true distance.
        out[i] = ToVec4(normals[i] / length, (offsets[i] - Dot3(normals[i], Origin)) / length);
    }
}

bool BoundingFrustum::Contains(const Vec3& point) const
{
    Vec4 planes[6];
    GetPlanes(planes);
    for (const Vec4& plane : planes)
    {
        // One plane with the point on its outer side is enough to reject it; a point exactly on a
        // plane is inside.
        if (Dot3(ToVec3(plane), point) + plane.w > 0.0f)
        {
            return false;
        }
    }
    return true;
}

ContainmentType BoundingFrustum::Contains(const BoundingBox& box) const
{
    // The culler is built anew for each call, so testing many boxes this way repeats that set-up
    // every time.
    return FrustumCuller(*this).Contains(box);
}

bool BoundingFrustum::Intersects(const BoundingBox& box) const
{
    return Contains(box) != ContainmentType::Disjoint;
}
