#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>

class DescriptorAllocatorPage;

// A contiguous run of CPU descriptors from one allocator page. Going out of scope hands the run
// back to its page, which keeps it stale until the frames that may still use it are done.
class DescriptorAllocation
{
public:
    DescriptorAllocation();
    DescriptorAllocation(D3D12_CPU_DESCRIPTOR_HANDLE descriptor, uint32_t numHandles, uint32_t descriptorSize,
                         std::shared_ptr<DescriptorAllocatorPage> page);
    ~DescriptorAllocation();

    DescriptorAllocation(const DescriptorAllocation&) = delete;
    DescriptorAllocation& operator=(const DescriptorAllocation&) = delete;
    DescriptorAllocation(DescriptorAllocation&& other) noexcept;
    DescriptorAllocation& operator=(DescriptorAllocation&& other) noexcept;

    bool IsNull() const { return descriptor.ptr == 0; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetDescriptorHandle(uint32_t offset = 0) const;
    uint32_t GetNumHandles() const { return numHandles; }
    std::shared_ptr<DescriptorAllocatorPage> GetDescriptorAllocatorPage() const { return page; }

private:
    friend class DescriptorAllocatorPage;

    void Free();
    // Forgets the run without returning it; the page calls this once it has taken the run back.
    void Clear();

    D3D12_CPU_DESCRIPTOR_HANDLE descriptor;
    uint32_t numHandles;
    uint32_t descriptorSize;
    std::shared_ptr<DescriptorAllocatorPage> page;
};
