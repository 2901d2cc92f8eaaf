#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>

class Device;

// The smallest multiple of `alignment` that is not below `value`, for any alignment (structured
// buffer elements of 12, 80 or 112 bytes are not powers of two); 0 counts as no alignment.
constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// The smallest alignment that satisfies both: an offset that is a multiple of each (their least
// common multiple; 0 counts as 1).
constexpr size_t CombineAlignments(size_t first, size_t second)
{
    return std::lcm(std::max<size_t>(first, 1), std::max<size_t>(second, 1));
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
        // The page's buffer and the allocation's offset in it, for copies out of the upload memory; no
        // buffer for a page over memory owned elsewhere.
        ID3D12Resource* Resource = nullptr;
        size_t Offset = 0;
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
