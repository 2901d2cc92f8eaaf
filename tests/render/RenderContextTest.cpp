/*
 * Checks the process-wide slots through which code reaches the current renderer, scene and camera.
 * The renderer is installed as an object and held weakly; the scene and camera are installed as
 * callbacks that run at each query. An empty slot, or a renderer that has died, answers with null.
 */
#include "d3d12/D3DRenderer12.h"
#include "render/RenderContext.h"
#include "render/Scene.h"
#include "scene/CameraNode.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The slots are process-wide: every test leaves them empty as it found them.
class RenderContextTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after a failed assertion too. Providers may capture a test's locals by reference,
        // so leaving them installed would let a later call read destroyed objects.
        RenderContext::SetRenderer({});
        RenderContext::SetSceneProvider(nullptr);
        RenderContext::SetCameraProvider(nullptr);
    }
};
} // namespace

TEST_F(RenderContextTest, SlotsAreEmptyUntilInstalled)
{
    EXPECT_EQ(RenderContext::GetRenderer(), nullptr);
    EXPECT_EQ(RenderContext::GetScene(), nullptr);
    EXPECT_EQ(RenderContext::GetCamera(), nullptr);
}

TEST_F(RenderContextTest, TheRendererIsHeldWeakly)
{
    auto renderer = std::make_shared<D3DRenderer12>();
    RenderContext::SetRenderer(renderer);
    EXPECT_EQ(RenderContext::GetRenderer(), renderer);
    // This was the only owning pointer: had the slot kept a share, the renderer would still be
    // returned below.
    renderer.reset();
    EXPECT_EQ(RenderContext::GetRenderer(), nullptr);
}

TEST_F(RenderContextTest, ProvidersAreAskedAtEveryCall)
{
    std::shared_ptr<Scene> current = std::make_shared<Scene>(nullptr);
    std::shared_ptr<CameraNode> camera = std::make_shared<CameraNode>("camera", Mat4::Identity());
    RenderContext::SetSceneProvider([&current] { return current; });
    RenderContext::SetCameraProvider([&camera] { return camera; });
    EXPECT_EQ(RenderContext::GetScene(), current);
    EXPECT_EQ(RenderContext::GetCamera(), camera);

    // The view changed its scene and camera: the slots follow without being installed again.
    current = std::make_shared<Scene>(nullptr);
    camera = std::make_shared<CameraNode>("other camera", Mat4::Identity());
    EXPECT_EQ(RenderContext::GetScene(), current);
    EXPECT_EQ(RenderContext::GetCamera(), camera);

    // Clearing one provider leaves the other installed.
    RenderContext::SetSceneProvider(nullptr);
    EXPECT_EQ(RenderContext::GetScene(), nullptr);
    EXPECT_EQ(RenderContext::GetCamera(), camera);
}
