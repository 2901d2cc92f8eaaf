#pragma once

#include "events/GameTimerDelta.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/InstanceRecords.h"
#include "render/LightRecords.h"
#include "render/model/MaterialProperties.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One frame of the demo world as the scene element draws it, without any device: what the native renderer
// needs to draw the same picture. Meshes and textures are named by the files they come from, so the native
// side reads them itself; the records are the ones our effects upload.

// The material texture slots t3..t13, one per TextureType.
inline constexpr uint32_t kFrameTextureSlots = 11;
// The slot of the shadow map (TextureType::Shadow).
inline constexpr uint32_t kFrameShadowSlot = 10;
// What a material's texture slot holds besides an index into FrameDescription::textures.
inline constexpr int32_t kNoTexture = -1;
inline constexpr int32_t kShadowMapTexture = -2;

// The k-th mesh of an imported model's node: the node named `node` in the processed scene of `model`.
struct MeshSource
{
    std::string model;
    std::string node;
    uint32_t slot = 0;
};

struct TextureSource
{
    std::string file;
    bool sRGB = false;
};

struct MaterialSource
{
    MaterialProperties properties;
    std::array<int32_t, kFrameTextureSlots> textures{};
};

// A group's instance records and the visible list the frame culled.
struct InstanceGroupRecords
{
    std::vector<InstanceData> records;
    std::vector<InstanceIndex> visible;
};

// One draw: a mesh of a node (model matrix) or of an instancing group (group index, visible instances).
struct FrameDraw
{
    uint32_t mesh = 0;
    int32_t material = -1;
    Mat4 model = Mat4::Identity();
    int32_t group = -1;
    uint32_t instances = 1;
};

struct ShadowPass
{
    bool enabled = false;
    Mat4 view = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    Mat4 transform = Mat4::Identity();
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    float farZ = 0.0f;
    // x, y, width, height, min depth, max depth as Direct3D gives them.
    std::array<float, 6> viewport{};
};

struct FrameDescription
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<float, 4> background{};
    Mat4 view = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    float nearZ = 0.0f;
    float farZ = 0.0f;
    GameTimerDelta timer;
    Vec4 fogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float fogStart = 1.0f;
    float fogRange = 100.0f;
    std::vector<PointLight> pointLights;
    std::vector<SpotLight> spotLights;
    std::vector<DirectionalLight> directionalLights;
    ShadowPass shadow;

    std::vector<MeshSource> meshes;
    std::vector<TextureSource> textures;
    std::vector<MaterialSource> materials;
    std::vector<InstanceGroupRecords> groups;

    // In the order our frame records them.
    std::vector<FrameDraw> shadowDraws;
    std::vector<FrameDraw> shadowInstancedDraws;
    std::vector<FrameDraw> litDraws;
    std::vector<FrameDraw> litInstancedDraws;
};
