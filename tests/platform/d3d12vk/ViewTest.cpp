/*
 * Checks what shaders read through texture, buffer, null and depth views, by dispatching a compute
 * shader that writes its reads into a buffer and comparing that buffer on the CPU. A test
 * typically fills a texture, moves it to a shader-readable state, writes its view and sampler into
 * the fixture's two heaps, and then records the read. Recording goes through one command list, so
 * draws, copies and barriers take effect in the order written. Descriptors have to be in place
 * before a read is recorded and stay unchanged until the list has run.
 */
#include "GpuTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

using Float4 = std::array<float, 4>;

// Width and height of the result grid and of most textures here. One dispatched group fills all 64
// entries, and result i stands for column i % 8 and row i / 8.
constexpr UINT kGrid = 8;

// Compute reads of views: a shader-visible view heap and sampler heap, and the read-back of what
// a compute shader wrote into a structured buffer.
class ViewTest : public GpuTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the calls below use its device. A failed ASSERT in
        // here makes GoogleTest skip the test body, so tests can take both heaps as present.
        GpuTest::SetUp();
        const D3D12_DESCRIPTOR_HEAP_DESC viewDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 32,
                                                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        const D3D12_DESCRIPTOR_HEAP_DESC samplerDesc{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 4,
                                                     D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&viewDesc, IID_PPV_ARGS(&views)), S_OK);
        ASSERT_EQ(device->CreateDescriptorHeap(&samplerDesc, IID_PPV_ARGS(&samplers)), S_OK);
        // Descriptor sizes differ between devices and heap types, so the distance between slots is
        // queried once and used by the four handle helpers below.
        viewStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        samplerStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    }

    // CPU handles are for writing a descriptor into a slot, GPU handles for pointing a root table
    // at it; the same index names the same slot in both. The helpers do plain address arithmetic
    // without a bounds check, so an index must stay below 32 for views and below 4 for samplers.
    CD3DX12_CPU_DESCRIPTOR_HANDLE ViewCpu(UINT index)
    {
        return CD3DX12_CPU_DESCRIPTOR_HANDLE(views->GetCPUDescriptorHandleForHeapStart(), index, viewStep);
    }
    CD3DX12_GPU_DESCRIPTOR_HANDLE ViewGpu(UINT index)
    {
        return CD3DX12_GPU_DESCRIPTOR_HANDLE(views->GetGPUDescriptorHandleForHeapStart(), index, viewStep);
    }
    CD3DX12_CPU_DESCRIPTOR_HANDLE SamplerCpu(UINT index)
    {
        return CD3DX12_CPU_DESCRIPTOR_HANDLE(samplers->GetCPUDescriptorHandleForHeapStart(), index,
                                             samplerStep);
    }
    CD3DX12_GPU_DESCRIPTOR_HANDLE SamplerGpu(UINT index)
    {
        return CD3DX12_GPU_DESCRIPTOR_HANDLE(samplers->GetGPUDescriptorHandleForHeapStart(), index,
                                             samplerStep);
    }

    // Serializes the description and creates the signature from the resulting blob. The
    // description holds pointers to parameters, ranges and static samplers, so the caller's arrays
    // must live until this returns.
    ComPtr<ID3D12RootSignature> MakeRootSignature(const CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC& desc)
    {
        ComPtr<ID3DBlob> blob;
        EXPECT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr), S_OK);
        ComPtr<ID3D12RootSignature> signature;
        EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_PPV_ARGS(&signature)),
                  S_OK);
        return signature;
    }

    // The pipeline description only points at the shader bytes, so `shader` must outlive the
    // create call. A failed creation is recorded as a test failure but does not stop the test,
    // which is why RecordNullViews looks at the returned pointer.
    ComPtr<ID3D12PipelineState> MakeComputePipeline(ID3D12RootSignature* signature, const char* shaderName)
    {
        const std::vector<std::uint8_t> shader = LoadShader(shaderName);
        D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = signature;
        desc.CS = {shader.data(), shader.size()};
        ComPtr<ID3D12PipelineState> pipeline;
        EXPECT_EQ(device->CreateComputePipelineState(&desc, IID_PPV_ARGS(&pipeline)), S_OK);
        return pipeline;
    }

    // A buffer the shader writes, filled with `fill` first so that unwritten entries show.
    ComPtr<ID3D12Resource> MakeResults(UINT count, float fill)
    {
        // A Float4 is 16 bytes, so 64 results make a 1024-byte buffer, and the 256 initial floats
        // make an upload of the same size; CopyResource needs the two sizes to match.
        ComPtr<ID3D12Resource> results =
            MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, count * sizeof(Float4), D3D12_RESOURCE_STATE_COPY_DEST,
                       D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
        const std::vector<float> initial(count * 4, fill);
        // The copy is only recorded here and runs once the list is submitted, so the upload buffer
        // is kept in `uploads` until TearDown instead of being released when this call ends.
        uploads.push_back(MakeUpload(initial.data(), initial.size() * sizeof(float)));
        list->CopyResource(results.Get(), uploads.back().Get());
        const CD3DX12_RESOURCE_BARRIER toWrite = CD3DX12_RESOURCE_BARRIER::Transition(
            results.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        list->ResourceBarrier(1, &toWrite);
        return results;
    }

    // Records the move to a copy source, reads the buffer back and unpacks its bytes into Float4
    // values. The barrier names the state MakeResults leaves the buffer in, and it also makes the
    // shader's writes complete before the copy reads them.
    std::vector<Float4> ReadResults(ID3D12Resource* results)
    {
        const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
            results, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        const std::vector<std::uint8_t> bytes = ReadBuffer(results);
        std::vector<Float4> values(bytes.size() / sizeof(Float4));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(Float4));
        return values;
    }

    // Root constants for the read shader, four 32-bit values in this order. The counts of 4 in
    // InitAsConstants and SetComputeRoot32BitConstants must follow any change here. Tests pass a
    // level of detail with modes 0 and 1, and a gradient, across then down, with mode 2.
    struct ReadParams
    {
        float gradient[2];
        float lod;
        UINT mode;
    };

    // Records ReadTexture_CS over the SRV at view index `srv` with the sampler at sampler index
    // `sampler`; returns the 8x8 results once the list has run.
    std::vector<Float4> RecordRead(UINT srv, UINT sampler, const ReadParams& params)
    {
        // The values these tests expect lie between 0 and 1, so an entry the shader did not write
        // keeps its -1 and fails the comparison.
        ComPtr<ID3D12Resource> results = MakeResults(kGrid * kGrid, -1.0f);
        RecordReadInto(results.Get(), srv, sampler, params);
        return ReadResults(results.Get());
    }

    // Binds the read shader and dispatches it, leaving submission and read-back to the caller, so
    // that a test can act between recording and execution. The results buffer must already be in
    // the unordered access state.
    void RecordReadInto(ID3D12Resource* results, UINT srv, UINT sampler, const ReadParams& params)
    {
        // Signature and pipeline are made on first use and kept for the rest of the test, since
        // several tests read in a loop.
        if (!readSignature)
        {
            // Ranges without flags promise, in root signature 1.1, that the descriptors stay
            // unchanged from the moment the table is set until the list has finished. The last
            // test depends on that rule.
            const CD3DX12_DESCRIPTOR_RANGE1 srvRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0);
            const CD3DX12_DESCRIPTOR_RANGE1 samplerRange(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0);
            CD3DX12_ROOT_PARAMETER1 parameters[4];
            // The parameter order fixed here is repeated by index in the calls below: constants in
            // b0, the SRV table at t0, the sampler table at s0 and the output buffer as a root UAV
            // at u0. Samplers have a table of their own because Direct3D 12 does not let them
            // share one with views.
            parameters[0].InitAsConstants(4, 0);
            parameters[1].InitAsDescriptorTable(1, &srvRange);
            parameters[2].InitAsDescriptorTable(1, &samplerRange);
            parameters[3].InitAsUnorderedAccessView(0);
            CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
            desc.Init_1_1(4, parameters);
            readSignature = MakeRootSignature(desc);
            readPipeline = MakeComputePipeline(readSignature.Get(), "ReadTexture_CS.cso");
        }
        // Heaps are bound before the tables because a table handle has to point into a currently
        // bound heap. The root signature is set before the root arguments because changing it
        // would invalidate them.
        ID3D12DescriptorHeap* heaps[] = {views.Get(), samplers.Get()};
        list->SetDescriptorHeaps(2, heaps);
        list->SetPipelineState(readPipeline.Get());
        list->SetComputeRootSignature(readSignature.Get());
        list->SetComputeRoot32BitConstants(0, 4, &params, 0);
        list->SetComputeRootDescriptorTable(1, ViewGpu(srv));
        list->SetComputeRootDescriptorTable(2, SamplerGpu(sampler));
        list->SetComputeRootUnorderedAccessView(3, results->GetGPUVirtualAddress());
        list->Dispatch(1, 1, 1);
    }

    // Fills views 0-12 with null views of the kinds NullViews_CS reads and runs it, writing from
    // `resultsOffset` bytes into a buffer of kNullReads + 1 entries filled with 0.5.
    std::vector<Float4> RecordNullViews(UINT64 resultsOffset)
    {
        // One table covers 13 consecutive slots: SRVs t0 to t10 at offsets 0 to 10, UAV u0 at
        // offset 11 and constant buffer b0 at offset 12.
        const CD3DX12_DESCRIPTOR_RANGE1 ranges[] = {
            CD3DX12_DESCRIPTOR_RANGE1(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 11, 0, 0,
                                      D3D12_DESCRIPTOR_RANGE_FLAG_NONE, 0),
            CD3DX12_DESCRIPTOR_RANGE1(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0,
                                      D3D12_DESCRIPTOR_RANGE_FLAG_NONE, 11),
            CD3DX12_DESCRIPTOR_RANGE1(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 0, 0,
                                      D3D12_DESCRIPTOR_RANGE_FLAG_NONE, 12),
        };
        CD3DX12_ROOT_PARAMETER1 parameters[2];
        parameters[0].InitAsDescriptorTable(3, ranges);
        // The output uses u1, since u0 belongs to the null UAV in the table.
        parameters[1].InitAsUnorderedAccessView(1);
        CD3DX12_STATIC_SAMPLER_DESC staticSamplers[2];
        // Static samplers are part of the root signature, so this dispatch binds no sampler heap.
        // The second one is a comparison sampler, needed for the compared read of the R32_FLOAT
        // view.
        staticSamplers[0].Init(0, D3D12_FILTER_MIN_MAG_MIP_POINT);
        staticSamplers[1].Init(1, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                               D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0.0f, 1,
                               D3D12_COMPARISON_FUNC_LESS_EQUAL);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(2, parameters, 2, staticSamplers);
        ComPtr<ID3D12RootSignature> signature = MakeRootSignature(desc);
        ComPtr<ID3D12PipelineState> pipeline = MakeComputePipeline(signature.Get(), "NullViews_CS.cso");
        // An empty vector makes the size check in both callers fail, and nothing is dispatched
        // with a null pipeline.
        if (!pipeline)
        {
            return {};
        }

        // One row of the table below. The stride is nonzero only for the structured buffer, whose
        // format has to be UNKNOWN because the stride describes its elements.
        struct NullSrv
        {
            DXGI_FORMAT format;
            D3D12_SRV_DIMENSION dimension;
            UINT structureStride;
        };
        // The order is shared by three places: row i goes to view slot i, is bound to SRV register
        // i, and is named by kNullReadNames[i]. Insert or move a row only together with the other
        // two.
        const NullSrv srvs[] = {
            {DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_SRV_DIMENSION_TEXTURE2D, 0},
            {DXGI_FORMAT_R16G16B16A16_FLOAT, D3D12_SRV_DIMENSION_TEXTURE2DARRAY, 0},
            {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D12_SRV_DIMENSION_TEXTURECUBE, 0},
            {DXGI_FORMAT_R11G11B10_FLOAT, D3D12_SRV_DIMENSION_TEXTURE3D, 0},
            {DXGI_FORMAT_R32_UINT, D3D12_SRV_DIMENSION_TEXTURE2D, 0},
            {DXGI_FORMAT_R8G8B8A8_SINT, D3D12_SRV_DIMENSION_TEXTURE2D, 0},
            {DXGI_FORMAT_R32_FLOAT, D3D12_SRV_DIMENSION_TEXTURE2D, 0},
            {DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D12_SRV_DIMENSION_TEXTURE2D, 0},
            {DXGI_FORMAT_R32G32B32A32_FLOAT, D3D12_SRV_DIMENSION_BUFFER, 0},
            {DXGI_FORMAT_R32_UINT, D3D12_SRV_DIMENSION_BUFFER, 0},
            {DXGI_FORMAT_UNKNOWN, D3D12_SRV_DIMENSION_BUFFER, 16},
        };
        for (UINT i = 0; i < std::size(srvs); ++i)
        {
            D3D12_SHADER_RESOURCE_VIEW_DESC view{};
            view.Format = srvs[i].format;
            view.ViewDimension = srvs[i].dimension;
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            if (srvs[i].dimension == D3D12_SRV_DIMENSION_BUFFER)
            {
                view.Buffer.NumElements = 1;
                view.Buffer.StructureByteStride = srvs[i].structureStride;
            }
            else
            {
                // The texture members of this union all begin with MostDetailedMip and MipLevels,
                // so writing through Texture2D also sets the mip count of the array, cube and 3D
                // views.
                view.Texture2D.MipLevels = 1;
            }
            // Without a resource there is nothing to take a format or dimension from, so a null
            // view needs an explicit description.
            device->CreateShaderResourceView(nullptr, &view, ViewCpu(i));
        }
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
        uav.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
        uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        // Slots 11 and 12 follow the eleven SRVs, at the table offsets given to the UAV and
        // constant buffer ranges above.
        device->CreateUnorderedAccessView(nullptr, nullptr, &uav, ViewCpu(11));
        device->CreateConstantBufferView(nullptr, ViewCpu(12));

        // One entry more than the shader writes makes 14 entries, or 224 bytes. At offset 0 the
        // spare is entry 13; at offset 16 the writes move up by one and the spare is entry 0. The
        // fill of 0.5 tells untouched entries from the zeros of a null read.
        ComPtr<ID3D12Resource> results = MakeResults(kNullReads + 1, 0.5f);
        ID3D12DescriptorHeap* heaps[] = {views.Get()};
        list->SetDescriptorHeaps(1, heaps);
        list->SetPipelineState(pipeline.Get());
        list->SetComputeRootSignature(signature.Get());
        list->SetComputeRootDescriptorTable(0, ViewGpu(0));
        // A root UAV is a bare GPU address with no descriptor behind it, so the offset is simply
        // added to it.
        list->SetComputeRootUnorderedAccessView(1, results->GetGPUVirtualAddress() + resultsOffset);
        list->Dispatch(1, 1, 1);
        return ReadResults(results.Get());
    }

    // Eleven SRVs, one UAV and one constant buffer, with one result entry for each.
    static constexpr UINT kNullReads = 13;
    static constexpr const char* kNullReadNames[kNullReads] = {"RGBA8 2D",
                                                               "RGBA16F 2D array",
                                                               "RGBA8 sRGB cube",
                                                               "R11G11B10 3D",
                                                               "R32_UINT 2D",
                                                               "RGBA8_SINT 2D",
                                                               "R32_FLOAT 2D compared",
                                                               "R24_UNORM_X8 2D sampled",
                                                               "RGBA32F typed buffer",
                                                               "R32_UINT typed buffer",
                                                               "structured buffer",
                                                               "RGBA32F storage image",
                                                               "constant buffer"};

    // Overwrites the sampler at `index` with a clamping one. MaxLOD has to be raised from its
    // zeroed value, or every read would be clamped to mip 0. The comparison function has no
    // effect, as the filters passed in do not compare.
    void MakeSampler(UINT index, D3D12_FILTER filter, UINT maxAnisotropy = 1)
    {
        D3D12_SAMPLER_DESC desc{};
        desc.Filter = filter;
        desc.AddressU = desc.AddressV = desc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        desc.MaxAnisotropy = maxAnisotropy;
        desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        desc.MaxLOD = D3D12_FLOAT32_MAX;
        device->CreateSampler(&desc, SamplerCpu(index));
    }

    // Writes a view of the first `mips` levels into slot `index`, replacing what was there. The
    // format is a separate argument because it may differ from the texture's own: a R24G8_TYPELESS
    // texture is viewed as R24_UNORM_X8_TYPELESS.
    void MakeTexture2DView(ID3D12Resource* texture, DXGI_FORMAT format, UINT index, UINT mips = 1)
    {
        D3D12_SHADER_RESOURCE_VIEW_DESC desc{};
        desc.Format = format;
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        desc.Texture2D.MipLevels = mips;
        device->CreateShaderResourceView(texture, &desc, ViewCpu(index));
    }

    // Releases what this class holds before the base class takes down its own part, the reverse of
    // SetUp. The upload buffers can go here because the reads that used them have finished.
    void TearDown() override
    {
        uploads.clear();
        readPipeline.Reset();
        readSignature.Reset();
        samplers.Reset();
        views.Reset();
        GpuTest::TearDown();
    }

    ComPtr<ID3D12DescriptorHeap> views;
    ComPtr<ID3D12DescriptorHeap> samplers;
    // Distance in bytes between neighbouring descriptors; zero until SetUp has asked the device.
    UINT viewStep = 0;
    UINT samplerStep = 0;
    // Both stay null until the first RecordReadInto call of a test.
    ComPtr<ID3D12RootSignature> readSignature;
    ComPtr<ID3D12PipelineState> readPipeline;
    // Sources of recorded fills, one added by each MakeResults call and all kept to the end of the
    // test.
    std::vector<ComPtr<ID3D12Resource>> uploads;
};

// Null views read zeros whatever their format and dimension, including a comparison read of a
// null R32_FLOAT or R24 view (which needs a depth-format stand-in) and integer reads (which need
// integer stand-ins); the validation layer sees every stand-in match what the shader declares.
TEST_F(ViewTest, NullViewsOfEveryKindReadZeros)
{
    // Offset 0 puts the 13 results in entries 0 to 12 and leaves entry 13 with its fill, which
    // shows that the shader stayed within its range.
    const std::vector<Float4> values = RecordNullViews(0);
    ASSERT_EQ(values.size(), kNullReads + 1);
    for (UINT i = 0; i < kNullReads; ++i)
    {
        EXPECT_EQ(values[i], (Float4{0, 0, 0, 0})) << kNullReadNames[i];
    }
    EXPECT_EQ(values[kNullReads], (Float4{0.5f, 0.5f, 0.5f, 0.5f})) << "past the shader's writes";
}

// A depth-stencil texture of the 24-bit family: created R24G8_TYPELESS, written as
// D24_UNORM_S8_UINT by a draw, read through R24_UNORM_X8_TYPELESS by Load and by a sampler.
TEST_F(ViewTest, R24G8TextureTakesDepthWritesAndReadsBackThroughItsR24View)
{
    CD3DX12_ROOT_PARAMETER1 parameter;
    // The transform goes to b0 and is visible to the vertex stage alone, the only shader stage in
    // this pipeline.
    parameter.InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE, D3D12_SHADER_VISIBILITY_VERTEX);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC signatureDesc;
    // Without this flag a pipeline with an input layout could not be created against the
    // signature.
    signatureDesc.Init_1_1(1, &parameter, 0, nullptr,
                           D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    ComPtr<ID3D12RootSignature> signature = MakeRootSignature(signatureDesc);
    const std::vector<std::uint8_t> vertexShader = LoadShader("Quad_VS.cso");
    const D3D12_INPUT_ELEMENT_DESC inputs[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    D3D12_GRAPHICS_PIPELINE_STATE_DESC pipelineDesc{};
    pipelineDesc.pRootSignature = signature.Get();
    // There is no pixel shader and no render target: the rasterizer still writes depth, and depth
    // is all the test looks at.
    pipelineDesc.VS = {vertexShader.data(), vertexShader.size()};
    pipelineDesc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
    pipelineDesc.SampleMask = UINT_MAX;
    // The defaults cull back faces and treat clockwise triangles as front-facing, so the quad's
    // vertex order below matters.
    pipelineDesc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
    // The default depth state writes depth and passes on LESS, so 0.25 replaces the cleared 1.0.
    pipelineDesc.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
    pipelineDesc.InputLayout = {inputs, 2};
    pipelineDesc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    pipelineDesc.DSVFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
    pipelineDesc.SampleDesc = {1, 0};
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateGraphicsPipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    // A typeless resource can be given both a D24_UNORM_S8_UINT depth view and a
    // R24_UNORM_X8_TYPELESS shader view; a typed depth format would rule out the second.
    ComPtr<ID3D12Resource> depth =
        MakeTexture(DXGI_FORMAT_R24G8_TYPELESS, kGrid, kGrid, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ASSERT_NE(depth, nullptr);
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC dsvHeapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&dsvHeapDesc, IID_PPV_ARGS(&dsvHeap)), S_OK);
    // The view must name its format because the resource is typeless and cannot supply one.
    D3D12_DEPTH_STENCIL_VIEW_DESC dsvDesc{};
    dsvDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    dsvDesc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    device->CreateDepthStencilView(depth.Get(), &dsvDesc, dsv);

    // A unit quad at depth 0.25 placed over the left half of the target.
    const float vertices[] = {0, 1, 0.25f, 0, 0, 1, 1, 0.25f, 1, 0, 1, 0, 0.25f, 1, 1, 0, 0, 0.25f, 0, 1};
    // Corners run top left, top right, bottom right, bottom left, so both triangles are clockwise
    // on screen and survive culling.
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // Scale 1, 2 and offset -1, -1 take the unit quad to x from -1 to 0 and y from -1 to 1, the
    // left half of clip space. The array is padded to 64 floats, or 256 bytes, the granularity of
    // Direct3D 12 constant buffers.
    const float transform[64] = {1, 2, -1, -1};
    ComPtr<ID3D12Resource> vertexBuffer = MakeUpload(vertices, sizeof(vertices));
    ComPtr<ID3D12Resource> indexBuffer = MakeUpload(indices, sizeof(indices));
    ComPtr<ID3D12Resource> transformBuffer = MakeUpload(transform, sizeof(transform));

    // The right half is never drawn over, so this clear value of 1.0 is what the test expects
    // there.
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL, 1.0f, 0, 0, nullptr);
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootSignature(signature.Get());
    list->SetGraphicsRootConstantBufferView(0, transformBuffer->GetGPUVirtualAddress());
    const D3D12_VIEWPORT viewport{0, 0, kGrid, kGrid, 0, 1};
    const D3D12_RECT scissor{0, 0, kGrid, kGrid};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->OMSetRenderTargets(0, nullptr, FALSE, &dsv);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The stride of 20 bytes is three position floats plus two texture coordinates, which is why
    // TEXCOORD starts at byte 12.
    const D3D12_VERTEX_BUFFER_VIEW vbv{vertexBuffer->GetGPUVirtualAddress(), sizeof(vertices), 20};
    const D3D12_INDEX_BUFFER_VIEW ibv{indexBuffer->GetGPUVirtualAddress(), sizeof(indices),
                                      DXGI_FORMAT_R16_UINT};
    list->IASetVertexBuffers(0, 1, &vbv);
    list->IASetIndexBuffer(&ibv);
    list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    // The read happens in a compute shader, hence the non-pixel state. The barrier also makes the
    // depth writes finish before the dispatch reads them.
    const CD3DX12_RESOURCE_BARRIER toRead = CD3DX12_RESOURCE_BARRIER::Transition(
        depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    list->ResourceBarrier(1, &toRead);

    MakeTexture2DView(depth.Get(), DXGI_FORMAT_R24_UNORM_X8_TYPELESS, 0);
    MakeSampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT);
    // The depth is drawn once and read twice, by Load and then through the sampler.
    for (UINT mode : {0u, 1u})
    {
        const std::vector<Float4> texels = RecordRead(0, 0, {{0, 0}, 0, mode});
        for (UINT i = 0; i < kGrid * kGrid; ++i)
        {
            // Columns 0 to 3 were covered by the quad: texel 3 expects 0.25 and texel 4 expects
            // 1.0. A tolerance is needed because 24-bit UNORM cannot hold 0.25 exactly; the
            // nearest step, 4194304 / 16777215, is about 1.5e-8 too high.
            const float expected = i % kGrid < kGrid / 2 ? 0.25f : 1.0f;
            EXPECT_NEAR(texels[i][0], expected, 1e-6f) << "mode " << mode << ", texel " << i;
        }
    }
}

// Direct3D 12 copies D32_FLOAT into R32_FLOAT; the copy then samples as the depths it was given.
TEST_F(ViewTest, DepthCopiedIntoAFloatTextureSamplesAsTheDepths)
{
    ComPtr<ID3D12Resource> depth =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, kGrid, kGrid, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ComPtr<ID3D12Resource> copy = MakeTexture(DXGI_FORMAT_R32_FLOAT, kGrid, kGrid, 1,
                                              D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC dsvHeapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&dsvHeapDesc, IID_PPV_ARGS(&dsvHeap)), S_OK);
    const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    // No description is needed here, unlike for a typeless texture, because D32_FLOAT already
    // names a depth format.
    device->CreateDepthStencilView(depth.Get(), nullptr, dsv);
    // The whole target is cleared first and the top half second; the other way round, the full
    // clear would wipe the top half's value.
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 0.375f, 0, 0, nullptr);
    const D3D12_RECT topHalf{0, 0, kGrid, kGrid / 2};
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 0.8125f, 0, 1, &topHalf);
    // The source leaves the depth-write state before the copy, and the destination leaves the copy
    // state after it, so clear, copy and read run in that order.
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyResource(copy.Get(), depth.Get());
    const CD3DX12_RESOURCE_BARRIER toRead = CD3DX12_RESOURCE_BARRIER::Transition(
        copy.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    list->ResourceBarrier(1, &toRead);

    MakeTexture2DView(copy.Get(), DXGI_FORMAT_R32_FLOAT, 0);
    MakeSampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT);
    const std::vector<Float4> texels = RecordRead(0, 0, {{0, 0}, 0, 1});
    for (UINT i = 0; i < kGrid * kGrid; ++i)
    {
        // Rows 0 to 3 are the top half: texel 31 expects 0.8125 and texel 32 expects 0.375. Both
        // are sums of powers of two, so a float holds them exactly and equality can be tested.
        EXPECT_EQ(texels[i][0], i / kGrid < kGrid / 2 ? 0.8125f : 0.375f) << "texel " << i;
    }
}

// BC1 blocks of a different solid colour in each of four mips (the last two smaller than a block)
// read back as those colours, by Load and by a sampler at each level.
TEST_F(ViewTest, BlockCompressedMipsReadTheirOwnColours)
{
    // The mips are 8, 4, 2 and 1 texels wide.
    const UINT mips = 4;
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_BC1_UNORM, kGrid, kGrid, mips,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    // RGB565 colours; a block with both end points equal and every index 0 is that colour.
    const std::uint16_t colors[mips] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    // Each colour has its channels either full or empty, so it decodes to exactly 0 or 1 and needs
    // no tolerance.
    const Float4 expected[mips] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // `data` points into these vectors, so they must not change between filling `data` and the
    // UpdateSubresources call.
    std::vector<std::vector<std::uint8_t>> blocks(mips);
    D3D12_SUBRESOURCE_DATA data[mips]{};
    for (UINT mip = 0; mip < mips; ++mip)
    {
        // A block covers 4x4 texels and a smaller mip still takes a whole one. Widths 8, 4, 2 and
        // 1 give 2, 1, 0 and 0 by division, and the max raises the zeros to 1.
        const UINT blocksWide = std::max(1u, (kGrid >> mip) / 4);
        for (UINT block = 0; block < blocksWide * blocksWide; ++block)
        {
            // End points are stored low byte first, so 0xF800 becomes 00 F8, twice, followed by
            // four bytes of zero indices. Equal end points select BC1's three-colour mode, where
            // index 0 is still the opaque first end point.
            const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(colors[mip] & 0xFF),
                                           static_cast<std::uint8_t>(colors[mip] >> 8),
                                           static_cast<std::uint8_t>(colors[mip] & 0xFF),
                                           static_cast<std::uint8_t>(colors[mip] >> 8),
                                           0,
                                           0,
                                           0,
                                           0};
            blocks[mip].insert(blocks[mip].end(), bytes, bytes + 8);
        }
        // The row pitch counts a row of blocks, not of texels: mip 0 has two 8-byte blocks per
        // row, so 16 bytes, and 32 bytes in all.
        data[mip] = {blocks[mip].data(), static_cast<LONG_PTR>(blocksWide * 8),
                     static_cast<LONG_PTR>(blocks[mip].size())};
    }
    ComPtr<ID3D12Resource> staging =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(texture.Get(), 0, mips),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    // The data is copied into the staging buffer now, while the copies into the texture are only
    // recorded, so `staging` has to live until the list has run. A return of 0 means failure.
    ASSERT_NE(UpdateSubresources(list.Get(), texture.Get(), staging.Get(), 0, 0, mips, data), 0u);
    const CD3DX12_RESOURCE_BARRIER toRead = CD3DX12_RESOURCE_BARRIER::Transition(
        texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    list->ResourceBarrier(1, &toRead);
    MakeTexture2DView(texture.Get(), DXGI_FORMAT_BC1_UNORM, 0, mips);
    MakeSampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT);

    for (UINT mode : {0u, 1u})
    {
        for (UINT mip = 0; mip < mips; ++mip)
        {
            // The lod picks the mip directly, so every texel of the grid should show that mip's
            // colour, even when the mip is smaller than the grid.
            const std::vector<Float4> texels = RecordRead(0, 0, {{0, 0}, static_cast<float>(mip), mode});
            for (UINT i = 0; i < kGrid * kGrid; ++i)
            {
                ASSERT_EQ(texels[i], expected[mip]) << "mode " << mode << ", mip " << mip << ", texel " << i;
            }
        }
    }
}

// Each mip of a 16x16 texture has its own colour. With a footprint 16 texels across and 1 down a
// trilinear filter reads the 1x1 mip, while an anisotropic one reads a sharper mip (how much
// sharper is the driver's choice within Direct3D's and Vulkan's rules), a limit of 16 never a
// blurrier one than a limit of 2.
TEST_F(ViewTest, AnisotropicFilteringReadsASharperMipAlongALongFootprint)
{
    // Five levels, 16, 8, 4, 2 and 1 texels wide, form the full mip chain.
    const UINT size = 16;
    const UINT mips = 5;
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, size, size, mips,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    // The colours differ in at least one whole channel, so a texel identifies the mip it came
    // from.
    const std::uint8_t colors[mips][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 0, 255}};
    std::vector<std::vector<std::uint8_t>> texels(mips);
    D3D12_SUBRESOURCE_DATA data[mips]{};
    for (UINT mip = 0; mip < mips; ++mip)
    {
        const UINT width = size >> mip;
        for (UINT i = 0; i < width * width; ++i)
        {
            texels[mip].insert(texels[mip].end(), colors[mip], colors[mip] + 4);
        }
        data[mip] = {texels[mip].data(), static_cast<LONG_PTR>(width * 4),
                     static_cast<LONG_PTR>(texels[mip].size())};
    }
    ComPtr<ID3D12Resource> staging =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(texture.Get(), 0, mips),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    ASSERT_NE(UpdateSubresources(list.Get(), texture.Get(), staging.Get(), 0, 0, mips, data), 0u);
    const CD3DX12_RESOURCE_BARRIER toRead = CD3DX12_RESOURCE_BARRIER::Transition(
        texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    list->ResourceBarrier(1, &toRead);
    MakeTexture2DView(texture.Get(), DXGI_FORMAT_R8G8B8A8_UNORM, 0, mips);

    // Finds the mip whose colour matches within 0.001 in every channel. A blend of two mips, or an
    // entry left at the -1 fill, matches none and gives -1.
    const auto mipOf = [&](const Float4& texel)
    {
        for (UINT mip = 0; mip < mips; ++mip)
        {
            bool same = true;
            for (UINT channel = 0; channel < 4; ++channel)
            {
                same = same && std::abs(texel[channel] - colors[mip][channel] / 255.0f) < 1e-3f;
            }
            if (same)
            {
                return static_cast<int>(mip);
            }
        }
        return -1;
    };
    struct Filter
    {
        const char* name;
        D3D12_FILTER filter;
        UINT maxAnisotropy;
    };
    const Filter filters[] = {
        {"trilinear", D3D12_FILTER_MIN_MAG_MIP_LINEAR, 1},
        {"anisotropic 2", D3D12_FILTER_ANISOTROPIC, 2},
        {"anisotropic 16", D3D12_FILTER_ANISOTROPIC, 16},
    };
    for (UINT f = 0; f < std::size(filters); ++f)
    {
        // The filter index doubles as the sampler slot, so readMip can use one number for both the
        // sampler and the name in its messages.
        MakeSampler(f, filters[f].filter, filters[f].maxAnisotropy);
    }
    // The mip each filter reads: one mip over the whole grid.
    const auto readMip = [&](UINT sampler, float across, float down)
    {
        // The gradient is in texture coordinates, where 1 spans the texture: 4 / 16 covers 4
        // texels and 1.0 covers all 16.
        const std::vector<Float4> read = RecordRead(0, sampler, {{across, down}, 0, 2});
        // The first texel sets the mip, and the loop then requires the other 63 to agree with it.
        const int mip = mipOf(read[0]);
        for (UINT i = 0; i < kGrid * kGrid; ++i)
        {
            EXPECT_EQ(mipOf(read[i]), mip)
                << filters[sampler].name << ", texel " << i << ": (" << read[i][0] << ", " << read[i][1]
                << ", " << read[i][2] << ", " << read[i][3] << ")";
        }
        return mip;
    };

    // Square: trilinear reads mip 2; anisotropic filters may take a sharper mip (lavapipe takes
    // mip 1), never a blurrier one.
    const int square = readMip(0, 4.0f / size, 4.0f / size);
    EXPECT_EQ(square, 2);
    for (UINT f = 1; f < std::size(filters); ++f)
    {
        const int mip = readMip(f, 4.0f / size, 4.0f / size);
        // The lower bound is needed because -1, an unrecognised colour, would pass the upper one.
        EXPECT_GE(mip, 0) << filters[f].name;
        EXPECT_LE(mip, square) << filters[f].name;
    }
    // Trilinear filtering follows the longer side: log2(16) = 4, the 1x1 mip. An anisotropic
    // filter divides that side by its sample count, so ideally a limit of 2 gives log2(16 / 2) = 3
    // and a limit of 16 gives log2(16 / 16) = 0. The checks below fix only the order, not these
    // values.
    const int trilinear = readMip(0, 1.0f, 1.0f / size);
    const int anisotropic2 = readMip(1, 1.0f, 1.0f / size);
    const int anisotropic16 = readMip(2, 1.0f, 1.0f / size);
    EXPECT_EQ(trilinear, 4);
    EXPECT_GE(anisotropic2, 0);
    // Strictly less: equality would mean that the anisotropic filter behaved like the trilinear
    // one.
    EXPECT_LT(anisotropic2, trilinear);
    EXPECT_GE(anisotropic16, 0);
    EXPECT_LE(anisotropic16, anisotropic2);
}

// In one list: a render target is cleared, copied out as a copy source, then sampled; the copy
// holds the same texels.
TEST_F(ViewTest, RenderTargetIsCopiedThenSampledInOneList)
{
    ComPtr<ID3D12Resource> target =
        MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kGrid, kGrid, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                    D3D12_RESOURCE_STATE_RENDER_TARGET);
    ComPtr<ID3D12Resource> copy = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kGrid, kGrid, 1,
                                              D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC rtvHeapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&rtvHeapDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    device->CreateRenderTargetView(target.Get(), nullptr, rtv);
    // Slot 0 views the target and slot 1 the copy, both written before any read is recorded. A
    // view does not depend on the state its resource is in at the time.
    MakeTexture2DView(target.Get(), DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    MakeTexture2DView(copy.Get(), DXGI_FORMAT_R8G8B8A8_UNORM, 1);
    MakeSampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT);

    const float blue[4] = {0, 0, 1, 1};
    const float red[4] = {1, 0, 0, 1};
    // Blue covers the whole target and red then replaces the left half, so the order of the two
    // clears decides the picture.
    list->ClearRenderTargetView(rtv, blue, 0, nullptr);
    const D3D12_RECT leftHalf{0, 0, kGrid / 2, kGrid};
    list->ClearRenderTargetView(rtv, red, 1, &leftHalf);
    // The clears must be finished and the target readable as a copy source before CopyResource
    // uses it.
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyResource(copy.Get(), target.Get());
    // Both textures go to the shader-readable state in one call, the target from copy source and
    // the copy from copy destination.
    const CD3DX12_RESOURCE_BARRIER toRead[] = {
        CD3DX12_RESOURCE_BARRIER::Transition(target.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE,
                                             D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
        CD3DX12_RESOURCE_BARRIER::Transition(copy.Get(), D3D12_RESOURCE_STATE_COPY_DEST,
                                             D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
    };
    list->ResourceBarrier(2, toRead);

    for (UINT srv : {0u, 1u})
    {
        const std::vector<Float4> texels = RecordRead(srv, 0, {{0, 0}, 0, 1});
        for (UINT i = 0; i < kGrid * kGrid; ++i)
        {
            // Two colours make a misplaced or mirrored copy visible: column 3 expects red and
            // column 4 blue.
            const Float4 expected = i % kGrid < kGrid / 2 ? Float4{1, 0, 0, 1} : Float4{0, 0, 1, 1};
            ASSERT_EQ(texels[i], expected) << (srv == 0 ? "target" : "copy") << ", texel " << i;
        }
    }
}

// A root UAV address Vulkan cannot bind (not a multiple of the device's buffer offset alignment)
// is refused with a message and the shader's writes go to the null stand-in; aligned addresses
// are used as given.
TEST_F(ViewTest, RootDescriptorAddressesVulkanCannotBindAreRefused)
{
    struct Case
    {
        // Bytes added to the start of the results buffer to form the root UAV address.
        UINT64 offset;
        bool refused;
    };
    // Offset 16 is one whole Float4 and has to be accepted, so this case relies on a device
    // alignment that divides 16. Offset 4 is a multiple of 4, enough for a Direct3D root UAV, but
    // not of a larger Vulkan alignment.
    for (const Case& c : {Case{0, false}, Case{16, false}, Case{4, true}})
    {
        ::testing::internal::CaptureStderr();
        const std::vector<Float4> entries = RecordNullViews(c.offset);
        // Capture ends before any assertion, so an early return from the test cannot leave stderr
        // redirected.
        const std::string output = ::testing::internal::GetCapturedStderr();
        // Comparing for equality checks both directions: a refusal must be reported, and an
        // accepted address must not be.
        EXPECT_EQ(output.find("alignment") != std::string::npos, c.refused)
            << "offset " << c.offset << ": " << output;
        ASSERT_EQ(entries.size(), kNullReads + 1);
        // Offset 0 gives entry 0 and offset 16 gives entry 1, so the zeros are expected in entries
        // 0 to 12 or 1 to 13. For offset 4 the division gives 0, but `refused` overrides it.
        const UINT firstWritten = static_cast<UINT>(c.offset / sizeof(Float4));
        for (UINT i = 0; i < entries.size(); ++i)
        {
            // When the address is refused, no entry may change, so all 14 keep their 0.5.
            const bool written = !c.refused && i >= firstWritten && i < firstWritten + kNullReads;
            const Float4 expected = written ? Float4{0, 0, 0, 0} : Float4{0.5f, 0.5f, 0.5f, 0.5f};
            EXPECT_EQ(entries[i], expected) << "offset " << c.offset << ", entry " << i;
        }
    }
}

// Debug builds check the rule the layer relies on: a descriptor a recorded list read is not
// changed before the list runs. Release builds keep no record of the reads.
TEST_F(ViewTest, DescriptorChangedAfterRecordingIsReportedAtSubmission)
{
#ifdef NDEBUG
    GTEST_SKIP() << "descriptor reads are checked in debug builds only";
#else
    // The recorded read uses a null view, whose zeros differ both from the -1 fill and from an
    // unwritten result.
    D3D12_SHADER_RESOURCE_VIEW_DESC nullView{};
    nullView.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    nullView.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    nullView.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    device->CreateShaderResourceView(nullptr, &nullView, ViewCpu(0));
    MakeSampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT);
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kGrid, kGrid, 1,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COMMON);
    // The unchanged pass has to come first: the other one leaves slot 0 viewing the texture, and a
    // later recording would no longer pick up the null view.
    for (bool change : {false, true})
    {
        ComPtr<ID3D12Resource> results = MakeResults(kGrid * kGrid, -1.0f);
        // RecordRead would also submit the list, so only the recording part is used, which leaves
        // a gap in which to change the descriptor.
        RecordReadInto(results.Get(), 0, 0, {{0, 0}, 0, 1});
        ASSERT_EQ(list->Close(), S_OK);
        if (change)
        {
            // Slot 0 is overwritten after Close and before submission, the very change the rule
            // forbids.
            MakeTexture2DView(texture.Get(), DXGI_FORMAT_R8G8B8A8_UNORM, 0);
        }
        ::testing::internal::CaptureStderr();
        ID3D12CommandList* lists[] = {list.Get()};
        queue->ExecuteCommandLists(1, lists);
        // Capture ends right after submission, so the report has to be written during
        // ExecuteCommandLists, not when the GPU finishes.
        const std::string output = ::testing::internal::GetCapturedStderr();
        // An allocator may be reset only when the GPU has finished with its lists, so the wait
        // comes before both resets. Resetting the list reopens it, which ReadResults needs for
        // recording its barrier.
        WaitForQueue(queue.Get());
        ASSERT_EQ(allocator->Reset(), S_OK);
        ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
        EXPECT_EQ(output.find("changed before it ran") != std::string::npos, change) << output;
        // What the list read is the descriptor as recorded: the null view's zeros.
        const std::vector<Float4> texels = ReadResults(results.Get());
        for (UINT i = 0; i < kGrid * kGrid; ++i)
        {
            ASSERT_EQ(texels[i], (Float4{0, 0, 0, 0})) << "texel " << i;
        }
    }
#endif
}

} // namespace
