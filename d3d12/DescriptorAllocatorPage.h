#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <queue>

class Device;

// One non-shader-visible descriptor heap, carved up with a best-fit free list that merges
// neighbouring free blocks. Freed runs stay stale until ReleaseStaleDescriptors, because frames
// still in flight may refer to them.
class DescriptorAllocatorPage : public std::enable_shared_from_this<DescriptorAllocatorPage>
{
public:
    virtual ~DescriptorAllocatorPage() = default;

    D3D12_DESCRIPTOR_HEAP_TYPE GetHeapType() const { return heapType; }
    uint32_t NumFreeHandles() const;
    uint32_t NumHandles() const { return numDescriptorsInHeap; }
    DescriptorAllocation Allocate(uint32_t numDescriptors);
    void Free(DescriptorAllocation&& descriptorHandle);
    void ReleaseStaleDescriptors();

protected:
    DescriptorAllocatorPage(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t numDescriptors);
    // A page over descriptor memory whose heap is owned elsewhere (or by nobody): the bookkeeping
    // is the same, only the handles' origin differs.
    DescriptorAllocatorPage(D3D12_DESCRIPTOR_HEAP_TYPE type, D3D12_CPU_DESCRIPTOR_HANDLE baseDescriptor,
                            uint32_t descriptorHandleIncrementSize, uint32_t numDescriptors);

private:
    struct FreeBlockInfo;
    using FreeListByOffset = std::map<uint32_t, FreeBlockInfo>;
    using FreeListBySize = std::multimap<uint32_t, FreeListByOffset::iterator>;

    struct FreeBlockInfo
    {
        uint32_t size;
        FreeListBySize::iterator freeListBySizeIt;
    };

    struct StaleDescriptorInfo
    {
        uint32_t offset;
        uint32_t size;
    };

    void AddNewBlock(uint32_t offset, uint32_t numDescriptors);
    void FreeBlock(uint32_t offset, uint32_t numDescriptors);

    Device* device = nullptr;
    FreeListByOffset freeListByOffset;
    FreeListBySize freeListBySize;
    std::queue<StaleDescriptorInfo> staleDescriptors;
    Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> d3d12DescriptorHeap;
    D3D12_DESCRIPTOR_HEAP_TYPE heapType;
    D3D12_CPU_DESCRIPTOR_HANDLE baseDescriptor;
    uint32_t descriptorHandleIncrementSize;
    uint32_t numDescriptorsInHeap;
    uint32_t numFreeHandles;
    mutable std::mutex allocationMutex;
};
