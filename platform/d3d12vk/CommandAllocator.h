#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/Memory.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace d3d12vk
{

// Host-visible memory a command list writes while recording (root constants, staging for
// copies Vulkan cannot do directly). Valid until the allocator is reset.
struct UploadSlice
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    std::uint8_t* data = nullptr;
};

// ID3D12CommandAllocator: the command pool, descriptor pools and upload ring of the lists
// recorded on it; Reset recycles all three at once. Descriptor pools start small and each new one
// doubles, so an allocator holds about what its lists record; ring chunks and pools that stay
// unused over several resets are released (a one-off large copy does not keep its staging).
class CommandAllocator final : public DeviceChild<ID3D12CommandAllocator, ID3D12CommandAllocator,
                                                  ID3D12Pageable, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator** out);
    ~CommandAllocator() override;

    HRESULT STDMETHODCALLTYPE Reset() override;

    D3D12_COMMAND_LIST_TYPE Type() const { return type; }
    VkCommandBuffer Acquire();
    void ListOpened() { ++openLists; }
    void ListClosed() { --openLists; }
    // The queue progress value that the last submission of a list recorded here signals: until the
    // queue's timeline reaches it, the GPU may still read the pool, the sets and the ring.
    void Submitted(VkSemaphore queueProgress, std::uint64_t value);
    HRESULT AllocateUpload(VkDeviceSize size, VkDeviceSize alignment, UploadSlice& slice);
    VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout);

    // What the allocator holds now, for measurements.
    VkDeviceSize UploadBytes() const;
    std::uint32_t DescriptorSetCapacity() const;

private:
    CommandAllocator(Device& device, D3D12_COMMAND_LIST_TYPE type, VkCommandPool pool);

    struct UploadChunk
    {
        VkBuffer buffer = VK_NULL_HANDLE;
        Allocation memory;
        VkDeviceSize size = 0;
        bool used = false;
        std::uint32_t idleResets = 0;
    };
    struct DescriptorPool
    {
        VkDescriptorPool pool = VK_NULL_HANDLE;
        std::uint32_t sets = 0;
        std::uint32_t allocated = 0; // sets taken since the last reset
        bool used = false;
        std::uint32_t idleResets = 0;
    };

    HRESULT MakeChunk(VkDeviceSize size);
    bool MakeDescriptorPool();
    void ReleaseIdle();

    D3D12_COMMAND_LIST_TYPE type;
    VkCommandPool pool;
    VkSemaphore lastQueue = VK_NULL_HANDLE;
    std::uint64_t lastValue = 0;
    std::vector<VkCommandBuffer> buffers;
    std::size_t buffersUsed = 0;
    int openLists = 0;
    std::vector<UploadChunk> chunks;
    std::size_t chunk = 0;
    VkDeviceSize chunkOffset = 0;
    std::vector<DescriptorPool> descriptorPools;
    std::size_t descriptorPool = 0;
};

} // namespace d3d12vk
