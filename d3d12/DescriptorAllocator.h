#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class Device;
class DescriptorAllocatorPage;

// Long-lived CPU descriptors of one heap type, served from a growing pool of pages.
class DescriptorAllocator
{
public:
    virtual ~DescriptorAllocator();

    DescriptorAllocation Allocate(uint32_t numDescriptors = 1);
    void ReleaseStaleDescriptors();

    uint32_t GetNumDescriptorsPerHeap() const;
    size_t GetNumPages() const;
    // Descriptors not free for a new request: those allocated and those freed but still stale.
    uint32_t GetNumHandlesInUse() const;

protected:
    DescriptorAllocator(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type,
                        uint32_t numDescriptorsPerHeap = 256);

    // Where new pages come from; a page of numDescriptors descriptors of this allocator's type.
    virtual std::shared_ptr<DescriptorAllocatorPage> CreateAllocatorPage(uint32_t numDescriptors);

    Device* device;
    D3D12_DESCRIPTOR_HEAP_TYPE heapType;

private:
    uint32_t numDescriptorsPerHeap;
    std::vector<std::shared_ptr<DescriptorAllocatorPage>> heapPool;
    std::set<size_t> availableHeaps;
    mutable std::mutex allocationMutex;
};
