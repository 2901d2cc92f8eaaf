/*
 * Renders small scenes on a D3D12 device and reads colour and depth back on the CPU to check how
 * the instanced colour and shadow effects draw groups of meshes. The larger tests build a mesh
 * manager whose uploads are recorded on a command list, draw through an effect on that same list,
 * execute it, and then compare single pixels with computed values. Work is only recorded until
 * ExecuteCommandList, so the pixel reads come after it. The remaining tests look at CPU-side state
 * instead: the texture a material receives and the effect's dirty flags.
 */
#include "EffectGpuTest.h"

#include "d3d12/Texture.h"
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/ShadowManager.h"
#include "render/effects/EffectInstancedPSO.h"
#include "render/effects/EffectShadowInstancedPSO.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"
#include "tests/support/NamedCases.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

namespace
{

using skyvale::test::PrintTo;

// Three instances of one small quad, at x = −2.5, 0 and 2.5 on the ground.
constexpr float kInstanceX[3] = {-2.5f, 0.0f, 2.5f};
constexpr float kDiffuse = 0.5f;
// The three nodes share this name, which is also the key of their visible list, so both places
// must use the same string.
const std::string kGroupName = "part";

// One visible list and material opacity, run through both the colour and the shadow test.
struct VisibleCase
{
    // Becomes the test name's suffix, so it must be unique within the suite and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Indices into kInstanceX, in the order in which they are handed to the mesh manager.
    std::vector<uint32_t> visible;
    float opacity;
};

// A group of three instances of one quad, its shadow camera, and the passes over them.
class InstanceGroupGpuTest : public EffectGpuTest
{
protected:
    // The group, uploaded through commandList, with the case's visible list.
    std::shared_ptr<MeshManager> MakeGroup(CommandList& commandList, float opacity,
                                           const std::vector<uint32_t>& visible)
    {
        auto meshManager = std::make_shared<MeshManager>(device);
        // All three nodes share this one mesh, so they differ only in their translation. The
        // spacing of 2.5 keeps the quads apart, and a pixel at one centre says nothing about its
        // neighbours.
        auto mesh = MakeQuad(commandList, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.75f,
                             MakeMaterial(kDiffuse, opacity));
        for (const float x : kInstanceX)
        {
            auto node = std::make_shared<MeshNode>(kGroupName, MatrixTranslation(x, 0.0f, 0.0f));
            node->AddMesh(mesh);
            node->SetInstanced(true);
            nodes.push_back(node);
            // The order of adding matters: the tests expect index i of the visible list to mean
            // the quad at kInstanceX[i].
            meshManager->AddInstances(node);
        }
        // Runs once all three nodes are in the group. The upload is recorded on the caller's list,
        // so the draw must be recorded later on that list or a later one.
        meshManager->UploadPendingGroups(commandList);
        std::vector<InstanceIndex>& list = meshManager->GetVisibleInstances()[kGroupName];
        for (const uint32_t index : visible)
        {
            // Indices go in unsorted and unchecked, so {2, 0, 1} reaches the effect in just that
            // order.
            list.push_back({index});
        }
        return meshManager;
    }

    void TearDown() override
    {
        // The nodes and the camera are fixture members and would otherwise live until the fixture
        // is destroyed, which is after the base class has torn down. Dropping them first releases
        // this fixture's references while the base state still exists.
        nodes.clear();
        shadowCamera.reset();
        EffectGpuTest::TearDown();
    }

    // Zeroes all three bias terms so that a stored depth can be compared directly with
    // GroundDepth(). The other parameters keep their defaults.
    static ShadowCameraParameters NoDepthBias()
    {
        ShadowCameraParameters parameters;
        parameters.depthBias = 0;
        parameters.depthBiasClamp = 0.0f;
        parameters.slopeScaledDepthBias = 0.0f;
        return parameters;
    }

    // Must run before RenderShadowMap, which dereferences the shadowCamera set here. Passing its
    // result as an argument to that call is enough, since arguments are evaluated before the body
    // starts. A second call replaces the camera. The parameters arrive by value, so overwriting
    // width and height leaves the caller's copy alone.
    std::shared_ptr<ShadowManager> MakeShadowManager(ShadowCameraParameters parameters = NoDepthBias())
    {
        auto shadowManager = std::make_shared<ShadowManager>(device);
        parameters.width = kSize;
        parameters.height = kSize;
        // The shadow camera sees what the eye sees, so map texels line up with target pixels.
        shadowCamera = std::make_shared<ShadowCameraNode>("shadow", Inverse(view), std::weak_ptr<SceneNode>(),
                                                          std::weak_ptr<LightNode>(), parameters);
        shadowManager->AddShadowCamera(shadowCamera);
        return shadowManager;
    }

    // Renders the group's visible instances into the shadow map; the map's depths read back.
    std::vector<float> RenderShadowMap(const std::shared_ptr<CommandList>& commandList,
                                       const std::shared_ptr<MeshManager>& meshManager,
                                       const std::shared_ptr<ShadowManager>& shadowManager)
    {
        EffectShadowInstancedPSO effect(device, shadowManager);
        effect.SetMeshManager(meshManager);
        effect.SetViewMatrix(shadowCamera->GetView());
        effect.SetProjectionMatrix(projection);
        effect.SetDepthRange(0.0f, 10.0f);
        effect.SetRenderTargetSize(kSize, kSize);
        // Texels that no instance covers keep this 1.0, the value the shadow test expects for
        // instances left out.
        commandList->ClearDepthStencilTexture(*shadowManager->GetShadowMap(), 1.0f);
        commandList->SetViewport(shadowManager->GetViewport());
        commandList->SetScissorRect(shadowManager->GetScissorRect());
        commandList->SetRenderTarget(shadowManager->GetRenderTarget());
        effect.DrawInstances(*commandList, {});
        EXPECT_EQ(effect.GetDirtyFlags(), 0u);
        // CopyResource needs matching dimensions and compatible formats, hence a float texture of
        // the map's size.
        auto copy = MakeTexture(DXGI_FORMAT_R32_FLOAT, kSize, kSize);
        commandList->CopyResource(*copy, *shadowManager->GetShadowMap());
        DirectQueue().ExecuteCommandList(commandList);
        const std::vector<uint8_t> texels = ReadSubresource(*copy, 0);
        std::vector<float> depths(kSize * kSize);
        // Treats the bytes as tightly packed rows of kSize floats, the layout DepthAt relies on
        // when it indexes by y * kSize + x.
        std::memcpy(depths.data(), texels.data(), depths.size() * sizeof(float));
        return depths;
    }

    float DepthAt(const std::vector<float>& depths, const Vec3& world) const
    {
        const auto [x, y] = PixelOf(world);
        // The checked at() throws for an index past the end instead of reading stray memory.
        return depths.at(static_cast<size_t>(y) * kSize + x);
    }

    // The ground 10 units below the eye, through the perspective of near 1 and far 100.
    float GroundDepth() const
    {
        // The eye looks along +z in view space, so the ground point is (0, 0, 10). Clip z is (10 -
        // 1) * 100 / 99, about 9.09, and w is 10, which gives a depth of about 0.909.
        const Vec4 clip = Transform(Vec4{0.0f, 0.0f, 10.0f, 1.0f}, projection);
        return clip.z / clip.w;
    }

    std::vector<std::shared_ptr<MeshNode>> nodes;
    std::shared_ptr<ShadowCameraNode> shadowCamera;
};

class InstancedEffectGpuTest : public InstanceGroupGpuTest, public testing::WithParamInterface<VisibleCase>
{
};

// Checks the red channel at each quad's centre, so a missing instance, an extra one and a
// misplaced one all show up.
TEST_P(InstancedEffectGpuTest, DrawsTheVisibleOpaqueInstancesOnly)
{
    const VisibleCase& c = GetParam();
    auto commandList = DirectQueue().GetCommandList();
    auto meshManager = MakeGroup(*commandList, c.opacity, c.visible);
    auto lights = std::make_shared<LightManager>();
    lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, LightParameters{}));
    // Uses the same view matrix that the effect is given below.
    lights->UpdateLights(view);

    EffectInstancedPSO effect(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    effect.SetMeshManager(meshManager);
    effect.SetLightManager(lights);
    effect.SetViewMatrix(view);
    effect.SetProjectionMatrix(projection);
    effect.SetDepthRange(1.0f, 100.0f);
    effect.SetRenderTargetSize(kSize, kSize);
    effect.SetFogProperties({1.0f, 1.0f, 1.0f, 1.0f}, 1000.0f, 10.0f);
    BeginFrame(*commandList);
    effect.DrawInstances(*commandList, {16'000'000, 1'000'000'000});
    EXPECT_EQ(effect.GetDirtyFlags(), 0u);
    DirectQueue().ExecuteCommandList(commandList);
    const std::vector<uint8_t> pixels = ReadColor();

    // Only membership matters for the expected picture, so the list's order is dropped here.
    const std::set<uint32_t> visible(c.visible.begin(), c.visible.end());
    const LightParameters light;
    // The light points straight down at quads facing straight up, so the cosine is 1 and the full
    // strength counts. The default parameters match those given to the light above.
    const float lit = kDiffuse * (light.strength.x + light.ambient.x);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Being listed is not enough: at opacity 0.5 the expected pixel stays black even for
        // instances 0 and 2.
        const bool drawn = visible.contains(i) && c.opacity >= 1.0f;
        EXPECT_NEAR(PixelAt(pixels, {kInstanceX[i], 0.0f, 0.0f})[0], drawn ? ByteFromLinear(lit) : 0, 2)
            << "instance " << i;
    }
}

// Opacity plays no part in the expectation: with {0, 2} at 0.5, instances 0 and 2 still store the
// ground's depth and instance 1 keeps the cleared 1.0.
TEST_P(InstancedEffectGpuTest, ShadowPassWritesTheVisibleInstancesWhateverTheirMaterial)
{
    const VisibleCase& c = GetParam();
    auto commandList = DirectQueue().GetCommandList();
    auto meshManager = MakeGroup(*commandList, c.opacity, c.visible);
    const std::vector<float> depths = RenderShadowMap(commandList, meshManager, MakeShadowManager());

    const std::set<uint32_t> visible(c.visible.begin(), c.visible.end());
    for (uint32_t i = 0; i < 3; ++i)
    {
        // A camera without depth bias stores the ground's own depth.
        EXPECT_NEAR(DepthAt(depths, {kInstanceX[i], 0.0f, 0.0f}), visible.contains(i) ? GroundDepth() : 1.0f,
                    1e-5f)
            << "instance " << i;
    }
}

// The lists cover a gap, a single index, no index and a reordered full set. The last case repeats
// the first list with opacity 0.5, so only the material differs between them.
INSTANTIATE_TEST_SUITE_P(VisibleLists, InstancedEffectGpuTest,
                         testing::Values(VisibleCase{"FirstAndLast", {0, 2}, 1.0f},
                                         VisibleCase{"Middle", {1}, 1.0f},
                                         VisibleCase{"NoneVisible", {}, 1.0f},
                                         VisibleCase{"AllInAnotherOrder", {2, 0, 1}, 1.0f},
                                         VisibleCase{"TransparentFirstAndLast", {0, 2}, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DepthBiasCase
{
    const char* name;
    int32_t depthBias;
    // Zero turns clamping off in D3D12; a positive value is an upper limit on the total bias.
    float depthBiasClamp;
    float bias; // the depth added to the ground's, in depth units
};

TEST_F(InstanceGroupGpuTest, TheShadowCamerasDepthBiasReachesThePipeline)
{
    // A float depth's bias unit is 2^(exponent of the primitive's largest depth - 23); the ground's depth is
    // in [0.5, 1), so one unit is 2^-24.
    const float unit = std::ldexp(1.0f, -24);
    // The constant case expects 20000 / 2^24, about 0.00119. The clamped case has the same bias,
    // but 0.0005 is smaller and wins. Each pass builds a new mesh manager and camera, while the
    // fixture's nodes list keeps growing until TearDown.
    for (const DepthBiasCase& c :
         {DepthBiasCase{"none", 0, 0.0f, 0.0f}, DepthBiasCase{"constant", 20000, 0.0f, 20000 * unit},
          DepthBiasCase{"clamped", 20000, 0.0005f, 0.0005f}})
    {
        auto commandList = DirectQueue().GetCommandList();
        // Only the middle instance is listed, the one at the origin where the depth is read.
        auto meshManager = MakeGroup(*commandList, 1.0f, {1});
        ShadowCameraParameters parameters = NoDepthBias();
        parameters.depthBias = c.depthBias;
        parameters.depthBiasClamp = c.depthBiasClamp;
        const std::vector<float> depths =
            RenderShadowMap(commandList, meshManager, MakeShadowManager(parameters));
        // The tolerance is about 33 bias units, far below the gap between the three expected
        // depths.
        EXPECT_NEAR(DepthAt(depths, {0.0f, 0.0f, 0.0f}), GroundDepth() + c.bias, 2e-6f) << c.name;
    }
}

// Removing the last node leaves the group's key in place with an empty list, and the draw has to
// cope with that state.
TEST_F(EffectGpuTest, InstancedEffectsSkipAGroupLeftWithoutNodes)
{
    auto commandList = DirectQueue().GetCommandList();
    auto meshManager = std::make_shared<MeshManager>(device);
    auto node = std::make_shared<MeshNode>("gone", Mat4::Identity());
    node->AddMesh(
        MakeQuad(*commandList, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4.0f, MakeMaterial(kDiffuse)));
    meshManager->AddInstances(node);
    meshManager->RemoveInstances(node);
    meshManager->UploadPendingGroups(*commandList);
    // A stale index: it points at an instance the group no longer has, so a draw that trusted the
    // visible list alone would go wrong.
    meshManager->GetVisibleInstances()["gone"].push_back({0});
    // Confirms the setup. Without an empty group still under its key, the black pixel below would
    // prove nothing about skipping; at() throws if the key is gone.
    ASSERT_TRUE(meshManager->GetGroups().at("gone").empty());

    EffectInstancedPSO effect(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    effect.SetMeshManager(meshManager);
    effect.SetViewMatrix(view);
    effect.SetProjectionMatrix(projection);
    BeginFrame(*commandList);
    effect.DrawInstances(*commandList, {});
    DirectQueue().ExecuteCommandList(commandList);
    // The quad was centred on this point, so opaque black means that nothing was drawn over the
    // cleared target.
    EXPECT_EQ(PixelAt(ReadColor(), {0.0f, 0.0f, 0.0f}), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

// Draws twice with the same effect and material, and the only change between the draws is the
// added shadow camera.
TEST_F(EffectGpuTest, InstancedMaterialsGetTheShadowMapOnlyWithAShadowCamera)
{
    auto commandList = DirectQueue().GetCommandList();
    auto meshManager = std::make_shared<MeshManager>(device);
    auto material = MakeMaterial(kDiffuse);
    auto node = std::make_shared<MeshNode>("part", Mat4::Identity());
    node->AddMesh(MakeQuad(*commandList, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, material));
    meshManager->AddInstances(node);
    meshManager->UploadPendingGroups(*commandList);
    // Only the pointer's identity is compared, so the size and contents of this texture do not
    // matter.
    auto shadowCopy = MakeTexture(DXGI_FORMAT_R32_FLOAT, 4, 4);

    EffectInstancedPSO effect(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    effect.SetMeshManager(meshManager);
    effect.SetShadowMap(shadowCopy);
    auto shadowManager = std::make_shared<ShadowManager>(device);
    effect.SetShadowManager(shadowManager);
    BeginFrame(*commandList);
    effect.DrawInstances(*commandList, {});
    EXPECT_EQ(material->GetTexture(TextureType::Shadow), nullptr) << "no shadow camera yet";

    shadowManager->AddShadowCamera(
        std::make_shared<ShadowCameraNode>("shadow", Mat4::Identity(), std::weak_ptr<SceneNode>(),
                                           std::weak_ptr<LightNode>(), ShadowCameraParameters{}));
    effect.DrawInstances(*commandList, {});
    EXPECT_EQ(material->GetTexture(TextureType::Shadow), shadowCopy);
    // The texture and its flag bit are checked separately, since the material could hold one
    // without the other.
    EXPECT_NE(material->GetMaterialProperties().TextureFlags & TextureFlagBit(TextureType::Shadow), 0u);
    DirectQueue().ExecuteCommandList(commandList);
}

struct InstancedDirtyCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the case list cannot capture anything.
    void (*change)(EffectInstancedPSO&);
    // The exact flags expected after the change, not a subset; 0 means the setter must mark
    // nothing.
    uint32_t marks;
};

class InstancedEffectDirtyBits : public EffectGpuTest, public testing::WithParamInterface<InstancedDirtyCase>
{
};

TEST_P(InstancedEffectDirtyBits, EachSetterMarksWhatItChangedAndDrawingClearsAll)
{
    EffectInstancedPSO effect(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(effect.GetDirtyFlags(), EffectInstancedPSO::All);
    auto commandList = DirectQueue().GetCommandList();
    // A new effect starts with all flags set, which would hide what a setter marks. This draw
    // clears them first, and it must do so even though no mesh manager has been set.
    effect.DrawInstances(*commandList, {});
    EXPECT_EQ(effect.GetDirtyFlags(), 0u);
    GetParam().change(effect);
    EXPECT_EQ(effect.GetDirtyFlags(), GetParam().marks);
    effect.DrawInstances(*commandList, {});
    EXPECT_EQ(effect.GetDirtyFlags(), 0u);
    DirectQueue().ExecuteCommandList(commandList);
}

// Several cases pass nullptr to an effect that was never given such an object and still expect a
// mark, so a setter must not skip marking because the value looks unchanged. The last three cases
// expect no mark at all.
INSTANTIATE_TEST_SUITE_P(
    Setters, InstancedEffectDirtyBits,
    testing::Values(
        InstancedDirtyCase{"View", [](EffectInstancedPSO& e) { e.SetViewMatrix(Mat4::Identity()); },
                           EffectInstancedPSO::PassData},
        InstancedDirtyCase{"Projection",
                           [](EffectInstancedPSO& e) { e.SetProjectionMatrix(Mat4::Identity()); },
                           EffectInstancedPSO::PassData},
        InstancedDirtyCase{"DepthRange", [](EffectInstancedPSO& e) { e.SetDepthRange(1.0f, 2.0f); },
                           EffectInstancedPSO::PassData},
        InstancedDirtyCase{"ShadowManager", [](EffectInstancedPSO& e) { e.SetShadowManager(nullptr); },
                           EffectInstancedPSO::PassData},
        InstancedDirtyCase{"MeshManager", [](EffectInstancedPSO& e) { e.SetMeshManager(nullptr); },
                           EffectInstancedPSO::PassData},
        InstancedDirtyCase{"Lights", [](EffectInstancedPSO& e) { e.SetLightManager(nullptr); },
                           EffectInstancedPSO::AllLights},
        InstancedDirtyCase{"RenderTargetSize",
                           [](EffectInstancedPSO& e) { e.SetRenderTargetSize(8.0f, 8.0f); }, 0u},
        InstancedDirtyCase{"ShadowMap", [](EffectInstancedPSO& e) { e.SetShadowMap(nullptr); }, 0u},
        InstancedDirtyCase{"Fog",
                           [](EffectInstancedPSO& e) {
                               e.SetFogProperties({0, 0, 0, 1}, 1.0f, 2.0f);
                           },
                           0u}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
