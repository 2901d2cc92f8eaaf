/*
 * Records command lists on a D3D12 device, submits them on the direct queue and compares the bytes
 * read back, or the counters of queue and lists, with values worked out by hand. The tests that
 * draw share one pipeline, whose output is source × scale + tint, so a wrong binding shows up as a
 * wrong colour. The root signature is bound before the constants and tables that refer to its
 * parameters. Other tests follow lists through submission, fence signals and reuse from the pool,
 * or check the views and sizes that resources report.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RenderTarget.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/VertexBuffer.h"
#include "d3d12/VertexShader.h"

#include <directx/d3dx12.h>

#include <array>
#include <cstring>
#include <set>

namespace
{

// Expects tightly packed rows of four-byte texels. With width 16, texel (3, 2) starts at byte (2 *
// 16 + 3) * 4 = 140. Nothing checks the range, so the caller must pass coordinates inside the
// image.
std::array<uint8_t, 4> PixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST_F(FrameworkGpuTest, ClearFillsTheTexture)
{
    auto texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 8, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const float color[4] = {0.4f, 0.6f, 0.9f, 1.0f};
    commandList->ClearTexture(*texture, color);
    DirectQueue().ExecuteCommandList(commandList);

    const std::vector<uint8_t> pixels = ReadSubresource(*texture, 0);
    ASSERT_EQ(pixels.size(), 16u * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 16; ++x)
        {
            // UNORM stores a channel as value * 255, rounded: 0.4 gives 102, 0.6 gives 153, and
            // 0.9 gives 229.5, stored as 230.
            EXPECT_EQ(PixelAt(pixels, 16, x, y), (std::array<uint8_t, 4>{102, 153, 230, 255}));
        }
    }
}

TEST_F(FrameworkGpuTest, CopiedBuffersHoldTheirData)
{
    std::vector<uint8_t> vertices(60 * 5);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // The odd factor makes 256 neighbouring bytes all different, so a copy that is shifted by
        // a few bytes does not match.
        vertices[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const auto vertexBuffer = commandList->CopyVertexBuffer(5, 60, vertices.data());
    // A count of zero still returns an object, which must then report itself invalid. The data
    // pointer is real, so only the count makes it empty.
    const auto emptyBuffer = commandList->CopyVertexBuffer(0, 60, vertices.data());
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();

    EXPECT_FALSE(emptyBuffer->IsValid());
    EXPECT_EQ(vertexBuffer->GetVertexBufferView().SizeInBytes, 300u);
    EXPECT_EQ(vertexBuffer->GetVertexBufferView().StrideInBytes, 60u);
    EXPECT_EQ(ReadBuffer(*vertexBuffer), vertices);
}

TEST_F(FrameworkGpuTest, CopyResourceBetweenTextures)
{
    auto source = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    auto destination = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const float color[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    commandList->ClearTexture(*source, color);
    // The source changes from render target to copy source between these two calls, and the test
    // asks for no barrier: the list has to add the transitions itself for the copy to see the
    // cleared colour.
    commandList->CopyResource(*destination, *source);
    DirectQueue().ExecuteCommandList(commandList);
    EXPECT_EQ(PixelAt(ReadSubresource(*destination, 0), 4, 3, 3), (std::array<uint8_t, 4>{255, 0, 128, 255}));
}

// A pipeline that exercises a root CBV (0), root constants (1) and an SRV table (2) whose first
// entry is the t0 the shader reads; `tableSize` > 1 gives the table more (unread) entries, and
// `extraTable` adds a one-entry table (3) at t4 that the shader does not read.
struct TintPipeline
{
    explicit TintPipeline(Device& device, UINT tableSize = 1, bool extraTable = false)
    {
        const CD3DX12_DESCRIPTOR_RANGE1 srv(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, tableSize, 0);
        const CD3DX12_DESCRIPTOR_RANGE1 extraSrv(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 4);
        CD3DX12_ROOT_PARAMETER1 parameters[4];
        parameters[0].InitAsConstantBufferView(0);
        parameters[1].InitAsConstants(4, 1);
        // The root parameters keep pointers to the ranges, and desc below points at the parameters
        // array, so all of them must stay in scope until CreateRootSignature has run.
        parameters[2].InitAsDescriptorTable(1, &srv);
        parameters[3].InitAsDescriptorTable(1, &extraSrv);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // Parameter 3 is filled in either way, but a count of 3 leaves it out of the signature,
        // and then nothing may be staged to index 3.
        desc.Init_1_1(extraTable ? 4 : 3, parameters);
        rootSignature = device.CreateRootSignature("RootSignForTint", desc);

        const std::string shaderDir = SKYVALE_FRAMEWORK_SHADER_DIR;
        auto vertexShader = LoadVertexShader(shaderDir + "/FrameworkTriangle_VS.cso");
        auto pixelShader = LoadPixelShader(shaderDir + "/FrameworkTinted_PS.cso");
        // D3D12 requires the pipeline's colour and depth formats to agree with the bound views, so
        // these must change together with the textures that Frame creates.
        D3D12_RT_FORMAT_ARRAY formats = {};
        formats.NumRenderTargets = 1;
        formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pixelShader->SetRenderTargetFormats(formats);
        pixelShader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);
        pixelShader->GetRasterizerDesc().CullMode = D3D12_CULL_MODE_NONE;
        pipelineState = device.CreateGraphicsPipelineState("Tint", rootSignature, vertexShader, pixelShader);
    }

    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
};

// A square colour and depth target in the formats TintPipeline is built for. Neither texture is
// cleared here, so whoever draws has to clear both first.
struct Frame
{
    Frame(Device& device, uint32_t size)
    {
        const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
            DXGI_FORMAT_R8G8B8A8_UNORM, size, size, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        const D3D12_RESOURCE_DESC depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(
            DXGI_FORMAT_D32_FLOAT, size, size, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        // This matches the depth of 1.0 that the tests clear to. Clearing to another value would
        // still work but may be slower.
        const CD3DX12_CLEAR_VALUE depthClear(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
        target.AttachTexture(AttachmentPoint::Color0, device.CreateTexture(colorDesc));
        target.AttachTexture(AttachmentPoint::DepthStencil, device.CreateTexture(depthDesc, &depthClear));
    }
    RenderTarget target;
};

// Records a whole pass into an open list: both clears, the bindings and one draw. It relies on
// nothing set earlier, so it can be called repeatedly on one list, and each call wipes what the
// previous one drew. The target must have both Color0 and DepthStencil attached.
void RecordTintedDraw(CommandList& commandList, TintPipeline& pipeline, const RenderTarget& target,
                      const Texture& source, const float tint[4], const float scale[4])
{
    const float black[4] = {0, 0, 0, 0};
    commandList.ClearTexture(*target.GetTexture(AttachmentPoint::Color0), black);
    commandList.ClearDepthStencilTexture(*target.GetTexture(AttachmentPoint::DepthStencil), 1.0f);
    commandList.SetPipelineState(*pipeline.pipelineState);
    // This comes before the root arguments, since the indices 0, 1 and 2 below mean parameters of
    // this signature, and staging a descriptor with no signature bound throws.
    commandList.SetGraphicsRootSignature(*pipeline.rootSignature);
    commandList.SetGraphicsDynamicConstantBuffer(0, 16, tint);
    commandList.SetGraphics32BitConstants(1, 4, scale);
    commandList.SetShaderResourceView(2, 0, source);
    const RenderTargetSize size = target.GetSize();
    commandList.SetViewport(
        CD3DX12_VIEWPORT(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)));
    // The scissor test is always on in D3D12 and a list starts with an empty rectangle, so without
    // this call nothing would be drawn.
    commandList.SetScissorRect(
        CD3DX12_RECT(0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)));
    commandList.SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commandList.SetRenderTarget(target);
    commandList.Draw(3);
}

// Fills a 2 × 2 texture with a single colour, so it does not matter where the shader samples it.
// The clear goes out in its own list and is not waited for. Lists submitted later on the same
// queue run after it, so the caller may draw with the texture at once.
std::shared_ptr<Texture> MakeSource(Device& device, CommandQueue& queue, const float color[4])
{
    const D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, 1, 1,
                                                                  0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    auto texture = device.CreateTexture(desc);
    auto commandList = queue.GetCommandList();
    commandList->ClearTexture(*texture, color);
    queue.ExecuteCommandList(commandList);
    return texture;
}

TEST_F(FrameworkGpuTest, DrawWithRootConstantsRootCbvAndATable)
{
    TintPipeline pipeline(*device);
    Frame frame(*device, 8);
    const float sourceColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    auto source = MakeSource(*device, DirectQueue(), sourceColor);

    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const float tint[4] = {0.0f, 0.25f, 0.5f, 0.0f};
    // Red is only scaled, green is scaled and offset, and blue is only offset because its source
    // is 0. Swapping tint and scale would give (0.5, 0.625, 1, 1) instead.
    const float scale[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    RecordTintedDraw(*commandList, pipeline, frame.target, *source, tint, scale);
    DirectQueue().ExecuteCommandList(commandList);

    const std::vector<uint8_t> pixels = ReadSubresource(*frame.target.GetTexture(AttachmentPoint::Color0), 0);
    // (1, 0.5, 0, 1) × (0.5, 0.5, 1, 1) + (0, 0.25, 0.5, 0) = (0.5, 0.5, 0.5, 1).
    for (const auto& [x, y] : {std::pair{0u, 0u}, {7u, 7u}, {3u, 5u}})
    {
        const auto pixel = PixelAt(pixels, 8, x, y);
        // The tolerance covers rounding in two places. Green's 0.5 is stored as 128 and reads back
        // as 0.502; times 0.5 plus 0.25 that makes 127.75 before the target rounds it again.
        EXPECT_NEAR(pixel[0], 128, 1);
        EXPECT_NEAR(pixel[1], 128, 1);
        EXPECT_NEAR(pixel[2], 128, 1);
        EXPECT_EQ(pixel[3], 255);
    }
}

// Table slots that hold no view: the shader's t0 must read zeros (the output is the tint alone),
// whether the slot was never staged, its whole table was never staged and is copied only because
// the list took a new shader-visible heap, or the staged texture has no shader resource view.
TEST_F(FrameworkGpuTest, TableSlotsWithoutAViewReadZeros)
{
    struct Case
    {
        const char* name;
        UINT tableSize;
        bool extraTable;
        // Stages what the case binds; t0 is table 2's entry 0.
        void (*stage)(CommandList& list, const Texture& source, const Texture& withoutView);
        bool readsSource;
    };
    // The first case shows that this setup can read the texture at all; without it, zeros in the
    // other cases would prove little. Lambdas without captures convert to the plain function
    // pointer in stage.
    const Case cases[] = {
        {"t0 staged (control)", 1, false,
         [](CommandList& list, const Texture& source, const Texture&)
         { list.SetShaderResourceView(2, 0, source); },
         true},
        {"entry 1 staged, t0 never", 2, false,
         [](CommandList& list, const Texture& source, const Texture&)
         { list.SetShaderResourceView(2, 1, source); },
         false},
        {"only the other table staged", 1, true,
         [](CommandList& list, const Texture& source, const Texture&)
         { list.SetShaderResourceView(3, 0, source); },
         false},
        {"a texture without a view", 1, false,
         [](CommandList& list, const Texture&, const Texture& withoutView)
         {
             // Passes the texture's own view handle, which is null as asserted below. The slot
             // therefore counts as staged but still names no view.
             list.StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2, 0, 1,
                                   withoutView.GetShaderResourceView());
         },
         false},
    };

    Frame frame(*device, 4);
    const float sourceColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto source = MakeSource(*device, DirectQueue(), sourceColor);
    auto withoutView = device->CreateTexture(CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, 1, 1, 0,
        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE));
    ASSERT_EQ(withoutView->GetShaderResourceView().ptr, 0u);
    // With a source alpha of 1, a scale alpha of 1 and a tint alpha of 0, alpha alone separates
    // reading the source (255) from reading zeros (0).
    const float tint[4] = {0.0f, 0.25f, 0.5f, 0.0f};
    const float scale[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TintPipeline pipeline(*device, c.tableSize, c.extraTable);
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        const float black[4] = {0, 0, 0, 0};
        commandList->ClearTexture(*frame.target.GetTexture(AttachmentPoint::Color0), black);
        commandList->ClearDepthStencilTexture(*frame.target.GetTexture(AttachmentPoint::DepthStencil), 1.0f);
        commandList->SetPipelineState(*pipeline.pipelineState);
        commandList->SetGraphicsRootSignature(*pipeline.rootSignature);
        commandList->SetGraphicsDynamicConstantBuffer(0, 16, tint);
        commandList->SetGraphics32BitConstants(1, 4, scale);
        c.stage(*commandList, *source, *withoutView);
        commandList->SetViewport(CD3DX12_VIEWPORT(0.0f, 0.0f, 4.0f, 4.0f));
        commandList->SetScissorRect(CD3DX12_RECT(0, 0, 4, 4));
        commandList->SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        commandList->SetRenderTarget(frame.target);
        commandList->Draw(3);
        DirectQueue().ExecuteCommandList(commandList);

        const auto pixel =
            PixelAt(ReadSubresource(*frame.target.GetTexture(AttachmentPoint::Color0), 0), 4, 2, 1);
        // The source: (1, 1, 1, 1) × scale + tint = (0.5, 0.75, 1, 1); zeros: the tint alone.
        const std::array<int, 4> expected =
            c.readsSource ? std::array<int, 4>{128, 191, 255, 255} : std::array<int, 4>{0, 64, 128, 0};
        for (size_t channel = 0; channel < 4; ++channel)
        {
            EXPECT_NEAR(pixel[channel], expected[channel], 1) << "channel " << channel;
        }
    }
}

// More tables committed in one list than a shader-visible heap holds: the list moves to a new heap
// part-way and every draw must still sample its own texture. Each draw writes one pixel of the
// target with the texel of its texture, whose colour encodes the draw's number.
TEST_F(FrameworkGpuTest, DrawsBeyondOneShaderVisibleHeapSampleTheirOwnTextures)
{
    constexpr uint32_t kDraws = 1100;
    constexpr uint32_t kWidth = 40;
    // Rounds up so that every draw has a pixel: (1100 + 39) / 40 = 28 rows, or 1120 pixels, of
    // which the last 20 stay unused.
    constexpr uint32_t kHeight = (kDraws + kWidth - 1) / kWidth;
    // Red and green hold the low and high byte of the number, which is enough to tell all draws
    // apart; blue adds a second check. Draw 300 gives 44, 1 and 255 - 49 = 206. The last draw,
    // 1099, has a high byte of 4.
    const auto colorOf = [](uint32_t draw) {
        return std::array<uint8_t, 4>{uint8_t(draw & 0xFF), uint8_t(draw >> 8), uint8_t(255 - draw % 251),
                                      255};
    };

    std::vector<std::shared_ptr<Texture>> sources;
    sources.reserve(kDraws);
    std::shared_ptr<CommandList> setup = DirectQueue().GetCommandList();
    for (uint32_t draw = 0; draw < kDraws; ++draw)
    {
        sources.push_back(
            MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET));
        const std::array<uint8_t, 4> color = colorOf(draw);
        // Dividing by 255 gives a value that the UNORM conversion rounds back to the same byte, so
        // the comparison at the end needs no tolerance.
        const float value[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1.0f};
        setup->ClearTexture(*sources.back(), value);
    }
    DirectQueue().ExecuteCommandList(setup);

    TintPipeline pipeline(*device);
    const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, kWidth, kHeight, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    const D3D12_RESOURCE_DESC depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_D32_FLOAT, kWidth, kHeight, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    const CD3DX12_CLEAR_VALUE depthClear(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
    RenderTarget target;
    target.AttachTexture(AttachmentPoint::Color0, device->CreateTexture(colorDesc));
    target.AttachTexture(AttachmentPoint::DepthStencil, device->CreateTexture(depthDesc, &depthClear));

    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const float black[4] = {0, 0, 0, 0};
    commandList->ClearTexture(*target.GetTexture(AttachmentPoint::Color0), black);
    commandList->ClearDepthStencilTexture(*target.GetTexture(AttachmentPoint::DepthStencil), 1.0f);
    commandList->SetPipelineState(*pipeline.pipelineState);
    commandList->SetGraphicsRootSignature(*pipeline.rootSignature);
    const float tint[4] = {0, 0, 0, 0};
    const float scale[4] = {1, 1, 1, 1};
    // These arguments are set once, before the loop, so they too have to stay in force when the
    // list moves to a new heap.
    commandList->SetGraphicsDynamicConstantBuffer(0, 16, tint);
    commandList->SetGraphics32BitConstants(1, 4, scale);
    commandList->SetViewport(CD3DX12_VIEWPORT(0.0f, 0.0f, float(kWidth), float(kHeight)));
    commandList->SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commandList->SetRenderTarget(target);
    for (uint32_t draw = 0; draw < kDraws; ++draw)
    {
        const LONG x = static_cast<LONG>(draw % kWidth);
        const LONG y = static_cast<LONG>(draw / kWidth);
        // The triangle covers the whole target, so this one-pixel rectangle is what keeps a draw
        // off the other pixels. Draw 1099 lands at x = 19, y = 27.
        commandList->SetScissorRect(CD3DX12_RECT(x, y, x + 1, y + 1));
        commandList->SetShaderResourceView(2, 0, *sources[draw]);
        commandList->Draw(3);
    }
    // Proves that the list did change heaps. If a heap ever held more tables than there are draws,
    // the colours would still match but the switch would go untested.
    EXPECT_GE(commandList->GetNumDescriptorHeaps(), 2u);
    DirectQueue().ExecuteCommandList(commandList);

    const std::vector<uint8_t> pixels = ReadSubresource(*target.GetTexture(AttachmentPoint::Color0), 0);
    uint32_t wrong = 0;
    for (uint32_t draw = 0; draw < kDraws; ++draw)
    {
        if (PixelAt(pixels, kWidth, draw % kWidth, draw / kWidth) != colorOf(draw))
        {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(PixelAt(pixels, kWidth, (kDraws - 1) % kWidth, (kDraws - 1) / kWidth), colorOf(kDraws - 1));
}

TEST_F(FrameworkGpuTest, SubmissionResolvesFirstUsesAgainstTheGlobalStates)
{
    auto texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ID3D12Resource* resource = texture->GetD3D12Resource().Get();
    ASSERT_EQ(ResourceStateTracker::GetGlobalResourceState(resource)->state, D3D12_RESOURCE_STATE_COMMON);

    // The difference of 4 below needs a pool with nothing to reuse at this point. Submitting and
    // flushing a list earlier in the test would lower it.
    const uint64_t createdBefore = DirectQueue().GetNumCommandListsCreated();
    std::shared_ptr<CommandList> first = DirectQueue().GetCommandList();
    const float red[4] = {1, 0, 0, 1};
    first->ClearTexture(*texture, red);
    std::shared_ptr<CommandList> second = DirectQueue().GetCommandList();
    // While recording, second cannot know the state in which first leaves the texture. The barrier
    // is completed at submission, where the state before it is the one first ends in: render
    // target, from the clear. The lists must therefore be submitted in this order.
    second->TransitionBarrier(*texture, D3D12_RESOURCE_STATE_COPY_SOURCE);

    const uint64_t fenceValue = DirectQueue().ExecuteCommandLists({first, second});
    // Both lists share the one signal; each got a list for its barriers.
    EXPECT_EQ(DirectQueue().Signal(), fenceValue + 1);
    EXPECT_EQ(DirectQueue().GetNumCommandListsCreated() - createdBefore, 4u);
    // Read before the flush: the global state moves on when the lists are submitted, not when the
    // GPU has run them.
    EXPECT_EQ(ResourceStateTracker::GetGlobalResourceState(resource)->state,
              D3D12_RESOURCE_STATE_COPY_SOURCE);
    DirectQueue().Flush();
    EXPECT_TRUE(DirectQueue().IsFenceComplete(fenceValue + 1));
    EXPECT_EQ(PixelAt(ReadSubresource(*texture, 0), 4, 1, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(FrameworkGpuTest, EmptySubmissionStillSignalsAndFlushReturns)
{
    DirectQueue().Flush();
    // With no lists the fence still moves on by one, so the returned value can be waited on as
    // usual. Consecutive values also show that nothing else signals in between.
    const uint64_t first = DirectQueue().ExecuteCommandLists({});
    const uint64_t second = DirectQueue().ExecuteCommandLists({});
    EXPECT_EQ(second, first + 1);
    DirectQueue().Flush();
    EXPECT_TRUE(DirectQueue().IsFenceComplete(second));
}

TEST_F(FrameworkGpuTest, RecycledListIsOpenAndForgetsItsPreviousUse)
{
    TintPipeline pipeline(*device);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    commandList->SetGraphicsRootSignature(*pipeline.rootSignature);
    CommandList* const previous = commandList.get();
    DirectQueue().ExecuteCommandList(std::move(commandList));
    // A list is reused only once the GPU is done with it. Without this wait the calls below could
    // return newly created lists.
    DirectQueue().Flush();

    // The pool hands back lists in submission order: the barrier list first, then ours.
    std::shared_ptr<CommandList> barrierList = DirectQueue().GetCommandList();
    std::shared_ptr<CommandList> recycled = DirectQueue().GetCommandList();
    ASSERT_EQ(recycled.get(), previous);
    // Staging needs a root signature again: the one bound before the reset is forgotten.
    EXPECT_THROW(recycled->StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2, 0, 1, {0}),
                 std::length_error);
    const float blue[4] = {0, 0, 1, 1};
    auto texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    // The refused staging must leave the list usable, so it goes on to record and run a clear.
    recycled->ClearTexture(*texture, blue);
    DirectQueue().ExecuteCommandLists({barrierList, recycled});
    EXPECT_EQ(PixelAt(ReadSubresource(*texture, 0), 2, 0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST_F(FrameworkGpuTest, ListsStayWithinTheCapWhileTheGpuIsBehind)
{
    TintPipeline pipeline(*device);
    Frame frame(*device, 256);
    const float sourceColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    auto source = MakeSource(*device, DirectQueue(), sourceColor);
    DirectQueue().Flush();
    const uint64_t createdBefore = DirectQueue().GetNumCommandListsCreated();

    // Each frame is much more work for the GPU than for the CPU that records it, and nothing
    // waits for the GPU between frames.
    const float tint[4] = {0, 0, 0, 0};
    const float scale[4] = {1, 1, 1, 1};
    uint64_t lastFence = 0;
    // A submission takes a recording list and a barrier list, so 40 frames without any reuse would
    // need 80 lists.
    for (int frameIndex = 0; frameIndex < 40; ++frameIndex)
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        for (int draw = 0; draw < 30; ++draw)
        {
            RecordTintedDraw(*commandList, pipeline, frame.target, *source, tint, scale);
        }
        lastFence = DirectQueue().ExecuteCommandList(commandList);
    }
    DirectQueue().Flush();
    EXPECT_TRUE(DirectQueue().IsFenceComplete(lastFence));
    EXPECT_LE(DirectQueue().GetNumCommandListsCreated(), CommandQueue::kCommandListCap);
    // Shows that frames really overlapped. Had each one finished before the next began, the two
    // lists left in the pool by MakeSource would have been enough for all of them.
    EXPECT_GT(DirectQueue().GetNumCommandListsCreated(), createdBefore);
}

TEST_F(FrameworkGpuTest, SteadyFramesCreateNothingNew)
{
    TintPipeline pipeline(*device);
    Frame frame(*device, 16);
    const float sourceColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    auto source = MakeSource(*device, DirectQueue(), sourceColor);

    std::set<CommandList*> lists;
    // Adds up the upload pages and descriptor heaps of the lists that recorded frames. The set
    // keeps a list once however often it comes back. It holds raw pointers, which relies on the
    // queue keeping its lists alive in the pool.
    auto totals = [&lists]
    {
        size_t pages = 0;
        size_t heaps = 0;
        for (CommandList* list : lists)
        {
            pages += list->GetNumUploadPages();
            heaps += list->GetNumDescriptorHeaps();
        }
        return std::pair{pages, heaps};
    };

    uint64_t createdAfterWarmUp = 0;
    std::pair<size_t, size_t> totalsAfterWarmUp;
    const float tint[4] = {0, 0, 0, 0};
    const float scale[4] = {1, 1, 1, 1};
    for (int frameIndex = 0; frameIndex < 30; ++frameIndex)
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        lists.insert(commandList.get());
        for (int draw = 0; draw < 20; ++draw)
        {
            RecordTintedDraw(*commandList, pipeline, frame.target, *source, tint, scale);
        }
        DirectQueue().ExecuteCommandList(commandList);
        // Once flushed, every list of the frame is back in the pool.
        DirectQueue().Flush();
        // Five frames serve as warm-up. The barrier list comes back from the pool ahead of the
        // recording list, so recording moves from list to list, and a list may still gain pages or
        // heaps the first time it records these draws.
        if (frameIndex == 4)
        {
            createdAfterWarmUp = DirectQueue().GetNumCommandListsCreated();
            totalsAfterWarmUp = totals();
        }
    }
    DirectQueue().Flush();
    EXPECT_EQ(DirectQueue().GetNumCommandListsCreated(), createdAfterWarmUp);
    EXPECT_EQ(totals(), totalsAfterWarmUp);
    EXPECT_GT(totalsAfterWarmUp.first, 0u);
    EXPECT_GT(totalsAfterWarmUp.second, 0u);
}

} // namespace

namespace
{

TEST_F(FrameworkGpuTest, TexturesGetTheViewsTheirFlagsAllow)
{
    const CD3DX12_CLEAR_VALUE depthClear(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
    // A handle with ptr 0 means that the texture has no such view. Allowing only depth gives
    // neither a render target view nor an unordered access view.
    auto depth = device->CreateTexture(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_D32_FLOAT, 8, 8, 1, 1, 1, 0,
                                                                    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL),
                                       &depthClear);
    EXPECT_NE(depth->GetDepthStencilView().ptr, 0u);
    EXPECT_EQ(depth->GetRenderTargetView().ptr, 0u);
    EXPECT_EQ(depth->GetUnorderedAccessView(0).ptr, 0u);

    const D3D12_RESOURCE_FLAGS colorFlags =
        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    auto single = device->CreateTexture(
        CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R32_FLOAT, 8, 8, 1, 4, 1, 0, colorFlags));
    EXPECT_NE(single->GetRenderTargetView().ptr, 0u);
    EXPECT_NE(single->GetShaderResourceView().ptr, 0u);
    EXPECT_EQ(single->GetDepthStencilView().ptr, 0u);
    // UAVs exist exactly when the format allows typed loads and stores on this device.
    const bool typedUav = single->CheckFormatSupport(D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW) &&
                          single->CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_LOAD) &&
                          single->CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE);
    EXPECT_EQ(single->GetUnorderedAccessView(0).ptr != 0, typedUav);
    if (typedUav)
    {
        // One UAV per mip, contiguous.
        EXPECT_GT(single->GetUnorderedAccessView(3).ptr, single->GetUnorderedAccessView(0).ptr);
    }

    // Same format and flags as single, but with two array slices. Such a texture gets no unordered
    // access view even where the device supports typed access.
    auto array = device->CreateTexture(
        CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R32_FLOAT, 8, 8, 2, 1, 1, 0, colorFlags));
    EXPECT_EQ(array->GetUnorderedAccessView(0).ptr, 0u);
    EXPECT_NE(array->GetShaderResourceView().ptr, 0u);
}

TEST_F(FrameworkGpuTest, IndexBufferViewSizeFollowsTheFormat)
{
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto commandList = DirectQueue().GetCommandList();
    const auto wide = commandList->CopyIndexBuffer(6, DXGI_FORMAT_R32_UINT, indices);
    // The bytes are copied as they are, not converted. Six 16-bit indices take 12 bytes, which
    // here are the first three 32-bit values, so the buffer reads 0, 0, 1, 0, 2, 0.
    const auto narrow = commandList->CopyIndexBuffer(6, DXGI_FORMAT_R16_UINT, indices);
    commandList->SetIndexBuffer(nullptr);
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();
    EXPECT_EQ(wide->GetIndexBufferView().SizeInBytes, 24u);
    EXPECT_EQ(narrow->GetIndexBufferView().SizeInBytes, 12u);
    EXPECT_EQ(narrow->GetIndexBufferView().Format, DXGI_FORMAT_R16_UINT);
    const std::vector<uint8_t> bytes = ReadBuffer(*narrow);
    EXPECT_EQ(std::memcmp(bytes.data(), indices, 12), 0);
}

TEST_F(FrameworkGpuTest, RenderTargetSizeIsTheLastTextureWithAResource)
{
    RenderTarget target;
    target.AttachTexture(AttachmentPoint::DepthStencil,
                         MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 1280, 720, 1, D3D12_RESOURCE_FLAG_NONE));
    EXPECT_EQ(target.GetSize().width, 1280u);
    EXPECT_EQ(target.GetSize().height, 720u);
    target.AttachTexture(AttachmentPoint::Color3, nullptr);
    EXPECT_EQ(target.GetSize().width, 1280u);
    EXPECT_EQ(target.GetTexture(AttachmentPoint::Color3), nullptr);
    // The depth slot still holds its 1280 × 720 texture, yet the size now comes from Color0:
    // attached textures need not agree in size.
    target.AttachTexture(AttachmentPoint::Color0, MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 2));
    EXPECT_EQ(target.GetSize().width, 4u);
    EXPECT_EQ(target.GetSize().height, 2u);
}

} // namespace
