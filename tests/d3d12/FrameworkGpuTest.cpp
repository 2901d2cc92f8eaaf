/*
 * Gives each GPU test its own device with validation switched on, and copies textures and buffers
 * back to the CPU for comparison. SetUp notes the validation error count before it makes the
 * device, and TearDown compares against it after the device is released. Both read functions take
 * the same path: create a read-back buffer, move the source to the copy state, record the copy,
 * execute, wait for the queue, then map. They block until the GPU has finished, so work submitted
 * earlier on the direct queue is included in what they return.
 */
#include "FrameworkGpuTest.h"

#include "platform/d3d12vk/LiveObjects.h"
#include "platform/d3d12vk/VulkanInstance.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

void FrameworkGpuTest::SetUp()
{
    // Both variables are set before Device::Create, so they are in place when the device is made.
    // The last argument decides about an existing value: 1 replaces it here, 0 keeps it below.
    setenv("SKYVALE_VK_VALIDATION", "1", 1);
    // With the synchronisation checks, whose hazards count as errors, unless other checks are asked for.
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
    // Relative shader names resolve against the run folder, as in the program.
    std::filesystem::current_path(SKYVALE_RUN_DIR);
    // The counter is not tied to one device, so errors from an earlier test may already be in it.
    // Only the difference counts.
    validationErrorsBefore = d3d12vk::VulkanInstance::ValidationErrorCount();
    // Stops before a device exists if something is already alive, so that an earlier test's leak
    // is not blamed on this one.
    ASSERT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
    device = Device::Create(nullptr);
}

void FrameworkGpuTest::TearDown()
{
    // The device goes first, or its own objects would be counted as leaks. A derived fixture has
    // to release the objects in its members before it calls this.
    device.reset();
    EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
    EXPECT_EQ(d3d12vk::VulkanInstance::ValidationErrorCount(), validationErrorsBefore)
        << "the Vulkan validation layer reported errors (see stderr)";
}

std::shared_ptr<Texture> FrameworkGpuTest::MakeTexture(DXGI_FORMAT format, uint32_t width, uint32_t height,
                                                       uint16_t mips, D3D12_RESOURCE_FLAGS flags)
{
    const D3D12_RESOURCE_DESC desc =
        CD3DX12_RESOURCE_DESC::Tex2D(format, width, height, 1, mips, 1, 0, flags);
    return device->CreateTexture(desc);
}

std::vector<uint8_t> FrameworkGpuTest::ReadSubresource(const Texture& texture, uint32_t subresource)
{
    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    const D3D12_RESOURCE_DESC desc = texture.GetD3D12ResourceDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = {};
    UINT numRows = 0;
    UINT64 rowSize = 0;
    UINT64 totalSize = 0;
    // In the buffer, rows start RowPitch bytes apart, a multiple of 256, while rowSize is the part
    // that holds pixels. A row of 4 RGBA8 pixels has 16 useful bytes in a pitch of 256. For
    // block-compressed formats numRows counts rows of blocks.
    d3d12Device->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &numRows, &rowSize, &totalSize);

    Microsoft::WRL::ComPtr<ID3D12Resource> readback;
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(totalSize);
    // D3D12 requires a resource in a read-back heap to be created as a copy destination.
    EXPECT_EQ(d3d12Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                                   D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                   IID_PPV_ARGS(&readback)),
              S_OK);

    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    commandList->TransitionBarrier(texture, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                   D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
    const CD3DX12_TEXTURE_COPY_LOCATION dst(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION src(texture.GetD3D12Resource().Get(), subresource);
    commandList->GetGraphicsCommandList()->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    // The copy was recorded on the underlying D3D12 list, so the texture is registered with the
    // wrapper by hand. The read-back buffer is held by its local pointer until Flush returns.
    commandList->TrackResource(texture);
    DirectQueue().ExecuteCommandList(commandList);
    // Mapping before the queue is idle could read bytes the copy has not written yet.
    DirectQueue().Flush();

    std::vector<uint8_t> pixels(static_cast<size_t>(rowSize) * numRows * footprint.Footprint.Depth);
    void* mapped = nullptr;
    EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
    // Depth slices follow each other at numRows * RowPitch, so one loop over the rows of all
    // slices drops the padding.
    for (UINT row = 0; row < numRows * footprint.Footprint.Depth; ++row)
    {
        std::memcpy(pixels.data() + row * rowSize,
                    static_cast<const uint8_t*>(mapped) + footprint.Offset +
                        row * footprint.Footprint.RowPitch,
                    static_cast<size_t>(rowSize));
    }
    readback->Unmap(0, nullptr);
    return pixels;
}

std::vector<uint8_t> FrameworkGpuTest::ReadBuffer(const Resource& buffer)
{
    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    // For a buffer, Width is the size in bytes.
    const UINT64 size = buffer.GetD3D12ResourceDesc().Width;
    Microsoft::WRL::ComPtr<ID3D12Resource> readback;
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(size);
    EXPECT_EQ(d3d12Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                                   D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                   IID_PPV_ARGS(&readback)),
              S_OK);
    std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
    commandList->TransitionBarrier(buffer, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                   D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
    commandList->GetGraphicsCommandList()->CopyBufferRegion(readback.Get(), 0,
                                                            buffer.GetD3D12Resource().Get(), 0, size);
    commandList->TrackResource(buffer);
    DirectQueue().ExecuteCommandList(commandList);
    DirectQueue().Flush();

    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    void* mapped = nullptr;
    EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
    // Buffers have no row pitch, so one copy takes everything.
    std::memcpy(bytes.data(), mapped, bytes.size());
    readback->Unmap(0, nullptr);
    return bytes;
}
