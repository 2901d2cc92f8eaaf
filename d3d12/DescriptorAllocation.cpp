/*
 * Owns a run of CPU descriptors taken from a page and gives it back when destroyed or overwritten.
 * Moving hands the run over and zeroes the source, so that one object at a time is responsible for
 * returning it.
 */
#include "d3d12/DescriptorAllocation.h"

#include "d3d12/DescriptorAllocatorPage.h"

DescriptorAllocation::DescriptorAllocation() : descriptor{0}, numHandles(0), descriptorSize(0) {}

DescriptorAllocation::DescriptorAllocation(D3D12_CPU_DESCRIPTOR_HANDLE descriptor, uint32_t numHandles,
                                           uint32_t descriptorSize,
                                           std::shared_ptr<DescriptorAllocatorPage> page)
    : descriptor(descriptor), numHandles(numHandles), descriptorSize(descriptorSize), page(std::move(page))
{
}

DescriptorAllocation::~DescriptorAllocation()
{
    Free();
}

DescriptorAllocation::DescriptorAllocation(DescriptorAllocation&& other) noexcept
    : descriptor(other.descriptor), numHandles(other.numHandles), descriptorSize(other.descriptorSize),
      page(std::move(other.page))
{
    other.descriptor.ptr = 0;
    other.numHandles = 0;
    other.descriptorSize = 0;
}

DescriptorAllocation& DescriptorAllocation::operator=(DescriptorAllocation&& other) noexcept
{
    if (this != &other)
    {
        // The run held so far goes back first, as the next lines overwrite its only record here.
        Free();
        descriptor = other.descriptor;
        numHandles = other.numHandles;
        descriptorSize = other.descriptorSize;
        page = std::move(other.page);
        other.descriptor.ptr = 0;
        other.numHandles = 0;
        other.descriptorSize = 0;
    }
    return *this;
}

D3D12_CPU_DESCRIPTOR_HANDLE DescriptorAllocation::GetDescriptorHandle(uint32_t offset) const
{
    // With descriptorSize 32 and offset 3 the result is 96 bytes past the start. The caller keeps
    // offset below numHandles.
    return {descriptor.ptr + static_cast<SIZE_T>(offset) * descriptorSize};
}

void DescriptorAllocation::Free()
{
    if (!IsNull() && page)
    {
        // Keep the page alive across its own Free even when this was its last owner.
        const std::shared_ptr<DescriptorAllocatorPage> owner = page;
        owner->Free(std::move(*this));
    }
}

// Forgets the run without telling the page, so a run still owned has to be freed or handed over
// first.
void DescriptorAllocation::Clear()
{
    descriptor.ptr = 0;
    numHandles = 0;
    descriptorSize = 0;
    page.reset();
}
