/*
 * Draws two textured quads through a root signature that mixes constant buffer, constants,
 * structured buffer, descriptor table and static samplers, then checks each pixel. The expected
 * colours are chosen so that a wrong transform, texel, comparison result or depth decision changes
 * at least one of them. Further tests feed broken shaders, a foreign root signature blob and a bad
 * target format into the same setup and expect clean errors, and check how shader files are read
 * into blobs. Pipeline descriptions borrow their shader bytes and input layout from the fixture,
 * so the fixture's vectors must not change while one is in use.
 */
#include "GpuTest.h"

#include "platform/d3d12vk/D3DCompiler.h"

#include <array>
#include <cstring>

namespace
{

struct Vertex
{
    float position[3];
    float texCoord[2];
};

// Four bytes in the order of the R8G8B8A8 target, so bytes read back can be copied straight over
// an array of these.
struct Rgba
{
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// GoogleTest prints a failed comparison with this. The casts to int matter, since a uint8_t would
// be written as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

constexpr UINT kSize = 8;

class DrawTest : public GpuTest
{
protected:
    // The checks are EXPECT because ASSERT can be used only in functions that return void.
    ComPtr<ID3D12RootSignature> MakeRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc)
    {
        ComPtr<ID3DBlob> blob;
        ComPtr<ID3DBlob> error;
        EXPECT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, &error), S_OK);
        ComPtr<ID3D12RootSignature> signature;
        EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&signature)),
                  S_OK);
        return signature;
    }

    // The quad test's root signature: root CBV, root constants, root SRV, a table of two SRVs and
    // two static samplers, one of them a comparison sampler.
    ComPtr<ID3D12RootSignature> MakeQuadRootSignature()
    {
        // Two textures from register t1 on, because t0 is taken by the root structured buffer.
        CD3DX12_DESCRIPTOR_RANGE1 textures(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 1);
        CD3DX12_ROOT_PARAMETER1 parameters[4];
        // The position in this array is the index the draw code passes when it binds: 0 transform,
        // 1 colour constants, 2 palette, 3 textures. Reordering the entries means changing those
        // calls too.
        parameters[0].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_VERTEX);
        parameters[1].InitAsConstants(4, 1, 0, D3D12_SHADER_VISIBILITY_PIXEL);
        parameters[2].InitAsShaderResourceView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_PIXEL);
        parameters[3].InitAsDescriptorTable(1, &textures, D3D12_SHADER_VISIBILITY_PIXEL);
        CD3DX12_STATIC_SAMPLER_DESC samplers[2];
        samplers[0].Init(0, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
        // With LESS_EQUAL the comparison passes where the reference value is at most the stored
        // depth, so the larger stored value is the one that passes more easily.
        samplers[1].Init(1, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0.0f, 1,
                         D3D12_COMPARISON_FUNC_LESS_EQUAL);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(4, parameters, 2, samplers,
                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        return MakeRootSignature(desc);
    }

    // The result holds raw pointers to the signature and to this fixture's members. A second call
    // reloads the shader vectors, so descriptions made earlier must not be used after it.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC QuadPipelineDesc(ID3D12RootSignature* signature)
    {
        vertexShader = LoadShader("Quad_VS.cso");
        pixelShader = LoadShader("Quad_PS.cso");
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = signature;
        desc.VS = {vertexShader.data(), vertexShader.size()};
        desc.PS = {pixelShader.data(), pixelShader.size()};
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        desc.SampleMask = UINT_MAX;
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        // The defaults turn the depth test on with LESS and depth writes enabled, which decides
        // the overlap of the two quads.
        desc.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        desc.InputLayout = {inputElements.data(), static_cast<UINT>(inputElements.size())};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
        desc.SampleDesc = {1, 0};
        return desc;
    }

    // Leaves the target in COPY_SOURCE, so drawing to it again or calling this twice would need a
    // transition back first.
    std::vector<Rgba> ReadTarget(ID3D12Resource* target)
    {
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadSubresource(target, 0);
        std::vector<Rgba> pixels(bytes.size() / 4);
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
        return pixels;
    }

    // D3D12_APPEND_ALIGNED_ELEMENT puts the texture coordinate right after the three position
    // floats, at byte 12, which matches Vertex.
    std::array<D3D12_INPUT_ELEMENT_DESC, 2> inputElements{{
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    }};
    std::vector<std::uint8_t> vertexShader;
    std::vector<std::uint8_t> pixelShader;
};

// The near quad is drawn first into the top-left quarter and the far one then covers everything.
// The result shows the near quad in its quarter and the far one elsewhere only if depth is tested
// and each draw keeps its own transform and constants.
TEST_F(DrawTest, TexturedDepthTestedQuadLandsOnTheRightPixels)
{
    ComPtr<ID3D12RootSignature> signature = MakeQuadRootSignature();
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC pipelineDesc = QuadPipelineDesc(signature.Get());
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateGraphicsPipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    // Targets.
    ComPtr<ID3D12Resource> target =
        MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kSize, kSize, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                    D3D12_RESOURCE_STATE_RENDER_TARGET);
    ComPtr<ID3D12Resource> depth =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, kSize, kSize, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    // The texture the comparison sampler reads: 0.75 in its left half, 0.25 in its right half.
    ComPtr<ID3D12Resource> shadow =
        MakeTexture(DXGI_FORMAT_R32_TYPELESS, kSize, kSize, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 2,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    ASSERT_EQ(device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap)), S_OK);
    const UINT dsvStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    const CD3DX12_CPU_DESCRIPTOR_HANDLE shadowDsv(dsv, 1, dsvStep);
    device->CreateRenderTargetView(target.Get(), nullptr, rtv);
    device->CreateDepthStencilView(depth.Get(), nullptr, dsv);
    // The shadow texture is typeless so that it can be written as depth and read as a float. A
    // typeless resource has no format a view could take over, so both views have to name one.
    D3D12_DEPTH_STENCIL_VIEW_DESC shadowView{};
    shadowView.Format = DXGI_FORMAT_D32_FLOAT;
    shadowView.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    device->CreateDepthStencilView(shadow.Get(), &shadowView, shadowDsv);

    // Texture: four texels without blue, so blue shows the comparison alone.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 0, 255, 128, 64, 0, 255};
    // The same four texels arranged as [row][column] for the expectations; a change to one table
    // must be made in the other.
    const Rgba texelColors[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}},
                                    {{255, 255, 0, 255}, {128, 64, 0, 255}}};
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12Resource> staging =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(texture.Get(), 0, 1),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    // Two texels of 4 bytes give a row of 8 bytes, and two rows give 16.
    const D3D12_SUBRESOURCE_DATA texelData{texels, 8, 16};
    ASSERT_NE(UpdateSubresources(list.Get(), texture.Get(), staging.Get(), 0, 0, 1, &texelData), 0u);

    // Shader resource views made in a CPU-only heap, copied into the shader-visible one at offset 1.
    ComPtr<ID3D12DescriptorHeap> cpuHeap;
    ComPtr<ID3D12DescriptorHeap> gpuHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC cpuDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    const D3D12_DESCRIPTOR_HEAP_DESC gpuDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&cpuDesc, IID_PPV_ARGS(&cpuHeap)), S_OK);
    ASSERT_EQ(device->CreateDescriptorHeap(&gpuDesc, IID_PPV_ARGS(&gpuHeap)), S_OK);
    // A heap that is not shader visible has no GPU address, so its GPU handle must be null.
    EXPECT_EQ(cpuHeap->GetGPUDescriptorHandleForHeapStart().ptr, 0u);
    const UINT srvStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    device->CreateShaderResourceView(texture.Get(), nullptr, cpuHeap->GetCPUDescriptorHandleForHeapStart());
    D3D12_SHADER_RESOURCE_VIEW_DESC shadowSrv{};
    // The shader sees the stored depth as a single red channel.
    shadowSrv.Format = DXGI_FORMAT_R32_FLOAT;
    shadowSrv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    shadowSrv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    shadowSrv.Texture2D.MipLevels = 1;
    device->CreateShaderResourceView(
        shadow.Get(), &shadowSrv,
        CD3DX12_CPU_DESCRIPTOR_HANDLE(cpuHeap->GetCPUDescriptorHandleForHeapStart(), 1, srvStep));
    // Slots 0 and 3 of the visible heap stay unwritten. A copy that ignored the offset would leave
    // the table below pointing one slot wrong.
    const D3D12_CPU_DESCRIPTOR_HANDLE copyDst =
        CD3DX12_CPU_DESCRIPTOR_HANDLE(gpuHeap->GetCPUDescriptorHandleForHeapStart(), 1, srvStep);
    const D3D12_CPU_DESCRIPTOR_HANDLE copySrc = cpuHeap->GetCPUDescriptorHandleForHeapStart();
    const UINT two = 2;
    // Copies one range of two descriptors immediately on the CPU, so both views must already exist
    // in the source heap, while later recorded work needs only the destination heap.
    device->CopyDescriptors(1, &copyDst, &two, 1, &copySrc, &two, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);

    // Geometry: a unit quad twice, near (z 0.25) and far (z 0.75), wound clockwise on screen.
    const Vertex vertices[] = {
        {{0, 1, 0.25f}, {0, 0}}, {{1, 1, 0.25f}, {1, 0}}, {{1, 0, 0.25f}, {1, 1}}, {{0, 0, 0.25f}, {0, 1}},
        {{0, 1, 0.75f}, {0, 0}}, {{1, 1, 0.75f}, {1, 0}}, {{1, 0, 0.75f}, {1, 1}}, {{0, 0, 0.75f}, {0, 1}},
    };
    // Both quads share these indices; the far one is reached with base vertex 4.
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    ComPtr<ID3D12Resource> vertexBuffer = MakeUpload(vertices, sizeof(vertices));
    ComPtr<ID3D12Resource> indexBuffer = MakeUpload(indices, sizeof(indices));
    // Transforms at 256-byte steps: the near quad in the top-left quarter, the far one everywhere.
    float transforms[128] = {};
    // Scale 1 with offset (-1, 0) covers x from -1 to 0 and y from 0 to 1, which is pixels 0 to 3
    // in both directions, since y points up in clip space.
    const float nearQuad[4] = {1, 1, -1, 0};
    const float farQuad[4] = {2, 2, -1, -1};
    std::memcpy(transforms, nearQuad, sizeof(nearQuad));
    // 64 floats are 256 bytes, the alignment Direct3D 12 requires for a constant buffer address.
    std::memcpy(transforms + 64, farQuad, sizeof(farQuad));
    ComPtr<ID3D12Resource> transformBuffer = MakeUpload(transforms, sizeof(transforms));
    // Two entries of four floats. The blue of the second comes back as 0.6 * 255 = 153.
    const float palette[8] = {1, 1, 1, 1, 0, 0, 0.6f, 0};
    ComPtr<ID3D12Resource> paletteBuffer = MakeUpload(palette, sizeof(palette));

    // Reads back as (51, 102, 153, 255), which no pixel is expected to have, so a spot that
    // neither quad painted is noticed.
    const float clearColor[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
    list->ClearRenderTargetView(rtv, clearColor, 0, nullptr);
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    list->ClearDepthStencilView(shadowDsv, D3D12_CLEAR_FLAG_DEPTH, 0.25f, 0, 0, nullptr);
    const D3D12_RECT leftHalf{0, 0, kSize / 2, kSize};
    // Comes after the full clear, so the left half ends at 0.75 and the right half keeps 0.25.
    list->ClearDepthStencilView(shadowDsv, D3D12_CLEAR_FLAG_DEPTH, 0.75f, 0, 1, &leftHalf);
    const CD3DX12_RESOURCE_BARRIER toRead[] = {
        CD3DX12_RESOURCE_BARRIER::Transition(shadow.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE,
                                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE),
        CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST,
                                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE),
    };
    // The clears and the texture upload must be finished before the pixel shader samples the two
    // textures.
    list->ResourceBarrier(2, toRead);

    ID3D12DescriptorHeap* heaps[] = {gpuHeap.Get()};
    // The descriptor heap has to be set before the table, whose handle points into it.
    list->SetDescriptorHeaps(1, heaps);
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootSignature(signature.Get());
    // The palette and the table are bound once and serve both draws; only parameters 0 and 1
    // change in between.
    list->SetGraphicsRootShaderResourceView(2, paletteBuffer->GetGPUVirtualAddress());
    // The table starts at slot 1, where the descriptors were copied to: slot 1 becomes t1, the
    // colour texture, and slot 2 becomes t2, the shadow texture.
    list->SetGraphicsRootDescriptorTable(
        3, CD3DX12_GPU_DESCRIPTOR_HANDLE(gpuHeap->GetGPUDescriptorHandleForHeapStart(), 1, srvStep));
    const D3D12_VIEWPORT viewport{0, 0, kSize, kSize, 0, 1};
    const D3D12_RECT scissor{0, 0, kSize, kSize};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D12_VERTEX_BUFFER_VIEW vbv{vertexBuffer->GetGPUVirtualAddress(), sizeof(vertices),
                                       sizeof(Vertex)};
    const D3D12_INDEX_BUFFER_VIEW ibv{indexBuffer->GetGPUVirtualAddress(), sizeof(indices),
                                      DXGI_FORMAT_R16_UINT};
    list->IASetVertexBuffers(0, 1, &vbv);
    list->IASetIndexBuffer(&ibv);

    const float white[4] = {1, 1, 1, 1};
    const float alphaOnly[4] = {0, 0, 0, 1};
    list->SetGraphicsRootConstantBufferView(0, transformBuffer->GetGPUVirtualAddress());
    list->SetGraphicsRoot32BitConstants(1, 4, white, 0);
    list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    // The arguments change on the same list after the first draw is recorded, so the near quad
    // must keep the values that were set when it was drawn.
    list->SetGraphicsRootConstantBufferView(0, transformBuffer->GetGPUVirtualAddress() + 256);
    list->SetGraphicsRoot32BitConstants(1, 4, alphaOnly, 0);
    // At depth 0.75 this quad fails against the 0.25 already stored in the top-left quarter and
    // passes against 1.0 elsewhere. Without the depth test it would replace the texture colours
    // with black.
    list->DrawIndexedInstanced(6, 1, 0, 4, 0);

    const std::vector<Rgba> pixels = ReadTarget(target.Get());
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (UINT y = 0; y < kSize; ++y)
    {
        for (UINT x = 0; x < kSize; ++x)
        {
            // Blue is the palette entry where the comparison passed: the left half of what the quad spans.
            Rgba expected{0, 0, 0, 255};
            if (x < 4 && y < 4)
            {
                // The near quad stretches two texels over four pixels, so pixel (3, 1) shows texel
                // [0][1], green.
                expected = texelColors[y / 2][x / 2];
                // The left half of this quad is two pixels wide. Pixel (0, 0) is a red texel with
                // the comparison passed, which gives (255, 0, 153, 255).
                expected.b = x < 2 ? 153 : 0;
            }
            else
            {
                // The far quad spans all eight pixels, so its left half ends at x = 4. Its
                // constants remove the texture colour, which leaves (0, 0, 153, 255) or (0, 0, 0,
                // 255).
                expected.b = x < 4 ? 153 : 0;
            }
            EXPECT_EQ(pixels[y * kSize + x], expected) << "pixel " << x << ", " << y;
        }
    }
}

// Checks that inputs that do not fit are refused with E_INVALIDARG and that the refused objects
// stay null. Apart from the one faulty part, each pipeline description is the one the quad test
// uses.
TEST_F(DrawTest, MismatchedOrForeignInputsFailWithAnError)
{
    // A blob that is not ours.
    const std::uint8_t foreign[] = {'D', 'X', 'B', 'C', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ComPtr<ID3D12RootSignature> rejected;
    EXPECT_EQ(device->CreateRootSignature(0, foreign, sizeof(foreign), IID_PPV_ARGS(&rejected)),
              E_INVALIDARG);
    EXPECT_EQ(rejected, nullptr);

    ComPtr<ID3D12RootSignature> signature = MakeQuadRootSignature();
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = QuadPipelineDesc(signature.Get());

    struct Case
    {
        const char* name;
        // The case owns its bytes, so the pointer put into the description stays valid during the
        // loop.
        std::vector<std::uint8_t> pixel;
    };
    // 64 bytes is a whole number of 32-bit words, as SPIR-V needs, so the content and not the
    // length is what is wrong.
    std::vector<std::uint8_t> notSpirv(64, 0x44);
    // `vertexShader` is filled by QuadPipelineDesc, so this table has to be built after that call.
    // The entry takes a copy of it.
    const Case cases[] = {
        {"pixel shader reading a register the root signature lacks", LoadShader("NotInRoot_PS.cso")},
        {"pixel shader that is not SPIR-V", notSpirv},
        {"vertex shader in the pixel slot", vertexShader},
    };
    for (const Case& c : cases)
    {
        desc.PS = {c.pixel.data(), c.pixel.size()};
        ComPtr<ID3D12PipelineState> pipeline;
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline)), E_INVALIDARG)
            << c.name;
        EXPECT_EQ(pipeline, nullptr) << c.name;
    }

    // The description still points at the pixel shader of the last case. Building it afresh leaves
    // the target format as the only fault.
    desc = QuadPipelineDesc(signature.Get());
    // A render target view needs a typed format, so a pipeline cannot be made for a typeless one.
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_TYPELESS;
    ComPtr<ID3D12PipelineState> typeless;
    EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&typeless)), E_INVALIDARG);
}

// The two failures run first, while `blob` is still null, so the null checks prove that a failed
// read hands out nothing.
TEST_F(DrawTest, ShaderFilesReadIntoBlobs)
{
    ComPtr<ID3DBlob> blob;
    const std::wstring missing = L"/nonexistent/Missing_PS.cso";
    // 0x80070002 is the HRESULT form of the Windows error "file not found", so callers can tell it
    // from the "access denied" code below.
    EXPECT_EQ(D3DReadFileToBlob(missing.c_str(), &blob), static_cast<HRESULT>(0x80070002L));
    EXPECT_EQ(blob, nullptr);
    // A directory in a file's place is refused, not read (reading one throws inside the stream buffer).
    const std::wstring directory = L"/tmp";
    EXPECT_EQ(D3DReadFileToBlob(directory.c_str(), &blob), static_cast<HRESULT>(0x80070005L));
    EXPECT_EQ(blob, nullptr);

    const std::string path = std::string(SKYVALE_TEST_SHADER_DIR) + "/Quad_PS.cso";
    // Each char is widened on its own, which is right for a path in plain ASCII.
    const std::wstring widePath(path.begin(), path.end());
    ASSERT_EQ(D3DReadFileToBlob(widePath.c_str(), &blob), S_OK);
    const std::vector<std::uint8_t> expected = LoadShader("Quad_PS.cso");
    // The sizes must agree before memcmp runs, or it could read past the end of the shorter
    // buffer.
    ASSERT_EQ(blob->GetBufferSize(), expected.size());
    EXPECT_EQ(std::memcmp(blob->GetBufferPointer(), expected.data(), expected.size()), 0);
}

} // namespace
