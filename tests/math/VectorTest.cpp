/*
 * Checks the Vec3 and Vec4 operators, products, lengths and normalization, and the angle
 * conversions, against constants worked out by hand. Where a function has both a 3D form on Vec3
 * and one on Vec4, the Vec4 gets a conspicuous fourth component, so that any leak of it into the
 * result shows. Exact comparison is used where the results are exactly representable, and a
 * tolerance where rounding is expected.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "math/Vector.h"
#include "tests/math/MathTestSupport.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vector, ArithmeticOperatorsWorkPerComponent)
{
    const Vec3 a{1, 2, 3};
    const Vec3 b{4, -5, 6};
    EXPECT_EQ(a + b, (Vec3{5, -3, 9}));
    EXPECT_EQ(a - b, (Vec3{-3, 7, -3}));
    EXPECT_EQ(-a, (Vec3{-1, -2, -3}));
    EXPECT_EQ(a * 2.0f, (Vec3{2, 4, 6}));
    EXPECT_EQ(2.0f * a, (Vec3{2, 4, 6}));
    EXPECT_EQ(b / 2.0f, (Vec3{2, -2.5f, 3}));
    EXPECT_FALSE(a == b);

    const Vec4 c{1, 2, 3, 4};
    const Vec4 d{-1, 1, -1, 1};
    EXPECT_EQ(c + d, (Vec4{0, 3, 2, 5}));
    EXPECT_EQ(c - d, (Vec4{2, 1, 4, 3}));
    EXPECT_EQ(-c, (Vec4{-1, -2, -3, -4}));
    EXPECT_EQ(c * 0.5f, (Vec4{0.5f, 1, 1.5f, 2}));
    EXPECT_EQ(c / 2.0f, (Vec4{0.5f, 1, 1.5f, 2}));
}

TEST(Vector, DotAndLengthUseOnlyTheirComponents)
{
    // 4 − 10 + 18 = 12; Dot4 below adds 10 × 10 to reach 112.
    EXPECT_FLOAT_EQ(Dot3(Vec3{1, 2, 3}, Vec3{4, -5, 6}), 12.0f);
    // The fourth component is ignored by the 3D forms and used by Dot4.
    EXPECT_FLOAT_EQ(Dot3(Vec4{1, 2, 3, 10}, Vec4{4, -5, 6, 10}), 12.0f);
    EXPECT_FLOAT_EQ(Dot4(Vec4{1, 2, 3, 10}, Vec4{4, -5, 6, 10}), 112.0f);
    EXPECT_FLOAT_EQ(Length3(Vec3{2, 3, 6}), 7.0f);
    EXPECT_FLOAT_EQ(LengthSq3(Vec3{2, 3, 6}), 49.0f);
    EXPECT_FLOAT_EQ(Length3(Vec4{2, 3, 6, 100}), 7.0f);
    EXPECT_FLOAT_EQ(Length4(Vec4{1, 1, 1, 1}), 2.0f);
}

TEST(Vector, CrossFollowsTheUsualFormula)
{
    struct Case
    {
        Vec3 a, b, expected;
    };
    // Three cyclic axis pairs, one swapped pair that flips the sign, a general case, and parallel
    // vectors whose product is zero.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{2, 2, 2}, {-1, -1, -1}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "a = (" << c.a.x << ", " << c.a.y << ", " << c.a.z << ")");
        EXPECT_EQ(Cross3(c.a, c.b), c.expected);
        // The fourth components 7 and 9 must not reach the result, whose w is 0.
        const Vec4 wide = Cross3(ToVec4(c.a, 7.0f), ToVec4(c.b, 9.0f));
        EXPECT_EQ(wide, ToVec4(c.expected, 0.0f));
    }
}

TEST(Vector, NormalizeHandlesZeroInfiniteAndExtremeLengths)
{
    struct Case
    {
        const char* name;
        Vec3 input;
        Vec3 expected;
        // NaN compares unequal even to itself, so such cases carry a flag instead of an expected
        // vector.
        bool nan;
    };
    // The extreme rows fail if lengths are squared in float: 3e30 squared overflows to infinity,
    // and 3e-30 squared underflows to zero, which would look like a zero vector.
    const Case cases[] = {
        {"plain", {3, 4, 0}, {0.6f, 0.8f, 0}, false},
        {"negative", {0, 0, -5}, {0, 0, -1}, false},
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}, false},
        {"negative zero stays zero", {-0.0f, 0, 0}, {0, 0, 0}, false},
        {"infinite becomes NaN", {kInf, 0, 0}, {}, true},
        {"negative infinity becomes NaN", {1, -kInf, 2}, {}, true},
        {"NaN stays NaN", {kNaN, 1, 0}, {}, true},
        {"huge but finite", {3e30f, 4e30f, 0}, {0.6f, 0.8f, 0}, false},
        {"tiny but not zero", {0, 3e-30f, 4e-30f}, {0, 0.6f, 0.8f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vec3 n = Normalize3(c.input);
        const Vec4 n4 = Normalize3(ToVec4(c.input, 5.0f));
        if (c.nan)
        {
            // All three components must be NaN, even the finite ones: dividing 1 by an infinite
            // length alone would give 0.
            EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
            EXPECT_TRUE(std::isnan(n4.x) && std::isnan(n4.y) && std::isnan(n4.z));
        }
        else
        {
            ExpectVec3Near(n, c.expected);
            ExpectVec3Near(ToVec3(n4), c.expected);
        }
        // The input w of 5 is dropped in every case, including the NaN ones.
        EXPECT_EQ(n4.w, 0.0f);
    }
}

TEST(Vector, ComponentHelpers)
{
    EXPECT_EQ(Min(Vec3{1, 5, -2}, Vec3{3, -1, -2}), (Vec3{1, -1, -2}));
    EXPECT_EQ(Max(Vec3{1, 5, -2}, Vec3{3, -1, -2}), (Vec3{3, 5, -2}));
    EXPECT_EQ(Abs(Vec3{-1, 2, -3}), (Vec3{1, 2, 3}));
    EXPECT_EQ(Multiply(Vec3{1, 2, 3}, Vec3{2, 3, 4}), (Vec3{2, 6, 12}));
    EXPECT_EQ(Lerp(Vec3{0, 0, 0}, Vec3{2, 4, 8}, 0.25f), (Vec3{0.5f, 1, 2}));
}

TEST(MathUtil, AngleConversions)
{
    EXPECT_NEAR(DegreesToRadians(180.0f), kPi, 1e-6f);
    EXPECT_NEAR(DegreesToRadians(90.0f), 1.5707963f, 1e-6f);
    // Neighbouring floats near 180 are about 1.5e-5 apart, so the tolerance is wider than for
    // radians.
    EXPECT_NEAR(RadiansToDegrees(kPi), 180.0f, 1e-4f);
    EXPECT_NEAR(RadiansToDegrees(DegreesToRadians(37.0f)), 37.0f, 1e-4f);
}
} // namespace
