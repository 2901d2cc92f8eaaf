/*
 * Checks that buffer and texture copies made through the Direct3D 12 interface move the right
 * bytes, and that unusable resource requests are refused. The copy tests share one path: fill
 * upload memory or clear a depth texture, record copies on the fixture's command list, move what
 * is to be read to COPY_SOURCE, submit, and compare the bytes read back with the known input.
 * Recorded work takes effect only once the list is submitted, so contents are checked after
 * ExecuteAndWait, and the resources it refers to must live until then.
 */
#include "GpuTest.h"

#include "platform/d3d12vk/CommandAllocator.h"

#include <cstring>
#include <numeric>

namespace
{

using CopyTest = GpuTest;

// The words take two hops, upload to default heap and default heap to readback, because the CPU
// cannot map the middle buffer. Only the first hop uses regions; the second copies the whole
// resource.
TEST_F(CopyTest, BufferRoundTripThroughDefaultHeapKeepsEveryByteAndOffset)
{
    std::vector<std::uint32_t> words(1024);
    // Every word differs, from 0x01020304 up to 0x01020703, and so do the four bytes of the first
    // one, so a shifted copy or swapped bytes show as a mismatch.
    std::iota(words.begin(), words.end(), 0x01020304u);
    const UINT64 size = words.size() * 4;
    ComPtr<ID3D12Resource> upload = MakeUpload(words.data(), size);
    ComPtr<ID3D12Resource> gpu = MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, size, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12Resource> readback =
        MakeBuffer(D3D12_HEAP_TYPE_READBACK, size, D3D12_RESOURCE_STATE_COPY_DEST);

    EXPECT_NE(upload->GetGPUVirtualAddress(), 0u);
    EXPECT_NE(upload->GetGPUVirtualAddress(), gpu->GetGPUVirtualAddress());
    EXPECT_EQ(gpu->GetDesc().Width, size);

    // Two regions with offsets, swapped halves, so an ignored offset shows.
    list->CopyBufferRegion(gpu.Get(), size / 2, upload.Get(), 0, size / 2);
    list->CopyBufferRegion(gpu.Get(), 0, upload.Get(), size / 2, size / 2);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        gpu.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // The buffer just written by the region copies is the source of the next copy; the transition
    // makes that read wait for the finished writes.
    list->ResourceBarrier(1, &toSource);
    // CopyResource takes no offset or length and needs equal sizes, which holds because all three
    // buffers are 4096 bytes.
    list->CopyResource(readback.Get(), gpu.Get());
    ExecuteAndWait();

    void* mapped = nullptr;
    // Mapping has to follow ExecuteAndWait, or the memory would not hold the copy yet. ASSERT
    // leaves the test on failure, before the null pointer could be read.
    ASSERT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
    const auto* result = static_cast<const std::uint32_t*>(mapped);
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        // The shift is 512 words: result word 0 is input word 512, and result word 600 is input
        // word (600 + 512) % 1024 = 88.
        ASSERT_EQ(result[i], words[(i + words.size() / 2) % words.size()]) << "word " << i;
    }
    readback->Unmap(0, nullptr);
}

// The levels are 20 x 12, 10 x 6 and 5 x 3 texels, so their tight sizes are 960, 240 and 60 bytes.
// Each gets its own byte pattern and is compared on its own.
TEST_F(CopyTest, ThreeMipTextureUploadedWithUpdateSubresourcesReadsBackLevelByLevel)
{
    // 20 x 12 texels: rows of 80 bytes, so every level's footprint pads its rows.
    const UINT width = 20;
    const UINT height = 12;
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, width, height, 3,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ASSERT_EQ(texture->GetDesc().MipLevels, 3);

    std::vector<std::vector<std::uint8_t>> levels(3);
    D3D12_SUBRESOURCE_DATA data[3];
    for (UINT mip = 0; mip < 3; ++mip)
    {
        // A mip level never shrinks below one texel per side. These sizes stay above that, but the
        // clamp keeps the loop right if a side is made smaller.
        const UINT w = std::max(width >> mip, 1u);
        const UINT h = std::max(height >> mip, 1u);
        levels[mip].resize(w * h * 4);
        for (std::size_t i = 0; i < levels[mip].size(); ++i)
        {
            // A step of 7 runs through all 256 byte values before repeating, and the levels start
            // at 3, 104 and 205, so a shifted row or a swapped level is noticed.
            levels[mip][i] = static_cast<std::uint8_t>(i * 7 + mip * 101 + 3);
        }
        // The pitches describe the tight source rows, 80 bytes for level 0. Only pointers are
        // stored, so `levels` must stay unchanged until UpdateSubresources has read it.
        data[mip] = {levels[mip].data(), static_cast<LONG_PTR>(w * 4), static_cast<LONG_PTR>(w * h * 4)};
    }
    const UINT64 intermediateSize = GetRequiredIntermediateSize(texture.Get(), 0, 3);
    ASSERT_GT(intermediateSize, 0u);
    ComPtr<ID3D12Resource> intermediate =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, intermediateSize, D3D12_RESOURCE_STATE_GENERIC_READ);
    // UpdateSubresources writes the rows into the intermediate buffer at once but only records the
    // copies into the texture, so the buffer must outlive the submission. It returns 0 on failure,
    // which the check above keeps from matching.
    ASSERT_EQ(UpdateSubresources(list.Get(), texture.Get(), intermediate.Get(), 0, 0, 3, data),
              intermediateSize);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    ExecuteAndWait();

    for (UINT mip = 0; mip < 3; ++mip)
    {
        // The comparison with tightly packed levels works only because ReadSubresource returns
        // rows without their footprint padding.
        EXPECT_EQ(ReadSubresource(texture.Get(), mip), levels[mip]) << "mip " << mip;
    }
}

// The source is filled by a depth clear rather than an upload, so the expected value is the same
// in all 64 texels.
TEST_F(CopyTest, DepthTextureCopiesIntoAFloatTexture)
{
    // Direct3D 12 copies D32_FLOAT to R32_FLOAT (the shadow-map copy); Vulkan needs a detour.
    ComPtr<ID3D12Resource> depth =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, 8, 8, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ComPtr<ID3D12Resource> copy =
        MakeTexture(DXGI_FORMAT_R32_FLOAT, 8, 8, 1, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12DescriptorHeap> heap;
    const D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                              D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
    device->CreateDepthStencilView(depth.Get(), nullptr, heap->GetCPUDescriptorHandleForHeapStart());
    // 0.375 is 3/8, which a float holds exactly, so the test can compare with equality instead of
    // a tolerance.
    list->ClearDepthStencilView(heap->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH, 0.375f, 0,
                                0, nullptr);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyResource(copy.Get(), depth.Get());
    const CD3DX12_RESOURCE_BARRIER copied = CD3DX12_RESOURCE_BARRIER::Transition(
        copy.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &copied);
    ExecuteAndWait();

    const std::vector<std::uint8_t> texels = ReadSubresource(copy.Get(), 0);
    ASSERT_EQ(texels.size(), 8u * 8u * 4u);
    for (std::size_t i = 0; i < 64; ++i)
    {
        float value = 0.0f;
        std::memcpy(&value, texels.data() + i * 4, 4);
        ASSERT_EQ(value, 0.375f) << "texel " << i;
    }
}

// Follows the allocator's upload memory through three stages: grown by recording the copy, kept
// across the first submission, and released after several submissions that no longer need it.
TEST_F(CopyTest, StagingOfALargeCopyIsReleasedOnceItStaysUnused)
{
    // A 1024×1024 depth → float copy stages 4 MiB in the allocator's upload memory.
    constexpr UINT kSide = 1024;
    constexpr UINT64 kStaging = UINT64{kSide} * kSide * 4;
    ComPtr<ID3D12Resource> depth =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, kSide, kSide, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                    D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ComPtr<ID3D12Resource> copy = MakeTexture(DXGI_FORMAT_R32_FLOAT, kSide, kSide, 1,
                                              D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ComPtr<ID3D12DescriptorHeap> heap;
    const D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                              D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&heap)), S_OK);
    device->CreateDepthStencilView(depth.Get(), nullptr, heap->GetCPUDescriptorHandleForHeapStart());
    list->ClearDepthStencilView(heap->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH, 0.625f, 0,
                                0, nullptr);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        depth.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    list->CopyResource(copy.Get(), depth.Get());
    // The cast is unchecked and holds only while the fixture's allocator is an object of this
    // layer's class.
    const auto* layerAllocator = static_cast<const d3d12vk::CommandAllocator*>(allocator.Get());
    // The size is checked before the list is submitted, so the staging must already be taken while
    // the copy is recorded.
    EXPECT_GE(layerAllocator->UploadBytes(), kStaging);
    const CD3DX12_RESOURCE_BARRIER copied = CD3DX12_RESOURCE_BARRIER::Transition(
        copy.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &copied);
    ExecuteAndWait();
    // A reset alone keeps it: steady frames reuse their memory.
    EXPECT_GE(layerAllocator->UploadBytes(), kStaging);

    const std::vector<std::uint8_t> texels = ReadSubresource(copy.Get(), 0);
    ASSERT_EQ(texels.size(), kStaging);
    // Three samples stand for about a million texels: the first, number 524295 (row 512, column 7)
    // and the last, so a copy cut short is still seen.
    for (const std::size_t texel :
         {std::size_t{0}, std::size_t{kSide} * kSide / 2 + 7, std::size_t{kSide} * kSide - 1})
    {
        float value = 0.0f;
        std::memcpy(&value, texels.data() + texel * 4, 4);
        EXPECT_EQ(value, 0.625f) << "texel " << texel;
    }

    int resets = 0;
    // Each pass submits a list without new copies. The limit of 32 ends the loop if the memory is
    // never released, and the checks below then fail.
    while (layerAllocator->UploadBytes() >= kStaging && resets < 32)
    {
        ExecuteAndWait();
        ++resets;
    }
    EXPECT_LT(layerAllocator->UploadBytes(), kStaging);
    // One idle pass must not be enough to release the memory, and sixteen must be, so the allowed
    // range is 2 to 16.
    EXPECT_GT(resets, 1);
    EXPECT_LE(resets, 16);
}

TEST_F(CopyTest, BadResourceRequestsFailWithAnError)
{
    struct Case
    {
        const char* what;
        D3D12_HEAP_TYPE heap;
        D3D12_RESOURCE_DESC desc;
    };
    // Each entry has one reason to be refused. The second asks for depth-stencil use of a colour
    // format, and the last asks for 9 levels where a 4 x 4 texture has only three: 4, 2 and 1.
    const Case cases[] = {
        {"unsupported format", D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_YUY2, 4, 4)},
        {"typeless depth without a depth family", D3D12_HEAP_TYPE_DEFAULT,
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, 1, 0,
                                      D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)},
        {"zero-sized buffer", D3D12_HEAP_TYPE_UPLOAD, CD3DX12_RESOURCE_DESC::Buffer(0)},
        {"texture in an upload heap", D3D12_HEAP_TYPE_UPLOAD,
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 4, 4)},
        {"texture without texels", D3D12_HEAP_TYPE_DEFAULT,
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 0, 4)},
        {"too many mips", D3D12_HEAP_TYPE_DEFAULT,
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 4, 4, 1, 9)},
    };
    for (const Case& c : cases)
    {
        const CD3DX12_HEAP_PROPERTIES properties(c.heap);
        ComPtr<ID3D12Resource> resource;
        EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &c.desc,
                                                  D3D12_RESOURCE_STATE_COMMON, nullptr,
                                                  IID_PPV_ARGS(&resource)),
                  E_INVALIDARG)
            << c.what;
        // The pointer is new and null in each pass, so this shows that a refused request hands out
        // no object.
        EXPECT_EQ(resource, nullptr) << c.what;
    }
    ComPtr<ID3D12Resource> gpuOnly = MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, 64, D3D12_RESOURCE_STATE_COMMON);
    void* mapped = reinterpret_cast<void*>(1);
    // Memory in a default heap is not visible to the CPU. The placeholder pointer is never read,
    // and only the returned code is checked.
    EXPECT_EQ(gpuOnly->Map(0, nullptr, &mapped), E_INVALIDARG);
}

TEST_F(CopyTest, CopyableFootprintsMatchWhatTheDeviceCopies)
{
    // The device's answer must describe the layout its copies really use: a BC1 texture read back
    // through its own footprint returns the uploaded blocks.
    const UINT width = 8;
    const UINT height = 8;
    ComPtr<ID3D12Resource> texture = MakeTexture(DXGI_FORMAT_BC1_UNORM, width, height, 1,
                                                 D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    // BC1 packs 4 x 4 texels into 8 bytes, so 8 x 8 texels make 2 x 2 blocks, 32 bytes with the
    // values 40 to 71.
    std::vector<std::uint8_t> blocks(2 * 2 * 8);
    std::iota(blocks.begin(), blocks.end(), std::uint8_t{40});
    // Pitches count rows of blocks, not rows of texels: two blocks of 8 bytes give 16, and two
    // such rows give 32.
    const D3D12_SUBRESOURCE_DATA data{blocks.data(), 16, 32};
    ComPtr<ID3D12Resource> intermediate =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(texture.Get(), 0, 1),
                   D3D12_RESOURCE_STATE_GENERIC_READ);
    ASSERT_NE(UpdateSubresources(list.Get(), texture.Get(), intermediate.Get(), 0, 0, 1, &data), 0u);
    const CD3DX12_RESOURCE_BARRIER toSource = CD3DX12_RESOURCE_BARRIER::Transition(
        texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    ExecuteAndWait();
    EXPECT_EQ(ReadSubresource(texture.Get(), 0), blocks);
}

} // namespace
