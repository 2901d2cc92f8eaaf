/*
 * Checks how a shadow camera fits its orthographic projection to the bounding sphere of a group's
 * subtree. The first fit happens during construction; later changes to the group or the camera
 * reach the projection through OnUpdate with the right flag set, or through UpdateShadowTransform.
 * Most tests build a group and a camera with the two helpers, then map world points through the
 * shadow transform and compare them with the texture coordinates and depth a correct fit must
 * give. The rest cover a group that is gone, empty, infinite or never given, and the replacement
 * of unusable parameters.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "scene/LightNode.h"
#include "scene/ShadowCameraNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// A group whose subtree sphere is centred at center with the given radius (a cube box around it).
std::shared_ptr<SceneNode> MakeGroup(const Vec3& center, float radius)
{
    auto group = std::make_shared<SceneNode>("GroupID0", 0);
    // The corner of a cube lies sqrt(3) half-edges from its centre, so this half-edge puts the
    // corners on the sphere: radius 5 gives about 2.887, and 2.887 * 1.732 is 5 again.
    const float half = radius / std::sqrt(3.0f);
    group->SetModelBox(BoundingBox{center, {half, half, half}});
    return group;
}

std::shared_ptr<ShadowCameraNode> MakeShadowCamera(const Mat4& toWorld,
                                                   const std::shared_ptr<SceneNode>& group,
                                                   const ShadowCameraParameters& parameters = {})
{
    // The light reference is left empty, since the fit depends on the group alone. The group may
    // be null too.
    return std::make_shared<ShadowCameraNode>("ShadowCameraComponent", toWorld, group,
                                              std::weak_ptr<LightNode>(), parameters);
}

// Rows (0.5, 0, 0, 0), (0, −0.5, 0, 0), (0, 0, 1, 0), (0.5, 0.5, 0, 1).
Mat4 ClipToTextureBias()
{
    // With row vectors this gives u = 0.5x + 0.5 and v = 0.5 - 0.5y, so clip (-1, 1) becomes (0,
    // 0) and (1, -1) becomes (1, 1). Row 2 stays as in the identity, which leaves depth unchanged.
    Mat4 m = Mat4::Identity();
    m.r[0] = {0.5f, 0, 0, 0};
    m.r[1] = {0, -0.5f, 0, 0};
    m.r[3] = {0.5f, 0.5f, 0, 1};
    return m;
}

Vec3 ToShadowMap(const ShadowCameraNode& camera, const Vec3& world)
{
    return TransformCoord(world, camera.GetShadowTransform());
}

// The fitted sphere fills the map: its centre lands in the middle at half depth, and one radius along the
// camera's right, up and forward axes reaches the right edge, the top edge and the far plane.
void ExpectSphereFillsTheMap(const ShadowCameraNode& camera, const Vec3& center, float radius)
{
    const Mat4& world = camera.GetWorld();
    // The rows of the world matrix are the camera's axes in world space. They are normalised so
    // that a step of radius along one ends exactly on the sphere.
    const Vec3 right = Normalize3(ToVec3(world.r[0]));
    const Vec3 up = Normalize3(ToVec3(world.r[1]));
    const Vec3 forward = Normalize3(ToVec3(world.r[2]));
    ExpectVec3Near(ToShadowMap(camera, center), {0.5f, 0.5f, 0.5f});
    ExpectVec3Near(ToShadowMap(camera, center + right * radius), {1.0f, 0.5f, 0.5f});
    // Up leads to v = 0, not 1, because v grows downwards.
    ExpectVec3Near(ToShadowMap(camera, center + up * radius), {0.5f, 0.0f, 0.5f});
    ExpectVec3Near(ToShadowMap(camera, center - forward * radius), {0.5f, 0.5f, 0.0f});
    ExpectVec3Near(ToShadowMap(camera, center + forward * radius), {0.5f, 0.5f, 1.0f});
}
} // namespace

TEST(ShadowCameraNode, IdentityCameraCoversTheGroupSphere)
{
    const auto group = MakeGroup({0, 0, 10}, 5.0f);
    const auto camera = MakeShadowCamera(Mat4::Identity(), group);

    // x and y in [−5, 5], z in [5, 15].
    ExpectVec3Near(TransformCoord({-5, -5, 5}, camera->GetProjection()), {-1, -1, 0});
    ExpectVec3Near(TransformCoord({5, 5, 15}, camera->GetProjection()), {1, 1, 1});
    // The two corners above pin the range; comparing the whole matrix also rules out stray terms
    // elsewhere in it.
    ExpectMatrixNear(camera->GetProjection(), MatrixOrthographicOffCenterLH(-5, 5, -5, 5, 5, 15));
    // Texture space: u to the right, v downwards.
    ExpectVec3Near(ToShadowMap(*camera, {-5, 5, 10}), {0, 0, 0.5f});
    ExpectVec3Near(ToShadowMap(*camera, {5, -5, 10}), {1, 1, 0.5f});
    ExpectSphereFillsTheMap(*camera, {0, 0, 10}, 5.0f);
}

TEST(ShadowCameraNode, FitFollowsTheCameraPlacement)
{
    struct Case
    {
        const char* what;
        Mat4 toWorld;
    };
    // None of these cameras has the sphere on its axis, so the projection has to be off-centre.
    // "moved" sees the centre (4, 1, 10) at (1, 3, 9), which with radius 6 needs x in [-5, 7], y
    // in [-3, 9] and z in [3, 15].
    const Case cases[] = {
        {"moved", MatrixTranslation(3, -2, 1)},
        {"looking down", MatrixRotationX(kPiOver2) * MatrixTranslation(0, 30, 0)},
        {"slanted sun", MatrixRotationRollPitchYaw(0.7f, 2.1f, 0.3f) * MatrixTranslation(-20, 15, 40)},
    };
    const Vec3 center{4, 1, 10};
    const float radius = 6.0f;
    const auto group = MakeGroup(center, radius);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto camera = MakeShadowCamera(c.toWorld, group);
        ExpectSphereFillsTheMap(*camera, center, radius);

        const BoundingOrientedBox& box = camera->GetBoundingBox();
        ExpectVec3Near(box.Center, center);
        // The extents are the group's own, not enlarged for the turn; only the orientation follows
        // the camera.
        ExpectVec3Near(box.Extents, group->GetSubtreeBox().Extents);
        // The box is turned as the camera is.
        ExpectVec3Near(Rotate({1, 0, 0}, box.Orientation), ToVec3(camera->GetWorld().r[0]));
        ExpectVec3Near(Rotate({0, 0, 1}, box.Orientation), ToVec3(camera->GetWorld().r[2]));
    }
}

TEST(ShadowCameraNode, RefitsOnUpdateOnlyWithTransformOrCameraBit)
{
    const auto group = MakeGroup({0, 0, 10}, 5.0f);
    const auto camera = MakeShadowCamera(Mat4::Identity(), group);
    const Mat4 first = camera->GetProjection();

    group->SetModelBox(BoundingBox{{0, 0, 20}, {1, 1, 1}});
    // Flags left from construction would cause a refit by themselves, so they are cleared before
    // the two bits under test are set.
    camera->ClearFlag(SceneNodeFlag::kAll);
    camera->SetFlag(SceneNodeFlag::kLightData | SceneNodeFlag::kMeshData);
    camera->OnUpdate();
    // Exact comparison is right here: without a refit the matrix is not recomputed, although the
    // group has moved to z = 20.
    EXPECT_EQ(camera->GetProjection(), first);

    for (const uint32_t bit : {SceneNodeFlag::kTransform, SceneNodeFlag::kCamera})
    {
        // Each bit gets a fresh pair still fitted to the old place, so a refit for one bit can't
        // hide a missing one for the other.
        const auto movedGroup = MakeGroup({0, 0, 10}, 5.0f);
        const auto refit = MakeShadowCamera(Mat4::Identity(), movedGroup);
        movedGroup->SetModelBox(BoundingBox{{0, 0, 20}, {1, 1, 1}});
        refit->ClearFlag(SceneNodeFlag::kAll);
        refit->SetFlag(bit);
        refit->OnUpdate();
        // The sphere around a box with extents (1, 1, 1) has the radius sqrt(3), about 1.732.
        ExpectSphereFillsTheMap(*refit, {0, 0, 20}, Length3(Vec3{1, 1, 1}));
        // The update consumes the bit; if it stayed set, the next update would refit again.
        EXPECT_EQ(refit->GetFlags(), 0u);
    }
}

TEST(ShadowCameraNode, GoneGroupKeepsTheLastFitSeenFromTheCurrentPlace)
{
    auto group = MakeGroup({0, 0, 10}, 5.0f);
    const auto camera = MakeShadowCamera(Mat4::Identity(), group);
    const Mat4 fitted = camera->GetProjection();
    group.reset();
    // Dropping the test's pointer destroys the group, which shows that the camera does not keep it
    // alive.
    ASSERT_EQ(camera->GetSceneGroup(), nullptr);

    camera->UpdateShadowTransform();
    EXPECT_EQ(camera->GetProjection(), fitted);
    ExpectSphereFillsTheMap(*camera, {0, 0, 10}, 5.0f);

    // After the camera moved, the last sphere is still what the map covers, and the shadow transform stays
    // consistent with the view the shadow pass renders with.
    camera->SetTransform(MatrixRotationY(0.5f) * MatrixTranslation(2, 0, -3));
    // The ranges of the projection are in view space, so after a move the old matrix would no
    // longer fit. It has to be rebuilt from the remembered world-space sphere.
    camera->UpdateShadowTransform();
    ExpectSphereFillsTheMap(*camera, {0, 0, 10}, 5.0f);
    ExpectVec3Near(camera->GetBoundingBox().Center, {0, 0, 10});
}

TEST(ShadowCameraNode, GroupWithoutUsableSphereKeepsThePreviousFit)
{
    const auto group = MakeGroup({0, 0, 10}, 5.0f);
    const auto camera = MakeShadowCamera(Mat4::Identity(), group);

    // A sphere of radius 0 would give a projection of no width, and its scale would divide by
    // zero. The new centre at z = 50 makes a wrongly accepted fit visible.
    group->SetModelBox(BoundingBox{{0, 0, 50}, {0, 0, 0}});
    ASSERT_EQ(group->GetSubtreeSphere().Radius, 0.0f);
    camera->UpdateShadowTransform();
    ExpectSphereFillsTheMap(*camera, {0, 0, 10}, 5.0f);

    group->SetModelBox(BoundingBox{{0, 0, 50}, {std::numeric_limits<float>::infinity(), 1, 1}});
    camera->UpdateShadowTransform();
    ExpectSphereFillsTheMap(*camera, {0, 0, 10}, 5.0f);
}

TEST(ShadowCameraNode, WithoutAnyGroupTheProjectionStaysIdentity)
{
    const auto camera = MakeShadowCamera(MatrixTranslation(0, 0, -4), nullptr);
    EXPECT_EQ(camera->GetProjection(), Mat4::Identity());
    // With an identity projection the shadow transform comes down to the view followed by the
    // texture bias.
    ExpectMatrixNear(camera->GetShadowTransform(), camera->GetView() * ClipToTextureBias());
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            EXPECT_TRUE(std::isfinite(camera->GetShadowTransform()(row, col)));
        }
    }
}

TEST(ShadowCameraNode, ParametersAndReferences)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        ShadowCameraParameters given;
        ShadowCameraParameters expected;
    };
    // Width and height are judged separately: a value outside 1 to 16384 becomes 2048 while a
    // valid partner stays, as in {-1024, 256}. A bias clamp or slope bias that is not finite
    // becomes 0.1 or 1.0.
    const Case cases[] = {
        {"kept", {1024, 512, -3, 0.25f, 2.0f}, {1024, 512, -3, 0.25f, 2.0f}},
        {"largest map", {16384, 1, 0, 0.0f, 0.0f}, {16384, 1, 0, 0.0f, 0.0f}},
        {"zero size", {0, 0, 7, 0.1f, 1.0f}, {2048, 2048, 7, 0.1f, 1.0f}},
        {"negative size", {-1024, 256, 7, 0.1f, 1.0f}, {2048, 256, 7, 0.1f, 1.0f}},
        {"too large", {16385, 100000, 7, 0.1f, 1.0f}, {2048, 2048, 7, 0.1f, 1.0f}},
        {"not finite", {64, 64, 7, nan, std::numeric_limits<float>::infinity()}, {64, 64, 7, 0.1f, 1.0f}},
    };
    const auto group = MakeGroup({0, 0, 0}, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto camera = MakeShadowCamera(Mat4::Identity(), group, c.given);
        EXPECT_EQ(camera->GetWidth(), c.expected.width);
        EXPECT_EQ(camera->GetHeight(), c.expected.height);
        EXPECT_EQ(camera->GetDepthBias(), c.expected.depthBias);
        EXPECT_EQ(camera->GetDepthBiasClamp(), c.expected.depthBiasClamp);
        EXPECT_EQ(camera->GetSlopeScaledDepthBias(), c.expected.slopeScaledDepthBias);
    }

    const auto light = std::make_shared<LightNode>("LightNode", Mat4::Identity(), LightParameters{});
    // Built directly because the helper passes no light.
    const auto camera = std::make_shared<ShadowCameraNode>("ShadowCameraComponent", Mat4::Identity(), group,
                                                           light, ShadowCameraParameters{});
    EXPECT_EQ(camera->GetLightNode(), light);
    EXPECT_EQ(camera->GetSceneGroup(), group);
    EXPECT_EQ(camera->GetName(), "ShadowCameraComponent");
}
