#pragma once

#include "platform/d3d12vk/DeviceChild.h"

#include <vulkan/vulkan.h>

#include <cstdint>

namespace d3d12vk
{

class VulkanDevice;

// Memory flags for a Direct3D 12 heap type: DEFAULT is device-local, UPLOAD host-visible and
// coherent (written through a persistent mapping), READBACK host-visible and preferably cached.
struct MemoryChoice
{
    VkMemoryPropertyFlags required;
    VkMemoryPropertyFlags preferred;
};
bool ChooseMemory(const D3D12_HEAP_PROPERTIES& properties, MemoryChoice& choice);

// One VkDeviceMemory with its persistent mapping when host-visible.
struct Allocation
{
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint64_t size = 0;
    std::uint32_t type = 0;
    void* mapped = nullptr;
    bool coherent = true;
};
HRESULT Allocate(VulkanDevice& vulkan, std::uint64_t size, std::uint32_t typeBits, const MemoryChoice& choice,
                 Allocation& allocation);
void Free(VulkanDevice& vulkan, Allocation& allocation);

// ID3D12Heap: a VkDeviceMemory that placed resources bind into, aliasing each other freely.
class Heap final : public DeviceChild<ID3D12Heap, ID3D12Heap, ID3D12Pageable, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, const D3D12_HEAP_DESC& desc, Heap** out);
    ~Heap() override;

    D3D12_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }

    const Allocation& Memory() const { return allocation; }

private:
    Heap(Device& device, const D3D12_HEAP_DESC& desc, const Allocation& allocation);

    D3D12_HEAP_DESC desc;
    Allocation allocation;
};

} // namespace d3d12vk
