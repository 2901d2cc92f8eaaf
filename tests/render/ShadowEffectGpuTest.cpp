/*
 * Draws a ground quad and a cube floating above it in two passes and compares pixels read back
 * from the colour target with brightness values worked out by hand. One command list carries
 * everything: the shadow pass writes depth from the sun's camera, the map is copied into a float
 * colour texture, and the main pass samples that copy. The sun, the shadow camera and the node
 * group are shared by both passes, so the shadow transform matches what was drawn. Two smaller
 * tests cover what the shadow effects refuse at construction and when their matrices count as
 * changed.
 */
#include "EffectGpuTest.h"

#include "d3d12/Texture.h"
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/SceneVisitor.h"
#include "render/ShadowManager.h"
#include "render/ShadowSceneVisitor.h"
#include "render/effects/EffectInstancedPSO.h"
#include "render/effects/EffectPSO.h"
#include "render/effects/EffectShadowInstancedPSO.h"
#include "render/effects/EffectShadowPSO.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"
#include "tests/support/NamedCases.h"

#include <ostream>
#include <stdexcept>

namespace
{

using skyvale::test::PrintTo;

// The sun shines down at 45° towards +x. A cube floating 1.5 above the ground's centre casts its shadow on
// x in [0.5, 2.5], z in [-0.5, 0.5]; the eye above sees that strip beside the cube.
const Vec3 kSunDirection{1.0f, -1.0f, 0.0f};
// Light drops one unit for each unit it moves along x, so the cube's lower left edge (-0.5, 1)
// lands at x = 0.5 and its upper right edge (0.5, 2) at x = 2.5. 1.8 is inside that strip, and its
// mirror image -1.8 is well outside it.
const Vec3 kInShadow{1.8f, 0.0f, 0.0f};
const Vec3 kInSun{-1.8f, 0.0f, 0.0f};
constexpr float kGroundDiffuse = 0.5f;
constexpr float kAmbient = 0.1f;

struct ShadowCase
{
    // Becomes the suffix of the test name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char* name;
    // Below 1 the cube is left out of the main pass but is still expected to cast its full shadow.
    float blockerOpacity;
    // When false, the shadow pass still runs but the main pass gets a null map, and the whole
    // ground must then come out sunlit.
    bool withShadowMap;
    // The ground as one instance of an instancing group, drawn by the lit instanced effect, which takes the
    // shadow transform through its pass data instead of the matrices record.
    bool instancedGround = false;
};

class ShadowEffectGpuTest : public EffectGpuTest, public testing::WithParamInterface<ShadowCase>
{
};

TEST_P(ShadowEffectGpuTest, TheBlockerDarkensTheGroundThroughTheShadowMapCopy)
{
    const ShadowCase& c = GetParam();
    auto commandList = DirectQueue().GetCommandList();

    auto group = std::make_shared<SceneNode>("GroupID0", 0);
    auto ground = std::make_shared<MeshNode>("ground", Mat4::Identity());
    ground->AddMesh(
        MakeQuad(*commandList, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4.0f, MakeMaterial(kGroundDiffuse)));
    ground->SetInstanced(c.instancedGround);
    auto blocker = std::make_shared<MeshNode>("blocker", Mat4::Identity());
    blocker->AddMesh(MakeBox(*commandList, {0.0f, 1.5f, 0.0f}, 0.5f, MakeMaterial(1.0f, c.blockerOpacity)));
    group->AddChild(ground);
    group->AddChild(blocker);
    group->UpdateWorldTransform();

    LightParameters sunParameters;
    sunParameters.ambient = {kAmbient, kAmbient, kAmbient};
    // The position lies on the line through the origin along the sun's direction, so the shadow
    // camera, placed at the same point with the same direction, looks straight at the ground's
    // centre.
    auto sun = MakeLight({-10.0f, 10.0f, 0.0f}, kSunDirection, sunParameters);
    ShadowCameraParameters shadowParameters;
    shadowParameters.width = 256;
    shadowParameters.height = 256;
    // For a float depth buffer Direct3D scales this integer by the exponent of the depth: for
    // depths in [0.5, 1) one unit is 2^-24, so 1000 units are about 0.00006, far under the clamp
    // of 0.01. Such a bias keeps a surface from shadowing itself.
    shadowParameters.depthBias = 1000;
    shadowParameters.depthBiasClamp = 0.01f;
    shadowParameters.slopeScaledDepthBias = 1.0f;
    auto shadowCamera = std::make_shared<ShadowCameraNode>(
        "sun shadow", LookToWorld({-10.0f, 10.0f, 0.0f}, kSunDirection), group, sun, shadowParameters);
    auto shadowManager = std::make_shared<ShadowManager>(device);
    // Has to come before the shadow effect is built, since its constructor throws for a manager
    // that has no camera.
    shadowManager->AddShadowCamera(shadowCamera);

    // The shadow pass.
    EffectShadowPSO shadowEffect(device, shadowManager);
    shadowEffect.SetViewMatrix(shadowCamera->GetView());
    shadowEffect.SetProjectionMatrix(shadowCamera->GetProjection());
    // 1.0 is the far end of the depth range, so texels that no caster covers leave the ground lit.
    commandList->ClearDepthStencilTexture(*shadowManager->GetShadowMap(), 1.0f);
    commandList->SetViewport(shadowManager->GetViewport());
    commandList->SetScissorRect(shadowManager->GetScissorRect());
    commandList->SetRenderTarget(shadowManager->GetRenderTarget());
    ShadowSceneVisitor shadowVisitor(*commandList, shadowCamera, shadowEffect);
    group->Accept(shadowVisitor);
    // CopyResource needs equal dimensions and formats of one family, so 256 x 256 must follow the
    // shadow camera's size, and R32_FLOAT pairs with the map's D32_FLOAT. The copy is recorded
    // after the scene has been drawn into the map.
    auto shadowCopy = MakeTexture(DXGI_FORMAT_R32_FLOAT, 256, 256);
    commandList->CopyResource(*shadowCopy, *shadowManager->GetShadowMap());

    // The main pass.
    auto lights = std::make_shared<LightManager>();
    lights->AddLight(sun);
    lights->UpdateLights(view);
    EffectPSO effect(device, true, false);
    effect.SetLightManager(lights);
    // The expected colours hold no fog term, so these settings must keep fog away from everything
    // the test samples.
    effect.SetFogProperties({1.0f, 1.0f, 1.0f, 1.0f}, 1000.0f, 10.0f);
    effect.SetViewMatrix(view);
    effect.SetProjectionMatrix(projection);
    effect.SetShadowMatrix(shadowCamera->GetShadowTransform());
    BeginFrame(*commandList);
    SceneVisitor visitor(*commandList, nullptr, effect, false, c.withShadowMap ? shadowCopy : nullptr);
    group->Accept(visitor);
    // Declared outside the branch so that it lives until the command list has been submitted.
    EffectInstancedPSO instancedEffect(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    if (c.instancedGround)
    {
        auto meshManager = std::make_shared<MeshManager>(device);
        meshManager->AddInstances(ground);
        meshManager->UploadPendingGroups(*commandList);
        // The visible list is filled by hand with instance 0, under the name of the ground node.
        meshManager->GetVisibleInstances()["ground"].push_back({0});
        instancedEffect.SetMeshManager(meshManager);
        instancedEffect.SetLightManager(lights);
        instancedEffect.SetShadowManager(shadowManager);
        instancedEffect.SetShadowMap(c.withShadowMap ? shadowCopy : nullptr);
        instancedEffect.SetFogProperties({1.0f, 1.0f, 1.0f, 1.0f}, 1000.0f, 10.0f);
        instancedEffect.SetViewMatrix(view);
        instancedEffect.SetProjectionMatrix(projection);
        instancedEffect.SetDepthRange(1.0f, 100.0f);
        instancedEffect.SetRenderTargetSize(kSize, kSize);
        // The ground is drawn after the cube here, so in the opaque case the depth test has to
        // keep it from covering the cube's top.
        instancedEffect.DrawInstances(*commandList, {});
    }
    DirectQueue().ExecuteCommandList(commandList);
    const std::vector<uint8_t> pixels = ReadColor();

    // The sun meets the ground at 45°, which gives a cosine of sqrt(0.5), about 0.707. Sunlit
    // ground is 0.5 * (0.1 + 0.707) = 0.404, and shaded ground keeps only the ambient part, 0.5 *
    // 0.1 = 0.05.
    const float sunlit = kGroundDiffuse * (kAmbient + std::sqrt(0.5f));
    const float shaded = kGroundDiffuse * kAmbient;
    const bool shadowed = c.withShadowMap;
    EXPECT_NEAR(PixelAt(pixels, kInSun)[0], ByteFromLinear(sunlit), 2);
    // Same x as the shadowed point, but z = 2.5 is past the strip's edge at 0.5, so a shadow
    // stretched along z would fail here.
    EXPECT_NEAR(PixelAt(pixels, {kInShadow.x, 0.0f, 2.5f})[0], ByteFromLinear(sunlit), 2)
        << "beside the shadow";
    EXPECT_NEAR(PixelAt(pixels, kInShadow)[0], ByteFromLinear(shadowed ? shaded : sunlit), 2)
        << "under the blocker";

    // The cube's top (diffuse 1.0) is drawn only when it is opaque; otherwise the ground shows through.
    const bool blockerDrawn = c.blockerOpacity >= 1.0f;
    EXPECT_NEAR(PixelAt(pixels, {0.0f, 2.0f, 0.0f})[0],
                ByteFromLinear((blockerDrawn ? 1.0f : kGroundDiffuse) * (kAmbient + std::sqrt(0.5f))), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, ShadowEffectGpuTest,
    testing::Values(ShadowCase{"Opaque", 1.0f, true}, ShadowCase{"OpaqueWithoutShadowMap", 1.0f, false},
                    ShadowCase{"Transparent", 0.5f, true},
                    ShadowCase{"TransparentWithoutShadowMap", 0.5f, false},
                    ShadowCase{"OpaqueOnInstancedGround", 1.0f, true, true},
                    ShadowCase{"TransparentOnInstancedGround", 0.5f, true, true},
                    ShadowCase{"OpaqueOnInstancedGroundWithoutShadowMap", 1.0f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectGpuTest, ShadowEffectsRefuseAShadowManagerWithoutCamera)
{
    auto shadowManager = std::make_shared<ShadowManager>(device);
    // The manager exists but holds no camera, which is refused just like the null manager below.
    EXPECT_THROW(EffectShadowPSO(device, shadowManager), std::invalid_argument);
    EXPECT_THROW(EffectShadowInstancedPSO(device, shadowManager), std::invalid_argument);
    EXPECT_THROW(EffectShadowPSO(device, nullptr), std::invalid_argument);
}

TEST_F(EffectGpuTest, ShadowEffectDirtyBits)
{
    auto shadowManager = std::make_shared<ShadowManager>(device);
    shadowManager->AddShadowCamera(
        std::make_shared<ShadowCameraNode>("shadow", Mat4::Identity(), std::weak_ptr<SceneNode>(),
                                           std::weak_ptr<LightNode>(), ShadowCameraParameters{}));
    EffectShadowPSO effect(device, shadowManager);
    // A new effect starts dirty, so its first Apply has matrices to send.
    EXPECT_EQ(effect.GetDirtyFlags(), EffectShadowPSO::kDirtyMatrices);
    auto commandList = DirectQueue().GetCommandList();
    // The three setters share one dirty bit. Each round begins with an Apply that clears it, so
    // the bit seen afterwards can only come from the setter under test.
    for (const auto& set : {&EffectShadowPSO::SetModelMatrix, &EffectShadowPSO::SetViewMatrix,
                            &EffectShadowPSO::SetProjectionMatrix})
    {
        effect.Apply(*commandList);
        EXPECT_EQ(effect.GetDirtyFlags(), 0u);
        (effect.*set)(MatrixTranslation(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(effect.GetDirtyFlags(), EffectShadowPSO::kDirtyMatrices);
    }
    effect.Apply(*commandList);
    DirectQueue().ExecuteCommandList(commandList);
}

} // namespace
