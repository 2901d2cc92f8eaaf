/*
 * Serves upload memory by bumping an offset in the current page and switching pages when a request
 * does not fit. RequestPage reuses a page from availablePages before it creates one, and pagePool
 * keeps the pages alive, so pointers handed out earlier survive a switch. Reset may run only once
 * the GPU has finished reading, since later allocations overwrite the same bytes. Nothing here
 * locks, so concurrent callers need their own synchronization.
 */
#include "d3d12/UploadBuffer.h"

#include "d3d12/Device.h"
#include "d3d12/ThrowIfFailed.h"

#include <dxguids/dxguids.h>

#include <directx/d3dx12.h>

#include <new>

UploadBuffer::Page::Page(Device* device, size_t sizeInBytes) : device(device), pageSize(sizeInBytes)
{
    D3D12_HEAP_PROPERTIES heapProperties = {};
    heapProperties.Type = D3D12_HEAP_TYPE_UPLOAD;
    heapProperties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_UNKNOWN;
    heapProperties.MemoryPoolPreference = D3D12_MEMORY_POOL_UNKNOWN;
    heapProperties.CreationNodeMask = 1;
    heapProperties.VisibleNodeMask = 1;
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(sizeInBytes);
    // Direct3D 12 requires upload-heap resources to start in the generic read state and remain in
    // it.
    ThrowIfFailed(device->GetD3D12Device()->CreateCommittedResource(
        &heapProperties, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
        IID_PPV_ARGS(&d3d12Resource)));
    d3d12Resource->SetName(L"Upload Buffer (Page)");
    gpuPtr = d3d12Resource->GetGPUVirtualAddress();
    d3d12Resource->Map(0, nullptr, &cpuPtr);
}

UploadBuffer::Page::Page(void* cpuPtr, D3D12_GPU_VIRTUAL_ADDRESS gpuPtr, size_t sizeInBytes)
    : cpuPtr(cpuPtr), gpuPtr(gpuPtr), pageSize(sizeInBytes)
{
}

UploadBuffer::Page::~Page()
{
    // A page over outside memory has no resource, and its mapping is left to its owner.
    if (d3d12Resource)
    {
        d3d12Resource->Unmap(0, nullptr);
    }
}

bool UploadBuffer::Page::HasSpace(size_t sizeInBytes, size_t alignment) const
{
    // Must match the arithmetic in Allocate, or a page accepted here would throw there. At offset
    // 100, a request for 100 bytes aligned to 256 needs 256 + 256 = 512 bytes of page.
    return AlignUp(offset, alignment) + AlignUp(sizeInBytes, alignment) <= pageSize;
}

UploadBuffer::Allocation UploadBuffer::Page::Allocate(size_t sizeInBytes, size_t alignment)
{
    const size_t alignedSize = AlignUp(sizeInBytes, alignment);
    const size_t alignedOffset = AlignUp(offset, alignment);
    if (alignedOffset + alignedSize > pageSize)
    {
        throw std::bad_alloc();
    }
    offset = alignedOffset + alignedSize;
    return {static_cast<uint8_t*>(cpuPtr) + alignedOffset, gpuPtr + alignedOffset, d3d12Resource.Get(), alignedOffset};
}

void UploadBuffer::Page::Reset()
{
    offset = 0;
}

UploadBuffer::UploadBuffer(Device* device, size_t pageSize) : device(device), pageSize(pageSize) {}

UploadBuffer::~UploadBuffer()
{
    currentPage.reset();
}

std::shared_ptr<UploadBuffer::Page> UploadBuffer::CreatePage()
{
    return std::make_shared<Page>(device, pageSize);
}

UploadBuffer::Allocation UploadBuffer::Allocate(size_t sizeInBytes, size_t alignment)
{
    // Tests the unaligned size; a request that outgrows the page only after rounding up throws
    // from Page::Allocate instead.
    if (sizeInBytes > pageSize)
    {
        throw std::bad_alloc();
    }
    if (!currentPage || !currentPage->HasSpace(sizeInBytes, alignment))
    {
        // The rest of the old page stays unused until Reset.
        currentPage = RequestPage();
    }
    return currentPage->Allocate(sizeInBytes, alignment);
}

std::shared_ptr<UploadBuffer::Page> UploadBuffer::RequestPage()
{
    if (!availablePages.empty())
    {
        std::shared_ptr<Page> page = availablePages.front();
        availablePages.pop_front();
        return page;
    }
    std::shared_ptr<Page> page = CreatePage();
    pagePool.push_back(page);
    return page;
}

void UploadBuffer::Reset()
{
    currentPage.reset();
    // Copies the pointers, not the pages, so both deques refer to the same memory.
    availablePages = pagePool;
    for (const std::shared_ptr<Page>& page : availablePages)
    {
        page->Reset();
    }
}
