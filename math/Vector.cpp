/*
 * Normalises by dividing by the largest component first; the Vec4 form borrows the Vec3 one and
 * sets w to 0.
 */
#include "math/Vector.h"

#include <limits>

Vec3 Normalize3(const Vec3& v)
{
    const float largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    // fmax drops a NaN when its other operand is a number, so each component is tested by itself.
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isinf(largest))
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    if (largest == 0.0f)
    {
        return {0.0f, 0.0f, 0.0f};
    }
    const Vec3 scaled = v / largest;
    return scaled / Length3(scaled);
}

Vec4 Normalize3(const Vec4& v)
{
    return ToVec4(Normalize3(ToVec3(v)), 0.0f);
}
