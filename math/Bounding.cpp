#include "math/Bounding.h"

#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>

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
    const Vec3 s = Abs(scale);
    return {rotation, std::fmax(s.x, std::fmax(s.y, s.z))};
}

void CornersOf(const Vec3& center, const Vec3& extents, Vec3 out[8])
{
    static const Vec3 kSigns[8] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                   {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        out[i] = center + Multiply(extents, kSigns[i]);
    }
}

Vec4 NormalizedPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    return Vec4{a, b, c, d} / length;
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
    for (int i = 0; i < 3; ++i)
    {
        const float rb = extentsB[0] * absR[i][0] + extentsB[1] * absR[i][1] + extentsB[2] * absR[i][2];
        if (std::fabs(t[i]) > extentsA[i] + rb)
        {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        const float ra = extentsA[0] * absR[0][j] + extentsA[1] * absR[1][j] + extentsA[2] * absR[2][j];
        const float distance = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(distance) > ra + extentsB[j])
        {
            return false;
        }
    }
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

__m128 Splat(float v)
{
    return _mm_set1_ps(v);
}
} // namespace

BoundingBox BoundingBox::CreateFromPoints(const Vec3* points, std::size_t count)
{
    if (!points || count == 0)
    {
        return BoundingBox{{0, 0, 0}, {0, 0, 0}};
    }
    Vec3 lo = points[0];
    Vec3 hi = points[0];
    for (std::size_t i = 1; i < count; ++i)
    {
        lo = ::Min(lo, points[i]);
        hi = ::Max(hi, points[i]);
    }
    return CreateFromPoints(lo, hi);
}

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
    Vec3 corners[8];
    GetCorners(corners);
    for (Vec3& corner : corners)
    {
        corner = TransformCoord(corner, m);
    }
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

BoundingSphere BoundingSphere::CreateFromBoundingBox(const BoundingBox& box)
{
    return BoundingSphere{box.Center, Length3(box.Extents)};
}

bool BoundingSphere::Contains(const Vec3& point) const
{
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

BoundingOrientedBox BoundingOrientedBox::Transform(const Mat4& m) const
{
    const Placement placement = PlacementOf(m);
    return BoundingOrientedBox{TransformCoord(Center, m), Extents * placement.scale,
                               QuaternionNormalize(QuaternionMultiply(Orientation, placement.rotation))};
}

void BoundingOrientedBox::GetCorners(Vec3 out[8]) const
{
    CornersOf({0, 0, 0}, Extents, out);
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Rotate(out[i], Orientation) + Center;
    }
}

bool BoundingOrientedBox::Contains(const Vec3& point) const
{
    const Vec3 local = Abs(InverseRotate(point - Center, Orientation));
    return local.x <= Extents.x && local.y <= Extents.y && local.z <= Extents.z;
}

ContainmentType BoundingOrientedBox::Contains(const BoundingBox& box) const
{
    const Vec3 axes[3] = {Rotate({1, 0, 0}, Orientation), Rotate({0, 1, 0}, Orientation),
                          Rotate({0, 0, 1}, Orientation)};
    if (!OrientedIntersectsAligned(Center, axes, Extents, box))
    {
        return ContainmentType::Disjoint;
    }
    Vec3 corners[8];
    box.GetCorners(corners);
    for (const Vec3& corner : corners)
    {
        if (!Contains(corner))
        {
            return ContainmentType::Intersects;
        }
    }
    return ContainmentType::Contains;
}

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
    f.Near = p[4].z / p[4].w;
    f.Far = p[5].z / p[5].w;
    return f;
}

BoundingFrustum BoundingFrustum::Transform(const Mat4& world) const
{
    const Placement placement = PlacementOf(world);
    BoundingFrustum f = *this;
    f.Origin = TransformCoord(Origin, world);
    f.Orientation = QuaternionNormalize(QuaternionMultiply(Orientation, placement.rotation));
    f.Near = Near * placement.scale;
    f.Far = Far * placement.scale;
    return f;
}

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

void BoundingFrustum::GetPlanes(Vec4 out[6]) const
{
    const Vec4 local[6] = {
        {0, 0, -1, Near},
        {0, 0, 1, -Far},
        NormalizedPlane(1, 0, -RightSlope, 0),
        NormalizedPlane(-1, 0, LeftSlope, 0),
        NormalizedPlane(0, 1, -TopSlope, 0),
        NormalizedPlane(0, -1, BottomSlope, 0),
    };
    const Mat4 rotation = MatrixRotationQuaternion(Orientation);
    for (int i = 0; i < 6; ++i)
    {
        const Vec3 normal = TransformNormal(ToVec3(local[i]), rotation);
        out[i] = ToVec4(normal, local[i].w - Dot3(normal, Origin));
    }
}

bool BoundingFrustum::Contains(const Vec3& point) const
{
    Vec4 planes[6];
    GetPlanes(planes);
    for (const Vec4& plane : planes)
    {
        if (Dot3(ToVec3(plane), point) + plane.w > 0.0f)
        {
            return false;
        }
    }
    return true;
}

ContainmentType BoundingFrustum::Contains(const BoundingBox& box) const
{
    Vec4 planes[8];
    GetPlanes(planes);
    // Pad to two groups of four with copies: a repeated plane changes no outcome.
    planes[6] = planes[4];
    planes[7] = planes[5];

    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x80000000));
    const __m128 cx = Splat(box.Center.x);
    const __m128 cy = Splat(box.Center.y);
    const __m128 cz = Splat(box.Center.z);
    const __m128 ex = Splat(box.Extents.x);
    const __m128 ey = Splat(box.Extents.y);
    const __m128 ez = Splat(box.Extents.z);
    int outside = 0;
    int inside = 0;
    for (int group = 0; group < 2; ++group)
    {
        // Rows are planes; after the transpose each register holds one coefficient of four planes.
        __m128 a = _mm_load_ps(&planes[group * 4 + 0].x);
        __m128 b = _mm_load_ps(&planes[group * 4 + 1].x);
        __m128 c = _mm_load_ps(&planes[group * 4 + 2].x);
        __m128 d = _mm_load_ps(&planes[group * 4 + 3].x);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 distance =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, cx), _mm_mul_ps(b, cy)), _mm_add_ps(_mm_mul_ps(c, cz), d));
        const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signMask, a), ex),
                                                    _mm_mul_ps(_mm_andnot_ps(signMask, b), ey)),
                                         _mm_mul_ps(_mm_andnot_ps(signMask, c), ez));
        outside |= _mm_movemask_ps(_mm_cmpgt_ps(distance, radius)) << (group * 4);
        inside |= _mm_movemask_ps(_mm_cmplt_ps(distance, _mm_xor_ps(radius, signMask))) << (group * 4);
    }
    if (outside != 0)
    {
        return ContainmentType::Disjoint;
    }
    return inside == 0xFF ? ContainmentType::Contains : ContainmentType::Intersects;
}

bool BoundingFrustum::Intersects(const BoundingBox& box) const
{
    return Contains(box) != ContainmentType::Disjoint;
}
