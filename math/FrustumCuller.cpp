#include "math/FrustumCuller.h"

#include <emmintrin.h>
#include <xmmintrin.h>

FrustumCuller::FrustumCuller(const BoundingFrustum& frustum)
{
    // Each local plane normal is a combination of the frustum's own axes, so the world planes come straight
    // from the rows of its rotation. The normals are left unnormalised: the box test compares a distance with
    // a projected radius, and both scale alike.
    const Mat4 rotation = MatrixRotationQuaternion(frustum.Orientation);
    const Vec3 x = ToVec3(rotation.r[0]);
    const Vec3 y = ToVec3(rotation.r[1]);
    const Vec3 z = ToVec3(rotation.r[2]);
    const Vec3 nearNormal = -z;
    const Vec3 farNormal = z;
    const Vec3 right = x - z * frustum.RightSlope;
    const Vec3 left = z * frustum.LeftSlope - x;
    const Vec3 top = y - z * frustum.TopSlope;
    const Vec3 bottom = z * frustum.BottomSlope - y;
    const Vec3 normals[8] = {nearNormal, farNormal, right, left, top, bottom, top, bottom};
    const float offsets[8] = {frustum.Near, -frustum.Far, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
    {
        a_[i] = normals[i].x;
        b_[i] = normals[i].y;
        c_[i] = normals[i].z;
        d_[i] = offsets[i] - Dot3(normals[i], frustum.Origin);
    }
}

ContainmentType FrustumCuller::Contains(const BoundingBox& box) const
{
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x80000000));
    const __m128 cx = _mm_set1_ps(box.Center.x);
    const __m128 cy = _mm_set1_ps(box.Center.y);
    const __m128 cz = _mm_set1_ps(box.Center.z);
    const __m128 ex = _mm_set1_ps(box.Extents.x);
    const __m128 ey = _mm_set1_ps(box.Extents.y);
    const __m128 ez = _mm_set1_ps(box.Extents.z);
    int outside = 0;
    int inside = 0;
    for (int group = 0; group < 8; group += 4)
    {
        const __m128 a = _mm_load_ps(a_ + group);
        const __m128 b = _mm_load_ps(b_ + group);
        const __m128 c = _mm_load_ps(c_ + group);
        const __m128 d = _mm_load_ps(d_ + group);
        // Signed distance of the centre and the box's reach along the plane normal.
        const __m128 distance =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, cx), _mm_mul_ps(b, cy)), _mm_add_ps(_mm_mul_ps(c, cz), d));
        const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signMask, a), ex),
                                                    _mm_mul_ps(_mm_andnot_ps(signMask, b), ey)),
                                         _mm_mul_ps(_mm_andnot_ps(signMask, c), ez));
        outside |= _mm_movemask_ps(_mm_cmpgt_ps(distance, radius)) << group;
        inside |= _mm_movemask_ps(_mm_cmplt_ps(distance, _mm_xor_ps(radius, signMask))) << group;
    }
    if (outside != 0)
    {
        return ContainmentType::Disjoint;
    }
    return inside == 0xFF ? ContainmentType::Contains : ContainmentType::Intersects;
}
