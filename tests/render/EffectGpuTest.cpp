/*
 * Fixture for tests that draw effects into a small offscreen target and compare pixels with
 * computed values. SetUp places a camera above the ground and builds the colour and depth
 * textures; a test then makes meshes, materials and lights, calls BeginFrame, draws, and looks
 * results up through ReadColor and PixelAt. Meanwhile an observer collects the SPIR-V modules the
 * D3D12 layer produces, and TearDown runs each through the validator, so a test can fail on an
 * invalid shader even when its pixels are right.
 */
#include "EffectGpuTest.h"

#include "d3d12/IndexBuffer.h"
#include "d3d12/VertexBuffer.h"
#include "platform/d3d12vk/SpirvRewrite.h"
#include "render/model/MeshVertex.h"
#include "scene/LightNode.h"

#include <directx/d3dx12.h>
#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace
{

// Guards modules, which is filled by the observer and read by the fixture; each access takes this
// lock.
std::mutex modulesMutex;
std::vector<std::vector<uint32_t>> modules;

void KeepModule(const std::vector<uint32_t>& words)
{
    const std::lock_guard lock(modulesMutex);
    modules.push_back(words);
}

// Returns an empty string for a valid module and the validator's message otherwise. The fallback
// text keeps a failure without a diagnostic from looking like success.
std::string Validate(const std::vector<uint32_t>& words)
{
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    spv_const_binary_t binary{words.data(), words.size()};
    const spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::string message;
    if (result != SPV_SUCCESS)
    {
        message = diagnostic && diagnostic->error ? diagnostic->error : "invalid module";
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return message;
}

// Appends a square of four vertices and six indices, leaving what is already in the vectors
// untouched.
void AddFace(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices, const Vec3& center,
             const Vec3& normal, float halfSize)
{
    // u × v = −n puts the corners below clockwise on screen for a viewer on the normal's side.
    const Vec3 n = Normalize3(normal);
    // Any axis not nearly parallel to n will do. For n = (0, 1, 0) v is the z axis and u = n × v =
    // (1, 0, 0). The cross product is not normalised, so u has length 1 only if n is perpendicular
    // to v, as with axis-aligned normals.
    const Vec3 v = std::abs(n.y) > 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 u = Cross3(n, v);
    const auto base = static_cast<uint32_t>(vertices.size());
    const Vec3 corners[4] = {center - u * halfSize - v * halfSize, center - u * halfSize + v * halfSize,
                             center + u * halfSize + v * halfSize, center + u * halfSize - v * halfSize};
    // U runs along the tangent u, V along the bitangent v.
    const Vec3 uvs[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        vertices.push_back({corners[i], n, u, v, uvs[i]});
    }
    // Two triangles share the diagonal 0-2. For a second face base is 4, which gives 4, 5, 6 and
    // 4, 6, 7.
    for (const uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        indices.push_back(base + index);
    }
}

// Records the uploads in the caller's command list. With no indices the mesh gets no index buffer
// at all, which is how MakeQuad asks for a non-indexed one.
std::shared_ptr<Mesh> UploadMesh(CommandList& commandList, const std::vector<MeshVertex>& vertices,
                                 const std::vector<uint32_t>& indices, const BoundingBox& box,
                                 std::shared_ptr<Material> material)
{
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertexBuffer(0,
                          commandList.CopyVertexBuffer(vertices.size(), sizeof(MeshVertex), vertices.data()));
    if (!indices.empty())
    {
        mesh->SetIndexBuffer(
            commandList.CopyIndexBuffer(indices.size(), DXGI_FORMAT_R32_UINT, indices.data()));
    }
    mesh->SetMaterial(std::move(material));
    mesh->SetBoundingBox(box);
    return mesh;
}

} // namespace

void EffectGpuTest::SetUp()
{
    // Comes first because the textures below need the device.
    FrameworkGpuTest::SetUp();
    {
        const std::lock_guard lock(modulesMutex);
        modules.clear();
    }
    // Set before a test can build an effect, so that its shaders are collected from the start.
    d3d12vk::SetSpirvObserver(&KeepModule);

    // LookToWorld gives the camera's placement in the world, and its inverse is the view matrix.
    // The camera is 10 above the origin and looks straight down.
    view = Inverse(LookToWorld({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}));
    projection = MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
    const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, kSize, kSize, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    const D3D12_RESOURCE_DESC depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_D32_FLOAT, kSize, kSize, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    // The same depth of 1.0 that BeginFrame clears to; D3D12 clears fastest when the two agree.
    const CD3DX12_CLEAR_VALUE depthClear(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
    target.AttachTexture(AttachmentPoint::Color0, device->CreateTexture(colorDesc));
    target.AttachTexture(AttachmentPoint::DepthStencil, device->CreateTexture(depthDesc, &depthClear));
}

void EffectGpuTest::TearDown()
{
    if (device)
    {
        // The GPU may still be using the target, so its work has to finish before the textures are
        // let go.
        DirectQueue().Flush();
    }
    target = RenderTarget();
    FrameworkGpuTest::TearDown();
    // The observer stays on through the base teardown and is removed before the modules are
    // checked.
    d3d12vk::SetSpirvObserver(nullptr);
    const std::lock_guard lock(modulesMutex);
    for (const std::vector<uint32_t>& words : modules)
    {
        EXPECT_EQ(Validate(words), "") << "a SPIR-V module the layer made from an effect's shader is invalid";
    }
}

std::shared_ptr<Mesh> EffectGpuTest::MakeQuad(CommandList& commandList, const Vec3& center,
                                              const Vec3& normal, float halfSize,
                                              std::shared_ptr<Material> material, bool indexed)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    AddFace(vertices, indices, center, normal, halfSize);
    // Writes out the shared corners, so the four vertices become six in the order 0, 1, 2, 0, 2, 3
    // and the same triangles come out without indices.
    if (!indexed)
    {
        std::vector<MeshVertex> corners;
        for (const uint32_t index : indices)
        {
            corners.push_back(vertices[index]);
        }
        vertices = std::move(corners);
        indices.clear();
    }
    // The bounds are a cube of halfSize around the centre, whichever way the quad faces, so they
    // are larger than the flat quad itself.
    return UploadMesh(commandList, vertices, indices, {center, {halfSize, halfSize, halfSize}},
                      std::move(material));
}

std::shared_ptr<Mesh> EffectGpuTest::MakeBox(CommandList& commandList, const Vec3& center, float halfSize,
                                             std::shared_ptr<Material> material)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    // Each face brings its own four vertices, 24 in all with 36 indices, since a corner shared by
    // three faces would need three normals.
    for (const Vec3& normal :
         {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}})
    {
        AddFace(vertices, indices, center + normal * halfSize, normal, halfSize);
    }
    return UploadMesh(commandList, vertices, indices, {center, {halfSize, halfSize, halfSize}},
                      std::move(material));
}

std::shared_ptr<Material> EffectGpuTest::MakeMaterial(float diffuse, float opacity)
{
    MaterialProperties properties;
    properties.Diffuse = {diffuse, diffuse, diffuse, 1.0f};
    // Black specular leaves highlights out, so expected colours can be worked out from the diffuse
    // part alone.
    properties.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    properties.Opacity = opacity;
    return std::make_shared<Material>(properties);
}

std::shared_ptr<LightNode> EffectGpuTest::MakeLight(const Vec3& position, const Vec3& direction,
                                                    const LightParameters& parameters)
{
    return std::make_shared<LightNode>("light", LookToWorld(position, direction), parameters);
}

// Builds a placement from a look-to view matrix by inverting it. The up vector changes to z for
// steep directions, because one parallel to the direction would leave the view without a sideways
// axis.
Mat4 EffectGpuTest::LookToWorld(const Vec3& position, const Vec3& direction)
{
    const Vec3 up =
        std::abs(Normalize3(direction).y) > 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    return Inverse(MatrixLookToLH(position, direction, up));
}

void EffectGpuTest::BeginFrame(CommandList& commandList)
{
    commandList.ClearTexture(*target.GetTexture(AttachmentPoint::Color0), kBackground);
    commandList.ClearDepthStencilTexture(*target.GetTexture(AttachmentPoint::DepthStencil), 1.0f);
    commandList.SetViewport(
        CD3DX12_VIEWPORT(0.0f, 0.0f, static_cast<float>(kSize), static_cast<float>(kSize)));
    // D3D12 always applies the scissor rectangle, so without this nothing would be drawn.
    commandList.SetScissorRect(CD3DX12_RECT(0, 0, kSize, kSize));
    commandList.SetRenderTarget(target);
}

std::vector<uint8_t> EffectGpuTest::ReadColor()
{
    return ReadSubresource(*target.GetTexture(AttachmentPoint::Color0), 0);
}

// Projects a point to the pixel that shows it. Y is flipped because clip space points up and rows
// count down. A point on the camera's axis lands on kSize / 2. Points outside the view are clamped
// to the border, and w must be positive, so the point has to lie in front of the camera.
std::array<uint32_t, 2> EffectGpuTest::PixelOf(const Vec3& world) const
{
    const Vec4 clip = Transform(ToVec4(world, 1.0f), view * projection);
    const float x = (clip.x / clip.w + 1.0f) * 0.5f * kSize;
    const float y = (1.0f - clip.y / clip.w) * 0.5f * kSize;
    const auto clamp = [](float value)
    { return static_cast<uint32_t>(std::clamp(value, 0.0f, kSize - 1.0f)); };
    return {clamp(x), clamp(y)};
}

std::array<uint8_t, 4> EffectGpuTest::PixelAt(const std::vector<uint8_t>& rgba, const Vec3& world) const
{
    const auto [x, y] = PixelOf(world);
    // Four bytes per pixel in rows without padding: pixel (3, 2) starts at (2 * kSize + 3) * 4. A
    // buffer that is too short makes at() throw.
    const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2), rgba.at(i + 3)};
}

// The way back from PixelOf, for the plane y = 0. The half added to each index aims at the pixel's
// centre, and the near and far points of that pixel span a ray.
Vec3 EffectGpuTest::GroundPointAt(const std::array<uint32_t, 2>& pixel) const
{
    const Mat4 toWorld = Inverse(view * projection);
    const float x = (pixel[0] + 0.5f) / kSize * 2.0f - 1.0f;
    const float y = 1.0f - (pixel[1] + 0.5f) / kSize * 2.0f;
    const Vec3 nearPoint = TransformCoord({x, y, 0.0f}, toWorld);
    const Vec3 farPoint = TransformCoord({x, y, 1.0f}, toWorld);
    // The share of the ray at which y reaches 0. With SetUp's camera the near point is at y = 9
    // and the far one at -90, so t = 9 / 99. A ray parallel to the ground has no such point.
    const float t = nearPoint.y / (nearPoint.y - farPoint.y);
    return nearPoint + (farPoint - nearPoint) * t;
}

float EffectGpuTest::LinearFromSRGB(float c)
{
    // Dark values follow a straight line, the others a power curve. Byte 10 is 0.039 and still on
    // the line; byte 11 is 0.043 and on the curve.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float EffectGpuTest::LinearFromByte(uint8_t value)
{
    return LinearFromSRGB(value / 255.0f);
}

uint8_t EffectGpuTest::ByteFromLinear(float value)
{
    // Clamped first, so overbright light becomes 255 and negative values 0 instead of wrapping in
    // the byte. A linear 0.5 encodes to 188.
    const float c = std::clamp(value, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(encoded * 255.0f));
}
