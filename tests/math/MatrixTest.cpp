/*
 * Checks the matrix functions against a plain triple loop, hand-computed elements and properties
 * such as an inverse undoing its matrix. Vectors are rows multiplied from the left: row i of a
 * rotation is where axis i goes, row 3 holds the translation, and the left factor of a product
 * acts first. Degenerate input is covered too: inverses, projections and a zero rotation axis fall
 * back to the identity, while Decompose reports through its return value. Exact comparison is kept
 * for results that must carry no rounding at all.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "math/Matrix.h"
#include "tests/math/MathTestSupport.h"

namespace
{
constexpr float kDeg90 = kPi / 2.0f;

// Straightforward reference product, independent of the SIMD path.
Mat4 ReferenceProduct(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += a(i, k) * b(k, j);
            }
            out(i, j) = sum;
        }
    }
    return out;
}

// A matrix without the special form of a rotation or projection, so a shortcut valid only for
// those would fail on it. Its small integers are exact in float.
Mat4 Dense()
{
    return MatFromRows({2, -1, 0, 3}, {1, 4, -2, 0}, {0, 5, 3, -1}, {7, 0, 1, 2});
}

// Besides the three axis rows it checks that the fourth row and column are those of the identity,
// so a stray translation or perspective term fails as well.
void ExpectRotationRows(const Mat4& m, const Vec3& r0, const Vec3& r1, const Vec3& r2)
{
    ExpectVec3Near(ToVec3(m.r[0]), r0);
    ExpectVec3Near(ToVec3(m.r[1]), r1);
    ExpectVec3Near(ToVec3(m.r[2]), r2);
    ExpectVec4Near(m.r[3], {0, 0, 0, 1});
    EXPECT_NEAR(m(0, 3), 0.0f, kTolerance);
    EXPECT_NEAR(m(1, 3), 0.0f, kTolerance);
    EXPECT_NEAR(m(2, 3), 0.0f, kTolerance);
}

TEST(Matrix, ElementAccessIsRowThenColumn)
{
    Mat4 m = Mat4::Identity();
    m(3, 0) = 5.0f;
    m(1, 2) = 7.0f;
    EXPECT_EQ(m.r[3].x, 5.0f);
    EXPECT_EQ(m.r[1].z, 7.0f);
    // The const reference selects the read-only access operator, which has to address the same
    // elements as the writable one.
    const Mat4& c = m;
    EXPECT_EQ(c(3, 0), 5.0f);
    EXPECT_EQ(c(3, 3), 1.0f);
    EXPECT_EQ(c(0, 1), 0.0f);
}

TEST(Matrix, MultiplyMatchesTheReferenceProduct)
{
    const Mat4 a = Dense();
    const Mat4 b = MatrixRotationRollPitchYaw(0.3f, -1.1f, 2.0f) * MatrixTranslation(4, -2, 9);
    // Both orders are compared because the product is not commutative; swapped operands inside the
    // product would otherwise go unnoticed.
    ExpectMatrixNear(a * b, ReferenceProduct(a, b));
    ExpectMatrixNear(b * a, ReferenceProduct(b, a));
    // Multiplying by 0 and 1 and adding zeros does not round, so the identity must return the
    // matrix exactly.
    EXPECT_EQ(a * Mat4::Identity(), a);
    EXPECT_EQ(Mat4::Identity() * a, a);
}

TEST(Matrix, ProductAppliesItsLeftFactorFirst)
{
    // Rotating (1, 0, 0) by 90° about Y gives (0, 0, −1); then moving by (5, 0, 0) gives (5, 0, −1).
    const Mat4 rotation = MatrixRotationY(kDeg90);
    const Mat4 translation = MatrixTranslation(5, 0, 0);
    ExpectVec3Near(TransformCoord({1, 0, 0}, rotation * translation), {5, 0, -1});
    // Moving first gives (6, 0, 0), then rotating gives (0, 0, −6).
    ExpectVec3Near(TransformCoord({1, 0, 0}, translation * rotation), {0, 0, -6});
}

TEST(Matrix, TransformsRespectTheFourthComponent)
{
    // Each coordinate is scaled and then moved, so (1, 1, 1) becomes (2, 3, 4) and then (3, 5, 7).
    // The fourth component weighs the move: 0 leaves it out as for a direction, and 2 applies it
    // twice, giving (4, 7, 10, 2).
    const Mat4 m = MatrixScaling(2, 3, 4) * MatrixTranslation(1, 2, 3);
    ExpectVec3Near(TransformCoord({1, 1, 1}, m), {3, 5, 7});
    ExpectVec3Near(TransformNormal({1, 1, 1}, m), {2, 3, 4});
    ExpectVec4Near(Transform({1, 1, 1, 0}, m), {2, 3, 4, 0});
    ExpectVec4Near(Transform({1, 1, 1, 2}, m), {4, 7, 10, 2});

    // TransformCoord divides by the resulting w.
    Mat4 projective = Mat4::Identity();
    // This makes w equal to 2 for any point, so the division halves (2, 4, 6) to (1, 2, 3).
    projective(3, 3) = 2.0f;
    ExpectVec3Near(TransformCoord({2, 4, 6}, projective), {1, 2, 3});
}

TEST(Matrix, AxisRotationsMatchTheEngineAngleConvention)
{
    struct Case
    {
        const char* name;
        float pitch, yaw, roll;
        Vec3 r0, r1, r2;
    };
    // The rows fix the sign of each angle. A yaw of 90° takes x to −z and z to x, a pitch takes y
    // to z, and a roll takes x to y.
    const Case cases[] = {
        {"yaw 90", 0, kDeg90, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"pitch 90", kDeg90, 0, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"roll 90", 0, 0, kDeg90, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"none", 0, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectRotationRows(MatrixRotationRollPitchYaw(c.pitch, c.yaw, c.roll), c.r0, c.r1, c.r2);
        // Picks the single-axis function for the one angle that is not zero. The "none" case ends
        // in a roll of 0, which must give the identity rows.
        const Mat4 single = c.yaw != 0     ? MatrixRotationY(c.yaw)
                            : c.pitch != 0 ? MatrixRotationX(c.pitch)
                                           : MatrixRotationZ(c.roll);
        ExpectRotationRows(single, c.r0, c.r1, c.r2);
    }
}

TEST(Matrix, RollPitchYawIsRollThenPitchThenYaw)
{
    const float angles[][3] = {{0.3f, 0.5f, 0.7f}, {-1.2f, 2.5f, 0.1f}, {1.5f, -3.0f, -2.2f}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        // The arguments come as pitch, yaw, roll, but they are applied as roll, pitch, yaw.
        // Reordering these factors changes the result as soon as two angles are nonzero.
        const Mat4 expected = MatrixRotationZ(a[2]) * MatrixRotationX(a[0]) * MatrixRotationY(a[1]);
        ExpectMatrixNear(MatrixRotationRollPitchYaw(a[0], a[1], a[2]), expected);
    }
}

TEST(Matrix, RollPitchYawAnglesCanBeReadBackFromTheMatrix)
{
    // The transform component reads yaw, pitch and roll back from these elements.
    const float yaw = DegreesToRadians(30.0f);
    const float pitch = DegreesToRadians(20.0f);
    const float roll = DegreesToRadians(10.0f);
    const Mat4 m = MatrixRotationRollPitchYaw(pitch, yaw, roll);
    // Element (2, 1) is −sin(pitch), so the arcsine recovers pitch only between −90° and 90°.
    EXPECT_NEAR(std::asin(-m(2, 1)), pitch, 1e-5f);
    // Elements (2, 0) and (2, 2) are the sine and cosine of yaw, each times cos(pitch), which
    // cancels in the quotient. The same holds for roll below. At a pitch of ±90° that factor is
    // zero and neither angle can be read back.
    EXPECT_NEAR(std::atan2(m(2, 0), m(2, 2)), yaw, 1e-5f);
    EXPECT_NEAR(std::atan2(m(0, 1), m(1, 1)), roll, 1e-5f);
}

TEST(Matrix, RotationAxisNormalisesItsAxis)
{
    const float angle = 0.8f;
    // Axes of length 3, 0.25 and 2 must turn by the same angle as unit axes, and reversing the
    // axis reverses the turn.
    ExpectMatrixNear(MatrixRotationAxis({3, 0, 0}, angle), MatrixRotationX(angle));
    ExpectMatrixNear(MatrixRotationAxis({0, 0.25f, 0}, angle), MatrixRotationY(angle));
    ExpectMatrixNear(MatrixRotationAxis({0, 0, -2}, angle), MatrixRotationZ(-angle));
    // A zero axis has no direction and cannot be normalised; the result is no turn instead of NaN
    // elements.
    ExpectMatrixNear(MatrixRotationAxis({0, 0, 0}, angle), Mat4::Identity());
    // A turn of 120° about the diagonal cycles the axes.
    ExpectRotationRows(MatrixRotationAxis({1, 1, 1}, 2.0f * kPi / 3.0f), {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
}

TEST(Matrix, TransposeSwapsRowsAndColumns)
{
    const Mat4 m = Dense();
    const Mat4 t = Transpose(m);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(t(i, j), m(j, i));
        }
    }
}

TEST(Matrix, DeterminantOfKnownMatrices)
{
    struct Case
    {
        const char* name;
        Mat4 m;
        float expected;
    };
    // The determinant of a triangular matrix is the product of its diagonal: 2 · 3 · 4 · 5 = 120.
    // Swapping two rows, as in the next matrix, flips the sign.
    const Mat4 triangular = MatFromRows({2, 1, 3, 4}, {0, 3, 5, 6}, {0, 0, 4, 7}, {0, 0, 0, 5});
    const Mat4 swapped = MatFromRows({0, 3, 5, 6}, {2, 1, 3, 4}, {0, 0, 4, 7}, {0, 0, 0, 5});
    // A rotation keeps volume and a translation does not affect it, so their product has
    // determinant 1. A mirror gives −1, and a repeated row gives 0, which marks a matrix without
    // an inverse.
    const Case cases[] = {
        {"identity", Mat4::Identity(), 1.0f},
        {"scaling", MatrixScaling(2, 3, 4), 24.0f},
        {"rotation and translation",
         MatrixRotationRollPitchYaw(0.4f, 1.0f, -0.3f) * MatrixTranslation(3, 4, 5), 1.0f},
        {"mirror", MatrixScaling(-1, 1, 1), -1.0f},
        {"triangular", triangular, 120.0f},
        {"rows swapped", swapped, -120.0f},
        {"transposed triangular", Transpose(triangular), 120.0f},
        {"dense", Dense(), -360.0f},
        {"repeated row", MatFromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}, {0, 0, 0, 1}), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Determinant(c.m), c.expected, 1e-3f);
    }
}

TEST(Matrix, InverseUndoesTheMatrix)
{
    struct Case
    {
        const char* name;
        Mat4 m;
    };
    // The cases go beyond rigid motions: projections and the dense matrix use the fourth column,
    // which an inverse meant only for scale, rotation and translation would get wrong.
    const Case cases[] = {
        {"identity", Mat4::Identity()},
        {"translation", MatrixTranslation(1, -2, 3)},
        {"scale rotation translation", MatrixScaling(2, 0.5f, 3) *
                                           MatrixRotationRollPitchYaw(0.3f, 1.2f, -0.7f) *
                                           MatrixTranslation(10, -4, 2)},
        {"perspective", MatrixPerspectiveFovLH(kPi / 3.0f, 16.0f / 9.0f, 0.1f, 1000.0f)},
        {"orthographic", MatrixOrthographicOffCenterLH(-3, 5, -2, 6, 1, 20)},
        {"view", MatrixLookAtLH({3, 4, -5}, {0, 1, 0}, {0, 1, 0})},
        {"dense", Dense()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float det = 0.0f;
        const Mat4 inverse = Inverse(c.m, &det);
        // The allowance scales with the determinant, whose size differs greatly between the cases:
        // for the dense matrix with −360 it is 0.0036.
        EXPECT_NEAR(det, Determinant(c.m), std::fabs(Determinant(c.m)) * 1e-5f);
        // The inverse is multiplied on both sides, so a transposed or misordered result cannot
        // pass by matching one side alone.
        ExpectMatrixNear(c.m * inverse, Mat4::Identity(), 1e-4f);
        ExpectMatrixNear(inverse * c.m, Mat4::Identity(), 1e-4f);
    }
    // Without the out-parameter the result is the same.
    EXPECT_EQ(Inverse(Dense()), Inverse(Dense(), nullptr));
}

TEST(Matrix, InverseOfTranslationNegatesIt)
{
    ExpectMatrixNear(Inverse(MatrixTranslation(11, 2, 3)), MatrixTranslation(-11, -2, -3));
}

TEST(Matrix, SingularMatrixReportsZeroDeterminantAndGivesIdentity)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Mat4 m;
        bool finiteDeterminant;
    };
    // Infinite elements let the determinant become infinite or NaN. Such a matrix has to be
    // refused like one whose determinant is zero.
    Mat4 withInfinity = MatrixTranslation(1, 2, 3);
    withInfinity(3, 0) = kInf;
    withInfinity(0, 0) = kInf;
    const Case cases[] = {
        {"zero", MatFromRows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}), true},
        {"flattened axis", MatrixScaling(1, 0, 1) * MatrixTranslation(4, 5, 6), true},
        {"repeated row", MatFromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}, {0, 0, 0, 1}), true},
        {"infinite element", withInfinity, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so the checks show that Inverse writes the
        // determinant even when it refuses the matrix.
        float det = 123.0f;
        const Mat4 inverse = Inverse(c.m, &det);
        if (c.finiteDeterminant)
        {
            EXPECT_EQ(det, 0.0f);
        }
        else
        {
            EXPECT_FALSE(std::isfinite(det));
        }
        // The identity is also a valid inverse, namely its own, so callers that must notice a
        // singular matrix have to look at the determinant.
        EXPECT_EQ(inverse, Mat4::Identity());
    }
}

TEST(Matrix, PerspectiveTerms)
{
    struct Case
    {
        float fov, aspect, nearZ, farZ;
    };
    const Case cases[] = {{kPi / 2.0f, 4.0f / 3.0f, 1.0f, 100.0f},
                          {kPi / 4.0f, 16.0f / 9.0f, 0.1f, 1000.0f},
                          {1.0f, 1.0f, 5.0f, 6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fov " << c.fov << " aspect " << c.aspect);
        const Mat4 p = MatrixPerspectiveFovLH(c.fov, c.aspect, c.nearZ, c.farZ);
        // This is the cotangent of half the field of view. In the first case it is 1, which makes
        // the x scale 1 / (4/3) = 0.75 and the range 100 / 99 ≈ 1.0101.
        const float yScale = std::cos(c.fov / 2.0f) / std::sin(c.fov / 2.0f);
        const float range = c.farZ / (c.farZ - c.nearZ);
        // The 1 in the third row copies the view depth into w, so the later division by w shrinks
        // distant points. The last row shifts depth so that the near plane lands on 0.
        const Mat4 expected = MatFromRows({yScale / c.aspect, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, range, 1},
                                          {0, 0, -range * c.nearZ, 0});
        ExpectMatrixNear(p, expected, 1e-4f);
        // Depth runs from 0 at the near plane to 1 at the far plane.
        EXPECT_NEAR(TransformCoord({0, 0, c.nearZ}, p).z, 0.0f, 1e-5f);
        EXPECT_NEAR(TransformCoord({0, 0, c.farZ}, p).z, 1.0f, 1e-5f);
        // A point on the top edge of the view maps to y = 1.
        const float z = 0.5f * (c.nearZ + c.farZ);
        EXPECT_NEAR(TransformCoord({0, z * std::tan(c.fov / 2.0f), z}, p).y, 1.0f, 1e-4f);
    }
}

TEST(Matrix, ProjectionsWithoutVolumeFallBackToIdentity)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Mat4 m;
    };
    // Each of these would divide by zero, spread NaN or describe no usable view. NaN needs its own
    // case because each ordered comparison with it is false, so a check such as fov <= 0 would let
    // it through.
    const Case cases[] = {
        {"near equals far", MatrixPerspectiveFovLH(1.0f, 1.0f, 5.0f, 5.0f)},
        {"zero fov", MatrixPerspectiveFovLH(0.0f, 1.0f, 1.0f, 10.0f)},
        {"zero aspect", MatrixPerspectiveFovLH(1.0f, 0.0f, 1.0f, 10.0f)},
        {"negative near", MatrixPerspectiveFovLH(1.0f, 1.0f, -1.0f, 10.0f)},
        {"NaN fov", MatrixPerspectiveFovLH(kNaN, 1.0f, 1.0f, 10.0f)},
        {"flat orthographic box", MatrixOrthographicOffCenterLH(2, 2, -1, 1, 0, 1)},
        {"orthographic near equals far", MatrixOrthographicOffCenterLH(-1, 1, -1, 1, 3, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m, Mat4::Identity());
    }
}

TEST(Matrix, OrthographicOffCenterMapsItsBoxToClipSpace)
{
    // The shadow camera's case: a sphere at (0, 0, 10) with radius 5.
    const Mat4 p = MatrixOrthographicOffCenterLH(-5, 5, -5, 5, 5, 15);
    // Opposite corners and the centre fix the whole mapping: x and y go from −5..5 to −1..1, while
    // z goes from 5..15 to 0..1, so the centre has depth 0.5.
    ExpectVec3Near(TransformCoord({-5, -5, 5}, p), {-1, -1, 0});
    ExpectVec3Near(TransformCoord({5, 5, 15}, p), {1, 1, 1});
    ExpectVec3Near(TransformCoord({0, 0, 10}, p), {0, 0, 0.5f});

    // A box that is not centred on the axis needs the translation terms. Its middle (4, 1, 0) must
    // land on (0, 0, 0.5), and near may be negative since nothing is divided by depth.
    const Mat4 offCentre = MatrixOrthographicOffCenterLH(2, 6, -1, 3, -4, 4);
    ExpectVec3Near(TransformCoord({2, -1, -4}, offCentre), {-1, -1, 0});
    ExpectVec3Near(TransformCoord({6, 3, 4}, offCentre), {1, 1, 1});
    ExpectVec3Near(TransformCoord({4, 1, 0}, offCentre), {0, 0, 0.5f});
    // With these elements w stays 1 for points, so there is no perspective.
    EXPECT_EQ(offCentre(0, 3), 0.0f);
    EXPECT_EQ(offCentre(3, 3), 1.0f);
}

TEST(Matrix, LookAtIsTheInverseOfTheCameraPlacement)
{
    struct Case
    {
        const char* name;
        Vec3 eye, focus, up;
    };
    // In the last two cases up is parallel to the view or zero, so it cannot fix the camera's
    // sideways axis. Another axis has to be chosen, and the loop checks only what holds for any
    // choice.
    const Case cases[] = {
        {"down +z", {0, 0, -5}, {0, 0, 0}, {0, 1, 0}},
        {"from +x", {3, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"oblique", {2, 7, -3}, {-1, 0, 4}, {0, 1, 0}},
        {"up parallel to view", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}},
        {"zero up", {1, 2, 3}, {4, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Mat4 view = MatrixLookAtLH(c.eye, c.focus, c.up);
        const float distance = Length3(c.focus - c.eye);
        ExpectVec3Near(TransformCoord(c.eye, view), {0, 0, 0});
        // The focus lands straight ahead at its true distance, so the view neither scales nor
        // shifts it sideways.
        ExpectVec3Near(TransformCoord(c.focus, view), {0, 0, distance}, 1e-4f);
        // A view matrix is a rigid motion.
        EXPECT_NEAR(Determinant(view), 1.0f, 1e-5f);
        // The direction passed here is not normalised: its length is the distance to the focus,
        // and it must make no difference.
        ExpectMatrixNear(MatrixLookToLH(c.eye, c.focus - c.eye, c.up), view);
    }
    // With a usable up, the camera's up maps to +y.
    const Mat4 view = MatrixLookAtLH({3, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectVec3Near(TransformCoord({3, 1, 0}, view), {0, 1, 0});
    // The camera looks along −x with y up, so in this left-handed system its right side is world
    // +z.
    ExpectVec3Near(TransformCoord({3, 0, 1}, view), {1, 0, 0});
}

TEST(Matrix, DecomposeRecoversScaleRotationAndTranslation)
{
    struct Case
    {
        const char* name;
        Vec3 scale;
        Vec3 angles;
        Vec3 translation;
    };
    const Case cases[] = {
        {"identity", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        {"uniform", {2, 2, 2}, {0.2f, 0.4f, 0.6f}, {1, 2, 3}},
        {"non-uniform", {0.5f, 3, 1.5f}, {-1.0f, 2.0f, 0.3f}, {-7, 0, 9}},
        {"half turn", {1, 2, 1}, {0, kPi, 0}, {0, 5, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Quat q = QuaternionRotationRollPitchYaw(c.angles.x, c.angles.y, c.angles.z);
        // Decompose assumes this order of scale, rotation and translation. With the scale after
        // the rotation, unequal factors would shear the axes and the three parts could not be
        // recovered.
        const Mat4 m =
            MatrixScaling(c.scale) * MatrixRotationQuaternion(q) * MatrixTranslation(c.translation);
        Vec3 scale{};
        Quat rotation{};
        Vec3 translation{};
        // Fatal on failure, because the parts compared below would mean nothing.
        ASSERT_TRUE(Decompose(m, scale, rotation, translation));
        ExpectVec3Near(scale, c.scale);
        // The quaternion may come back with its sign flipped, which matters for the half turn,
        // where w is close to 0.
        ExpectSameRotation(rotation, q);
        ExpectVec3Near(translation, c.translation);
        // Rebuilding the matrix checks that the three parts fit together and not only that each is
        // right alone.
        ExpectMatrixNear(MatrixScaling(scale) * MatrixRotationQuaternion(rotation) *
                             MatrixTranslation(translation),
                         m, 1e-4f);
    }
}

TEST(Matrix, DecomposeOfMirroredAndFlattenedMatrices)
{
    Vec3 scale{};
    Quat rotation{};
    Vec3 translation{};

    const Mat4 mirrored = MatrixScaling(1, -2, 3) * MatrixRotationY(0.5f) * MatrixTranslation(1, 1, 1);
    ASSERT_TRUE(Decompose(mirrored, scale, rotation, translation));
    // No rotation can express a mirror, so one scale factor must be negative. It is reported on x
    // although the matrix was mirrored in y, and the rotation takes up the difference. Only the
    // product of the factors, 1 · 2 · 3 = 6, and the rebuilt matrix are therefore compared.
    EXPECT_LT(scale.x, 0.0f);
    EXPECT_NEAR(std::fabs(scale.x * scale.y * scale.z), 6.0f, 1e-4f);
    ExpectMatrixNear(MatrixScaling(scale) * MatrixRotationQuaternion(rotation) *
                         MatrixTranslation(translation),
                     mirrored, 1e-4f);

    // One flattened axis still leaves a proper rotation.
    const Quat q = QuaternionRotationAxis({0, 1, 0}, 0.7f);
    const Mat4 flat = MatrixScaling(2, 0, 2) * MatrixRotationQuaternion(q) * MatrixTranslation(4, 5, 6);
    ASSERT_TRUE(Decompose(flat, scale, rotation, translation));
    // The flattened y axis has no direction left in the matrix, but the other two are
    // perpendicular and determine it, so the full rotation is recovered.
    ExpectVec3Near(scale, {2, 0, 2});
    ExpectSameRotation(rotation, q);
    ExpectVec3Near(translation, {4, 5, 6});

    // Two flattened axes carry no rotation at all.
    EXPECT_FALSE(
        Decompose(MatrixScaling(0, 0, 2) * MatrixTranslation(4, 5, 6), scale, rotation, translation));
    ExpectVec3Near(translation, {4, 5, 6});
    // The variable still held the turn from the previous call, so this shows that a failing
    // Decompose resets the rotation rather than leaving it untouched.
    EXPECT_EQ(rotation, Quat::Identity());
}
} // namespace
