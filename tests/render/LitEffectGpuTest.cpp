/*
 * Draws a small ground plane through EffectPSO and compares the pixels read back with colours
 * worked out on the CPU. A drawing test takes one command list, builds the ground and its textures
 * on it, registers lights and passes the same list to Draw, which records the frame, submits it
 * and reads the target. Expected values are linear and are turned into target bytes just before
 * the comparison. The remaining tests read the effect's own state without drawing: its dirty bits,
 * its fog values and the material slot that takes the shadow map.
 */
#include "EffectGpuTest.h"

#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RootSignature.h"
#include "d3d12/Texture.h"
#include "render/LightManager.h"
#include "render/SceneVisitor.h"
#include "render/effects/EffectPSO.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "tests/support/NamedCases.h"

#include <directx/d3dx12.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace
{

// A fog start far beyond the ground, which lies about 10 units from the eye, so the other tests
// see no fog.
constexpr float kNoFog = 1000.0f;

using skyvale::test::PrintTo;

// Holds the scene, draw and compare steps shared by the suites below, which differ in their
// parameter type and their expected formula.
class LitEffectGpuTest : public EffectGpuTest
{
protected:
    // The member initialisers run for each Scene, so no lights or meshes carry over between tests.
    struct Scene
    {
        std::shared_ptr<MeshNode> root = std::make_shared<MeshNode>("root", Mat4::Identity());
        std::shared_ptr<LightManager> lights = std::make_shared<LightManager>();
    };

    // An 8 × 8 ground plane of the given material at y = 0, facing along normal.
    Scene MakeGround(CommandList& commandList, std::shared_ptr<Material> material,
                     const Vec3& normal = {0.0f, 1.0f, 0.0f})
    {
        Scene scene;
        // 4.0 is the half extent that gives the 8 × 8 plane. Whatever MakeQuad records goes on
        // this command list, so the same list has to be passed to Draw.
        scene.root->AddMesh(MakeQuad(commandList, {0.0f, 0.0f, 0.0f}, normal, 4.0f, std::move(material)));
        return scene;
    }

    // One frame of the main pass over the scene with effect; the colour target read back.
    std::vector<uint8_t> Draw(EffectPSO& effect, Scene& scene,
                              const std::shared_ptr<CommandList>& commandList,
                              const Vec4& fogColor = {1.0f, 1.0f, 1.0f, 1.0f}, float fogStart = kNoFog,
                              float fogRange = 10.0f)
    {
        // The light records need the same view as the effect, and they hold an identity view until
        // this call. Skipping it would leave view-space positions and directions in world space.
        scene.lights->UpdateLights(view);
        effect.SetLightManager(scene.lights);
        effect.SetFogProperties(fogColor, fogStart, fogRange);
        effect.SetViewMatrix(view);
        effect.SetProjectionMatrix(projection);
        // The frame has to be set up before the visitor records the scene's meshes.
        BeginFrame(*commandList);
        SceneVisitor visitor(*commandList, nullptr, effect, false, nullptr);
        scene.root->Accept(visitor);
        // The list must be submitted before ReadColor, or the target would not yet hold this
        // frame.
        DirectQueue().ExecuteCommandList(commandList);
        return ReadColor();
    }

    // White light of full strength and, by default, no ambient, so a pixel shows the surface term
    // by itself. Attenuation is left at its defaults; point and spot tests set what they depend
    // on.
    static LightParameters Light(LightType type, const Vec3& ambient = {0.0f, 0.0f, 0.0f})
    {
        LightParameters parameters;
        parameters.lightType = type;
        parameters.strength = {1.0f, 1.0f, 1.0f};
        parameters.ambient = ambient;
        return parameters;
    }

    // Compares the three colour channels with one value, so it suits grey results only; alpha is
    // not looked at. The tolerance of 2 is in byte steps after the conversion from linear.
    void ExpectLinear(const std::array<uint8_t, 4>& pixel, float expected, const std::string& where)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(pixel[c], ByteFromLinear(expected), 2) << where << ", channel " << c;
        }
    }
};

// The expected colour is 0.5 × (cosine between the normal and the direction to the light, not
// below 0, + ambient).
struct DirectionalCase
{
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char* name;
    // The way the light travels, not the way towards it. It need not have unit length: (√3, -1, 0)
    // has length 2.
    Vec3 direction;
    Vec3 ambient;
    float expected; // linear, on a diffuse 0.5 ground
};

// Each suite needs a class of its own because WithParamInterface is tied to one parameter type.
// The fixture base already supplies testing::Test.
class DirectionalLightGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<DirectionalCase>
{
};

TEST_P(DirectionalLightGpuTest, LightsTheSideItFacesAndLeavesTheOtherWithItsAmbient)
{
    const DirectionalCase& c = GetParam();
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    Scene scene = MakeGround(*commandList, MakeMaterial(0.5f));
    LightParameters parameters = Light(LightType::Directional, c.ambient);
    scene.lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, c.direction, parameters));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);
    // Two points with the same expected value show that neither distance nor the light's position
    // plays a part.
    for (const Vec3& point : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{2.0f, 0.0f, -2.0f}})
    {
        ExpectLinear(PixelAt(pixels, point), c.expected, "ground");
    }
    // Outside the ground the background stays.
    EXPECT_EQ(PixelAt(pixels, {5.2f, 0.0f, 5.2f})[0], 0);
}

// For SixtyDegrees the downward part of the unit direction is 1/2, giving 0.5 × 0.5 = 0.25. From
// below the cosine is negative and counts as 0, leaving 0.5 × 0.1 = 0.05. Grazing light has cosine
// 0, leaving 0.5 × 0.2 = 0.1.
INSTANTIATE_TEST_SUITE_P(
    Directions, DirectionalLightGpuTest,
    testing::Values(DirectionalCase{"StraightDown", {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f},
                    DirectionalCase{
                        "SixtyDegrees", {std::sqrt(3.0f), -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.25f},
                    DirectionalCase{"FromBelowAmbientOnly", {0.0f, 1.0f, 0.0f}, {0.1f, 0.1f, 0.1f}, 0.05f},
                    DirectionalCase{"GrazingPlusAmbient", {1.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f}, 0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

// Coefficients of the divisor constant + linear × d + quadratic × d², where d is the distance to
// the light.
struct AttenuationCase
{
    const char* name;
    float constant;
    float linear;
    float quadratic;
};

class PointLightGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<AttenuationCase>
{
};

TEST_P(PointLightGpuTest, FadesWithDistanceAsItsAttenuationSays)
{
    const AttenuationCase& c = GetParam();
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    Scene scene = MakeGround(*commandList, MakeMaterial(0.5f));
    LightParameters parameters = Light(LightType::Point);
    parameters.attenuationConst = c.constant;
    parameters.attenuationLinear = c.linear;
    parameters.attenuationExp = c.quadratic;
    const Vec3 lightPosition{0.0f, 1.0f, 0.0f};
    scene.lights->AddLight(MakeLight(lightPosition, {0.0f, -1.0f, 0.0f}, parameters));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);

    // Above any linear value a byte can give, so the first point passes the comparison.
    float previous = 2.0f;
    // The order matters: the points move away from the light, and each is compared with the one
    // before it.
    for (const Vec3& point : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{3.0f, 0.0f, 0.0f}})
    {
        // A pixel covers a small area, so the expected value is worked out for the ground point
        // the pixel shows rather than for the requested one.
        const Vec3 ground = GroundPointAt(PixelOf(point));
        const Vec3 toLight = lightPosition - ground;
        const float distance = Length3(toLight);
        // toLight.y / distance is the cosine with the upward normal. Near x = 1 the distance is √2
        // and the cosine 0.707, so the Quadratic case gives 0.5 × 0.707 / 2 = 0.177.
        const float expected = 0.5f * (toLight.y / distance) /
                               (c.constant + c.linear * distance + c.quadratic * distance * distance);
        const std::array<uint8_t, 4> pixel = PixelAt(pixels, point);
        ExpectLinear(pixel, expected, "x = " + std::to_string(point.x));
        // Nearer is brighter.
        EXPECT_LT(LinearFromByte(pixel[0]), previous) << point.x;
        previous = LinearFromByte(pixel[0]);
    }
}

// ConstantOnly still fades, from 0.5 to about 0.354 and 0.158, because the light arrives at a
// flatter angle. Quadratic has no constant term, which works here because the ground is never
// nearer than 1 to the light. Directly below the light AllThree divides by 1.25 and gives 0.4.
INSTANTIATE_TEST_SUITE_P(Attenuations, PointLightGpuTest,
                         testing::Values(AttenuationCase{"ConstantOnly", 1.0f, 0.0f, 0.0f},
                                         AttenuationCase{"Linear", 1.0f, 1.0f, 0.0f},
                                         AttenuationCase{"Quadratic", 0.0f, 0.0f, 1.0f},
                                         AttenuationCase{"AllThree", 0.5f, 0.25f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The inside point lies on the cone's axis as seen from the light at (0, 2, 0), so changing the
// direction or that position means moving the point too.
struct SpotCase
{
    const char* name;
    Vec3 direction;
    Vec3 inside;
    Vec3 outside;
};

class SpotLightGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<SpotCase>
{
};

TEST_P(SpotLightGpuTest, LightsInsideItsConeOnly)
{
    const SpotCase& c = GetParam();
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    Scene scene = MakeGround(*commandList, MakeMaterial(0.5f));
    LightParameters parameters = Light(LightType::Spot);
    // The expected value below has no distance divisor, so it holds only while the attenuation
    // comes to 1.
    parameters.attenuationConst = 1.0f;
    parameters.spot = 20.0f;
    const Vec3 lightPosition{0.0f, 2.0f, 0.0f};
    scene.lights->AddLight(MakeLight(lightPosition, c.direction, parameters));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);

    // On the cone's axis the spot lights as a point light would.
    const Vec3 toLight = lightPosition - c.inside;
    // For Slanted the vector to the light is (-2, 2, 0) with length 2√2, so the result is 0.5 ×
    // 0.707 = 0.354.
    ExpectLinear(PixelAt(pixels, c.inside), 0.5f * toLight.y / Length3(toLight), "inside");
    // The light has no ambient part, so ground outside the cone is black.
    ExpectLinear(PixelAt(pixels, c.outside), 0.0f, "outside");
}

// The outside points are 45° off the axis for Down and Slanted and 90° off for Sideways. Slanted
// and Sideways tilt along different axes, so a cone that ignored its direction would fail.
INSTANTIATE_TEST_SUITE_P(
    Cones, SpotLightGpuTest,
    testing::Values(SpotCase{"Down", {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
                    SpotCase{"Slanted", {1.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                    SpotCase{"Sideways", {0.0f, -1.0f, -1.0f}, {0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 2.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The amount is (distance - start) / range, held between 0 and 1.
struct FogCase
{
    const char* name;
    float start;
    float range;
    float amount; // at the ground's centre, 10 units from the eye
};

class FogGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<FogCase>
{
};

TEST_P(FogGpuTest, MixesTheFogColourInOverItsRange)
{
    const FogCase& c = GetParam();
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    Scene scene = MakeGround(*commandList, MakeMaterial(0.5f));
    // Light straight down on the 0.5 ground gives linear 0.5 in each channel, the colour the fog
    // is mixed into.
    scene.lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, Light(LightType::Directional)));
    const Vec4 fogColor{0.2f, 0.4f, 0.8f, 1.0f};
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList, fogColor, c.start, c.range);

    const std::array<uint8_t, 4> pixel = PixelAt(pixels, {0.0f, 0.0f, 0.0f});
    const float fog[3] = {fogColor.x, fogColor.y, fogColor.z};
    // The fog colour differs per channel, so the single-value ExpectLinear does not fit.
    for (int channel = 0; channel < 3; ++channel)
    {
        // The fog colour is given as sRGB and mixed in linear space. For green 0.4 is about 0.133
        // linear, so Halfway gives 0.5 + (0.133 - 0.5) × 0.5 = 0.316.
        const float expected = 0.5f + (LinearFromSRGB(fog[channel]) - 0.5f) * c.amount;
        EXPECT_NEAR(pixel[channel], ByteFromLinear(expected), 2) << "channel " << channel;
    }
}

// At distance 10, Halfway gives (10 - 5) / 10 = 0.5, and BeyondTheRange gives 8 / 5 = 1.6, held at
// 1. A range of 0 acts as a step: the ground is past the start at 9, so it is fully fogged.
INSTANTIATE_TEST_SUITE_P(Ranges, FogGpuTest,
                         testing::Values(FogCase{"AtFogStart", 10.0f, 5.0f, 0.0f},
                                         FogCase{"BeyondTheRange", 2.0f, 5.0f, 1.0f},
                                         FogCase{"Halfway", 5.0f, 10.0f, 0.5f},
                                         FogCase{"ZeroRangeBehind", 9.0f, 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two flags choose the shader file, and decal also decides whether back faces are drawn.
struct PixelShaderCase
{
    const char* name;
    bool lighting;
    bool decal;
    float normalY; // the ground faces up (towards the eye) or down
    bool drawn;
    float expected; // linear, when drawn
    const char* file;
};

class PixelShaderGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<PixelShaderCase>
{
};

TEST_P(PixelShaderGpuTest, ChoosesItsShaderAndCulling)
{
    const PixelShaderCase& c = GetParam();
    EffectPSO effect(device, c.lighting, c.decal);
    // Root signature and pipeline state are named after the shader file, so the names show which
    // shader was chosen even when the ground is culled.
    EXPECT_EQ(effect.GetRootSignature()->GetName(), std::string("RootSignFor") + c.file);
    EXPECT_EQ(effect.GetPipelineState()->GetName(), std::string("PSOFor") + c.file);

    auto commandList = DirectQueue().GetCommandList();
    Scene scene = MakeGround(*commandList, MakeMaterial(0.5f), {0.0f, c.normalY, 0.0f});
    // Half strength: lit from its own side a face shows 0.25, unlit (or lit from behind) 0.5 / 0.
    LightParameters parameters = Light(LightType::Directional);
    parameters.strength = {0.5f, 0.5f, 0.5f};
    scene.lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, parameters));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);

    const std::array<uint8_t, 4> pixel = PixelAt(pixels, {1.0f, 0.0f, 1.0f});
    if (c.drawn)
    {
        ExpectLinear(pixel, c.expected, c.name);
        EXPECT_EQ(pixel[3], 255);
    }
    else
    {
        // A culled ground leaves the black, opaque background. The inner parentheses keep the
        // macro from splitting its arguments at the commas in the braces.
        EXPECT_EQ(pixel, (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }
}

// DecalBackLitFromItsSide faces down under light from above and still shows 0.25, so a back face
// is shaded with its normal turned round. With lighting off, decal keeps the Unlit shader and only
// stops the culling. The expected value of the culled case is not read.
INSTANTIATE_TEST_SUITE_P(
    Shaders, PixelShaderGpuTest,
    testing::Values(
        PixelShaderCase{"LightingFront", true, false, 1.0f, true, 0.25f, "Lighting_PS.cso"},
        PixelShaderCase{"LightingBackCulled", true, false, -1.0f, false, 0.0f, "Lighting_PS.cso"},
        PixelShaderCase{"DecalBackLitFromItsSide", true, true, -1.0f, true, 0.25f, "Decal_PS.cso"},
        PixelShaderCase{"UnlitIgnoresLights", false, false, 1.0f, true, 0.5f, "Unlit_PS.cso"},
        PixelShaderCase{"UnlitWithDecalDrawsBackFaces", false, true, -1.0f, true, 0.5f, "Unlit_PS.cso"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sampling decodes the texel to linear and the target encodes it again. With white diffuse and
// light straight down nothing scales the value in between, so the bytes must come back almost
// unchanged.
TEST_F(LitEffectGpuTest, AnSRGBTextureFullyLitShowsAsAuthored)
{
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    auto texture =
        device->CreateTexture(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 2, 2, 1, 1));
    const uint8_t texel[4] = {128, 64, 200, 255};
    uint8_t texels[16];
    // Four texels of four bytes, all alike, so filtering and texture coordinates cannot affect the
    // result.
    for (int i = 0; i < 16; ++i)
    {
        texels[i] = texel[i % 4];
    }
    // A row is 2 texels × 4 bytes = 8, and the whole image is 16 bytes.
    const D3D12_SUBRESOURCE_DATA data{texels, 8, 16};
    commandList->CopyTextureSubresource(*texture, 0, 1, &data);
    auto material = MakeMaterial(1.0f);
    material->SetTexture(TextureType::Diffuse, texture);
    Scene scene = MakeGround(*commandList, material);
    scene.lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, Light(LightType::Directional)));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);

    const std::array<uint8_t, 4> pixel = PixelAt(pixels, {0.5f, 0.0f, -0.5f});
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(pixel[c], texel[c], 1) << "channel " << c;
    }
}

// The effect keeps the map in its current material, so SetMaterial has to come before
// SetShadowMap.
TEST_F(LitEffectGpuTest, TheShadowMapGoesIntoTheMaterialsShadowSlot)
{
    EffectPSO effect(device, true, false);
    auto material = MakeMaterial(0.5f);
    auto shadowCopy = MakeTexture(DXGI_FORMAT_R32_FLOAT, 4, 4);
    effect.SetShadowMap(shadowCopy); // no material yet: nothing to store it in
    EXPECT_EQ(material->GetTexture(TextureType::Shadow), nullptr);
    effect.SetMaterial(material);
    effect.SetShadowMap(shadowCopy);
    EXPECT_EQ(material->GetTexture(TextureType::Shadow), shadowCopy);
    // Comparing the whole mask shows that the shadow bit is set and no other.
    EXPECT_EQ(material->GetMaterialProperties().TextureFlags, TextureFlagBit(TextureType::Shadow));
    // Null empties the slot's flag again.
    effect.SetShadowMap(nullptr);
    EXPECT_EQ(material->GetMaterialProperties().TextureFlags, 0u);
}

// The mask is compared exactly, so a setter that marks too much fails as well as one that marks
// too little.
struct DirtyCase
{
    const char* name;
    std::function<void(EffectPSO&)> change;
    uint32_t marks;
};

class LitEffectDirtyBits : public LitEffectGpuTest, public testing::WithParamInterface<DirtyCase>
{
};

TEST_P(LitEffectDirtyBits, EachSetterMarksWhatItChangedAndApplyClearsAll)
{
    EffectPSO effect(device, true, false);
    // A new effect has uploaded nothing, so it starts with every bit set.
    EXPECT_EQ(effect.GetDirtyFlags(), EffectPSO::All);
    auto commandList = DirectQueue().GetCommandList();
    // Set before the first Apply, so the light bits are cleared with the rest and cannot blur what
    // the setter under test marks.
    effect.SetLightManager(std::make_shared<LightManager>());
    effect.Apply(*commandList);
    EXPECT_EQ(effect.GetDirtyFlags(), 0u);
    GetParam().change(effect);
    EXPECT_EQ(effect.GetDirtyFlags(), GetParam().marks);
    // The second Apply shows that the setter's bits are cleared too, not just the initial ones.
    effect.Apply(*commandList);
    EXPECT_EQ(effect.GetDirtyFlags(), 0u);
    DirectQueue().ExecuteCommandList(commandList);
}

// The four matrix setters share one bit. A null light manager still marks the lights, because the
// previous ones no longer hold. Fog and the shadow map mark nothing; in the ShadowMap case the
// effect has no material to store it in.
INSTANTIATE_TEST_SUITE_P(
    Setters, LitEffectDirtyBits,
    testing::Values(
        DirtyCase{"Model", [](EffectPSO& e) { e.SetModelMatrix(MatrixTranslation(1, 2, 3)); },
                  EffectPSO::Matrices},
        DirtyCase{"View", [](EffectPSO& e) { e.SetViewMatrix(Mat4::Identity()); }, EffectPSO::Matrices},
        DirtyCase{"Projection", [](EffectPSO& e) { e.SetProjectionMatrix(Mat4::Identity()); },
                  EffectPSO::Matrices},
        DirtyCase{"Shadow", [](EffectPSO& e) { e.SetShadowMatrix(Mat4::Identity()); }, EffectPSO::Matrices},
        DirtyCase{"Material", [](EffectPSO& e) { e.SetMaterial(std::make_shared<Material>()); },
                  EffectPSO::MaterialData},
        DirtyCase{"Lights", [](EffectPSO& e) { e.SetLightManager(nullptr); }, EffectPSO::AllLights},
        DirtyCase{"Fog",
                  [](EffectPSO& e) {
                      e.SetFogProperties({0, 0, 0, 1}, 2.0f, 3.0f);
                  },
                  0u},
        DirtyCase{"ShadowMap", [](EffectPSO& e) { e.SetShadowMap(nullptr); }, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

// With these defaults the ground 10 units away would be (10 - 1) / 10 = 90 % fog, which is why
// Draw always sets the fog itself.
TEST_F(LitEffectGpuTest, FogDefaultsAndSetting)
{
    EffectPSO effect(device, true, false);
    EXPECT_EQ(effect.GetFogProperties().FogColor, (Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(effect.GetFogProperties().FogStart, 1.0f);
    EXPECT_EQ(effect.GetFogProperties().FogRange, 10.0f);
    effect.SetFogProperties({0.1f, 0.2f, 0.3f, 1.0f}, 4.0f, 6.0f);
    EXPECT_EQ(effect.GetFogProperties().FogColor, (Vec4{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(effect.GetFogProperties().FogStart, 4.0f);
    EXPECT_EQ(effect.GetFogProperties().FogRange, 6.0f);
}

// One term of the surface shading at a time: the ground's material and light are set up per case, and the
// expected linear colour follows from the shading formulas at each ground point.
class SurfaceTermGpuTest;

struct SurfaceCase
{
    const char* name;
    // A function rather than a finished material: textures need the fixture's device and an open
    // command list, which exist only while a test runs.
    std::function<std::shared_ptr<Material>(SurfaceTermGpuTest&, CommandList&)> material;
    Vec3 lightDirection;
    // Takes the ground point because the highlight changes across the plane; the other terms
    // ignore it.
    std::function<float(const Vec3& ground)> expected;
};

// The helper is public so that the material functions outside the class can call it.
class SurfaceTermGpuTest : public LitEffectGpuTest, public testing::WithParamInterface<SurfaceCase>
{
public:
    // A texture of one format filled by texel(x, y) → 4 bytes per texel, or 1 for R8_UNORM.
    std::shared_ptr<Texture>
    MakeFilledTexture(CommandList& commandList, DXGI_FORMAT format, uint32_t size,
                      const std::function<std::vector<uint8_t>(uint32_t, uint32_t)>& texel)
    {
        auto texture = device->CreateTexture(CD3DX12_RESOURCE_DESC::Tex2D(format, size, size, 1, 1));
        std::vector<uint8_t> bytes;
        // Row by row, as the upload expects. Each call of texel must return the same number of
        // bytes, or the pitch below would be wrong.
        for (uint32_t y = 0; y < size; ++y)
        {
            for (uint32_t x = 0; x < size; ++x)
            {
                const std::vector<uint8_t> value = texel(x, y);
                bytes.insert(bytes.end(), value.begin(), value.end());
            }
        }
        // Dividing the total by the number of rows gives the pitch for either format: 4 texels × 4
        // bytes and 16 texels × 1 byte both come to 16. A size of 0 would divide by zero.
        const auto rowPitch = static_cast<LONG_PTR>(bytes.size() / size);
        const D3D12_SUBRESOURCE_DATA data{bytes.data(), rowPitch, rowPitch * static_cast<LONG_PTR>(size)};
        commandList.CopyTextureSubresource(*texture, 0, 1, &data);
        return texture;
    }
};

TEST_P(SurfaceTermGpuTest, ShadesAsTheFormulaSays)
{
    const SurfaceCase& c = GetParam();
    EffectPSO effect(device, true, false);
    auto commandList = DirectQueue().GetCommandList();
    // The material is made first, so its texture uploads stand on the list before the draw that
    // samples them.
    Scene scene = MakeGround(*commandList, c.material(*this, *commandList));
    scene.lights->AddLight(MakeLight({0.0f, 5.0f, 0.0f}, c.lightDirection, Light(LightType::Directional)));
    const std::vector<uint8_t> pixels = Draw(effect, scene, commandList);
    for (const Vec3& point : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{-1.5f, 0.0f, 1.0f}, Vec3{2.0f, 0.0f, -0.5f}})
    {
        ExpectLinear(PixelAt(pixels, point), c.expected(GroundPointAt(PixelOf(point))),
                     "x = " + std::to_string(point.x) + ", z = " + std::to_string(point.z));
    }
}

// The ground's tangent frame: tangent +x, bitangent +z, normal +y.
constexpr float kTilt = 0.5f; // sine of the normal map's 30° tilt towards the bitangent
// About 0.866, which gives the tilted normal unit length.
const float kTiltCos = std::sqrt(1.0f - kTilt * kTilt);

// Maps -1..1 to 0..255, the way a normal map stores a component: 0 becomes 128, 0.5 becomes 191
// and 0.866 becomes 238. Values outside -1..1 would not fit the byte. Rounding leaves 0 slightly
// positive, which the pixel tolerance absorbs.
uint8_t UnitToByte(float value)
{
    return static_cast<uint8_t>(std::lround((value * 0.5f + 0.5f) * 255.0f));
}

std::shared_ptr<Material> NormalMapped(SurfaceTermGpuTest& test, CommandList& commandList,
                                       uint32_t extraFlags)
{
    MaterialProperties properties;
    properties.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    // Black specular leaves only the diffuse term in the expected value.
    properties.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    // Set before SetTexture adds the normal map's own bit, so the extra flag has to survive that
    // call.
    properties.TextureFlags = extraFlags;
    auto material = std::make_shared<Material>(properties);
    material->SetTexture(
        TextureType::Normal,
        test.MakeFilledTexture(
            commandList, DXGI_FORMAT_R8G8B8A8_UNORM, 4,
            [](uint32_t, uint32_t) {
                // The components are tangent, bitangent and normal. All texels are equal, so the
                // whole ground gets one normal.
                return std::vector<uint8_t>{UnitToByte(0.0f), UnitToByte(kTilt), UnitToByte(kTiltCos), 255};
            }));
    return material;
}

// Heights rising by 1/15 per texel along u (16 texels: 0, 17, 34, … 255), read with the given intensity.
constexpr float kBumpIntensity = 4.0f;
// The height change across two texels, 2/15, times the intensity 4, about 0.533.
constexpr float kBumpSlope = 2.0f * kBumpIntensity / 15.0f;

std::shared_ptr<Material> BumpMapped(SurfaceTermGpuTest& test, CommandList& commandList)
{
    MaterialProperties properties;
    properties.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    properties.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    properties.BumpIntensity = kBumpIntensity;
    auto material = std::make_shared<Material>(properties);
    material->SetTexture(TextureType::Bump,
                         test.MakeFilledTexture(commandList, DXGI_FORMAT_R8_UNORM, 16,
                                                [](uint32_t x, uint32_t) {
                                                    // The last texel is 15 × 17 = 255, the largest value
                                                    // a byte holds.
                                                    return std::vector<uint8_t>{static_cast<uint8_t>(x * 17)};
                                                }));
    return material;
}

// Diffuse stays at 0.5, so a case adds just its emissive or specular part to the known diffuse
// result.
std::shared_ptr<Material> Colored(const Vec4& emissive, const Vec4& specular)
{
    MaterialProperties properties;
    properties.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    properties.Emissive = emissive;
    properties.Specular = specular;
    return std::make_shared<Material>(properties);
}

// The cosine of 45°, the angle between the upward normal and the slanted lights below.
const float kInvSqrt2 = 1.0f / std::sqrt(2.0f);

// Flat gives 0.5 × 0.707 = 0.354. The normal map leans by 30° towards the light, so the cosine
// rises to (0.866 + 0.5) × 0.707 = 0.966 and the colour to 0.483. Inverted green leans it away,
// giving (0.866 - 0.5) × 0.707 = 0.259 and a colour of 0.129.
INSTANTIATE_TEST_SUITE_P(
    Terms, SurfaceTermGpuTest,
    testing::Values(SurfaceCase{"Flat",
                                [](SurfaceTermGpuTest&, CommandList&) {
                                    return Colored({0, 0, 0, 1}, {0, 0, 0, 1});
                                },
                                {0.0f, -1.0f, -1.0f},
                                [](const Vec3&) { return 0.5f * kInvSqrt2; }},
                    SurfaceCase{"NormalMapTiltsTowardsTheLight",
                                [](SurfaceTermGpuTest& t, CommandList& l) { return NormalMapped(t, l, 0); },
                                {0.0f, -1.0f, -1.0f},
                                [](const Vec3&) { return 0.5f * (kTiltCos + kTilt) * kInvSqrt2; }},
                    SurfaceCase{"NormalMapWithInvertedGreenTiltsAway",
                                [](SurfaceTermGpuTest& t, CommandList& l)
                                { return NormalMapped(t, l, kInvertNormalY); },
                                {0.0f, -1.0f, -1.0f},
                                [](const Vec3&) { return 0.5f * (kTiltCos - kTilt) * kInvSqrt2; }},
                    SurfaceCase{"BumpSlopeFacesTheLight",
                                [](SurfaceTermGpuTest& t, CommandList& l) { return BumpMapped(t, l); },
                                {1.0f, -1.0f, 0.0f},
                                [](const Vec3&) {
                                    // Heights rise along +x, so the normal (-slope, 1, 0) leans
                                    // back towards this light. The root brings it to unit length:
                                    // 0.5 × 1.533 × 0.707 / 1.133 = 0.478.
                                    return 0.5f * (1.0f + kBumpSlope) * kInvSqrt2 /
                                           std::sqrt(1.0f + kBumpSlope * kBumpSlope);
                                }},
                    SurfaceCase{"BumpSlopeFacesAway",
                                [](SurfaceTermGpuTest& t, CommandList& l) { return BumpMapped(t, l); },
                                {-1.0f, -1.0f, 0.0f},
                                [](const Vec3&) {
                                    // The same slope with the light from the other side subtracts
                                    // instead: 0.5 × 0.467 × 0.707 / 1.133 = 0.146.
                                    return 0.5f * (1.0f - kBumpSlope) * kInvSqrt2 /
                                           std::sqrt(1.0f + kBumpSlope * kBumpSlope);
                                }},
                    SurfaceCase{"EmissiveAddsToTheLight",
                                [](SurfaceTermGpuTest&, CommandList&) {
                                    // Emissive is not scaled by diffuse or by the light's angle,
                                    // so the sum is 0.2 + 0.354 = 0.554.
                                    return Colored({0.2f, 0.2f, 0.2f, 1.0f}, {0, 0, 0, 1});
                                },
                                {0.0f, -1.0f, -1.0f},
                                [](const Vec3&) { return 0.2f + 0.5f * kInvSqrt2; }},
                    SurfaceCase{"BlinnPhongHighlight",
                                [](SurfaceTermGpuTest&, CommandList&) {
                                    return Colored({0, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1.0f});
                                },
                                {0.0f, -1.0f, 0.0f},
                                [](const Vec3& ground)
                                {
                                    // Light straight down, the eye 10 above the origin: the half vector leans
                                    // towards the eye.
                                    const Vec3 toEye = Normalize3(Vec3{0.0f, 10.0f, 0.0f} - ground);
                                    // Both vectors must have unit length before they are added, or
                                    // the half vector would lean towards the longer one.
                                    const Vec3 half = Normalize3(toEye + Vec3{0.0f, 1.0f, 0.0f});
                                    // half.y is the cosine with the upward normal. At the origin
                                    // it is 1 and the sum is 0.8, still below the target's limit
                                    // of 1. Two units to the side it is about 0.995, whose 128th
                                    // power is 0.54, so the sum falls to about 0.66.
                                    return 0.5f + 0.3f * std::pow(half.y, 128.0f);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
