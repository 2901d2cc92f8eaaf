/*
 * Turns a Direct3D 12 heap description into Vulkan device memory. ChooseMemory maps the heap
 * properties to required and preferred property flags; Allocate picks a memory type from them,
 * allocates, and maps the memory if the host can see it. Heap::Make runs the two in that order and
 * hands the Allocation to a new Heap, whose destructor gives it back through Free.
 */
#include "platform/d3d12vk/Memory.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"

namespace d3d12vk
{

// On false `choice` is left as it came in, so test the result before reading it.
bool ChooseMemory(const D3D12_HEAP_PROPERTIES& properties, MemoryChoice& choice)
{
    const VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    switch (properties.Type)
    {
    case D3D12_HEAP_TYPE_DEFAULT:
        // Nothing is required, so any memory type the mask allows will do; device-local is just
        // the preference.
        choice = {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
        return true;
    case D3D12_HEAP_TYPE_UPLOAD:
        choice = {visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                  visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
        return true;
    case D3D12_HEAP_TYPE_READBACK:
        // Cached and coherent are wishes, so the type found may lack either. Allocation::coherent
        // records whether CPU reads need vkInvalidateMappedMemoryRanges first.
        choice = {visible,
                  visible | VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
        return true;
    case D3D12_HEAP_TYPE_CUSTOM:
        switch (properties.CPUPageProperty)
        {
        case D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE:
            choice = {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
            return true;
        case D3D12_CPU_PAGE_PROPERTY_WRITE_COMBINE:
            choice = {visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                      visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
            return true;
        case D3D12_CPU_PAGE_PROPERTY_WRITE_BACK:
            choice = {visible, visible | VK_MEMORY_PROPERTY_HOST_CACHED_BIT};
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

HRESULT Allocate(VulkanDevice& vulkan, std::uint64_t size, std::uint32_t typeBits, const MemoryChoice& choice,
                 Allocation& allocation)
{
    const std::uint32_t type = vulkan.FindMemoryType(typeBits, choice.required, choice.preferred);
    if (type == UINT32_MAX)
    {
        return Fail(E_INVALIDARG, "no Vulkan memory type fits the heap type");
    }
    VkMemoryAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    const VkResult result = vkAllocateMemory(vulkan.Handle(), &info, nullptr, &allocation.memory);
    if (result != VK_SUCCESS)
    {
        return Fail(ToHresult(result), "allocating %llu bytes of GPU memory failed (%d)",
                    static_cast<unsigned long long>(size), result);
    }
    allocation.size = size;
    allocation.type = type;
    const VkMemoryPropertyFlags flags = vulkan.MemoryTypeFlags(type);
    allocation.coherent = (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    if (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)
    {
        // The mapping lasts as long as the memory: vkFreeMemory unmaps implicitly, which is why
        // Free has no unmap call.
        vkMapMemory(vulkan.Handle(), allocation.memory, 0, VK_WHOLE_SIZE, 0, &allocation.mapped);
    }
    return S_OK;
}

void Free(VulkanDevice& vulkan, Allocation& allocation)
{
    if (allocation.memory != VK_NULL_HANDLE)
    {
        vkFreeMemory(vulkan.Handle(), allocation.memory, nullptr);
    }
    // Clears the handle and the stale mapped pointer, so a second Free on the same Allocation does
    // nothing.
    allocation = {};
}

HRESULT Heap::Make(Device& device, const D3D12_HEAP_DESC& desc, Heap** out)
{
    MemoryChoice choice;
    if (desc.SizeInBytes == 0 || !ChooseMemory(desc.Properties, choice))
    {
        return Fail(E_INVALIDARG, "CreateHeap: size %llu or heap type %d is not valid",
                    static_cast<unsigned long long>(desc.SizeInBytes), desc.Properties.Type);
    }
    Allocation allocation;
    // No resource narrows the choice here: the mask UINT32_MAX lets every memory type compete on
    // its flags alone.
    const HRESULT result = Allocate(device.Vulkan(), desc.SizeInBytes, UINT32_MAX, choice, allocation);
    if (FAILED(result))
    {
        return result;
    }
    *out = new Heap(device, desc, allocation);
    return S_OK;
}

// Allocation has no destructor, so the member copy becomes the owner and Make's local one simply
// goes out of scope.
Heap::Heap(Device& device, const D3D12_HEAP_DESC& desc, const Allocation& allocation)
    : DeviceChild("ID3D12Heap", &device), desc(desc), allocation(allocation)
{
}

Heap::~Heap()
{
    Free(Owner().Vulkan(), allocation);
}

} // namespace d3d12vk
