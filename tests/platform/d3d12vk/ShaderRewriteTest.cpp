// What the layer changes in shaders so that they read what Direct3D 12 gives them: comparison
// samplers read ordinarily, registers repeated across stages, SV_InstanceID, storage views.
#include "GpuTest.h"

#include "platform/d3d12vk/SpirvReflection.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Sixteen bytes without padding, the size of a float4 in a structured buffer, so that shader data
// can be copied to and from arrays of it byte by byte.
struct Float4Value
{
    float v[4];
};

// The helpers record into the fixture's open command list, so their order is the order the GPU
// sees and nothing has happened when they return. The drawing tests fill the two shader members,
// build a pipeline with PipelineDesc, make the target, draw, and end with ReadTarget, which gets
// the recorded work run and fetches the pixels.
class ShaderRewriteTest : public GpuTest
{
protected:
    // Serialises the description and hands the blob to the device, so both halves of the layer's
    // root signature format are in use in each test. The blob is released on return, while the
    // signature is used further.
    ComPtr<ID3D12RootSignature> MakeRootSignature(const CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC& desc)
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

    // A 2×2 four-byte texture holding `texels`, left in the state `after`; `upload` must live
    // until the list has run.
    ComPtr<ID3D12Resource> MakeTexture2x2(DXGI_FORMAT format, const std::array<std::uint32_t, 4>& texels,
                                          D3D12_RESOURCE_FLAGS flags, D3D12_RESOURCE_STATES after,
                                          ComPtr<ID3D12Resource>& upload)
    {
        // Created as a copy destination because the copy below is its first use; no barrier is
        // needed before it.
        ComPtr<ID3D12Resource> texture = MakeTexture(format, 2, 2, 1, flags, D3D12_RESOURCE_STATE_COPY_DEST);
        // Direct3D 12 wants the rows of a buffer that is copied to a texture to start at multiples
        // of 256 bytes. Two rows make 512 bytes, although each holds only 2 × 4 = 8 bytes of
        // texels.
        std::array<std::uint8_t, 512> rows{};
        std::memcpy(rows.data(), &texels[0], 8);
        // The second row, texels 2 and 3, begins at the row pitch of 256 given in the footprint;
        // the bytes between the rows stay zero and are not copied.
        std::memcpy(rows.data() + 256, &texels[2], 8);
        upload = MakeUpload(rows.data(), rows.size());
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{0, {format, 2, 2, 1, 256}};
        const CD3DX12_TEXTURE_COPY_LOCATION src(upload.Get(), footprint);
        const CD3DX12_TEXTURE_COPY_LOCATION dst(texture.Get(), 0);
        list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
        const CD3DX12_RESOURCE_BARRIER toRead =
            CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, after);
        list->ResourceBarrier(1, &toRead);
        return texture;
    }

    // Shader visibility is allowed for view and sampler heaps only. Heaps for render target and
    // depth views must be made with false, as the tests do.
    ComPtr<ID3D12DescriptorHeap> MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count, bool shaderVisible)
    {
        const D3D12_DESCRIPTOR_HEAP_DESC desc{
            type, count,
            shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ComPtr<ID3D12DescriptorHeap> heap;
        EXPECT_EQ(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap)), S_OK);
        return heap;
    }

    // Also prepares the list for drawing: it clears the target, binds it and sets the viewport and
    // scissor to its full size. The view goes into the first slot of the heap, so a second target
    // made with the same heap would replace the first one's view.
    ComPtr<ID3D12Resource> MakeRenderTarget(UINT width, UINT height, ID3D12DescriptorHeap* rtvHeap)
    {
        ComPtr<ID3D12Resource> target =
            MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, width, height, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                        D3D12_RESOURCE_STATE_RENDER_TARGET);
        const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        device->CreateRenderTargetView(target.Get(), nullptr, rtv);
        // Alpha is cleared to 0 as well, so a pixel no draw has touched reads as four zero bytes.
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        list->ClearRenderTargetView(rtv, clear, 0, nullptr);
        list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
        const D3D12_VIEWPORT viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        // Direct3D 12 has no way to switch the scissor test off, and without a rectangle set
        // nothing would be drawn.
        const D3D12_RECT scissor{0, 0, LONG(width), LONG(height)};
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        return target;
    }

    // The result points into the vertexShader and pixelShader members. Both must be loaded before
    // the call and left alone until the pipeline has been created. The zeroed rest means no input
    // layout, no depth test and no depth format, so the vertex shaders have to manage without
    // vertex buffers.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC PipelineDesc(ID3D12RootSignature* signature)
    {
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = signature;
        desc.VS = {vertexShader.data(), vertexShader.size()};
        desc.PS = {pixelShader.data(), pixelShader.size()};
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        // The zero left by the initialisation would mask out every sample and nothing would reach
        // the target.
        desc.SampleMask = UINT_MAX;
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        // With culling off, the winding of the shaders' triangles does not matter.
        desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        return desc;
    }

    // Expects the target in the render target state in which MakeRenderTarget leaves it, and
    // leaves it as a copy source; a second call for the same target would name the wrong state in
    // its barrier.
    std::vector<std::array<std::uint8_t, 4>> ReadTarget(ID3D12Resource* target)
    {
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadSubresource(target, 0);
        // Four bytes make one pixel, row after row without gaps: a 2×2 target gives 16 bytes and
        // thus 4 pixels, which is what the callers assert.
        std::vector<std::array<std::uint8_t, 4>> pixels(bytes.size() / 4);
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
        return pixels;
    }

    // Members and not locals of PipelineDesc, because the description it returns keeps pointers to
    // these bytes.
    std::vector<std::uint8_t> vertexShader;
    std::vector<std::uint8_t> pixelShader;
};

// The shader's two sampler variables made one: every load of the comparison sampler reads the
// ordinary one's variable instead, so one variable is read by both kinds of sampling.
std::vector<std::uint8_t> MergeSamplerVariables(const std::vector<std::uint8_t>& code)
{
    d3d12vk::SpirvModule module;
    std::string error;
    EXPECT_TRUE(d3d12vk::ParseSpirv(code.data(), code.size(), module, error)) << error;
    // Zero is not a valid SPIR-V id, so it can mean that no such variable was found.
    std::uint32_t plain = 0;
    std::uint32_t comparison = 0;
    // A use equal to plain sampling names the ordinary variable; any other use is taken for the
    // comparison one. The shader is expected to have one of each, and the two checks below fail if
    // either is missing.
    for (const auto& [variable, use] : module.samplerUses)
    {
        (use == d3d12vk::SpirvModule::kPlainSampling ? plain : comparison) = variable;
    }
    EXPECT_NE(plain, 0u);
    EXPECT_NE(comparison, 0u);
    std::vector<std::uint32_t> words = module.words;
    constexpr std::uint32_t opLoad = 61;
    // A SPIR-V module has a header of 5 words. After it, each instruction gives its length in
    // words in the upper half of its first word and its opcode in the lower half: 0x0004003D is a
    // load (0x3D = 61) of 4 words, so the next instruction is 4 words on. The walk depends on
    // lengths above zero to move forward.
    for (std::size_t at = 5; at < words.size(); at += words[at] >> 16)
    {
        // A load has its result type, result id and source pointer after the first word, so the
        // variable is at offset 3. The opcode is tested first because a shorter instruction has no
        // such word.
        if ((words[at] & 0xFFFF) == opLoad && words[at + 3] == comparison)
        {
            // Only the source changes, so the instruction keeps its length and nothing has to
            // move. SPIR-V has a single sampler type for both kinds of sampling, and so the loaded
            // type still fits.
            words[at + 3] = plain;
        }
    }
    std::vector<std::uint8_t> merged(words.size() * 4);
    std::memcpy(merged.data(), words.data(), merged.size());
    return merged;
}

TEST_F(ShaderRewriteTest, ComparisonSamplersGiveThePlainFilterToOrdinarySampling)
{
    // The shader samples a colour texture ordinarily and compares a depth texture cleared to 0.4
    // against 0.1, 0.3, 0.5 and 0.7, both through register s0, which holds a comparison sampler.
    enum class SamplerFrom
    {
        StaticSampler,
        Heap,
    };
    struct Case
    {
        const char* name;
        SamplerFrom sampler;
        bool oneVariable;      // one SPIR-V variable read both ways
        DXGI_FORMAT colorView; // the colour texture is R8G8B8A8_TYPELESS, allowing unordered access
    };
    const Case cases[] = {
        {"static sampler", SamplerFrom::StaticSampler, false, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"sampler heap", SamplerFrom::Heap, false, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"static sampler, one variable", SamplerFrom::StaticSampler, true, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"sampler heap, one variable", SamplerFrom::Heap, true, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"sRGB view", SamplerFrom::StaticSampler, false, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    };
    // The lowest byte is red. 0x80FF0000 is blue 255 with alpha 128, and 0x00BC00FF is red 255 and
    // blue 188 with alpha 0. Alpha varies as well, so that all four channels are tested.
    const std::array<std::uint32_t, 4> texels = {0xFF0000FFu, 0x80FF0000u, 0x00BC00FFu, 0xFFFFFFFFu};
    // Describes both the sampler written to the heap and the static one, so the two ways of
    // binding s0 differ in nothing else.
    D3D12_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    samplerDesc.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    // Left at zero by the initialisation, the range of mip levels would be limited to the first;
    // this opens it.
    samplerDesc.MaxLOD = D3D12_FLOAT32_MAX;
    const std::vector<std::uint8_t> shader = LoadShader("SamplerUses_CS.cso");
    const std::vector<std::uint8_t> merged = MergeSamplerVariables(shader);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CD3DX12_DESCRIPTOR_RANGE1 textures(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0, 0,
                                           D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC);
        // Samplers live in a heap of their own and cannot share a table with the textures, hence
        // the third parameter.
        CD3DX12_DESCRIPTOR_RANGE1 samplers(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0);
        CD3DX12_ROOT_PARAMETER1 parameters[3];
        parameters[0].InitAsDescriptorTable(1, &textures);
        parameters[1].InitAsUnorderedAccessView(0);
        parameters[2].InitAsDescriptorTable(1, &samplers);
        CD3DX12_STATIC_SAMPLER_DESC staticSampler(0, samplerDesc.Filter, samplerDesc.AddressU,
                                                  samplerDesc.AddressV, samplerDesc.AddressW, 0.0f, 1,
                                                  samplerDesc.ComparisonFunc);
        const bool fromHeap = c.sampler == SamplerFrom::Heap;
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // Register s0 must be bound exactly once. The heap cases pass 3 parameters and 0 static
        // samplers; the others pass 2, which drops the sampler table at the end of the array, and
        // 1 static sampler.
        desc.Init_1_1(fromHeap ? 3 : 2, parameters, fromHeap ? 0 : 1, &staticSampler);
        ComPtr<ID3D12RootSignature> signature = MakeRootSignature(desc);
        const std::vector<std::uint8_t>& code = c.oneVariable ? merged : shader;
        D3D12_COMPUTE_PIPELINE_STATE_DESC pipelineDesc{};
        pipelineDesc.pRootSignature = signature.Get();
        pipelineDesc.CS = {code.data(), code.size()};
        ComPtr<ID3D12PipelineState> pipeline;
        ASSERT_EQ(device->CreateComputePipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

        ComPtr<ID3D12Resource> upload;
        // The texture is typeless, so the view made further down decides whether its bytes are
        // read as linear or sRGB values.
        ComPtr<ID3D12Resource> color =
            MakeTexture2x2(DXGI_FORMAT_R8G8B8A8_TYPELESS, texels, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
                           D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, upload);
        ComPtr<ID3D12Resource> depth =
            MakeTexture(DXGI_FORMAT_D32_FLOAT, 2, 2, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                        D3D12_RESOURCE_STATE_DEPTH_WRITE);
        ComPtr<ID3D12DescriptorHeap> dsvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false);
        device->CreateDepthStencilView(depth.Get(), nullptr, dsvHeap->GetCPUDescriptorHandleForHeapStart());
        list->ClearDepthStencilView(dsvHeap->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH,
                                    0.4f, 0, 0, nullptr);
        const CD3DX12_RESOURCE_BARRIER toRead = CD3DX12_RESOURCE_BARRIER::Transition(
            depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
        list->ResourceBarrier(1, &toRead);
        // Elements 0 to 3 take the four sampled colours and elements 4 to 7 the results of the
        // four comparisons.
        ComPtr<ID3D12Resource> results =
            MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, 8 * sizeof(Float4Value), D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                       D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);

        ComPtr<ID3D12DescriptorHeap> srvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2, true);
        ComPtr<ID3D12DescriptorHeap> samplerHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 1, true);
        // The distance between descriptors depends on the device, so the second view's address has
        // to be computed from this value.
        const UINT srvStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
        srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        srv.Texture2D.MipLevels = 1;
        srv.Format = c.colorView;
        device->CreateShaderResourceView(color.Get(), &srv, srvHeap->GetCPUDescriptorHandleForHeapStart());
        // The same description serves the depth texture after a change of format: a shader reads a
        // D32 depth resource as a single red float.
        srv.Format = DXGI_FORMAT_R32_FLOAT;
        device->CreateShaderResourceView(
            depth.Get(), &srv,
            CD3DX12_CPU_DESCRIPTOR_HANDLE(srvHeap->GetCPUDescriptorHandleForHeapStart(), 1, srvStep));
        device->CreateSampler(&samplerDesc, samplerHeap->GetCPUDescriptorHandleForHeapStart());

        ID3D12DescriptorHeap* heaps[] = {srvHeap.Get(), samplerHeap.Get()};
        // The heaps are set before the root tables because the table handles below point into
        // them. A list can have one heap of each of these two kinds at a time.
        list->SetDescriptorHeaps(2, heaps);
        list->SetPipelineState(pipeline.Get());
        list->SetComputeRootSignature(signature.Get());
        list->SetComputeRootDescriptorTable(0, srvHeap->GetGPUDescriptorHandleForHeapStart());
        list->SetComputeRootUnorderedAccessView(1, results->GetGPUVirtualAddress());
        // In the static cases the root signature has no parameter 2, so setting it would be an
        // error.
        if (fromHeap)
        {
            list->SetComputeRootDescriptorTable(2, samplerHeap->GetGPUDescriptorHandleForHeapStart());
        }
        list->Dispatch(1, 1, 1);
        const CD3DX12_RESOURCE_BARRIER toCopy = CD3DX12_RESOURCE_BARRIER::Transition(
            results.Get(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
        // Waiting here keeps the resources and heaps made in this round alive until the GPU is
        // done with them. The list has to be open again afterwards, as ReadBuffer and the next
        // case record into it.
        ExecuteAndWait();
        const std::vector<std::uint8_t> bytes = ReadBuffer(results.Get());
        std::array<Float4Value, 8> read{};
        std::memcpy(read.data(), bytes.data(), sizeof(read));

        const bool srgb = c.colorView == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        for (std::size_t texel = 0; texel < 4; ++texel)
        {
            for (std::size_t channel = 0; channel < 4; ++channel)
            {
                // Picks one byte of the texel: for texel 1 and channel 3 the shift is 24, which
                // gives 0x80 = 128 and 128 / 255 = 0.502.
                const float stored = float((texels[texel] >> (8 * channel)) & 0xFF) / 255.0f;
                // The sRGB decoding applies to colour and not to alpha. Blue 188 is stored as
                // 0.737 and must be read as about 0.503, far outside the tolerance if the
                // conversion were missed. The formula is the upper branch of the curve; for a
                // stored 0 it gives about 0.0008 instead of 0, which the wider tolerance of 0.01
                // absorbs.
                const float expected =
                    srgb && channel < 3 ? std::pow((stored + 0.055f) / 1.055f, 2.4f) : stored;
                EXPECT_NEAR(read[texel].v[channel], expected, srgb ? 0.01f : 0.001f)
                    << "texel " << texel << " channel " << channel;
            }
            const float passed = texel < 2 ? 1.0f : 0.0f; // 0.1 and 0.3 are <= 0.4; 0.5 and 0.7 are not
            // Exact equality works because a comparison with a point filter yields 0 or 1 and no
            // blend between them.
            EXPECT_EQ(read[4 + texel].v[0], passed) << "comparison " << texel;
        }
    }
}

TEST_F(ShaderRewriteTest, PixelShaderSamplesOrdinarilyThroughAComparisonStaticSampler)
{
    // The GUI's case: a point comparison sampler in the root signature, read with Sample.
    CD3DX12_DESCRIPTOR_RANGE1 textureRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0,
                                           D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC);
    CD3DX12_ROOT_PARAMETER1 parameters[2];
    // Register b0 belongs to the full-screen vertex shader; the pixel shader of this test gets its
    // input from the texture table.
    parameters[0].InitAsConstants(4, 0, 0, D3D12_SHADER_VISIBILITY_VERTEX);
    parameters[1].InitAsDescriptorTable(1, &textureRange, D3D12_SHADER_VISIBILITY_PIXEL);
    // With ALWAYS a real comparison would give 1 whatever the texture holds, so getting the texels
    // back shows that the read was an ordinary one.
    const CD3DX12_STATIC_SAMPLER_DESC sampler(
        0, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
        D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0.0f, 1,
        D3D12_COMPARISON_FUNC_ALWAYS, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, 0.0f, D3D12_FLOAT32_MAX,
        D3D12_SHADER_VISIBILITY_PIXEL);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_1(2, parameters, 1, &sampler);
    ComPtr<ID3D12RootSignature> signature = MakeRootSignature(desc);
    vertexShader = LoadShader("FullScreen_VS.cso");
    pixelShader = LoadShader("PlainSample_PS.cso");
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC pipelineDesc = PipelineDesc(signature.Get());
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateGraphicsPipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    const std::array<std::uint32_t, 4> texels = {0xFF0000FFu, 0x80FF0000u, 0x00BC00FFu, 0xFFFFFFFFu};
    ComPtr<ID3D12Resource> upload;
    ComPtr<ID3D12Resource> texture =
        MakeTexture2x2(DXGI_FORMAT_R8G8B8A8_UNORM, texels, D3D12_RESOURCE_FLAG_NONE,
                       D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, upload);
    ComPtr<ID3D12DescriptorHeap> srvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, true);
    // No description is needed because the texture has a complete format here, unlike the typeless
    // one in the compute test.
    device->CreateShaderResourceView(texture.Get(), nullptr, srvHeap->GetCPUDescriptorHandleForHeapStart());
    ComPtr<ID3D12DescriptorHeap> rtvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    // The target has the size of the texture, so with point sampling each pixel shows exactly one
    // texel.
    ComPtr<ID3D12Resource> target = MakeRenderTarget(2, 2, rtvHeap.Get());
    ID3D12DescriptorHeap* heaps[] = {srvHeap.Get()};
    list->SetDescriptorHeaps(1, heaps);
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootSignature(signature.Get());
    const float unused[4] = {};
    // The vertex shader's root constants are set even though their values play no part in this
    // test, so that b0 does not hold undefined data.
    list->SetGraphicsRoot32BitConstants(0, 4, unused, 0);
    list->SetGraphicsRootDescriptorTable(1, srvHeap->GetGPUDescriptorHandleForHeapStart());
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    list->DrawInstanced(3, 1, 0, 0);
    const std::vector<std::array<std::uint8_t, 4>> pixels = ReadTarget(target.Get());
    ASSERT_EQ(pixels.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        std::array<std::uint8_t, 4> expected{};
        // The bytes can be compared exactly: an 8-bit value that is read unfiltered and written to
        // a target of the same format comes back unchanged.
        std::memcpy(expected.data(), &texels[i], 4);
        EXPECT_EQ(pixels[i], expected) << "pixel " << i;
    }
}

TEST_F(ShaderRewriteTest, OneRegisterInTwoStagesReadsEachStagesOwnRootArgument)
{
    // b0 is one set of root constants for the vertex stage and another for the pixel stage.
    CD3DX12_ROOT_PARAMETER1 parameters[2];
    // Both parameters claim b0 in space 0. That is allowed because their visibilities do not
    // overlap, and the layer has to tell them apart by stage.
    parameters[0].InitAsConstants(4, 0, 0, D3D12_SHADER_VISIBILITY_VERTEX);
    parameters[1].InitAsConstants(4, 0, 0, D3D12_SHADER_VISIBILITY_PIXEL);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_1(2, parameters);
    ComPtr<ID3D12RootSignature> signature = MakeRootSignature(desc);
    vertexShader = LoadShader("FullScreen_VS.cso");
    pixelShader = LoadShader("SameRegister_PS.cso");
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC pipelineDesc = PipelineDesc(signature.Get());
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateGraphicsPipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    ComPtr<ID3D12DescriptorHeap> rtvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    ComPtr<ID3D12Resource> target = MakeRenderTarget(4, 4, rtvHeap.Get());
    // Four different values, so that any mix-up shows: 0.2 and 0.6 become 51 and 153, while the
    // pixel stage's 0.4 and 1.0 become 102 and 255. If both stages read the same argument, two of
    // the four channels would be wrong.
    const float vertexValues[4] = {0.2f, 0.6f, 0.0f, 0.0f};
    const float pixelValues[4] = {0.4f, 1.0f, 0.0f, 0.0f};
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootSignature(signature.Get());
    // The first argument is the index of the parameter and not the register, which is how the two
    // sets of constants for b0 are told apart here.
    list->SetGraphicsRoot32BitConstants(0, 4, vertexValues, 0);
    list->SetGraphicsRoot32BitConstants(1, 4, pixelValues, 0);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    list->DrawInstanced(3, 1, 0, 0);
    // All 16 pixels are checked. The vector that ReadTarget returns lives until the loop ends.
    for (const std::array<std::uint8_t, 4>& pixel : ReadTarget(target.Get()))
    {
        EXPECT_NEAR(pixel[0], 102, 1); // the pixel stage's b0
        EXPECT_NEAR(pixel[1], 255, 1);
        EXPECT_NEAR(pixel[2], 51, 1); // the vertex stage's b0
        EXPECT_NEAR(pixel[3], 153, 1);
    }
}

TEST_F(ShaderRewriteTest, InstanceIdCountsFromZeroWhateverTheStartInstance)
{
    // Instance i fills column i of a 4×1 target with colour i of a structured buffer.
    CD3DX12_ROOT_PARAMETER1 parameter;
    parameter.InitAsShaderResourceView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE, D3D12_SHADER_VISIBILITY_VERTEX);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_1(1, &parameter);
    ComPtr<ID3D12RootSignature> signature = MakeRootSignature(desc);
    vertexShader = LoadShader("Instances_VS.cso");
    pixelShader = LoadShader("Color_PS.cso");
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC pipelineDesc = PipelineDesc(signature.Get());
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateGraphicsPipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    // There are eight colours although three are expected on screen: ids that wrongly began at the
    // start instance would be 5, 6 and 7, and would still read inside the buffer.
    std::array<Float4Value, 8> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i)
    {
        // Red rises and green falls with the index, so neighbouring columns differ: colour 0 is
        // 0.125 and 1.0, colour 1 is 0.25 and 0.875.
        colors[i] = {{float(i + 1) / 8.0f, 1.0f - float(i) / 8.0f, 0.5f, 1.0f}};
    }
    ComPtr<ID3D12Resource> colorBuffer = MakeUpload(colors.data(), sizeof(colors));
    ComPtr<ID3D12DescriptorHeap> rtvHeap = MakeHeap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    ComPtr<ID3D12Resource> target = MakeRenderTarget(4, 1, rtvHeap.Get());
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootSignature(signature.Get());
    list->SetGraphicsRootShaderResourceView(0, colorBuffer->GetGPUVirtualAddress());
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The start instance is 3 here and 5 below, so a correction that fits just one fixed start
    // would not do.
    list->DrawInstanced(6, 0, 0, 3); // no instance: nothing drawn
    list->DrawInstanced(6, 3, 0, 5); // instances 0, 1 and 2
    const std::vector<std::array<std::uint8_t, 4>> pixels = ReadTarget(target.Get());
    ASSERT_EQ(pixels.size(), 4u);
    for (std::size_t column = 0; column < 3; ++column)
    {
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            // The target holds 8-bit values, so rounding is allowed for: in column 1 red is 0.25 ×
            // 255 = 63.75 and is stored as 64.
            EXPECT_NEAR(pixels[column][channel], colors[column].v[channel] * 255.0f, 1.0f)
                << "column " << column << " channel " << channel;
        }
    }
    // This column must still have the clear colour from MakeRenderTarget, which shows that no
    // draw, the empty one included, reached it.
    EXPECT_EQ(pixels[3], (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << "column 3 has no instance";
}

} // namespace
