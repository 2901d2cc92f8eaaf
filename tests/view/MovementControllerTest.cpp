// The free camera without a window: switched on at the world camera, flown by keys, turned by the right
// button, its speed set by the wheel.
#include "view/MovementController.h"

#include "tests/math/MathTestSupport.h"

#include "math/MathUtil.h"
#include "math/Matrix.h"
#include "scene/BasicCameraNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr int64_t kHalfSecond = 500'000'000;

Mat4 Placement(float pitch, float yaw, const Vec3& position)
{
    return MatrixRotationRollPitchYaw(pitch, yaw, 0.0f) * MatrixTranslation(position);
}

Vec3 PositionOf(const Mat4& world)
{
    return {world(3, 0), world(3, 1), world(3, 2)};
}

class MovementControllerTest : public ::testing::Test
{
protected:
    // Presses and releases a key, as a short tap does.
    void Tap(uint8_t key)
    {
        controller.OnKeyDown(key);
        controller.OnKeyUp(key);
    }

    std::shared_ptr<BasicCameraNode> worldCamera = std::make_shared<BasicCameraNode>(
        "world", Placement(0.2f, 0.5f, {1.0f, 2.0f, 3.0f}), 0.9f, 4.0f / 3.0f, 0.3f, 150.0f);
    MovementController controller{[this] { return worldCamera; }};
};

TEST_F(MovementControllerTest, SwitchedOnItStartsWhereTheWorldCameraIsAndLooksWhereItLooks)
{
    EXPECT_FALSE(controller.IsActive());
    Tap('C');
    ASSERT_TRUE(controller.IsActive());
    const BasicCameraNode& camera = *controller.GetCamera();
    ExpectMatrixNear(camera.GetWorld(), worldCamera->GetWorld());
    ExpectMatrixNear(camera.GetProjection(), worldCamera->GetProjection());
    EXPECT_NEAR(camera.GetFovY(), 0.9f, 1e-5f);
    EXPECT_NEAR(camera.GetNear(), 0.3f, 1e-4f);
    EXPECT_NEAR(camera.GetFar(), 150.0f, 1e-2f);
    ExpectVec3Near(camera.GetFrustum().Origin, {1.0f, 2.0f, 3.0f});
    EXPECT_NEAR(controller.GetYaw(), 0.5f, 1e-5f);
    EXPECT_NEAR(controller.GetPitch(), 0.2f, 1e-5f);

    // The world camera moves on; switched off and on again, the free camera starts there.
    worldCamera->SetTransform(Placement(0.0f, 0.0f, {7.0f, 0.0f, 0.0f}));
    Tap('C');
    EXPECT_FALSE(controller.IsActive());
    Tap('C');
    ExpectVec3Near(PositionOf(controller.GetCamera()->GetWorld()), {7.0f, 0.0f, 0.0f});
}

TEST_F(MovementControllerTest, OnlyAFreshPressOfCSwitchesIt)
{
    controller.OnKeyDown('C');
    controller.OnKeyDown('C'); // the key held: an auto-repeat
    EXPECT_TRUE(controller.IsActive());
    controller.OnKeyUp('C');
    controller.OnKeyDown('C');
    EXPECT_FALSE(controller.IsActive());
}

TEST_F(MovementControllerTest, KeysMoveItAlongItsViewSidewaysAndAlongTheWorldsUpAtItsSpeed)
{
    // Looking along +x: its right is −z.
    worldCamera->SetTransform(Placement(0.0f, kPiOver2, {0.0f, 0.0f, 0.0f}));
    struct Case
    {
        std::string keys;
        Vec3 moved; // over half a second at 5 units a second
    };
    const Case cases[] = {
        {"W", {2.5f, 0.0f, 0.0f}},  {"S", {-2.5f, 0.0f, 0.0f}},  {"D", {0.0f, 0.0f, -2.5f}},
        {"A", {0.0f, 0.0f, 2.5f}},  {"E", {0.0f, 2.5f, 0.0f}},   {"Q", {0.0f, -2.5f, 0.0f}},
        {"QE", {0.0f, 0.0f, 0.0f}}, {"WD", {2.5f, 0.0f, -2.5f}}, {"W\x10", {10.0f, 0.0f, 0.0f}},
        {"X", {0.0f, 0.0f, 0.0f}},
    };
    Tap('C');
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        const Vec3 before = controller.GetPosition();
        for (const char key : c.keys)
            controller.OnKeyDown(static_cast<uint8_t>(key));
        controller.OnUpdate({kHalfSecond, kHalfSecond});
        for (const char key : c.keys)
            controller.OnKeyUp(static_cast<uint8_t>(key));
        ExpectVec3Near(controller.GetPosition() - before, c.moved, 1e-4f);
        ExpectVec3Near(PositionOf(controller.GetCamera()->GetWorld()), controller.GetPosition(), 1e-4f);
    }

    // Switched off, or without time passing, keys move nothing.
    const Vec3 before = controller.GetPosition();
    controller.OnKeyDown('W');
    controller.OnUpdate({0, kHalfSecond});
    Tap('C');
    controller.OnUpdate({kHalfSecond, kHalfSecond});
    ExpectVec3Near(controller.GetPosition(), before);
}

TEST_F(MovementControllerTest, TheRightButtonDraggedTurnsItAndThePitchStopsShortOfUpright)
{
    worldCamera->SetTransform(Placement(0.0f, 0.0f, {0.0f, 0.0f, 0.0f}));
    Tap('C');
    controller.OnPointerMove(100, 100, 1);
    EXPECT_EQ(controller.GetYaw(), 0.0f) << "moving without a button turns nothing";
    controller.OnPointerButtonDown(100, 100, 1, "PointerLeft");
    controller.OnPointerMove(300, 100, 1);
    EXPECT_EQ(controller.GetYaw(), 0.0f) << "the left button turns nothing";
    controller.OnPointerButtonUp(300, 100, 1, "PointerLeft");

    controller.OnPointerButtonDown(300, 100, 1, "PointerRight");
    controller.OnPointerMove(500, 160, 1);
    EXPECT_NEAR(controller.GetYaw(), 200 * MovementController::kRadiansPerPixel, 1e-5f);
    EXPECT_NEAR(controller.GetPitch(), 60 * MovementController::kRadiansPerPixel, 1e-5f);
    // Its view turned with it: it looks to the right and down.
    const Mat4& world = controller.GetCamera()->GetWorld();
    EXPECT_GT(world(2, 0), 0.5f);
    EXPECT_LT(world(2, 1), -0.2f);

    controller.OnPointerMove(500, 2000, 1);
    EXPECT_FLOAT_EQ(controller.GetPitch(), MovementController::kPitchLimit);
    // A pointer left of the window while captured comes as 65535: one pixel to the left of 0.
    controller.OnPointerMove(0, 2000, 1);
    const float yaw = controller.GetYaw();
    controller.OnPointerMove(65535, 2000, 1);
    EXPECT_NEAR(controller.GetYaw(), yaw - MovementController::kRadiansPerPixel, 1e-5f);
    controller.OnPointerButtonUp(65535, 2000, 1, "PointerRight");
    controller.OnPointerMove(400, 400, 1);
    EXPECT_NEAR(controller.GetYaw(), yaw - MovementController::kRadiansPerPixel, 1e-5f)
        << "released: no turn";
}

TEST_F(MovementControllerTest, TheWheelChangesTheSpeedWithinItsBounds)
{
    const std::pair<float, float> steps[] = {
        {1.0f, 6.25f},
        {-2.0f, 4.0f},
        {100.0f, MovementController::kFastestSpeed},
        {-1000.0f, MovementController::kSlowestSpeed},
        {std::nanf(""), MovementController::kSlowestSpeed},
    };
    EXPECT_EQ(controller.GetSpeed(), MovementController::kDefaultSpeed);
    for (const auto& [notches, speed] : steps)
    {
        controller.OnPointerWheel(notches);
        EXPECT_NEAR(controller.GetSpeed(), speed, 1e-4f) << notches;
    }
}

TEST(MovementControllerWithoutWorldCamera, StartsAtTheOriginLookingAlongZ)
{
    MovementController controller{[] { return std::shared_ptr<CameraNode>(); }};
    controller.OnKeyDown('C');
    ASSERT_TRUE(controller.IsActive());
    ExpectMatrixNear(controller.GetCamera()->GetWorld(), Mat4::Identity());
}
} // namespace
