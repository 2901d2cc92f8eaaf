/*
 * Checks on a real device that the shadow manager's depth texture keeps the size of its first
 * camera while cameras are added and removed, and that it disappears with the last one. One test
 * drives the manager directly, the other goes through a scene that gains and loses a subtree
 * containing a camera. Both compare the texture, the render target and the viewport through one
 * shared helper.
 */
#include "tests/d3d12/FrameworkGpuTest.h"

#include "render/Scene.h"
#include "render/ShadowManager.h"
#include "scene/LightNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ShadowManagerGpuTest : public FrameworkGpuTest
{
protected:
    // The scene and light pointers stay empty because these tests depend only on the camera's name
    // and size.
    static std::shared_ptr<ShadowCameraNode> MakeShadowCamera(const std::string& name, int32_t width,
                                                              int32_t height)
    {
        ShadowCameraParameters parameters;
        parameters.width = width;
        parameters.height = height;
        return std::make_shared<ShadowCameraNode>(name, Mat4::Identity(), std::weak_ptr<SceneNode>(),
                                                  std::weak_ptr<LightNode>(), parameters);
    }

    // The map is the render target's depth attachment, made as the first camera asks.
    static void ExpectShadowMapFor(const ShadowManager& manager, const ShadowCameraNode& camera)
    {
        const std::shared_ptr<Texture> map = manager.GetShadowMap();
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->IsValid());
        EXPECT_EQ(manager.GetRenderTarget().GetTexture(AttachmentPoint::DepthStencil), map);
        // The pass writes depth alone, so no colour texture may be attached.
        EXPECT_EQ(manager.GetRenderTarget().GetTexture(AttachmentPoint::Color0), nullptr);
        const D3D12_RESOURCE_DESC desc = map->GetD3D12ResourceDesc();
        EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_TEXTURE2D);
        EXPECT_EQ(desc.Width, static_cast<UINT64>(camera.GetWidth()));
        EXPECT_EQ(desc.Height, static_cast<UINT>(camera.GetHeight()));
        EXPECT_EQ(desc.DepthOrArraySize, 1);
        EXPECT_EQ(desc.MipLevels, 1);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(desc.SampleDesc.Count, 1u);
        EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        EXPECT_EQ(map->GetName(), L"Shadow Render Target");
        EXPECT_FLOAT_EQ(manager.GetViewport().Width, static_cast<float>(camera.GetWidth()));
        EXPECT_FLOAT_EQ(manager.GetViewport().Height, static_cast<float>(camera.GetHeight()));
        EXPECT_FLOAT_EQ(manager.GetViewport().MinDepth, 0.0f);
        EXPECT_FLOAT_EQ(manager.GetViewport().MaxDepth, 1.0f);
    }
};
} // namespace

TEST_F(ShadowManagerGpuTest, TheShadowMapFollowsTheFirstCameraAndLeavesWithTheLast)
{
    ShadowManager manager(device);
    const auto first = MakeShadowCamera("first", 1024, 1024);
    manager.AddShadowCamera(first);
    ExpectShadowMapFor(manager, *first);
    const std::shared_ptr<Texture> firstMap = manager.GetShadowMap();

    // The map is cleared like the shadow pass does, with validation watching.
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    commandList->ClearDepthStencilTexture(*firstMap, 1.0f);
    DirectQueue().ExecuteCommandList(commandList);
    // The clear has to finish on the GPU before the texture is read back.
    DirectQueue().Flush();
    const std::vector<uint8_t> depth = ReadSubresource(*firstMap, 0);
    ASSERT_EQ(depth.size(), 1024u * 1024u * 4u);
    float cleared = 0.0f;
    // Half of the 4,194,304 bytes is offset 2,097,152, a multiple of four and so the start of a
    // texel: the first one of row 512.
    std::memcpy(&cleared, depth.data() + depth.size() / 2, sizeof(float));
    EXPECT_FLOAT_EQ(cleared, 1.0f);

    // A second camera rebuilds the map for whichever camera is first now.
    const auto second = MakeShadowCamera("second", 512, 256);
    manager.AddShadowCamera(second);
    ExpectShadowMapFor(manager, *manager.GetShadowCamera());
    // Expected even if the same camera still leads, so a map pointer fetched earlier goes stale
    // when a camera is added. Holding firstMap keeps the old texture alive, so a new one cannot
    // share its address.
    EXPECT_NE(manager.GetShadowMap(), firstMap);

    // Removing the first rebuilds for the one left; removing that drops the map.
    const std::shared_ptr<ShadowCameraNode> leader = manager.GetShadowCamera();
    // The test does not assume which of the two names comes first; it asks the manager and works
    // out the other.
    const std::shared_ptr<ShadowCameraNode> remaining = leader == first ? second : first;
    manager.RemoveShadowCamera(leader);
    EXPECT_EQ(manager.GetShadowCamera(), remaining);
    ExpectShadowMapFor(manager, *remaining);
    manager.RemoveShadowCamera(remaining);
    EXPECT_EQ(manager.GetShadowCamera(), nullptr);
    EXPECT_EQ(manager.GetShadowMap(), nullptr);
}

TEST_F(ShadowManagerGpuTest, RemovingItsNodeFromTheSceneDropsTheShadowMap)
{
    Scene scene(device);
    const auto base = std::make_shared<SceneNode>("actor base");
    const auto camera = MakeShadowCamera("sun camera", 256, 256);
    // The camera sits one level below the node given to the scene, so adding and removing must
    // reach into the subtree and not just look at the top node.
    base->AddChild(camera);
    ASSERT_TRUE(scene.AddChild(base));
    ExpectShadowMapFor(*scene.GetShadowManager(), *camera);

    scene.RemoveChild(base);
    EXPECT_EQ(scene.GetShadowManager()->GetShadowCamera(), nullptr);
    EXPECT_EQ(scene.GetShadowManager()->GetShadowMap(), nullptr);
}
