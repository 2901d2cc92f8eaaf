/*
 * Creates descriptor heaps and hands out their start addresses as handles. Make checks the
 * description, the constructor allocates the array with every entry in its default Empty state,
 * and both handle getters return the address of its first entry. Handles therefore stay valid only
 * as long as the heap lives.
 */
#include "platform/d3d12vk/DescriptorHeap.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"

namespace d3d12vk
{

HRESULT DescriptorHeap::Make(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, DescriptorHeap** out)
{
    if (desc.NumDescriptors == 0 || desc.Type >= D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES)
    {
        return Fail(E_INVALIDARG, "CreateDescriptorHeap: %u descriptors of heap type %d", desc.NumDescriptors,
                    desc.Type);
    }
    const bool visibleAllowed = desc.Type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV ||
                                desc.Type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    // Only view and sampler heaps can be bound to shaders.
    if ((desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) && !visibleAllowed)
    {
        return Fail(E_INVALIDARG, "CreateDescriptorHeap: RTV and DSV heaps cannot be shader-visible");
    }
    *out = new DescriptorHeap(device, desc);
    return S_OK;
}

DescriptorHeap::DescriptorHeap(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc)
    : DeviceChild("ID3D12DescriptorHeap", &device), desc(desc),
      entries(std::make_unique<Descriptor[]>(desc.NumDescriptors))
{
}

D3D12_CPU_DESCRIPTOR_HANDLE DescriptorHeap::GetCPUDescriptorHandleForHeapStart()
{
    return {reinterpret_cast<SIZE_T>(entries.get())};
}

D3D12_GPU_DESCRIPTOR_HANDLE DescriptorHeap::GetGPUDescriptorHandleForHeapStart()
{
    if (!(desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE))
    {
        // A zero GPU handle marks a heap that shaders cannot see.
        return {0};
    }
    return {reinterpret_cast<UINT64>(entries.get())};
}

} // namespace d3d12vk
