/*
 * Runs compute work and heap placement through the Direct3D 12 interface of the d3d12vk layer, and
 * checks both the bytes that come back and some of the layer's own state. The fixture builds one
 * pipeline that fills four mip levels; a test makes it, binds it, sets the root constant,
 * dispatches, moves the texture to the copy source state, executes and reads back. Tests that look
 * inside the layer cast its interfaces to the concrete classes. The last test uses none of the
 * fixture's pipeline objects and works with buffers and a texture that share memory.
 */
#include "GpuTest.h"

#include "platform/d3d12vk/CommandAllocator.h"
#include "platform/d3d12vk/PipelineState.h"

#include <cstring>
#include <numeric>

namespace
{

// The mip-writing compute pipeline: a root constant and a table of four UAVs, one per mip level
// of a 16×16 texture. The heap holds two such tables, alike.
class ComputeTest : public GpuTest
{
protected:
    // The fixture's own references go first, so that none of them is still held when the base
    // class tears down.
    void TearDown() override
    {
        heap.Reset();
        texture.Reset();
        pipeline.Reset();
        signature.Reset();
        GpuTest::TearDown();
    }

    // Root constants (the shader reads the first) and the table of four UAVs.
    ComPtr<ID3D12RootSignature> MakeMipsSignature(UINT constants)
    {
        // Four descriptors from register u0. The volatile flag allows descriptors to change after
        // the table is set, up to the time the list is executed.
        CD3DX12_DESCRIPTOR_RANGE1 outputs(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 0,
                                          D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE);
        // The positions here are the root parameter indices used when binding: 0 for the
        // constants, 1 for the table.
        CD3DX12_ROOT_PARAMETER1 parameters[2];
        parameters[0].InitAsConstants(constants, 0);
        parameters[1].InitAsDescriptorTable(1, &outputs);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(2, parameters);
        ComPtr<ID3DBlob> blob;
        ComPtr<ID3D12RootSignature> made;
        // EXPECT is used because a fatal ASSERT cannot return from a function that yields a value;
        // on failure the result is a null pointer.
        EXPECT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr), S_OK);
        if (blob)
        {
            EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                  IID_PPV_ARGS(&made)),
                      S_OK);
        }
        return made;
    }

    ComPtr<ID3D12PipelineState> MakeMipsPipelineState(ID3D12RootSignature* rootSignature)
    {
        // The description only points into this vector, so it has to live until the pipeline has
        // been created.
        const std::vector<std::uint8_t> shader = LoadShader("Mips_CS.cso");
        D3D12_COMPUTE_PIPELINE_STATE_DESC pipelineDesc{};
        pipelineDesc.pRootSignature = rootSignature;
        pipelineDesc.CS = {shader.data(), shader.size()};
        ComPtr<ID3D12PipelineState> made;
        EXPECT_EQ(device->CreateComputePipelineState(&pipelineDesc, IID_PPV_ARGS(&made)), S_OK);
        return made;
    }

    // The downcast holds only for states made by this layer. The Vulkan handle shows whether two
    // states share one compiled pipeline.
    static VkPipeline Compiled(ID3D12PipelineState* state)
    {
        return static_cast<d3d12vk::PipelineState*>(state)->Pipeline();
    }

    void MakeMipsPipeline()
    {
        signature = MakeMipsSignature(1);
        ASSERT_TRUE(signature);
        pipeline = MakeMipsPipelineState(signature.Get());
        ASSERT_TRUE(pipeline);

        texture =
            MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 4, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
                        D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        // Eight descriptors make two tables of four, and the heap must be shader visible for a
        // table to point into it.
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8,
                                                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
        const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        for (UINT slot = 0; slot < 8; ++slot)
        {
            D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
            view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
            view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
            // Slots 0 to 3 and 4 to 7 both view mips 0 to 3; slot 5, for example, views mip 1.
            view.Texture2D.MipSlice = slot % 4;
            device->CreateUnorderedAccessView(
                texture.Get(), nullptr, &view,
                CD3DX12_CPU_DESCRIPTOR_HANDLE(heap->GetCPUDescriptorHandleForHeapStart(), slot, step));
        }
    }

    // A table starts at a multiple of four descriptors, so Table(1) begins at slot 4.
    D3D12_GPU_DESCRIPTOR_HANDLE Table(UINT index)
    {
        const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        return CD3DX12_GPU_DESCRIPTOR_HANDLE(heap->GetGPUDescriptorHandleForHeapStart(), 4 * index, step);
    }

    // Binds the pipeline and its table; each dispatch then takes its own root constant.
    void BindMipsPipeline()
    {
        ID3D12DescriptorHeap* heaps[] = {heap.Get()};
        list->SetDescriptorHeaps(1, heaps);
        list->SetPipelineState(pipeline.Get());
        // The root signature comes before the table, because changing it discards the root
        // arguments bound so far.
        list->SetComputeRootSignature(signature.Get());
        list->SetComputeRootDescriptorTable(1, Table(0));
    }

    void TextureToCopySource()
    {
        // The UAV barrier makes the shader's writes finish before later access. The transition
        // names no subresource, so it covers all four mips.
        const CD3DX12_RESOURCE_BARRIER barriers[] = {
            CD3DX12_RESOURCE_BARRIER::UAV(texture.Get()),
            CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                                 D3D12_RESOURCE_STATE_COPY_SOURCE),
        };
        list->ResourceBarrier(2, barriers);
    }

    // One dispatch with 0.8 as the constant, then every mip level holds its own red and 0.8 green.
    void DispatchAndExpectFourMipLevels()
    {
        BindMipsPipeline();
        list->SetComputeRoot32BitConstant(0, 0x3F4CCCCD, 0); // 0.8f
        list->Dispatch(2, 2, 1);
        TextureToCopySource();
        ExecuteAndWait();

        for (UINT mip = 0; mip < 4; ++mip)
        {
            // The widths are 16, 8, 4 and 2, so the tightly packed sizes are 1024, 256, 64 and 16
            // bytes.
            const std::vector<std::uint8_t> texels = ReadSubresource(texture.Get(), mip);
            const UINT width = 16 >> mip;
            ASSERT_EQ(texels.size(), width * width * 4) << "mip " << mip;
            // Red rises by 51, or 0.2, per level: 0, 51, 102, 153. Green is 0.8 × 255 = 204.
            const std::uint8_t expected[4] = {static_cast<std::uint8_t>(51 * mip), 204, 0, 255};
            for (std::size_t i = 0; i < texels.size(); ++i)
            {
                ASSERT_EQ(texels[i], expected[i % 4]) << "mip " << mip << " byte " << i;
            }
        }
    }

    ComPtr<ID3D12RootSignature> signature;
    ComPtr<ID3D12PipelineState> pipeline;
    ComPtr<ID3D12Resource> texture;
    ComPtr<ID3D12DescriptorHeap> heap;
};

TEST_F(ComputeTest, DispatchWritesFourMipLevelsThroughUnorderedAccessViews)
{
    MakeMipsPipeline();
    DispatchAndExpectFourMipLevels();
}

// A program may make the same compute pipeline for every command list: states of one shader and
// equal root signatures share one compiled pipeline, which stays while any of them does.
TEST_F(ComputeTest, EqualComputePipelinesShareOneCompiledPipeline)
{
    MakeMipsPipeline();
    // Built from the same description but as separate objects, so sharing has to rest on equal
    // content and not on equal pointers.
    ComPtr<ID3D12RootSignature> equalSignature = MakeMipsSignature(1);
    ComPtr<ID3D12PipelineState> equal = MakeMipsPipelineState(equalSignature.Get());
    // One more root constant makes this signature differ, even though the shader reads only the
    // first, so the pipeline must be compiled separately.
    const ComPtr<ID3D12RootSignature> otherSignature = MakeMipsSignature(2);
    const ComPtr<ID3D12PipelineState> other = MakeMipsPipelineState(otherSignature.Get());
    ASSERT_TRUE(equal && other);
    EXPECT_NE(equal.Get(), pipeline.Get());
    EXPECT_EQ(Compiled(equal.Get()), Compiled(pipeline.Get()));
    EXPECT_NE(Compiled(other.Get()), Compiled(pipeline.Get()));

    // The state that compiled it goes with its root signature; the equal one still dispatches.
    pipeline = std::move(equal);
    // The helper below binds these members, so it now dispatches with the equal state and its own
    // signature.
    signature = std::move(equalSignature);
    DispatchAndExpectFourMipLevels();
}

// Follows the allocator's descriptor set capacity through its life: zero at first, small after one
// dispatch, bounded after 600, and zero again after enough idle lists.
TEST_F(ComputeTest, DescriptorPoolsStartSmallAndAreReleasedWhenIdle)
{
    MakeMipsPipeline();
    const auto* layerAllocator = static_cast<const d3d12vk::CommandAllocator*>(allocator.Get());
    // Recording has not needed a descriptor set yet, so no pool may exist.
    EXPECT_EQ(layerAllocator->DescriptorSetCapacity(), 0u);

    // Every dispatch takes the other table, so each needs descriptor sets of its own.
    constexpr std::uint32_t kDispatches = 600;
    BindMipsPipeline();
    list->SetComputeRoot32BitConstant(0, 0x3E4CCCCD, 0); // 0.2f
    list->Dispatch(2, 2, 1);
    const std::uint32_t afterOne = layerAllocator->DescriptorSetCapacity();
    EXPECT_GT(afterOne, 0u);
    // 600 / 4 = 150, so one dispatch must not reserve anything near what the whole run needs.
    EXPECT_LT(afterOne, kDispatches / 4);
    for (std::uint32_t i = 1; i < kDispatches; ++i)
    {
        list->SetComputeRootDescriptorTable(1, Table(i % 2));
        // Only the last dispatch gets 0.8, the others 0.2. A final green of 204 instead of 51
        // shows that it kept its own constant.
        list->SetComputeRoot32BitConstant(0, i + 1 == kDispatches ? 0x3F4CCCCD : 0x3E4CCCCD, 0);
        list->Dispatch(2, 2, 1);
    }
    // Pools double and stop growing, so the capacity never runs far ahead of what was used (a
    // driver that does not enforce a pool's set count may serve them all from the first pool).
    const std::uint32_t afterAll = layerAllocator->DescriptorSetCapacity();
    EXPECT_GE(afterAll, afterOne);
    // At most twice the number of dispatches, here 1200.
    EXPECT_LT(afterAll, 2 * kDispatches);
    TextureToCopySource();
    ExecuteAndWait();
    const std::vector<std::uint8_t> texels = ReadSubresource(texture.Get(), 0);
    ASSERT_EQ(texels.size(), 16u * 16u * 4u);
    EXPECT_EQ((std::vector<std::uint8_t>(texels.begin(), texels.begin() + 4)),
              (std::vector<std::uint8_t>{0, 204, 0, 255}));

    // Lists that bind nothing leave the pools idle until they go.
    int resets = 0;
    // The limit of 32 ends the loop even if the capacity never drops; the check after it asks for
    // at most 16 rounds.
    while (layerAllocator->DescriptorSetCapacity() > 0 && resets < 32)
    {
        ExecuteAndWait();
        ++resets;
    }
    EXPECT_EQ(layerAllocator->DescriptorSetCapacity(), 0u);
    EXPECT_LE(resets, 16);
}

TEST_F(ComputeTest, PlacedResourcesAliasOneHeap)
{
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(64 * 1024);
    const D3D12_RESOURCE_DESC textureDesc =
        CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 1, 1);
    const D3D12_RESOURCE_DESC descs[] = {bufferDesc, textureDesc};
    // The first query sizes the buffer alone, the second both resources laid out one after the
    // other, so a heap of that size has room for either at offset 0.
    const D3D12_RESOURCE_ALLOCATION_INFO bufferInfo = device->GetResourceAllocationInfo(0, 1, &bufferDesc);
    const D3D12_RESOURCE_ALLOCATION_INFO both = device->GetResourceAllocationInfo(0, 2, descs);
    // Direct3D 12 reports an invalid description through this size rather than an error code.
    ASSERT_NE(bufferInfo.SizeInBytes, UINT64_MAX);
    EXPECT_EQ(bufferInfo.Alignment % D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT, 0u);
    EXPECT_GE(both.SizeInBytes, bufferInfo.SizeInBytes);

    D3D12_HEAP_DESC heapDesc{};
    heapDesc.SizeInBytes = both.SizeInBytes;
    heapDesc.Properties = CD3DX12_HEAP_PROPERTIES(D3D12_HEAP_TYPE_DEFAULT);
    heapDesc.Alignment = both.Alignment;
    // This local heap hides the fixture's descriptor heap of the same name.
    ComPtr<ID3D12Heap> heap;
    ASSERT_EQ(device->CreateHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
    ComPtr<ID3D12Resource> first;
    ComPtr<ID3D12Resource> second;
    ComPtr<ID3D12Resource> image;
    // All three resources are placed at offset 0 and so overlap. Each is created in the state of
    // its first use, which leaves only aliasing barriers to record before the copies.
    ASSERT_EQ(device->CreatePlacedResource(heap.Get(), 0, &bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST,
                                           nullptr, IID_PPV_ARGS(&first)),
              S_OK);
    ASSERT_EQ(device->CreatePlacedResource(heap.Get(), 0, &bufferDesc, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                           nullptr, IID_PPV_ARGS(&second)),
              S_OK);
    ASSERT_EQ(device->CreatePlacedResource(heap.Get(), 0, &textureDesc, D3D12_RESOURCE_STATE_COPY_DEST,
                                           nullptr, IID_PPV_ARGS(&image)),
              S_OK);
    ComPtr<ID3D12Resource> outside;
    // The offset equals the heap size, so not one byte of the buffer would fit.
    EXPECT_EQ(device->CreatePlacedResource(heap.Get(), both.SizeInBytes, &bufferDesc,
                                           D3D12_RESOURCE_STATE_COMMON, nullptr, IID_PPV_ARGS(&outside)),
              E_INVALIDARG);

    // Written through the first buffer, read through the second after an aliasing barrier.
    std::vector<std::uint32_t> words(16 * 1024);
    // Each word differs from the others, so a shifted or partial copy is noticed. The 16384 words
    // fill the 64 KiB buffer exactly, as CopyResource needs equal sizes.
    std::iota(words.begin(), words.end(), 0xABC00000u);
    ComPtr<ID3D12Resource> upload = MakeUpload(words.data(), words.size() * 4);
    list->CopyResource(first.Get(), upload.Get());
    // Both buffers name the same memory, so the barrier is what orders the write through one
    // before the read through the other.
    const CD3DX12_RESOURCE_BARRIER toSecond = CD3DX12_RESOURCE_BARRIER::Aliasing(first.Get(), second.Get());
    list->ResourceBarrier(1, &toSecond);
    const std::vector<std::uint8_t> bytes = ReadBuffer(second.Get());
    ASSERT_EQ(bytes.size(), words.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), words.data(), bytes.size()), 0);

    // Then the memory becomes a texture; what is copied into it reads back.
    const CD3DX12_RESOURCE_BARRIER toImage = CD3DX12_RESOURCE_BARRIER::Aliasing(second.Get(), image.Get());
    list->ResourceBarrier(1, &toImage);
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    // The values wrap after 255: byte 246 holds 255 and byte 247 holds 0.
    std::iota(texels.begin(), texels.end(), std::uint8_t{9});
    // A row is 16 texels × 4 bytes = 64, and the whole image 16 rows × 64 = 1024.
    const D3D12_SUBRESOURCE_DATA data{texels.data(), 64, 1024};
    // The staging size comes from the layout of the copy, whose rows are padded to 256 bytes, so
    // it is larger than the texel data. Command lists do not keep resources alive, so this buffer
    // must outlast the execution.
    ComPtr<ID3D12Resource> staging =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(image.Get(), 0, 1),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    // UpdateSubresources returns 0 on failure, otherwise the number of bytes it needed.
    ASSERT_NE(UpdateSubresources(list.Get(), image.Get(), staging.Get(), 0, 0, 1, &data), 0u);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        image.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    EXPECT_EQ(ReadSubresource(image.Get(), 0), texels);
}

} // namespace
