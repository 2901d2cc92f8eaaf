/*
 * Serves descriptor requests from a growing list of pages. availableHeaps holds the indices of
 * pages that have free descriptors; Allocate tries those in order and adds a page when none can
 * serve the request, while ReleaseStaleDescriptors puts refilled pages back. One mutex guards the
 * list, the indices and the page size, and it is taken before a page's own lock.
 */
#include "d3d12/DescriptorAllocator.h"

#include "d3d12/DescriptorAllocatorPage.h"

#include <algorithm>

namespace
{

class MakeAllocatorPage : public DescriptorAllocatorPage
{
public:
    MakeAllocatorPage(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t numDescriptors)
        : DescriptorAllocatorPage(device, type, numDescriptors)
    {
    }
};

} // namespace

DescriptorAllocator::DescriptorAllocator(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type,
                                         uint32_t numDescriptorsPerHeap)
    : device(device), heapType(type), numDescriptorsPerHeap(numDescriptorsPerHeap)
{
}

DescriptorAllocator::~DescriptorAllocator() = default;

std::shared_ptr<DescriptorAllocatorPage> DescriptorAllocator::CreateAllocatorPage(uint32_t numDescriptors)
{
    // The page has to be owned by a shared_ptr, because its Allocate calls shared_from_this.
    return std::make_shared<MakeAllocatorPage>(device, heapType, numDescriptors);
}

uint32_t DescriptorAllocator::GetNumDescriptorsPerHeap() const
{
    std::lock_guard lock(allocationMutex);
    return numDescriptorsPerHeap;
}

size_t DescriptorAllocator::GetNumPages() const
{
    std::lock_guard lock(allocationMutex);
    return heapPool.size();
}

uint32_t DescriptorAllocator::GetNumHandlesInUse() const
{
    std::lock_guard lock(allocationMutex);
    uint32_t inUse = 0;
    for (const auto& page : heapPool)
    {
        inUse += page->NumHandles() - page->NumFreeHandles();
    }
    return inUse;
}

DescriptorAllocation DescriptorAllocator::Allocate(uint32_t numDescriptors)
{
    std::lock_guard lock(allocationMutex);

    DescriptorAllocation allocation;
    for (auto it = availableHeaps.begin(); it != availableHeaps.end();)
    {
        DescriptorAllocatorPage& page = *heapPool[*it];
        allocation = page.Allocate(numDescriptors);
        // A full page leaves the set, but one that is merely too fragmented for this request stays
        // for smaller ones.
        it = page.NumFreeHandles() == 0 ? availableHeaps.erase(it) : std::next(it);
        if (!allocation.IsNull())
        {
            return allocation;
        }
    }

    // Raising the page size makes the new page large enough, and later pages keep it: after a
    // request for 300 with 256 per page, new pages hold at least 300.
    numDescriptorsPerHeap = std::max(numDescriptorsPerHeap, numDescriptors);
    std::shared_ptr<DescriptorAllocatorPage> newPage = CreateAllocatorPage(numDescriptorsPerHeap);
    heapPool.push_back(newPage);
    availableHeaps.insert(heapPool.size() - 1);
    allocation = newPage->Allocate(numDescriptors);
    if (newPage->NumFreeHandles() == 0)
    {
        availableHeaps.erase(heapPool.size() - 1);
    }
    return allocation;
}

void DescriptorAllocator::ReleaseStaleDescriptors()
{
    std::lock_guard lock(allocationMutex);
    for (size_t i = 0; i < heapPool.size(); ++i)
    {
        heapPool[i]->ReleaseStaleDescriptors();
        if (heapPool[i]->NumFreeHandles() > 0)
        {
            // Inserting an index that is already in the set changes nothing.
            availableHeaps.insert(i);
        }
    }
}
