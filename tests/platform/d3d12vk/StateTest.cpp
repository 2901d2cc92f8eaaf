/*
 * Draws a full-screen quad into a small colour and depth target and reads the texels back to check
 * blending, culling, depth bias and depth-only pipelines. SetUp builds the shared resources; a
 * test then adjusts the description from PipelineDesc, creates a pipeline, and calls Clear, Draw
 * and UniformColor in that order. Commands go through the list provided by GpuTest. The colour
 * target rests in the render-target state and the depth buffer in the depth-write state between
 * steps, so whatever reads one back must return it to that state before the next Clear.
 */
#include "GpuTest.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr UINT kStateSize = 8;

// Tightly packed to 20 bytes; the offsets in inputElements and the stride in Draw depend on this
// layout.
struct StateVertex
{
    float position[3];
    float texCoord[2];
};

// Pipelines drawing one full-screen quad of a colour given as root constants.
class StateTest : public GpuTest
{
protected:
    // GpuTest::SetUp has to run first, since everything after it uses the device and helpers of
    // the base fixture.
    void SetUp() override
    {
        GpuTest::SetUp();
        CD3DX12_ROOT_PARAMETER1 parameters[2];
        // Parameter 0 is the constant buffer at b0, seen by the vertex shader; parameter 1 is four
        // 32-bit constants at b1, seen by the pixel shader. Draw sets them by these indices, so
        // the order must match.
        parameters[0].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_VERTEX);
        parameters[1].InitAsConstants(4, 1, 0, D3D12_SHADER_VISIBILITY_PIXEL);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(2, parameters, 0, nullptr,
                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        ComPtr<ID3DBlob> blob;
        ASSERT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr), S_OK);
        ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&signature)),
                  S_OK);
        vertexShader = LoadShader("Quad_VS.cso");
        pixelShader = LoadShader("Solid_PS.cso");

        target = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kStateSize, kStateSize, 1,
                             D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
        depth = MakeTexture(DXGI_FORMAT_D32_FLOAT, kStateSize, kStateSize, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                            D3D12_RESOURCE_STATE_DEPTH_WRITE);
        const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
        ASSERT_EQ(device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap)), S_OK);
        rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
        // A null description makes each view take its format and dimension from the resource.
        device->CreateRenderTargetView(target.Get(), nullptr, rtv);
        device->CreateDepthStencilView(depth.Get(), nullptr, dsv);

        // A full-screen quad at z 0.5, clockwise and counter-clockwise.
        const StateVertex vertices[] = {{{-1, 1, 0.5f}, {0, 0}},
                                   {{1, 1, 0.5f}, {1, 0}},
                                   {{1, -1, 0.5f}, {1, 1}},
                                   {{-1, -1, 0.5f}, {0, 1}}};
        // The first six indices wind clockwise and the last six cover the same quad the other way
        // round. Draw picks a half through its start index.
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        vertexBuffer = MakeUpload(vertices, sizeof(vertices));
        indexBuffer = MakeUpload(indices, sizeof(indices));
        // The first two values scale x and y and the last two offset them, so this leaves the quad
        // covering the whole target.
        const float identity[4] = {1, 1, 0, 0};
        transform = MakeUpload(identity, sizeof(identity));
    }

    // Left to their destructors, these members would be released only after GpuTest::TearDown had
    // finished, so they are reset before it runs.
    void TearDown() override
    {
        signature.Reset();
        target.Reset();
        depth.Reset();
        rtvHeap.Reset();
        dsvHeap.Reset();
        vertexBuffer.Reset();
        indexBuffer.Reset();
        transform.Reset();
        GpuTest::TearDown();
    }

    // Returns a fresh copy that each test may change, but the copy points at the fixture's root
    // signature, shader bytes and input elements, so it is usable only while the fixture lives.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC PipelineDesc()
    {
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = signature.Get();
        desc.VS = {vertexShader.data(), vertexShader.size()};
        desc.PS = {pixelShader.data(), pixelShader.size()};
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        // The structure starts zeroed, and a sample mask of zero would discard every colour write.
        desc.SampleMask = UINT_MAX;
        // The defaults cull back faces and treat clockwise triangles as front; the depth defaults
        // below enable writes and the LESS test. The tests rely on these wherever they do not
        // override them.
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        desc.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        desc.InputLayout = {inputElements, 2};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
        desc.SampleDesc = {1, 0};
        return desc;
    }

    ComPtr<ID3D12PipelineState> MakePipeline(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc)
    {
        ComPtr<ID3D12PipelineState> pipeline;
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline)), S_OK);
        return pipeline;
    }

    // The depth buffer has no stencil, so only the depth flag is passed.
    void Clear(const float (&color)[4], float depthValue)
    {
        list->ClearRenderTargetView(rtv, color, 0, nullptr);
        list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, depthValue, 0, 0, nullptr);
    }

    // Draws the quad (clockwise, or counter-clockwise when `reversed`) in `color`.
    void Draw(ID3D12PipelineState* pipeline, const float (&color)[4], bool reversed = false,
              bool withRenderTarget = true, ID3D12Resource* placement = nullptr)
    {
        // Each call binds all the state it needs, so a draw does not depend on what an earlier one
        // left on the list.
        list->SetPipelineState(pipeline);
        list->SetGraphicsRootSignature(signature.Get());
        // Only the GPU address is recorded, so a buffer passed as placement must stay alive until
        // the list has executed. The colour in the next call is copied into the list and has no
        // such limit.
        list->SetGraphicsRootConstantBufferView(
            0, (placement ? placement : transform.Get())->GetGPUVirtualAddress());
        list->SetGraphicsRoot32BitConstants(1, 4, color, 0);
        const D3D12_VIEWPORT viewport{0, 0, kStateSize, kStateSize, 0, 1};
        const D3D12_RECT scissor{0, 0, kStateSize, kStateSize};
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        // The count must agree with the pipeline's NumRenderTargets; at zero the rtv pointer is
        // ignored and only depth is bound.
        list->OMSetRenderTargets(withRenderTarget ? 1 : 0, &rtv, FALSE, &dsv);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vbv{vertexBuffer->GetGPUVirtualAddress(), 4 * sizeof(StateVertex),
                                           sizeof(StateVertex)};
        // 24 bytes are the 12 indices of both windings at two bytes each.
        const D3D12_INDEX_BUFFER_VIEW ibv{indexBuffer->GetGPUVirtualAddress(), 24, DXGI_FORMAT_R16_UINT};
        list->IASetVertexBuffers(0, 1, &vbv);
        list->IASetIndexBuffer(&ibv);
        list->DrawIndexedInstanced(6, 1, reversed ? 6 : 0, 0, 0);
    }

    // The colour of every pixel, which must all be the same.
    std::array<int, 4> UniformColor()
    {
        // The target is moved to the copy-source state for the read and then back, so a test can
        // clear and draw again afterwards. The second barrier needs the list to be open for
        // recording once ReadSubresource returns.
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadSubresource(target.Get(), 0);
        const CD3DX12_RESOURCE_BARRIER back = CD3DX12_RESOURCE_BARRIER::Transition(
            target.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ResourceBarrier(1, &back);
        // The first pixel is the reference, and each later byte is compared with the same channel
        // of it: byte 6 is the blue of pixel 1 and is checked against byte 2. This counts on rows
        // without padding.
        for (std::size_t i = 4; i < bytes.size(); ++i)
        {
            EXPECT_EQ(bytes[i], bytes[i % 4]) << "byte " << i;
        }
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    const D3D12_INPUT_ELEMENT_DESC inputElements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    ComPtr<ID3D12RootSignature> signature;
    std::vector<std::uint8_t> vertexShader;
    std::vector<std::uint8_t> pixelShader;
    ComPtr<ID3D12Resource> target;
    ComPtr<ID3D12Resource> depth;
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    // Plain handles that own nothing; they are valid only while rtvHeap and dsvHeap exist.
    D3D12_CPU_DESCRIPTOR_HANDLE rtv{};
    D3D12_CPU_DESCRIPTOR_HANDLE dsv{};
    ComPtr<ID3D12Resource> vertexBuffer;
    ComPtr<ID3D12Resource> indexBuffer;
    ComPtr<ID3D12Resource> transform;
};

const float kBlue[4] = {0, 0, 1, 1};
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};

// Allows one step per channel, because blended values rarely land on a whole 8-bit number.
void ExpectNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
    }
}

TEST_F(StateTest, AlphaBlendingMixesSourceOverDestination)
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc();
    // A reference into desc, so the changes below reach the pipeline only because they come before
    // MakePipeline.
    D3D12_RENDER_TARGET_BLEND_DESC& blend = desc.BlendState.RenderTarget[0];
    blend.BlendEnable = TRUE;
    blend.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    blend.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    blend.BlendOp = D3D12_BLEND_OP_ADD;
    // Alpha has its own factors: ONE and ZERO replace the target's alpha with the source's instead
    // of mixing the two.
    blend.SrcBlendAlpha = D3D12_BLEND_ONE;
    blend.DestBlendAlpha = D3D12_BLEND_ZERO;
    blend.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    ComPtr<ID3D12PipelineState> pipeline = MakePipeline(desc);
    Clear(kBlue, 1.0f);
    const float quarterRed[4] = {1, 0, 0, 0.25f};
    Draw(pipeline.Get(), quarterRed);
    // Red is 0.25 * 255 = 63.75, about 64; blue keeps 0.75 * 255 = 191.25, about 191; alpha is the
    // source's 0.25, again 64.
    ExpectNear(UniformColor(), {64, 0, 191, 64});
}

TEST_F(StateTest, CullingFollowsDirect3DWinding)
{
    struct Case
    {
        const char* name;
        D3D12_CULL_MODE cull;
        BOOL frontCounterClockwise;
        bool reversed;
        bool drawn;
    };
    // The winding, the cull mode and the choice of front face decide together. The
    // counter-clockwise quad is a back face by default and vanishes under back culling, but with
    // FrontCounterClockwise set it becomes a front face and survives the same mode.
    const Case cases[] = {
        {"clockwise, cull back", D3D12_CULL_MODE_BACK, FALSE, false, true},
        {"counter-clockwise, cull back", D3D12_CULL_MODE_BACK, FALSE, true, false},
        {"clockwise, cull front", D3D12_CULL_MODE_FRONT, FALSE, false, false},
        {"counter-clockwise, cull none", D3D12_CULL_MODE_NONE, FALSE, true, true},
        {"counter-clockwise front faces, cull back", D3D12_CULL_MODE_BACK, TRUE, true, true},
    };
    for (const Case& c : cases)
    {
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc();
        desc.RasterizerState.CullMode = c.cull;
        desc.RasterizerState.FrontCounterClockwise = c.frontCounterClockwise;
        ComPtr<ID3D12PipelineState> pipeline = MakePipeline(desc);
        // Clearing for each case keeps red left by an earlier one from passing as a drawn quad; a
        // culled quad leaves this blue.
        Clear(kBlue, 1.0f);
        Draw(pipeline.Get(), kRed, c.reversed);
        const std::array<int, 4> color = UniformColor();
        // The outer parentheses keep the preprocessor from splitting the macro argument at the
        // commas inside the braces.
        EXPECT_EQ(color, (c.drawn ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255}))
            << c.name;
    }
}

TEST_F(StateTest, DepthBiasMovesAnEqualDepthQuadInFront)
{
    struct Case
    {
        INT bias;
        std::array<int, 4> expected;
    };
    // For a float depth buffer one bias unit scales with the exponent of the primitive's depth: at
    // 0.5 it is 2^-24. A bias of -1000 therefore gives about 0.49994, which passes LESS against
    // 0.5 and shows green, while 0 and 1000 leave the first quad's red.
    for (const Case& c :
         {Case{0, {255, 0, 0, 255}}, Case{-1000, {0, 255, 0, 255}}, Case{1000, {255, 0, 0, 255}}})
    {
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc();
        // Created before the bias is set, so the first quad lies at exactly 0.5 in every case.
        ComPtr<ID3D12PipelineState> plain = MakePipeline(desc);
        desc.RasterizerState.DepthBias = c.bias;
        ComPtr<ID3D12PipelineState> biased = MakePipeline(desc);
        Clear(kBlue, 1.0f);
        Draw(plain.Get(), kRed);
        // The same depth fails LESS unless the bias pulls the second quad nearer.
        Draw(biased.Get(), kGreen);
        EXPECT_EQ(UniformColor(), c.expected) << "bias " << c.bias;
    }
}

TEST_F(StateTest, DepthOnlyPipelineWritesDepthWithoutAPixelShader)
{
    // Without a pixel shader no colour is written, whether or not the pipeline names a colour target.
    for (const UINT renderTargets : {0u, 1u})
    {
        SCOPED_TRACE(testing::Message() << renderTargets << " render targets");
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc();
        desc.PS = {};
        desc.NumRenderTargets = renderTargets;
        if (renderTargets == 0)
        {
            // Direct3D 12 expects formats beyond NumRenderTargets to be UNKNOWN.
            desc.RTVFormats[0] = DXGI_FORMAT_UNKNOWN;
        }
        ComPtr<ID3D12PipelineState> pipeline = MakePipeline(desc);
        // Only the quad's top half: scale y by 0.5 and move it up.
        const float topHalf[4] = {1, 0.5f, 0, 0.5f};
        // The quad's y range of -1 to 1 becomes -1 * 0.5 + 0.5 = 0 to 1 * 0.5 + 0.5 = 1, the upper
        // half of clip space. The buffer stays in scope past the readback, as the draw refers to
        // it by address.
        ComPtr<ID3D12Resource> half = MakeUpload(topHalf, sizeof(topHalf));
        Clear(kBlue, 1.0f);
        // Red is still set as root constants though no shader reads it, so a stray colour write
        // could show up against the blue.
        Draw(pipeline.Get(), kRed, false, renderTargets == 1, half.Get());

        // The top half holds the quad's depth, the bottom half the clear value; the colour target is untouched.
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadSubresource(depth.Get(), 0);
        // Stops before the copies below could read past the end, and confirms four bytes per texel
        // with no row padding.
        ASSERT_EQ(bytes.size(), kStateSize * kStateSize * 4);
        for (std::size_t i = 0; i < kStateSize * kStateSize; ++i)
        {
            float value = 0;
            std::memcpy(&value, bytes.data() + i * 4, 4);
            // Rows are stored from the top, so the first 32 of 64 texels are rows 0 to 3. Exact
            // comparison works because 0.5 and 1 have exact float representations.
            EXPECT_EQ(value, i < kStateSize * kStateSize / 2 ? 0.5f : 1.0f) << "texel " << i;
        }
        const CD3DX12_RESOURCE_BARRIER back = CD3DX12_RESOURCE_BARRIER::Transition(
            depth.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        // The next pass of the loop clears and writes this buffer again, which needs the
        // depth-write state.
        list->ResourceBarrier(1, &back);
        EXPECT_EQ(UniformColor(), (std::array<int, 4>{0, 0, 255, 255}));
    }
}

} // namespace
