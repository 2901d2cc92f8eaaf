#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class Device;

// (value + alignment - 1) with the bits of (alignment - 1) cleared. For alignments that are not
// powers of two the result is still never below the value, so allocations never overlap.
constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Linear allocator of per-list upload memory: fixed-size pages of the upload heap, mapped for
// their whole life; allocating bumps an offset, Reset makes every page reusable at once.
class UploadBuffer
{
public:
    struct Allocation
    {
        void* CPU;
        D3D12_GPU_VIRTUAL_ADDRESS GPU;
    };

    class Page
    {
    public:
        // A committed upload-heap buffer of sizeInBytes, mapped at once.
        Page(Device* device, size_t sizeInBytes);
        // Memory that is already mapped and owned elsewhere.
        Page(void* cpuPtr, D3D12_GPU_VIRTUAL_ADDRESS gpuPtr, size_t sizeInBytes);
        virtual ~Page();
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;

        bool HasSpace(size_t sizeInBytes, size_t alignment) const;
        // Throws std::bad_alloc when the request does not fit in the rest of the page.
        Allocation Allocate(size_t sizeInBytes, size_t alignment);
        void Reset();

    private:
        Device* device = nullptr;
        Microsoft::WRL::ComPtr<ID3D12Resource> d3d12Resource;
        void* cpuPtr = nullptr;
        D3D12_GPU_VIRTUAL_ADDRESS gpuPtr = 0;
        size_t pageSize;
        size_t offset = 0;
    };

    virtual ~UploadBuffer();

    size_t GetPageSize() const { return pageSize; }
    // Throws std::bad_alloc for a request larger than a page: one allocation never spans pages.
    Allocation Allocate(size_t sizeInBytes, size_t alignment);
    void Reset();

    // Pages created so far; the pool only grows.
    size_t GetNumPages() const { return pagePool.size(); }

protected:
    explicit UploadBuffer(Device* device, size_t pageSize = 2 * 1024 * 1024);

    virtual std::shared_ptr<Page> CreatePage();

    Device* device;

private:
    std::shared_ptr<Page> RequestPage();

    std::deque<std::shared_ptr<Page>> pagePool;
    std::deque<std::shared_ptr<Page>> availablePages;
    std::shared_ptr<Page> currentPage;
    size_t pageSize;
};
