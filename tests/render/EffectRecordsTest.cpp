/*
 * Checks the matrix and pass records that MakeMatricesCB and MakePerPassData fill, and the
 * conversion of nanosecond counts to float seconds. The same three transform cases run through
 * both record tests. Inputs that are stored as given are compared exactly, while products and
 * inverses are compared within kTolerance. Inverses are checked by multiplying them back to the
 * identity, so the tests need no second inversion to compare with.
 */
#include "render/effects/EffectRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{

// A perspective projection's inverse has entries near 1000, so products are checked to about 1e-3.
constexpr float kTolerance = 1e-3f;

// Compares entry by entry, so that a failure names the row and column that is off as well as the
// product in question.
void ExpectNear(const Mat4& actual, const Mat4& expected, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            EXPECT_NEAR(actual(row, col), expected(row, col), kTolerance)
                << what << " at (" << row << ", " << col << ")";
        }
    }
}

// Rigid, scaled, sheared and projective transforms: the records must hold for each.
struct TransformCase
{
    const char* name;
    Mat4 model;
    Mat4 view;
    Mat4 projection;
};

std::vector<TransformCase> TransformCases()
{
    Mat4 sheared = MatrixScaling(2.0f, 0.5f, 3.0f) * MatrixRotationY(0.7f);
    // Row 1 of the scaled rotation is (0, 0.5, 0); writing 0.4 into its first column tilts it
    // towards row 0, with a dot product of 0.4 · 2cos(0.7) ≈ 0.61. The rows are then no longer
    // perpendicular, which a pure scale and rotation in this order would leave them.
    sheared(1, 0) = 0.4f;
    return {
        {"identity", Mat4::Identity(), Mat4::Identity(), Mat4::Identity()},
        {"translated and rotated", MatrixRotationZ(0.3f) * MatrixTranslation(1.0f, -2.0f, 5.0f),
         MatrixLookAtLH({0.0f, 3.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
         MatrixPerspectiveFovLH(0.9f, 1.5f, 0.1f, 100.0f)},
        {"scaled and sheared", sheared * MatrixTranslation(-4.0f, 0.5f, 2.0f),
         MatrixLookToLH({5.0f, 1.0f, 5.0f}, {-1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}),
         MatrixOrthographicOffCenterLH(-3.0f, 5.0f, -2.0f, 6.0f, 0.5f, 40.0f)},
    };
}

class MatricesCBContents : public testing::TestWithParam<TransformCase>
{
};

TEST_P(MatricesCBContents, HoldsTheProductsAndTheNormalMatrix)
{
    const TransformCase& c = GetParam();
    Mat4 shadow = MatrixScaling(0.5f, -0.5f, 1.0f) * MatrixTranslation(0.5f, 0.5f, 0.0f);
    shadow(0, 1) = 0.25f; // not symmetric: a transposition would show
    const MatricesCB cb = MakeMatricesCB(c.model, c.view, c.projection, shadow);

    EXPECT_EQ(cb.ModelMatrix, c.model);
    EXPECT_EQ(cb.ShadowTransform, shadow);

    // A point taken through model, view and projection one by one lands where the products take it.
    const Vec4 point{0.3f, -1.2f, 2.5f, 1.0f};
    // Points are row vectors: the model matrix applies first, so the combined matrices are M · V
    // and M · V · P, in that order.
    const Vec4 viewPoint = Transform(Transform(point, c.model), c.view);
    const Vec4 viewed = Transform(point, cb.ModelViewMatrix);
    const Vec4 clip = Transform(viewPoint, c.projection);
    const Vec4 projected = Transform(point, cb.ModelViewProjectionMatrix);
    for (const auto& [actual, expected] : {std::pair{viewed, viewPoint}, std::pair{projected, clip}})
    {
        EXPECT_NEAR(actual.x, expected.x, kTolerance);
        EXPECT_NEAR(actual.y, expected.y, kTolerance);
        EXPECT_NEAR(actual.z, expected.z, kTolerance);
        EXPECT_NEAR(actual.w, expected.w, kTolerance);
    }

    // Written transposed, the inverse of M·V: its transpose times M·V is the identity.
    ExpectNear(Transpose(cb.InverseTransposeModelViewMatrix) * cb.ModelViewMatrix, Mat4::Identity(),
               "inverse(MV) · MV");
    // A normal taken through it stays perpendicular to a surface direction taken through M·V.
    const Vec4 tangent{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    // With w = 0 translation drops out. The tangent picks row 0 of M·V and the normal picks column
    // 1 of its inverse; their product is entry (0, 1) of the identity, which is 0 whatever the
    // transform.
    EXPECT_NEAR(
        Dot3(Transform(tangent, cb.ModelViewMatrix), Transform(normal, cb.InverseTransposeModelViewMatrix)),
        0.0f, kTolerance);
}

class PerPassDataContents : public testing::TestWithParam<TransformCase>
{
};

TEST_P(PerPassDataContents, HoldsEachMatrixWithItsInverseTransposed)
{
    const TransformCase& c = GetParam();
    const PassSizes sizes{640.0f, 480.0f, 0.25f, 250.0f};
    Mat4 shadow = MatrixTranslation(0.5f, 0.5f, 0.1f);
    shadow(2, 0) = 0.75f;
    const PerPassData data = MakePerPassData(c.view, c.projection, sizes, {}, shadow);

    EXPECT_EQ(data.ViewMatrix, c.view);
    EXPECT_EQ(data.ProjectionMatrix, c.projection);
    ExpectNear(data.ViewProjectionMatrix, c.view * c.projection, "V · P");
    const std::pair<const Mat4*, const Mat4*> pairs[] = {
        {&data.ViewMatrix, &data.InverseViewTransposed},
        {&data.ProjectionMatrix, &data.InverseProjectionTransposed},
        {&data.ViewProjectionMatrix, &data.InverseViewProjectionTransposed}};
    for (const auto& [matrix, inverseTransposed] : pairs)
    {
        // Undoing the transposition leaves the plain inverse. A field that held the inverse
        // untransposed would fail here for the cases that are not symmetric.
        ExpectNear(*matrix * Transpose(*inverseTransposed), Mat4::Identity(), "matrix · inverse");
    }
    EXPECT_EQ(data.ShadowTransformTransposed, Transpose(shadow));
    // Only a symmetric matrix equals its transpose. The translation in the last row and the 0.75
    // make this one asymmetric, so a plain copy cannot pass for the transposed matrix.
    EXPECT_NE(data.ShadowTransformTransposed, shadow);
}

// Test names may hold only letters, digits and underscores. The case names contain spaces, so the
// index is used.
INSTANTIATE_TEST_SUITE_P(Transforms, MatricesCBContents, testing::ValuesIn(TransformCases()),
                         [](const auto& info) { return std::to_string(info.index); });
INSTANTIATE_TEST_SUITE_P(Transforms, PerPassDataContents, testing::ValuesIn(TransformCases()),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(PerPassData, SizesDepthRangeAndTimesLandInTheirFields)
{
    // Width and height differ, so swapped fields would show. The timer lists the frame's delta
    // first and the total second, in nanoseconds: 16'000'000 becomes 0.016 s and 1'500'000'000
    // becomes 1.5 s.
    const PassSizes sizes{800.0f, 200.0f, 0.5f, 123.0f};
    const GameTimerDelta timer{16'000'000, 1'500'000'000};
    const PerPassData data =
        MakePerPassData(Mat4::Identity(), Mat4::Identity(), sizes, timer, Mat4::Identity());
    EXPECT_EQ(data.RenderTargetSize[0], 800.0f);
    EXPECT_EQ(data.RenderTargetSize[1], 200.0f);
    EXPECT_EQ(data.InverseRenderTargetSize[0], 1.0f / 800.0f);
    EXPECT_EQ(data.InverseRenderTargetSize[1], 1.0f / 200.0f);
    EXPECT_EQ(data.NearZ, 0.5f);
    EXPECT_EQ(data.FarZ, 123.0f);
    EXPECT_EQ(data.TotalTime, 1.5f);
    EXPECT_EQ(data.DeltaTime, 0.016f);
    // Without a shadow camera the effect passes the identity, which stays the identity transposed.
    EXPECT_EQ(data.ShadowTransformTransposed, Mat4::Identity());
}

struct SecondsCase
{
    int64_t nanoseconds;
    double seconds;
};

class Seconds : public testing::TestWithParam<SecondsCase>
{
};

TEST_P(Seconds, AreTheCountOverABillionNarrowedToFloat)
{
    // The comparison is exact. The expected value is rounded to float once, from a double, so a
    // conversion carried out in float could miss it in the last digit.
    EXPECT_EQ(SecondsFromNanoseconds(GetParam().nanoseconds), static_cast<float>(GetParam().seconds));
}

// 34'000'000'001 ns is one nanosecond past 34 s, far below the float spacing of about 4e-6 there,
// so both sides come out as 34.
INSTANTIATE_TEST_SUITE_P(
    Counts, Seconds,
    testing::Values(SecondsCase{0, 0.0}, SecondsCase{1'500'000'000, 1.5}, SecondsCase{1, 1e-9},
                    SecondsCase{-2'500'000'000, -2.5}, SecondsCase{34'000'000'001, 34.000000001},
                    // Beyond 2^53 ns the double step shows; float keeps 7 digits.
                    SecondsCase{std::numeric_limits<int64_t>::max(), 9223372036.854775807}));

} // namespace
