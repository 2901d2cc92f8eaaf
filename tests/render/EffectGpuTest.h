#pragma once

#include "tests/d3d12/FrameworkGpuTest.h"

#include "d3d12/RenderTarget.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class LightNode;
struct LightParameters;

// The effects on the platform's device: a small R8G8B8A8_UNORM + D32_FLOAT target seen by a camera 10 units
// above the origin looking straight down (+x to the right, +z up on screen), meshes made in the test, and
// every SPIR-V module the layer builds checked by the validator at the end.
class EffectGpuTest : public FrameworkGpuTest
{
protected:
    static constexpr uint32_t kSize = 64;
    static constexpr float kBackground[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    void SetUp() override;
    void TearDown() override;

    // A square of side 2·halfSize around center facing along normal, its front face (clockwise on screen)
    // seen from that side. Its bitangent is (0, 0, 1) for a normal along y, (0, 1, 0) otherwise, its tangent
    // normal × bitangent; the texture coordinates run from 0 to 1 along tangent and bitangent.
    // Without indices the six corners of its two triangles are listed in the vertex buffer.
    std::shared_ptr<Mesh> MakeQuad(CommandList& commandList, const Vec3& center, const Vec3& normal,
                                   float halfSize, std::shared_ptr<Material> material, bool indexed = true);
    // A cube of side 2·halfSize with its faces outwards.
    std::shared_ptr<Mesh> MakeBox(CommandList& commandList, const Vec3& center, float halfSize,
                                  std::shared_ptr<Material> material);
    // An untextured material of one diffuse grey, no specular, opaque unless said otherwise.
    static std::shared_ptr<Material> MakeMaterial(float diffuse, float opacity = 1.0f);
    // A light at position shining along direction (its world matrix's third row).
    static std::shared_ptr<LightNode> MakeLight(const Vec3& position, const Vec3& direction,
                                                const LightParameters& parameters);
    // The world matrix of something at position looking along direction.
    static Mat4 LookToWorld(const Vec3& position, const Vec3& direction);

    // Clears the target to kBackground and depth 1, and makes it the list's target with its viewport.
    void BeginFrame(CommandList& commandList);
    std::vector<uint8_t> ReadColor();
    // The target pixel a world point lands on.
    std::array<uint32_t, 2> PixelOf(const Vec3& world) const;
    std::array<uint8_t, 4> PixelAt(const std::vector<uint8_t>& rgba, const Vec3& world) const;

    // Where the centre of a target pixel meets the ground plane y = 0.
    Vec3 GroundPointAt(const std::array<uint32_t, 2>& pixel) const;

    // sRGB to linear and back, as the shaders encode their output.
    static float LinearFromSRGB(float value);
    static float LinearFromByte(uint8_t value);
    static uint8_t ByteFromLinear(float value);

    Mat4 view;
    Mat4 projection;
    RenderTarget target;
};
