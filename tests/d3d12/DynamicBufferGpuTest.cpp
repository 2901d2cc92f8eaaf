/*
 * Draws one triangle over a 4x4 target and reads the pixels back, to show that records uploaded
 * while a command list is recorded reach the pixel shader whole. RecordsPipeline sets up the root
 * signature and pipeline: root parameter 0 is the constant buffer, and parameters 1 to 3 are the
 * record buffers at shader registers 0 to 2. The test binds one record of each size, with a known
 * value in its last float, and looks for that value in one colour channel. A separate test checks
 * the device alignment that the upload offsets depend on.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RenderTarget.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/VertexShader.h"

#include <directx/d3dx12.h>

namespace
{

struct Small
{
    float x, y, z;
};
static_assert(sizeof(Small) == 12);

struct Medium
{
    float fields[5][4];
};
static_assert(sizeof(Medium) == 80);

struct Large
{
    float fields[7][4];
};
static_assert(sizeof(Large) == 112);

// A full-target triangle whose pixel shader reads a root CBV and three root SRVs.
struct RecordsPipeline
{
    explicit RecordsPipeline(Device& device)
    {
        CD3DX12_ROOT_PARAMETER1 parameters[4];
        parameters[0].InitAsConstantBufferView(0);
        parameters[1].InitAsShaderResourceView(0);
        parameters[2].InitAsShaderResourceView(1);
        parameters[3].InitAsShaderResourceView(2);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // The description only points at the parameter array, so the array has to stay alive until
        // CreateRootSignature has run.
        desc.Init_1_1(4, parameters);
        rootSignature = device.CreateRootSignature("RootSignForRecords", desc);

        const std::string shaderDir = SKYVALE_FRAMEWORK_SHADER_DIR;
        auto vertexShader = LoadVertexShader(shaderDir + "/FrameworkTriangle_VS.cso");
        auto pixelShader = LoadPixelShader(shaderDir + "/FrameworkRecords_PS.cso");
        D3D12_RT_FORMAT_ARRAY formats = {};
        formats.NumRenderTargets = 1;
        formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pixelShader->SetRenderTargetFormats(formats);
        // The target has no depth attachment. The format still has to be set, because building the
        // pipeline description throws when a pixel shader has none.
        pixelShader->SetDepthStencilFormat(DXGI_FORMAT_UNKNOWN);
        // With culling off, the triangle covers the target whichever way its corners wind.
        pixelShader->GetRasterizerDesc().CullMode = D3D12_CULL_MODE_NONE;
        pipelineState =
            device.CreateGraphicsPipelineState("Records", rootSignature, vertexShader, pixelShader);
    }

    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
};

TEST_F(FrameworkGpuTest, DeviceReportsABufferOffsetAlignment)
{
    const size_t alignment = device->GetBufferOffsetAlignment();
    EXPECT_GE(alignment, 4u);
    EXPECT_LE(alignment, 256u);
    // A power of two shares no bits with the number below it: 16 & 15 is 0, while 12 & 11 is 8.
    // Zero would pass as well, but the lower bound above rules it out.
    EXPECT_EQ(alignment & (alignment - 1), 0u) << alignment;
}

// Upload allocations of 12-, 80- and 112-byte records one after another land where Vulkan can
// bind them and read back whole.
TEST_F(FrameworkGpuTest, DynamicStructuredBuffersOfOddRecordSizesAreReadWhole)
{
    RecordsPipeline pipeline(*device);
    const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    RenderTarget target;
    target.AttachTexture(AttachmentPoint::Color0, device->CreateTexture(colorDesc));

    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    const float black[4] = {0, 0, 0, 0};
    // Clearing alpha to 0 makes a pixel the triangle misses fail the check for 255.
    commandList->ClearTexture(*target.GetTexture(AttachmentPoint::Color0), black);
    commandList->SetPipelineState(*pipeline.pipelineState);
    commandList->SetGraphicsRootSignature(*pipeline.rootSignature);
    commandList->SetViewport(CD3DX12_VIEWPORT(0.0f, 0.0f, 4.0f, 4.0f));
    commandList->SetScissorRect(CD3DX12_RECT(0, 0, 4, 4));
    commandList->SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commandList->SetRenderTarget(target);
    const float tint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    commandList->SetGraphicsDynamicConstantBuffer(0, sizeof(tint), tint);

    // A first 12-byte record ends 12 bytes into its 16-byte step, so the second one starts at an
    // offset that is a multiple of 12 but not of 16 unless the device's alignment is honoured.
    const Small decoy{9.0f, 9.0f, 9.0f};
    // Bound to the same parameter as the next record and replaced before the draw. If its 9.0 were
    // read by mistake, it would saturate the channel to 255 instead of 64.
    commandList->SetGraphicsDynamicStructuredBuffer(1, 1, sizeof(Small), &decoy);
    const Small small{0.0f, 0.0f, 0.25f};
    commandList->SetGraphicsDynamicStructuredBuffer(1, 1, sizeof(Small), &small);
    Medium medium{};
    // The last float, bytes 76 to 79 of 80, so a record cut short or read from a shifted offset
    // loses the value.
    medium.fields[4][3] = 0.5f;
    commandList->SetGraphicsDynamicStructuredBuffer(2, 1, sizeof(Medium), &medium);
    Large large{};
    // Again the last float, at bytes 108 to 111 of 112.
    large.fields[6][3] = 0.75f;
    commandList->SetGraphicsDynamicStructuredBuffer(3, 1, sizeof(Large), &large);
    // No vertex buffer or input layout is set, so the vertex shader has to produce the three
    // positions by itself.
    commandList->Draw(3);
    DirectQueue().ExecuteCommandList(commandList);

    const std::vector<uint8_t> pixels = ReadSubresource(*target.GetTexture(AttachmentPoint::Color0), 0);
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // The channels follow the record sizes: 0.25 * 255 = 63.75 gives 64, 0.5 gives 127.5 and
        // 0.75 gives 191.25. The tolerance of 1 allows for rounding.
        EXPECT_NEAR(pixels[i], 64, 1) << "pixel " << i / 4;
        EXPECT_NEAR(pixels[i + 1], 128, 1) << "pixel " << i / 4;
        EXPECT_NEAR(pixels[i + 2], 191, 1) << "pixel " << i / 4;
        EXPECT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
    }
}

} // namespace
