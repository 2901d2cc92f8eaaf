/*
 * Hands out runs of descriptors using two linked indexes over the same free blocks, one by offset
 * for merging and one by size for finding the smallest fit. Allocate cuts a run from the smallest
 * block that holds it; Free only queues the run, and ReleaseStaleDescriptors later passes it to
 * FreeBlock, which joins it with free neighbours. numFreeHandles leaves out queued runs, and the
 * page mutex guards the lists, the queue and the count.
 */
#include "d3d12/DescriptorAllocatorPage.h"

#include "d3d12/Device.h"
#include "d3d12/ThrowIfFailed.h"

#include <dxguids/dxguids.h>

#include <iterator>

DescriptorAllocatorPage::DescriptorAllocatorPage(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type,
                                                 uint32_t numDescriptors)
    : device(device), heapType(type), baseDescriptor{0}, descriptorHandleIncrementSize(0),
      numDescriptorsInHeap(numDescriptors), numFreeHandles(numDescriptors)
{
    ID3D12Device5* d3d12Device = device->GetD3D12Device();

    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {};
    heapDesc.Type = type;
    heapDesc.NumDescriptors = numDescriptors;
    heapDesc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    heapDesc.NodeMask = 0;
    ThrowIfFailed(d3d12Device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&d3d12DescriptorHeap)));

    baseDescriptor = d3d12DescriptorHeap->GetCPUDescriptorHandleForHeapStart();
    descriptorHandleIncrementSize = d3d12Device->GetDescriptorHandleIncrementSize(type);
    AddNewBlock(0, numDescriptors);
}

DescriptorAllocatorPage::DescriptorAllocatorPage(D3D12_DESCRIPTOR_HEAP_TYPE type,
                                                 D3D12_CPU_DESCRIPTOR_HANDLE baseDescriptor,
                                                 uint32_t descriptorHandleIncrementSize,
                                                 uint32_t numDescriptors)
    : heapType(type), baseDescriptor(baseDescriptor),
      descriptorHandleIncrementSize(descriptorHandleIncrementSize), numDescriptorsInHeap(numDescriptors),
      numFreeHandles(numDescriptors)
{
    AddNewBlock(0, numDescriptors);
}

uint32_t DescriptorAllocatorPage::NumFreeHandles() const
{
    std::lock_guard lock(allocationMutex);
    return numFreeHandles;
}

void DescriptorAllocatorPage::AddNewBlock(uint32_t offset, uint32_t numDescriptors)
{
    // The two entries refer to each other, so the offset entry goes in first with an empty
    // iterator, which is filled once the size entry exists.
    const auto offsetIt = freeListByOffset.emplace(offset, FreeBlockInfo{numDescriptors, {}}).first;
    // multimap::emplace places a new key after its equals, so equal sizes keep insertion order.
    offsetIt->second.freeListBySizeIt = freeListBySize.emplace(numDescriptors, offsetIt);
}

DescriptorAllocation DescriptorAllocatorPage::Allocate(uint32_t numDescriptors)
{
    std::lock_guard lock(allocationMutex);
    if (numDescriptors > numFreeHandles)
    {
        return {};
    }
    // Enough free descriptors in total does not mean that one block is large enough.
    const auto smallestBlockIt = freeListBySize.lower_bound(numDescriptors);
    if (smallestBlockIt == freeListBySize.end())
    {
        return {};
    }

    // Copied out because the erases below destroy the entries these values come from.
    const uint32_t blockSize = smallestBlockIt->first;
    const auto offsetIt = smallestBlockIt->second;
    const uint32_t offset = offsetIt->first;
    freeListBySize.erase(smallestBlockIt);
    freeListByOffset.erase(offsetIt);

    if (blockSize > numDescriptors)
    {
        // The run comes from the front and the rest goes back: taking 10 from a block of 256 at
        // offset 0 leaves 246 at offset 10.
        AddNewBlock(offset + numDescriptors, blockSize - numDescriptors);
    }
    numFreeHandles -= numDescriptors;

    const D3D12_CPU_DESCRIPTOR_HANDLE handle = {baseDescriptor.ptr +
                                                static_cast<SIZE_T>(offset) * descriptorHandleIncrementSize};
    return DescriptorAllocation(handle, numDescriptors, descriptorHandleIncrementSize, shared_from_this());
}

void DescriptorAllocatorPage::Free(DescriptorAllocation&& descriptorHandle)
{
    if (descriptorHandle.IsNull())
    {
        return;
    }
    // Turns the address back into an index: with an increment of 32, a handle 320 bytes past the
    // base gives offset 10.
    const uint32_t offset = static_cast<uint32_t>(
        (descriptorHandle.GetDescriptorHandle().ptr - baseDescriptor.ptr) / descriptorHandleIncrementSize);
    {
        std::lock_guard lock(allocationMutex);
        staleDescriptors.push({offset, descriptorHandle.GetNumHandles()});
    }
    descriptorHandle.Clear();
}

void DescriptorAllocatorPage::ReleaseStaleDescriptors()
{
    // Nothing here checks GPU progress, so the caller must pick a moment when no frame still uses
    // the queued runs.
    std::lock_guard lock(allocationMutex);
    while (!staleDescriptors.empty())
    {
        const StaleDescriptorInfo stale = staleDescriptors.front();
        staleDescriptors.pop();
        FreeBlock(stale.offset, stale.size);
    }
}

void DescriptorAllocatorPage::FreeBlock(uint32_t offset, uint32_t numDescriptors)
{
    // This is the first free block after the run; the block before it is the only other one that
    // can touch the run.
    const auto nextBlockIt = freeListByOffset.upper_bound(offset);
    numFreeHandles += numDescriptors;

    uint32_t rangeOffset = offset;
    uint32_t rangeSize = numDescriptors;
    if (nextBlockIt != freeListByOffset.begin())
    {
        const auto prevBlockIt = std::prev(nextBlockIt);
        if (prevBlockIt->first + prevBlockIt->second.size == offset)
        {
            rangeOffset = prevBlockIt->first;
            rangeSize += prevBlockIt->second.size;
            freeListBySize.erase(prevBlockIt->second.freeListBySizeIt);
            // Erasing from a map leaves iterators to other entries valid, so nextBlockIt can still
            // be used below.
            freeListByOffset.erase(prevBlockIt);
        }
    }
    if (nextBlockIt != freeListByOffset.end() && offset + numDescriptors == nextBlockIt->first)
    {
        rangeSize += nextBlockIt->second.size;
        freeListBySize.erase(nextBlockIt->second.freeListBySizeIt);
        freeListByOffset.erase(nextBlockIt);
    }
    // Freeing 10 at offset 10 between free blocks 0 to 9 and 20 to 29 ends as one block of 30 at
    // offset 0.
    AddNewBlock(rangeOffset, rangeSize);
}
