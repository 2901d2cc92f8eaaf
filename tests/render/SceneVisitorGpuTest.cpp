/*
 * Draws a small group of quads through the two scene visitors on a D3D12 device and checks the
 * result where each quad lies. One test walks the group with SceneVisitor, once as an opaque and
 * once as a transparent pass, and reads colours; the other walks it with ShadowSceneVisitor and
 * reads depths from the shadow map. Both build the same group with BuildScene and judge it by the
 * table kPlaced, so the positions in the two have to agree.
 */
#include "EffectGpuTest.h"

#include "d3d12/Texture.h"
#include "render/LightManager.h"
#include "render/SceneVisitor.h"
#include "render/ShadowManager.h"
#include "render/ShadowSceneVisitor.h"
#include "render/effects/EffectPSO.h"
#include "render/effects/EffectShadowPSO.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"

#include <cstring>
#include <ostream>
#include <string>

namespace
{

// What the walks meet under one group: each kind of node at its own place on the ground.
struct Placed
{
    const char* name;
    Vec3 where;
    bool mainPass;        // drawn by the opaque main pass
    bool transparentPass; // drawn by a transparent main pass
    bool shadowPass;
};

// The positions are the centres of quads that BuildScene makes, apart from the last, which must
// stay empty. The instanced quad is expected in no pass: both visitors skip such nodes.
const Placed kPlaced[] = {
    {"indexed", {-2.5f, 0.0f, 0.0f}, true, false, true},
    {"instanced", {0.0f, 0.0f, 0.0f}, false, false, false},
    {"not indexed", {2.5f, 0.0f, 0.0f}, true, false, true},
    {"transparent", {0.0f, 0.0f, 2.5f}, false, true, true},
    // A node at z = -1.25 scaled by 2: the scale applies after its world matrix, so it lands at z = -2.5.
    {"scaled", {0.0f, 0.0f, -2.5f}, true, false, true},
    {"where the scaled node's translation alone would put it", {0.0f, 0.0f, -1.25f}, false, false, false},
};

class SceneVisitorGpuTest : public EffectGpuTest
{
protected:
    void TearDown() override
    {
        // The group owns meshes with GPU buffers, so it is let go before the base class tears
        // down; as a member it would otherwise live until after TearDown.
        group.reset();
        EffectGpuTest::TearDown();
    }

    void BuildScene(CommandList& commandList)
    {
        group = std::make_shared<SceneNode>("GroupID0", 0);
        // Returns the node so that a flag or a scale can be set on it afterwards.
        const auto add = [&](const std::string& name, const Mat4& world, std::shared_ptr<Mesh> mesh)
        {
            auto node = std::make_shared<MeshNode>(name, world);
            node->AddMesh(mesh);
            group->AddChild(node);
            return node;
        };
        const Vec3 up{0.0f, 1.0f, 0.0f};
        add("indexed", MatrixTranslation(-2.5f, 0.0f, 0.0f),
            MakeQuad(commandList, {}, up, 0.5f, MakeMaterial(0.5f)));
        add("instanced", Mat4::Identity(), MakeQuad(commandList, {}, up, 0.5f, MakeMaterial(0.5f)))
            ->SetInstanced(true);
        add("not indexed", MatrixTranslation(2.5f, 0.0f, 0.0f),
            MakeQuad(commandList, {}, up, 0.5f, MakeMaterial(0.5f), false));
        add("transparent", MatrixTranslation(0.0f, 0.0f, 2.5f),
            MakeQuad(commandList, {}, up, 0.5f, MakeMaterial(0.5f, 0.5f)));
        // Half size 0.25 doubled by the scale covers z from -3 to -2, which leaves the table's
        // point at z = -1.25 clear of it.
        add("scaled", MatrixTranslation(0.0f, 0.0f, -1.25f),
            MakeQuad(commandList, {}, up, 0.25f, MakeMaterial(0.5f)))
            ->SetScale({2.0f, 2.0f, 2.0f});
        // A mesh without any buffer draws nothing and stops nothing.
        auto empty = std::make_shared<Mesh>();
        empty->SetMaterial(MakeMaterial(0.5f));
        add("empty", Mat4::Identity(), empty);
        group->UpdateWorldTransform();
    }

    std::shared_ptr<SceneNode> group;
};

TEST_F(SceneVisitorGpuTest, MainPassesDrawTheNonInstancedMeshesOfTheirTransparency)
{
    for (const bool transparentPass : {false, true})
    {
        auto commandList = DirectQueue().GetCommandList();
        BuildScene(*commandList);
        auto lights = std::make_shared<LightManager>();
        lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, LightParameters{}));
        lights->UpdateLights(view);
        EffectPSO effect(device, true, false);
        effect.SetLightManager(lights);
        effect.SetFogProperties({1.0f, 1.0f, 1.0f, 1.0f}, 1000.0f, 10.0f);
        effect.SetViewMatrix(view);
        effect.SetProjectionMatrix(projection);
        BeginFrame(*commandList);
        // Effect and lights are set up alike in both rounds; the visitor's flag alone decides
        // which quads are drawn.
        SceneVisitor visitor(*commandList, nullptr, effect, transparentPass, nullptr);
        group->Accept(visitor);
        DirectQueue().ExecuteCommandList(commandList);
        const std::vector<uint8_t> pixels = ReadColor();

        const uint8_t lit = ByteFromLinear(0.5f * 1.01f);
        for (const Placed& placed : kPlaced)
        {
            // The transparent quad is expected as bright as the opaque ones, so its opacity
            // doesn't dim it here. Where nothing is drawn the target stays at 0.
            const bool drawn = transparentPass ? placed.transparentPass : placed.mainPass;
            EXPECT_NEAR(PixelAt(pixels, placed.where)[0], drawn ? lit : 0, 2)
                << placed.name << (transparentPass ? " (transparent pass)" : " (opaque pass)");
        }
    }
}

TEST_F(SceneVisitorGpuTest, TheShadowPassWritesEveryNonInstancedMesh)
{
    auto commandList = DirectQueue().GetCommandList();
    BuildScene(*commandList);
    ShadowCameraParameters parameters;
    parameters.width = kSize;
    parameters.height = kSize;
    // Without bias the map holds the plain projected depth, which the last loop compares within
    // 1e-5.
    parameters.depthBias = 0;
    parameters.slopeScaledDepthBias = 0.0f;
    auto shadowCamera = std::make_shared<ShadowCameraNode>(
        "shadow", Inverse(view), std::weak_ptr<SceneNode>(), std::weak_ptr<LightNode>(), parameters);
    auto shadowManager = std::make_shared<ShadowManager>(device);
    shadowManager->AddShadowCamera(shadowCamera);
    EffectShadowPSO effect(device, shadowManager);
    // The eye's own view and projection, so map texels line up with target pixels.
    effect.SetViewMatrix(view);
    effect.SetProjectionMatrix(projection);
    // Texels that no mesh covers keep this 1.0, the value expected where shadowPass is false.
    commandList->ClearDepthStencilTexture(*shadowManager->GetShadowMap(), 1.0f);
    commandList->SetViewport(shadowManager->GetViewport());
    commandList->SetScissorRect(shadowManager->GetScissorRect());
    commandList->SetRenderTarget(shadowManager->GetRenderTarget());
    ShadowSceneVisitor visitor(*commandList, shadowCamera, effect);
    group->Accept(visitor);
    // The depths are copied into a float colour format of the same size for reading back.
    auto copy = MakeTexture(DXGI_FORMAT_R32_FLOAT, kSize, kSize);
    commandList->CopyResource(*copy, *shadowManager->GetShadowMap());
    DirectQueue().ExecuteCommandList(commandList);
    const std::vector<uint8_t> texels = ReadSubresource(*copy, 0);

    // The ground lies at view depth 10 for all the quads, so they share one expected depth: clip z
    // divided by w.
    const Vec4 groundClip = Transform(Vec4{0.0f, 0.0f, 10.0f, 1.0f}, projection);
    for (const Placed& placed : kPlaced)
    {
        const auto [x, y] = PixelOf(placed.where);
        float depth = 0.0f;
        // Four bytes per texel in tightly packed rows; memcpy reads the float without assuming
        // alignment.
        std::memcpy(&depth, texels.data() + (static_cast<size_t>(y) * kSize + x) * 4, sizeof(depth));
        EXPECT_NEAR(depth, placed.shadowPass ? groundClip.z / groundClip.w : 1.0f, 1e-5f) << placed.name;
    }
}

} // namespace
