/*
 * Checks the camera nodes' matrices and the culling frustum kept beside them. Construction,
 * SetProjection, SetFovY and SetAspect bring the projection and the values read from it into step,
 * while SetNear and SetFar leave the frustum alone. A changed transform reaches the frustum only
 * through OnUpdate, and only when a transform or camera bit is set, so several tests set or clear
 * flags by hand. The constructor replaces unusable values, whereas the setters refuse them and
 * keep the old state.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "scene/BasicCameraNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// The default field of view is 90 degrees, so the picture reaches as far up as it is deep: 10
// units ahead it spans 10 up and about 13.3 to the side.
std::shared_ptr<BasicCameraNode> MakeCamera(const Mat4& toWorld = Mat4::Identity(), float fovY = kPiOver2,
                                            float aspect = 4.0f / 3.0f, float nearZ = 0.1f,
                                            float farZ = 100.0f)
{
    return std::make_shared<BasicCameraNode>("camera", toWorld, fovY, aspect, nearZ, farZ);
}

BoundingBox SmallBoxAt(const Vec3& center)
{
    return BoundingBox{center, {0.5f, 0.5f, 0.5f}};
}
} // namespace

TEST(CameraNode, ViewIsWorldInverse)
{
    const auto parent = std::make_shared<SceneNode>("parent", MatrixTranslation(0, 3, 0));
    const auto camera =
        std::make_shared<CameraNode>("camera", MatrixRotationY(0.4f) * MatrixTranslation(1, 0, 0));
    parent->AddChild(camera);
    EXPECT_EQ(camera->GetProjection(), Mat4::Identity());
    // The parent adds 3 along y, the axis the camera turns about, so the world matrix is the same
    // turn with the translation (1, 3, 0), and the view is its inverse.
    ExpectMatrixNear(camera->GetView(), Inverse(MatrixRotationY(0.4f) * MatrixTranslation(1, 3, 0)));
}

TEST(BasicCameraNode, ConstructionBuildsThePerspectiveAndReadsItBack)
{
    const auto camera = MakeCamera(Mat4::Identity(), kPiOver2, 4.0f / 3.0f, 0.1f, 100.0f);
    EXPECT_NEAR(camera->GetFovY(), kPiOver2, 1e-6f);
    EXPECT_NEAR(camera->GetAspect(), 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(camera->GetNear(), 0.1f, 1e-5f);
    EXPECT_NEAR(camera->GetFar(), 100.0f, 1e-2f);
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(kPiOver2, 4.0f / 3.0f, 0.1f, 100.0f));

    // y scale cot(fov/2) = 1 and x scale 1 / aspect: the side planes open at slopes ±4/3 and ±1.
    const BoundingFrustum& frustum = camera->GetFrustum();
    EXPECT_NEAR(frustum.RightSlope, 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(frustum.LeftSlope, -4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(frustum.TopSlope, 1.0f, 1e-4f);
    EXPECT_NEAR(frustum.BottomSlope, -1.0f, 1e-4f);
}

TEST(BasicCameraNode, SetProjectionReadsFieldOfViewAndAspect)
{
    struct Case
    {
        float fovY;
        float aspect;
    };
    // The angles run from narrow (0.2) over 60 degrees to nearly a half turn (3.0), with aspects
    // both wider and taller than square. One camera takes them in turn, so each call must replace
    // everything the previous one left.
    const Case cases[] = {{kPiOver2, 4.0f / 3.0f}, {1.0471976f, 16.0f / 9.0f}, {0.2f, 0.5f}, {3.0f, 1.0f}};
    const auto camera = MakeCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fovY);
        ASSERT_TRUE(
            camera->SetProjection(Mat4::Identity(), MatrixPerspectiveFovLH(c.fovY, c.aspect, 1.0f, 50.0f)));
        EXPECT_NEAR(camera->GetFovY(), c.fovY, 1e-5f);
        EXPECT_NEAR(camera->GetAspect(), c.aspect, 1e-5f);
        EXPECT_NEAR(camera->GetNear(), 1.0f, 1e-4f);
        // SetProjection is given no distances, so near and far can only come out of the matrix;
        // the far one is allowed an error of 0.01 on 50.
        EXPECT_NEAR(camera->GetFar(), 50.0f, 1e-2f);
    }

    // A matrix without positive x and y scale cannot be read: nothing changes.
    const Mat4 before = camera->GetProjection();
    Mat4 flat = before;
    // The aspect is the y scale divided by the x scale, so a zero here would mean dividing by
    // zero. The refusal has to leave the last case's field of view, 3.0, in place.
    flat(0, 0) = 0.0f;
    EXPECT_FALSE(camera->SetProjection(Mat4::Identity(), flat));
    EXPECT_EQ(camera->GetProjection(), before);
    EXPECT_NEAR(camera->GetFovY(), 3.0f, 1e-5f);
}

TEST(BasicCameraNode, FrustumIsPlacedInTheWorldAndFollowsTheNodeOnUpdate)
{
    const auto camera = MakeCamera(MatrixTranslation(0, 0, -10));
    // The camera stands at z = -10 and looks along +z, so the origin lies 10 units ahead and z =
    // -20 lies 10 units behind.
    EXPECT_EQ(camera->GetFrustum().Contains(SmallBoxAt({0, 0, 0})), ContainmentType::Contains);
    EXPECT_EQ(camera->GetFrustum().Contains(SmallBoxAt({0, 0, -20})), ContainmentType::Disjoint);

    // Turned half way round at the same place, it looks away from the origin. The frustum only follows once
    // OnUpdate sees the transform or camera bit.
    camera->SetTransform(MatrixRotationY(kPi) * MatrixTranslation(0, 0, -10));
    // With no bit left OnUpdate has nothing to react to, so the frustum keeps its old direction
    // although the transform has changed.
    camera->ClearFlag(SceneNodeFlag::kAll);
    camera->OnUpdate();
    EXPECT_EQ(camera->GetFrustum().Contains(SmallBoxAt({0, 0, 0})), ContainmentType::Contains);

    // Either bit alone must be enough. Each round takes a new camera, since one already updated
    // would pass without the second bit doing anything.
    for (const uint32_t bit : {SceneNodeFlag::kTransform, SceneNodeFlag::kCamera})
    {
        const auto moved = MakeCamera(MatrixTranslation(0, 0, -10));
        moved->SetTransform(MatrixRotationY(kPi) * MatrixTranslation(0, 0, -10));
        moved->ClearFlag(SceneNodeFlag::kAll);
        moved->SetFlag(bit);
        moved->OnUpdate();
        EXPECT_EQ(moved->GetFrustum().Contains(SmallBoxAt({0, 0, 0})), ContainmentType::Disjoint) << bit;
        EXPECT_EQ(moved->GetFrustum().Contains(SmallBoxAt({0, 0, -20})), ContainmentType::Contains) << bit;
        ExpectVec3Near(moved->GetFrustum().Origin, {0, 0, -10});
        EXPECT_EQ(moved->GetFlags(), 0u);
    }
}

// Values are replaced by group. A bad field of view becomes 90 degrees and a bad aspect becomes 1,
// each alone, but near and far go together: near 0 with far 10 gives 0.1 and 100, although 10 was
// usable by itself.
TEST(BasicCameraNode, ValuesThatBreakThePerspectiveFallBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float fovY, aspect, nearZ, farZ;
        float expectedFovY, expectedAspect, expectedNear, expectedFar;
    };
    const Case cases[] = {
        {"zero field of view", 0.0f, 2.0f, 1.0f, 10.0f, kPiOver2, 2.0f, 1.0f, 10.0f},
        {"half turn field of view", kPi, 2.0f, 1.0f, 10.0f, kPiOver2, 2.0f, 1.0f, 10.0f},
        {"NaN field of view", nan, 2.0f, 1.0f, 10.0f, kPiOver2, 2.0f, 1.0f, 10.0f},
        {"zero-height window", 1.0f, inf, 1.0f, 10.0f, 1.0f, 1.0f, 1.0f, 10.0f},
        {"zero-width window", 1.0f, 0.0f, 1.0f, 10.0f, 1.0f, 1.0f, 1.0f, 10.0f},
        {"near at the eye", 1.0f, 2.0f, 0.0f, 10.0f, 1.0f, 2.0f, 0.1f, 100.0f},
        {"far before near", 1.0f, 2.0f, 5.0f, 4.0f, 1.0f, 2.0f, 0.1f, 100.0f},
        {"near equals far", 1.0f, 2.0f, 5.0f, 5.0f, 1.0f, 2.0f, 0.1f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(BasicCameraNode::IsValidPerspective(c.fovY, c.aspect, c.nearZ, c.farZ));
        const auto camera = MakeCamera(Mat4::Identity(), c.fovY, c.aspect, c.nearZ, c.farZ);
        EXPECT_NEAR(camera->GetFovY(), c.expectedFovY, 1e-5f);
        EXPECT_NEAR(camera->GetAspect(), c.expectedAspect, 1e-5f);
        EXPECT_NEAR(camera->GetNear(), c.expectedNear, 1e-4f);
        EXPECT_NEAR(camera->GetFar(), c.expectedFar, 1e-2f);
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                EXPECT_TRUE(std::isfinite(camera->GetProjection()(row, col)));
            }
        }
    }
    // One usable set has to pass, or a check that refused everything would satisfy the cases
    // above.
    EXPECT_TRUE(BasicCameraNode::IsValidPerspective(1.0f, 2.0f, 0.5f, 10.0f));
}

TEST(BasicCameraNode, SetFovYRebuildsProjectionAndFrustum)
{
    const auto camera = MakeCamera(Mat4::Identity(), kPiOver2, 1.0f, 0.5f, 20.0f);
    EXPECT_TRUE(camera->SetFovY(1.0471976f));
    EXPECT_NEAR(camera->GetFovY(), 1.0471976f, 1e-5f);
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(1.0471976f, 1.0f, 0.5f, 20.0f));
    // For 60 degrees the top plane's slope is tan(30 degrees), about 0.577.
    EXPECT_NEAR(camera->GetFrustum().TopSlope, std::tan(1.0471976f / 2.0f), 1e-4f);

    // Both ends of the range are excluded: 0 and a half turn are refused just like negative values
    // and NaN, and the 60 degrees set before must survive each of them.
    for (const float bad : {0.0f, -1.0f, kPi, std::numeric_limits<float>::quiet_NaN()})
    {
        EXPECT_FALSE(camera->SetFovY(bad)) << bad;
        EXPECT_NEAR(camera->GetFovY(), 1.0471976f, 1e-5f);
    }
}

TEST(BasicCameraNode, SetAspectRebuildsProjectionAndFrustumKeepingTheFieldOfView)
{
    // A window made wide: the vertical field of view stays, the horizontal one opens up.
    const auto camera = MakeCamera(MatrixTranslation(0, 0, -10), 1.0f, 4.0f / 3.0f, 0.5f, 20.0f);
    camera->OnUpdate();
    // A box just inside the right edge of the wider picture, outside the 4:3 one.
    const Vec3 rightEdge{std::tan(0.5f) * 1.6f * 10.0f, 0.0f, 0.0f};
    ASSERT_EQ(camera->GetFrustum().Contains(SmallBoxAt(rightEdge)), ContainmentType::Disjoint);

    EXPECT_TRUE(camera->SetAspect(16.0f / 9.0f));
    EXPECT_NEAR(camera->GetAspect(), 16.0f / 9.0f, 1e-5f);
    EXPECT_NEAR(camera->GetFovY(), 1.0f, 1e-5f);
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(1.0f, 16.0f / 9.0f, 0.5f, 20.0f));
    const BoundingFrustum& frustum = camera->GetFrustum();
    EXPECT_NEAR(frustum.TopSlope, std::tan(0.5f), 1e-4f);
    EXPECT_NEAR(frustum.RightSlope, std::tan(0.5f) * 16.0f / 9.0f, 1e-4f);
    ExpectVec3Near(frustum.Origin, {0, 0, -10});
    // The box need not lie wholly inside: its near face, 9.5 units ahead, reaches x = 9.24 where
    // the picture ends at 9.23. So only Disjoint is ruled out.
    EXPECT_NE(frustum.Contains(SmallBoxAt(rightEdge)), ContainmentType::Disjoint);

    for (const float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        EXPECT_FALSE(camera->SetAspect(bad)) << bad;
        EXPECT_NEAR(camera->GetAspect(), 16.0f / 9.0f, 1e-5f);
        ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(1.0f, 16.0f / 9.0f, 0.5f, 20.0f));
    }
}

TEST(BasicCameraNode, NearAndFarRebuildOnlyTheProjection)
{
    const auto camera = MakeCamera(Mat4::Identity(), kPiOver2, 2.0f, 0.5f, 20.0f);
    // This is a copy, since a reference would follow the camera's own frustum and compare it with
    // itself.
    const BoundingFrustum before = camera->GetFrustum();

    EXPECT_TRUE(camera->SetNear(1.0f));
    EXPECT_TRUE(camera->SetFar(40.0f));
    EXPECT_FLOAT_EQ(camera->GetNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 40.0f);
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(kPiOver2, 2.0f, 1.0f, 40.0f));
    // Side slopes depend on field of view and aspect alone, so they must come out exactly as
    // before, without a tolerance.
    EXPECT_EQ(camera->GetFrustum().RightSlope, before.RightSlope);
    EXPECT_EQ(camera->GetFrustum().TopSlope, before.TopSlope);
    EXPECT_NEAR(camera->GetFovY(), kPiOver2, 1e-6f);
    EXPECT_NEAR(camera->GetAspect(), 2.0f, 1e-6f);

    // The frustum is not re-placed either: a move that OnUpdate has not seen yet stays unseen.
    camera->SetTransform(MatrixTranslation(0, 0, -10));
    EXPECT_TRUE(camera->SetNear(2.0f));
    EXPECT_TRUE(camera->SetFar(30.0f));
    ExpectVec3Near(camera->GetFrustum().Origin, {0, 0, 0});
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(kPiOver2, 2.0f, 2.0f, 30.0f));

    // Each distance is checked against the other's current value, here near 2 and far 30: 40 lies
    // beyond far and 1.5 lies before near.
    EXPECT_FALSE(camera->SetNear(40.0f));
    EXPECT_FALSE(camera->SetNear(0.0f));
    EXPECT_FALSE(camera->SetFar(1.5f));
    EXPECT_FALSE(camera->SetFar(std::numeric_limits<float>::infinity()));
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(kPiOver2, 2.0f, 2.0f, 30.0f));
}

TEST(BasicCameraNode, OnRestoreReturnsToTheConfiguredAspect)
{
    const auto camera = MakeCamera(Mat4::Identity(), 1.0f, 16.0f / 9.0f, 0.5f, 20.0f);
    // This changes the current aspect to 1 but not the configured 16:9. The other values are the
    // same in both matrices, so only the aspect shows which one OnRestore went back to.
    camera->SetProjection(camera->GetWorld(), MatrixPerspectiveFovLH(1.0f, 1.0f, 0.5f, 20.0f));
    ASSERT_NEAR(camera->GetAspect(), 1.0f, 1e-6f);

    EXPECT_EQ(camera->OnRestore(), 0);
    EXPECT_NEAR(camera->GetAspect(), 16.0f / 9.0f, 1e-5f);
    EXPECT_NEAR(camera->GetFovY(), 1.0f, 1e-5f);
    ExpectMatrixNear(camera->GetProjection(), MatrixPerspectiveFovLH(1.0f, 16.0f / 9.0f, 0.5f, 20.0f));
}
