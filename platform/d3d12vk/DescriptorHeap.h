#pragma once

#include "platform/d3d12vk/Descriptor.h"
#include "platform/d3d12vk/DeviceChild.h"

#include <memory>

namespace d3d12vk
{

// ID3D12DescriptorHeap: an array of Descriptor entries. A CPU handle is an entry's address and,
// in a shader-visible heap, so is the GPU handle: the layer resolves either to the entry itself.
class DescriptorHeap final : public DeviceChild<ID3D12DescriptorHeap, ID3D12DescriptorHeap, ID3D12Pageable,
                                                ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, DescriptorHeap** out);

    D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return desc; }
    D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart() override;
    D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart() override;

    static Descriptor* FromCpu(D3D12_CPU_DESCRIPTOR_HANDLE handle)
    {
        return reinterpret_cast<Descriptor*>(handle.ptr);
    }
    static const Descriptor* FromGpu(D3D12_GPU_DESCRIPTOR_HANDLE handle)
    {
        return reinterpret_cast<const Descriptor*>(handle.ptr);
    }

private:
    DescriptorHeap(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc);

    D3D12_DESCRIPTOR_HEAP_DESC desc;
    std::unique_ptr<Descriptor[]> entries;
};

} // namespace d3d12vk
