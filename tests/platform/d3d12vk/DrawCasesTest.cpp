/*
 * Draws instanced quads into an 8 x 8 target and compares every pixel with a colour worked out on
 * the CPU. The fixture builds the root signature, shaders, target and geometry once per test; a
 * test then makes a pipeline and an instance buffer, records a draw and reads the target back.
 * RecordDraw and ReadTarget can alternate in a loop because the first clears the target and sets
 * all the state it needs, while the second returns the target to RENDER_TARGET. Both work on the
 * fixture's one command list, so their order is the order the GPU sees.
 */
#include "GpuTest.h"

#include <array>
#include <cstring>

namespace
{

// Clip space is 2 wide, so one pixel spans 0.25 and a scale of 0.5 covers two pixels. The scales
// and offsets in the tests rely on this size.
constexpr UINT kCaseSize = 8;

// The 20-byte vertex: position and texture coordinate.
struct CaseVertex
{
    float position[3];
    float texCoord[2];
};
// The input layout states offset 12 for the texture coordinate and the vertex buffer view uses
// this size as its stride, so padding would shift every vertex after the first.
static_assert(sizeof(CaseVertex) == 20);

// One entry of the structured buffer, 32 bytes. A corner p of the unit quad lands at p * scale +
// offset, with the scale in the first two floats of `scaleOffset` and the offset in the last two.
// The buffer is bound by bare address, so the shader relies on exactly this layout.
struct Instance
{
    float scaleOffset[4];
    float color[4];
};

using Rgba = std::array<std::uint8_t, 4>;

// Must equal the colour RecordDraw clears to, since the tests expect it wherever nothing was
// drawn.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// Instanced quads: Instanced_VS places instance i by entry i of a root structured buffer and
// Color_PS gives it that entry's colour. The vertex buffer holds a decoy quad covering the whole
// target at vertices 0-3 and the unit quad at 4-7, drawn with base vertex 4.
class DrawCasesTest : public GpuTest
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests can use these
    // members without checking them.
    void SetUp() override
    {
        GpuTest::SetUp();
        CD3DX12_ROOT_PARAMETER1 parameter;
        // Shader register t0, visible to the vertex stage only. It is root parameter 0, the index
        // RecordDraw passes when it binds the instances.
        parameter.InitAsShaderResourceView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                           D3D12_SHADER_VISIBILITY_VERTEX);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // Without this flag a pipeline with an input layout could not use the signature.
        desc.Init_1_1(1, &parameter, 0, nullptr,
                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        ComPtr<ID3DBlob> blob;
        ASSERT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr), S_OK);
        ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&signature)),
                  S_OK);
        vertexShader = LoadShader("Instanced_VS.cso");
        pixelShader = LoadShader("Color_PS.cso");

        // Created in the state RecordDraw needs; ReadTarget restores that state after each read.
        target = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kCaseSize, kCaseSize, 1,
                             D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
        const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
        // The handle is a plain value pointing into the heap, so it is valid only while `rtvHeap`
        // lives.
        rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        device->CreateRenderTargetView(target.Get(), nullptr, rtv);

        // If the base vertex were ignored, the corners at -10 and 10 would paint far beyond the
        // intended rectangle under the scales used here. All depths are 0.5, which the depth test
        // relies on.
        const CaseVertex vertices[] = {
            {{-10, 10, 0.5f}, {0, 0}},  {{10, 10, 0.5f}, {1, 0}}, {{10, -10, 0.5f}, {1, 1}},
            {{-10, -10, 0.5f}, {0, 1}}, {{0, 1, 0.5f}, {0, 0}},   {{1, 1, 0.5f}, {1, 0}},
            {{1, 0, 0.5f}, {1, 1}},     {{0, 0, 0.5f}, {0, 1}},
        };
        // Two triangles over four corners, numbered from 0. The base vertex of the draw selects
        // the quad, so index 2 reads vertex 6.
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        vertexBuffer = MakeUpload(vertices, sizeof(vertices));
        indexBuffer = MakeUpload(indices, sizeof(indices));
    }

    // With `noInputShader` for Instanced_VS, a pipeline that reads no vertex buffers.
    ComPtr<ID3D12PipelineState> MakePipeline(DXGI_FORMAT depthFormat,
                                             const std::vector<std::uint8_t>* noInputShader = nullptr)
    {
        const D3D12_INPUT_ELEMENT_DESC inputs[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = signature.Get();
        // A reference avoids a copy, and the description keeps only raw pointers, so the chosen
        // bytes must stay alive until the pipeline is created.
        const std::vector<std::uint8_t>& vs = noInputShader ? *noInputShader : vertexShader;
        desc.VS = {vs.data(), vs.size()};
        desc.PS = {pixelShader.data(), pixelShader.size()};
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        desc.SampleMask = UINT_MAX;
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        if (noInputShader)
        {
            desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE; // its corners run the other way round
        }
        desc.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        // The default description has the depth test on with LESS, so it is switched off when
        // there is no depth format.
        desc.DepthStencilState.DepthEnable = depthFormat != DXGI_FORMAT_UNKNOWN;
        // The empty layout is what makes the pipeline read no vertex buffers; the signature's
        // input layout flag does no harm then.
        desc.InputLayout = noInputShader ? D3D12_INPUT_LAYOUT_DESC{} : D3D12_INPUT_LAYOUT_DESC{inputs, 2};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.DSVFormat = depthFormat;
        desc.SampleDesc = {1, 0};
        ComPtr<ID3D12PipelineState> pipeline;
        // A failure is reported but does not stop the test, and the caller gets a null pointer.
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline)), S_OK);
        return pipeline;
    }

    // Clears the target and draws `instanceCount` instances of the unit quad.
    void RecordDraw(ID3D12PipelineState* pipeline, ID3D12Resource* instances, UINT instanceCount,
                    const D3D12_RECT& scissor, const D3D12_CPU_DESCRIPTOR_HANDLE* dsv = nullptr)
    {
        const float clear[4] = {0, 0, 0, 0};
        // With no rectangles given the clear covers the whole target and ignores the scissor, so
        // nothing from an earlier draw remains.
        list->ClearRenderTargetView(rtv, clear, 0, nullptr);
        list->SetPipelineState(pipeline);
        list->SetGraphicsRootSignature(signature.Get());
        // Has to follow SetGraphicsRootSignature, because setting a different signature drops the
        // root arguments bound before.
        list->SetGraphicsRootShaderResourceView(0, instances->GetGPUVirtualAddress());
        const D3D12_VIEWPORT viewport{0, 0, kCaseSize, kCaseSize, 0, 1};
        list->RSSetViewports(1, &viewport);
        // Direct3D 12 has no switch for the scissor test; without a rectangle the draw would be
        // clipped away.
        list->RSSetScissorRects(1, &scissor);
        list->OMSetRenderTargets(1, &rtv, FALSE, dsv);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vbv{vertexBuffer->GetGPUVirtualAddress(), 8 * sizeof(CaseVertex),
                                           sizeof(CaseVertex)};
        const D3D12_INDEX_BUFFER_VIEW ibv{indexBuffer->GetGPUVirtualAddress(), 12, DXGI_FORMAT_R16_UINT};
        list->IASetVertexBuffers(0, 1, &vbv);
        list->IASetIndexBuffer(&ibv);
        // Six indices from index 0, with 4 added to each, so they read vertices 4 to 7. An
        // instance count of 0 is allowed and draws nothing.
        list->DrawIndexedInstanced(6, instanceCount, 0, 4, 0);
    }

    // Returns the pixels row by row, so pixel (x, y) is at y * kCaseSize + x. ReadSubresource has
    // to submit the list to get the bytes, so draws recorded before the call are finished when it
    // returns.
    std::vector<Rgba> ReadTarget()
    {
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadSubresource(target.Get(), 0);
        const CD3DX12_RESOURCE_BARRIER back = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        // Only recorded here; it takes effect with the next submission, ahead of the next draw.
        list->ResourceBarrier(1, &back);
        std::vector<Rgba> pixels(bytes.size() / 4);
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
        return pixels;
    }

    // One instance covering the whole target in `color`.
    ComPtr<ID3D12Resource> FullScreen(const Rgba& color)
    {
        // Scale 2 with offset -1 maps 0 to -1 and 1 to 1, the full clip range. Alpha is always 1,
        // whatever `color` holds.
        const Instance instance{{2, 2, -1, -1}, {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1}};
        return MakeUpload(&instance, sizeof(instance));
    }

    // The fixture's own objects are released before the base class takes down what they were made
    // from.
    void TearDown() override
    {
        indexBuffer.Reset();
        vertexBuffer.Reset();
        rtvHeap.Reset();
        target.Reset();
        signature.Reset();
        GpuTest::TearDown();
    }

    ComPtr<ID3D12RootSignature> signature;
    std::vector<std::uint8_t> vertexShader;
    std::vector<std::uint8_t> pixelShader;
    ComPtr<ID3D12Resource> target;
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    D3D12_CPU_DESCRIPTOR_HANDLE rtv{};
    ComPtr<ID3D12Resource> vertexBuffer;
    ComPtr<ID3D12Resource> indexBuffer;
};

// Instance i is a two-pixel column at x = 2i in colour i; the decoy quad before the base vertex
// never shows.
TEST_F(DrawCasesTest, InstanceIdIndexesAStructuredBufferFromBaseVertexOn)
{
    ComPtr<ID3D12PipelineState> pipeline = MakePipeline(DXGI_FORMAT_UNKNOWN);
    // The fourth colour is never expected, since at most three instances are drawn; a draw that
    // ran too far would show it at x = 6 and 7.
    const Rgba colors[] = {kRed, kGreen, kBlue, {255, 255, 0, 255}};
    std::vector<Instance> instances;
    for (UINT i = 0; i < std::size(colors); ++i)
    {
        // Scale 0.5 is two pixels wide and each instance starts 0.5 further right: instance 2
        // starts at -1 + 1 = 0, which is pixel 4.
        instances.push_back({{0.5f, 2, -1 + 0.5f * i, -1},
                             {colors[i][0] / 255.0f, colors[i][1] / 255.0f, colors[i][2] / 255.0f, 1}});
    }
    ComPtr<ID3D12Resource> instanceBuffer = MakeUpload(instances.data(), instances.size() * sizeof(Instance));
    const D3D12_RECT full{0, 0, kCaseSize, kCaseSize};
    for (UINT count : {0u, 1u, 3u})
    {
        RecordDraw(pipeline.Get(), instanceBuffer.Get(), count, full);
        const std::vector<Rgba> pixels = ReadTarget();
        ASSERT_EQ(pixels.size(), kCaseSize * kCaseSize);
        for (UINT y = 0; y < kCaseSize; ++y)
        {
            for (UINT x = 0; x < kCaseSize; ++x)
            {
                const UINT column = x / 2;
                // With three instances, pixel x = 5 is in column 2 and blue; with one instance the
                // same pixel keeps the clear colour.
                const Rgba expected = column < count ? colors[column] : kClear;
                EXPECT_EQ(pixels[y * kCaseSize + x], expected) << count << " instances, pixel " << x << ", " << y;
            }
        }
    }
}

// A pipeline that reads no vertex buffers has static strides, so drawing with it leaves the strides of the
// vertex buffers undefined: the next draw with vertex buffers binds them again though they were set once.
// Red left half, then the buffer-less pipeline's blue column 0, then the green right half.
TEST_F(DrawCasesTest, VertexBuffersHoldAcrossAPipelineWithoutThem)
{
    ComPtr<ID3D12PipelineState> withBuffers = MakePipeline(DXGI_FORMAT_UNKNOWN);
    const std::vector<std::uint8_t> noInputShader = LoadShader("Instances_VS.cso");
    ComPtr<ID3D12PipelineState> withoutBuffers = MakePipeline(DXGI_FORMAT_UNKNOWN, &noInputShader);
    // MakePipeline returns null on failure, and recording with a null pipeline must not be
    // reached.
    ASSERT_TRUE(withBuffers && withoutBuffers);

    // Scale 1 from -1 covers clip x from -1 to 0, pixels 0 to 3. The other instance starts at 0
    // and covers pixels 4 to 7.
    const Instance left{{1, 2, -1, -1}, {1, 0, 0, 1}};
    const Instance right{{1, 2, 0, -1}, {0, 1, 0, 1}};
    // Just one colour, not an Instance: only the pipeline without vertex buffers reads it.
    const float blue[4] = {0, 0, 1, 1};
    ComPtr<ID3D12Resource> leftBuffer = MakeUpload(&left, sizeof(left));
    ComPtr<ID3D12Resource> rightBuffer = MakeUpload(&right, sizeof(right));
    ComPtr<ID3D12Resource> blueBuffer = MakeUpload(blue, sizeof(blue));

    RecordDraw(withBuffers.Get(), leftBuffer.Get(), 1, {0, 0, kCaseSize, kCaseSize});
    list->SetPipelineState(withoutBuffers.Get());
    // Both pipelines share the root signature, so switching keeps the root arguments and only the
    // buffer address has to change.
    list->SetGraphicsRootShaderResourceView(0, blueBuffer->GetGPUVirtualAddress());
    list->DrawInstanced(6, 1, 0, 0);
    list->SetPipelineState(withBuffers.Get());
    list->SetGraphicsRootShaderResourceView(0, rightBuffer->GetGPUVirtualAddress());
    // Vertex and index buffers are deliberately not set again. Adding those calls here would hide
    // the very case this test is for.
    list->DrawIndexedInstanced(6, 1, 0, 4, 0);

    const std::vector<Rgba> pixels = ReadTarget();
    ASSERT_EQ(pixels.size(), kCaseSize * kCaseSize);
    for (UINT y = 0; y < kCaseSize; ++y)
    {
        for (UINT x = 0; x < kCaseSize; ++x)
        {
            // Blue is tested first because it was drawn over the red: pixel 1 is blue, pixel 3 red
            // and pixel 4 green.
            const Rgba expected = x < 2 ? kBlue : x < kCaseSize / 2 ? kRed : kGreen;
            EXPECT_EQ(pixels[y * kCaseSize + x], expected) << "pixel " << x << ", " << y;
        }
    }
}

// A full scissor lets the whole quad through, an empty one nothing, a partial one its rectangle.
TEST_F(DrawCasesTest, ScissorRectanglesClipTheDraw)
{
    ComPtr<ID3D12PipelineState> pipeline = MakePipeline(DXGI_FORMAT_UNKNOWN);
    ComPtr<ID3D12Resource> instance = FullScreen(kGreen);
    struct Case
    {
        const char* name;
        D3D12_RECT scissor;
    };
    // There are two empty rectangles because one lies at the origin and the other has non-zero
    // edges that happen to be equal.
    const Case cases[] = {
        {"full", {0, 0, kCaseSize, kCaseSize}},
        {"empty", {0, 0, 0, 0}},
        {"empty at the centre", {4, 4, 4, 4}},
        {"bottom-right quarter", {4, 4, kCaseSize, kCaseSize}},
    };
    for (const Case& c : cases)
    {
        RecordDraw(pipeline.Get(), instance.Get(), 1, c.scissor);
        const std::vector<Rgba> pixels = ReadTarget();
        ASSERT_EQ(pixels.size(), kCaseSize * kCaseSize);
        for (UINT y = 0; y < kCaseSize; ++y)
        {
            for (UINT x = 0; x < kCaseSize; ++x)
            {
                // Left and top edges are inside, right and bottom ones outside. In the quarter
                // case pixel 4 is drawn and pixel 3 is not, and with {4, 4, 4, 4} no x satisfies
                // both bounds. The casts keep the comparison signed.
                const bool inside =
                    static_cast<LONG>(x) >= c.scissor.left && static_cast<LONG>(x) < c.scissor.right &&
                    static_cast<LONG>(y) >= c.scissor.top && static_cast<LONG>(y) < c.scissor.bottom;
                EXPECT_EQ(pixels[y * kCaseSize + x], inside ? kGreen : kClear)
                    << c.name << ", pixel " << x << ", " << y;
            }
        }
    }
}

// A D32 texture copied into another D32 texture serves as the depth buffer: a quad at depth 0.5
// shows only where the copied depth is farther.
TEST_F(DrawCasesTest, CopiedDepthTextureWorksAsTheDepthBuffer)
{
    ComPtr<ID3D12PipelineState> pipeline = MakePipeline(DXGI_FORMAT_D32_FLOAT);
    ComPtr<ID3D12Resource> source =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, kCaseSize, kCaseSize, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    // This texture is never cleared, so its depths can come only from the copy.
    ComPtr<ID3D12Resource> copy =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, kCaseSize, kCaseSize, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 2,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap)), S_OK);
    const CD3DX12_CPU_DESCRIPTOR_HANDLE sourceDsv(dsvHeap->GetCPUDescriptorHandleForHeapStart());
    const CD3DX12_CPU_DESCRIPTOR_HANDLE copyDsv(
        sourceDsv, 1, device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV));
    device->CreateDepthStencilView(source.Get(), nullptr, sourceDsv);
    device->CreateDepthStencilView(copy.Get(), nullptr, copyDsv);

    list->ClearDepthStencilView(sourceDsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    const D3D12_RECT leftHalf{0, 0, kCaseSize / 2, kCaseSize};
    // Must follow the full clear, which would otherwise overwrite the 0.25 in the left half.
    list->ClearDepthStencilView(sourceDsv, D3D12_CLEAR_FLAG_DEPTH, 0.25f, 0, 1, &leftHalf);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        source.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyResource(copy.Get(), source.Get());
    const CD3DX12_RESOURCE_BARRIER toDepth = CD3DX12_RESOURCE_BARRIER::Transition(
        copy.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    // The depth test reads the copied values, so the copy has to be finished and the texture in a
    // depth state before the draw.
    list->ResourceBarrier(1, &toDepth);

    ComPtr<ID3D12Resource> instance = FullScreen(kBlue);
    // RecordDraw clears colour only, so the copied depth is intact when the quad is tested.
    RecordDraw(pipeline.Get(), instance.Get(), 1, {0, 0, kCaseSize, kCaseSize}, &copyDsv);
    const std::vector<Rgba> pixels = ReadTarget();
    ASSERT_EQ(pixels.size(), kCaseSize * kCaseSize);
    for (UINT i = 0; i < kCaseSize * kCaseSize; ++i)
    {
        // The depth test is LESS: 0.5 fails against 0.25 on the left and passes against 1.0 on the
        // right. Index 11 is x = 3 and stays clear; index 12 is x = 4 and turns blue.
        EXPECT_EQ(pixels[i], i % kCaseSize < kCaseSize / 2 ? kClear : kBlue) << "pixel " << i;
    }
}

} // namespace
