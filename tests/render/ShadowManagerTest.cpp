/*
 * Tests the shadow manager's bookkeeping with a null device: which camera it keeps, which nodes it
 * ignores and how the viewport follows. Cameras are keyed by name, yet removal also requires the
 * very same node. The viewport is checked after additions and removals because it must match
 * whichever camera is first.
 */
#include "render/ShadowManager.h"
#include "scene/LightNode.h"
#include "scene/ShadowCameraNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::shared_ptr<ShadowCameraNode> MakeShadowCamera(const std::string& name, int32_t width, int32_t height)
{
    ShadowCameraParameters parameters;
    parameters.width = width;
    parameters.height = height;
    return std::make_shared<ShadowCameraNode>(name, Mat4::Identity(), std::weak_ptr<SceneNode>(),
                                              std::weak_ptr<LightNode>(), parameters);
}
} // namespace

TEST(ShadowManager, KeepsShadowCamerasByNameAndIgnoresOtherNodes)
{
    ShadowManager manager(nullptr);
    EXPECT_EQ(manager.GetShadowCamera(), nullptr);
    EXPECT_EQ(manager.GetDepthFormat(), DXGI_FORMAT_D32_FLOAT);
    // 0x7FFFFFFF is the largest value a scissor edge can hold, so the rectangle does not clip a
    // map of any size.
    EXPECT_EQ(manager.GetScissorRect().right, 0x7FFFFFFF);
    EXPECT_EQ(manager.GetScissorRect().bottom, 0x7FFFFFFF);

    // A plain node and a null pointer are both passed over without an error.
    manager.AddShadowCamera(std::make_shared<SceneNode>("not a camera"));
    manager.AddShadowCamera(nullptr);
    EXPECT_EQ(manager.GetShadowCamera(), nullptr);

    const auto earlier = MakeShadowCamera("sun", 64, 64);
    // Shares its name with the earlier camera but not its size, so the viewport of 128 x 32 shows
    // that the replacement took effect.
    const auto later = MakeShadowCamera("sun", 128, 32);
    manager.AddShadowCamera(earlier);
    EXPECT_EQ(manager.GetShadowCamera(), earlier);
    manager.AddShadowCamera(later);
    EXPECT_EQ(manager.GetShadowCamera(), later);
    EXPECT_FLOAT_EQ(manager.GetViewport().Width, 128.0f);
    EXPECT_FLOAT_EQ(manager.GetViewport().Height, 32.0f);
    EXPECT_FLOAT_EQ(manager.GetViewport().MaxDepth, 1.0f);

    // The replaced camera is no longer there to remove; the one that replaced it stays.
    manager.RemoveShadowCamera(earlier);
    EXPECT_EQ(manager.GetShadowCamera(), later);
    // A matching name is not enough: this plain node must not remove the camera called "sun".
    manager.RemoveShadowCamera(std::make_shared<SceneNode>("sun"));
    EXPECT_EQ(manager.GetShadowCamera(), later);

    manager.RemoveShadowCamera(later);
    EXPECT_EQ(manager.GetShadowCamera(), nullptr);
    // With no camera left the viewport width falls back to zero.
    EXPECT_FLOAT_EQ(manager.GetViewport().Width, 0.0f);
    EXPECT_EQ(manager.GetShadowMap(), nullptr);
}

TEST(ShadowManager, TheViewportFollowsTheFirstCameraAfterRemoval)
{
    ShadowManager manager(nullptr);
    const auto a = MakeShadowCamera("a", 64, 16);
    const auto b = MakeShadowCamera("b", 256, 512);
    manager.AddShadowCamera(a);
    manager.AddShadowCamera(b);
    // Taken from the manager so that the test holds for either order of the two cameras.
    const auto first = manager.GetShadowCamera();
    EXPECT_FLOAT_EQ(manager.GetViewport().Width, static_cast<float>(first->GetWidth()));
    EXPECT_FLOAT_EQ(manager.GetViewport().Height, static_cast<float>(first->GetHeight()));

    manager.RemoveShadowCamera(first);
    const auto remaining = first == a ? b : a;
    EXPECT_EQ(manager.GetShadowCamera(), remaining);
    EXPECT_FLOAT_EQ(manager.GetViewport().Width, static_cast<float>(remaining->GetWidth()));
    EXPECT_FLOAT_EQ(manager.GetViewport().Height, static_cast<float>(remaining->GetHeight()));
}
