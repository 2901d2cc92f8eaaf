/*
 * Runs compute and copy work on the test fixture's device and command list, then reads the results
 * back and compares them byte for byte. One test has a shader fill four mip levels through a
 * descriptor table. The other lays two buffers and a texture over the same heap memory and hands
 * that memory from one to the next with aliasing barriers. Resource states are chained by hand in
 * both tests, so reordering the recorded steps breaks the states that later steps expect.
 */
#include "GpuTest.h"

#include <cstring>
#include <numeric>

namespace
{

using ComputeTest = GpuTest;

TEST_F(ComputeTest, DispatchWritesFourMipLevelsThroughUnorderedAccessViews)
{
    // Covers registers u0 to u3 in space 0.
    CD3DX12_DESCRIPTOR_RANGE1 outputs(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 0,
                                      D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE);
    CD3DX12_ROOT_PARAMETER1 parameters[2];
    // Parameter 0 is one 32-bit constant at b0 and parameter 1 the descriptor table; the root
    // calls before the dispatch use these same indices.
    parameters[0].InitAsConstants(1, 0);
    parameters[1].InitAsDescriptorTable(1, &outputs);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_1(2, parameters);
    ComPtr<ID3DBlob> blob;
    ASSERT_EQ(D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr), S_OK);
    ComPtr<ID3D12RootSignature> signature;
    ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                          IID_PPV_ARGS(&signature)),
              S_OK);
    const std::vector<std::uint8_t> shader = LoadShader("Mips_CS.cso");
    D3D12_COMPUTE_PIPELINE_STATE_DESC pipelineDesc{};
    pipelineDesc.pRootSignature = signature.Get();
    pipelineDesc.CS = {shader.data(), shader.size()};
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateComputePipelineState(&pipelineDesc, IID_PPV_ARGS(&pipeline)), S_OK);

    // Four levels of a 16 x 16 texture measure 16, 8, 4 and 2 texels a side. The texture is
    // created in the unordered access state, so the dispatch needs no barrier before it.
    ComPtr<ID3D12Resource> texture =
        MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 4, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
                    D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    ComPtr<ID3D12DescriptorHeap> heap;
    // The heap must be shader visible, because the root descriptor table points straight into it.
    const D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4,
                                              D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
    const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    // An unordered access view reaches a single mip level, so each level gets its own; descriptor
    // n of the table is mip n.
    for (UINT mip = 0; mip < 4; ++mip)
    {
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        view.Texture2D.MipSlice = mip;
        device->CreateUnorderedAccessView(
            texture.Get(), nullptr, &view,
            CD3DX12_CPU_DESCRIPTOR_HANDLE(heap->GetCPUDescriptorHandleForHeapStart(), mip, step));
    }

    ID3D12DescriptorHeap* heaps[] = {heap.Get()};
    // The heap is set before the table that points into it, and the root signature before the root
    // arguments, since setting a different signature drops the arguments already bound.
    list->SetDescriptorHeaps(1, heaps);
    list->SetPipelineState(pipeline.Get());
    list->SetComputeRootSignature(signature.Get());
    // The constant is passed as the float's raw bits; 0.8 * 255 = 204 is the second byte expected
    // of each texel below.
    list->SetComputeRoot32BitConstant(0, 0x3F4CCCCD, 0); // 0.8f
    list->SetComputeRootDescriptorTable(1, heap->GetGPUDescriptorHandleForHeapStart());
    list->Dispatch(2, 2, 1);
    // The dispatch's writes must finish before a copy reads them, and the texture must leave the
    // unordered access state to be a copy source.
    const CD3DX12_RESOURCE_BARRIER barriers[] = {
        CD3DX12_RESOURCE_BARRIER::UAV(texture.Get()),
        CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                             D3D12_RESOURCE_STATE_COPY_SOURCE),
    };
    list->ResourceBarrier(2, barriers);
    ExecuteAndWait();

    for (UINT mip = 0; mip < 4; ++mip)
    {
        const std::vector<std::uint8_t> texels = ReadSubresource(texture.Get(), mip);
        const UINT width = 16 >> mip;
        // Holds only if the rows come back without padding: 1024, 256, 64 and 16 bytes for mips 0
        // to 3.
        ASSERT_EQ(texels.size(), width * width * 4) << "mip " << mip;
        // Red is 0, 51, 102 or 153 by level, so a view bound to the wrong mip shows up as a wrong
        // colour.
        const std::uint8_t expected[4] = {static_cast<std::uint8_t>(51 * mip), 204, 0, 255};
        for (std::size_t i = 0; i < texels.size(); ++i)
        {
            ASSERT_EQ(texels[i], expected[i % 4]) << "mip " << mip << " byte " << i;
        }
    }
}

TEST_F(ComputeTest, PlacedResourcesAliasOneHeap)
{
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(64 * 1024);
    const D3D12_RESOURCE_DESC textureDesc =
        CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 1, 1);
    const D3D12_RESOURCE_DESC descs[] = {bufferDesc, textureDesc};
    const D3D12_RESOURCE_ALLOCATION_INFO bufferInfo = device->GetResourceAllocationInfo(0, 1, &bufferDesc);
    const D3D12_RESOURCE_ALLOCATION_INFO both = device->GetResourceAllocationInfo(0, 2, descs);
    // The allocation query has no HRESULT; it reports a bad description as a size of UINT64_MAX.
    ASSERT_NE(bufferInfo.SizeInBytes, UINT64_MAX);
    EXPECT_EQ(bufferInfo.Alignment % D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT, 0u);
    EXPECT_GE(both.SizeInBytes, bufferInfo.SizeInBytes);

    D3D12_HEAP_DESC heapDesc{};
    // Room for both resources one after the other, though everything below is placed at offset 0
    // so that it overlaps. With no heap flags set, buffers and textures may share the heap, which
    // takes resource heap tier 2.
    heapDesc.SizeInBytes = both.SizeInBytes;
    heapDesc.Properties = CD3DX12_HEAP_PROPERTIES(D3D12_HEAP_TYPE_DEFAULT);
    heapDesc.Alignment = both.Alignment;
    ComPtr<ID3D12Heap> heap;
    ASSERT_EQ(device->CreateHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
    ComPtr<ID3D12Resource> first;
    ComPtr<ID3D12Resource> second;
    ComPtr<ID3D12Resource> image;
    // Each resource starts in the state of its first use, so handing over the memory takes only
    // aliasing barriers and no transitions.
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
    // An offset equal to the heap's size leaves no room, so creation has to fail.
    EXPECT_EQ(device->CreatePlacedResource(heap.Get(), both.SizeInBytes, &bufferDesc,
                                           D3D12_RESOURCE_STATE_COMMON, nullptr, IID_PPV_ARGS(&outside)),
              E_INVALIDARG);

    // Written through the first buffer, read through the second after an aliasing barrier.
    std::vector<std::uint32_t> words(16 * 1024);
    // Words run from 0xABC00000 to 0xABC03FFF without repeating, so a shifted or partial copy is
    // noticed.
    std::iota(words.begin(), words.end(), 0xABC00000u);
    ComPtr<ID3D12Resource> upload = MakeUpload(words.data(), words.size() * 4);
    list->CopyResource(first.Get(), upload.Get());
    const CD3DX12_RESOURCE_BARRIER toSecond = CD3DX12_RESOURCE_BARRIER::Aliasing(first.Get(), second.Get());
    list->ResourceBarrier(1, &toSecond);
    const std::vector<std::uint8_t> bytes = ReadBuffer(second.Get());
    ASSERT_EQ(bytes.size(), words.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), words.data(), bytes.size()), 0);

    // Then the memory becomes a texture; what is copied into it reads back.
    const CD3DX12_RESOURCE_BARRIER toImage = CD3DX12_RESOURCE_BARRIER::Aliasing(second.Get(), image.Get());
    list->ResourceBarrier(1, &toImage);
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    // The byte counter wraps: byte 246 is 255 and byte 247 is 0.
    std::iota(texels.begin(), texels.end(), std::uint8_t{9});
    // A row is 16 * 4 = 64 bytes and the whole image 16 * 64 = 1024.
    const D3D12_SUBRESOURCE_DATA data{texels.data(), 64, 1024};
    // Sized by the helper because rows in the upload buffer are padded to the copy pitch of 256
    // bytes. The buffer has to live until the recorded copy has run on the GPU.
    ComPtr<ID3D12Resource> staging =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(image.Get(), 0, 1),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    // Returns 0 when nothing could be recorded.
    ASSERT_NE(UpdateSubresources(list.Get(), image.Get(), staging.Get(), 0, 0, 1, &data), 0u);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        image.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    EXPECT_EQ(ReadSubresource(image.Get(), 0), texels);
}

} // namespace
