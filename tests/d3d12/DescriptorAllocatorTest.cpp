/*
 * Checks how runs of descriptors are handed out, given back and merged, over made-up handles so
 * that no D3D12 device is needed. A run is given back by assigning an empty allocation over it or
 * by letting it go out of scope, but its handles stay in use until ReleaseStaleDescriptors returns
 * them to the free blocks. The page tests drive one page directly. The allocator tests override
 * page creation to see when a new page is made and when an existing one serves.
 */
#include "d3d12/DescriptorAllocator.h"
#include "d3d12/DescriptorAllocatorPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Not zero, so that the handle at offset 0 still differs from a null handle.
constexpr SIZE_T kBase = 0x10000;
constexpr uint32_t kIncrement = 32;

// Pages over made-up handles: the free lists never look behind the handles.
class TestPage : public DescriptorAllocatorPage
{
public:
    explicit TestPage(uint32_t numDescriptors, SIZE_T pageBase = kBase)
        : DescriptorAllocatorPage(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, {pageBase}, kIncrement,
                                  numDescriptors)
    {
    }
};

// Turns a handle back into its index in the page: 0x100A0 with the default base gives 0xA0 / 32 =
// 5. The base must be that of the allocation's own page.
uint32_t OffsetOf(const DescriptorAllocation& allocation, SIZE_T pageBase = kBase)
{
    return static_cast<uint32_t>((allocation.GetDescriptorHandle().ptr - pageBase) / kIncrement);
}

class TestAllocator : public DescriptorAllocator
{
public:
    TestAllocator() : DescriptorAllocator(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV) {}

    // The size of each page made, in order of creation.
    std::vector<uint32_t> pageSizes;

protected:
    // The size is recorded before the base is worked out, so the first page starts at 0x110000 and
    // the second at 0x210000.
    std::shared_ptr<DescriptorAllocatorPage> CreateAllocatorPage(uint32_t numDescriptors) override
    {
        pageSizes.push_back(numDescriptors);
        // Pages far apart so that handles tell which page they came from.
        return std::make_shared<TestPage>(numDescriptors, kBase + pageSizes.size() * 0x100000);
    }
};

TEST(DescriptorAllocatorPage, BestFitOffsetsAndMergingWithTheFreeTail)
{
    auto page = std::make_shared<TestPage>(256);
    // The runs lie side by side at 0 to 2, 3 to 4 and 5 to 7, which leaves 256 - 8 = 248 free.
    DescriptorAllocation first = page->Allocate(3);
    DescriptorAllocation second = page->Allocate(2);
    DescriptorAllocation third = page->Allocate(3);
    EXPECT_EQ(OffsetOf(first), 0u);
    EXPECT_EQ(OffsetOf(second), 3u);
    EXPECT_EQ(OffsetOf(third), 5u);
    EXPECT_EQ(page->NumFreeHandles(), 248u);

    first = DescriptorAllocation();
    third = DescriptorAllocation();
    page->ReleaseStaleDescriptors();
    EXPECT_EQ(page->NumFreeHandles(), 254u);

    // Two blocks are left: {0: 3} and {5: 251}. Best fit serves 3 from the first, then the
    // whole 251 from the merged tail, and nothing more fits.
    DescriptorAllocation bestFit = page->Allocate(3);
    EXPECT_EQ(OffsetOf(bestFit), 0u);
    // Succeeds only if the freed run at 5 to 7 has merged with the tail of 248 behind it: 3 + 248
    // = 251.
    DescriptorAllocation tail = page->Allocate(251);
    ASSERT_FALSE(tail.IsNull());
    EXPECT_EQ(OffsetOf(tail), 5u);
    EXPECT_TRUE(page->Allocate(1).IsNull());
}

TEST(DescriptorAllocatorPage, FreeingEverythingRestoresOneBlock)
{
    auto page = std::make_shared<TestPage>(256);
    {
        std::vector<DescriptorAllocation> allocations;
        // The runs start at 0, 5, 6, 13 and 15, and the free tail at 24. Freeing the second and
        // fourth leaves holes between live neighbours.
        for (uint32_t size : {5u, 1u, 7u, 2u, 9u})
        {
            allocations.push_back(page->Allocate(size));
        }
        // Free out of order so that merges happen on both sides.
        allocations[1] = DescriptorAllocation();
        allocations[3] = DescriptorAllocation();
        page->ReleaseStaleDescriptors();
    }
    // The remaining runs were freed at the end of the scope; returning them closes the gaps around
    // the two holes.
    page->ReleaseStaleDescriptors();
    EXPECT_EQ(page->NumFreeHandles(), 256u);
    // The free count would also be 256 with the space in pieces. Only a request for the whole page
    // proves that it is one block.
    DescriptorAllocation whole = page->Allocate(256);
    ASSERT_FALSE(whole.IsNull());
    EXPECT_EQ(OffsetOf(whole), 0u);
}

TEST(DescriptorAllocatorPage, StaleDescriptorsAreNotReusedBeforeRelease)
{
    auto page = std::make_shared<TestPage>(4);
    DescriptorAllocation all = page->Allocate(4);
    all = DescriptorAllocation();
    EXPECT_EQ(page->NumFreeHandles(), 0u);
    EXPECT_TRUE(page->Allocate(1).IsNull());

    page->ReleaseStaleDescriptors();
    DescriptorAllocation again = page->Allocate(4);
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(OffsetOf(again), 0u);
}

TEST(DescriptorAllocatorPage, MovingHandsOverTheRunOnce)
{
    auto page = std::make_shared<TestPage>(8);
    DescriptorAllocation source = page->Allocate(8);
    DescriptorAllocation moved(std::move(source));
    // Reading source after the move is intended: it must be null so that its destructor frees
    // nothing.
    EXPECT_TRUE(source.IsNull());
    EXPECT_EQ(moved.GetNumHandles(), 8u);
    EXPECT_EQ(moved.GetDescriptorHandle(2).ptr, kBase + 2 * kIncrement);

    moved = DescriptorAllocation();
    page->ReleaseStaleDescriptors();
    // Had the moved-from object freed the run too, it would be counted twice.
    EXPECT_EQ(page->NumFreeHandles(), 8u);
}

TEST(DescriptorAllocatorPage, AllocationKeepsItsPageAlive)
{
    DescriptorAllocation allocation;
    {
        auto page = std::make_shared<TestPage>(8);
        // From here on only the allocation refers to the page, which must outlive the local
        // pointer.
        allocation = page->Allocate(2);
    }
    ASSERT_NE(allocation.GetDescriptorAllocatorPage(), nullptr);
    EXPECT_EQ(allocation.GetDescriptorAllocatorPage()->NumFreeHandles(), 6u);
}

TEST(DescriptorAllocator, LargeRequestMakesALargerPageAndRaisesThePageSize)
{
    TestAllocator allocator;
    DescriptorAllocation small = allocator.Allocate(10);
    // More than the 256 of a default page, so the new page gets exactly 300, and later pages
    // follow that size.
    DescriptorAllocation large = allocator.Allocate(300);
    ASSERT_FALSE(large.IsNull());
    EXPECT_EQ(large.GetNumHandles(), 300u);
    EXPECT_EQ(allocator.GetNumDescriptorsPerHeap(), 300u);

    // The first page still has 246 free; a request of 250 needs a third page, of the new size.
    DescriptorAllocation next = allocator.Allocate(250);
    EXPECT_EQ(allocator.pageSizes, (std::vector<uint32_t>{256, 300, 300}));
    EXPECT_NE(next.GetDescriptorAllocatorPage(), large.GetDescriptorAllocatorPage());
    EXPECT_NE(next.GetDescriptorAllocatorPage(), small.GetDescriptorAllocatorPage());
}

TEST(DescriptorAllocator, ServesFromTheFirstPageWithRoomAndReturnsReleasedPages)
{
    TestAllocator allocator;
    // Fills the first page completely, so the next request, even for one handle, needs a second.
    DescriptorAllocation fill = allocator.Allocate(256);
    DescriptorAllocation second = allocator.Allocate(1);
    ASSERT_EQ(allocator.pageSizes.size(), 2u);
    const auto firstPage = fill.GetDescriptorAllocatorPage();

    fill = DescriptorAllocation();
    // Stale: the full first page stays out of service until the release.
    DescriptorAllocation beforeRelease = allocator.Allocate(1);
    EXPECT_NE(beforeRelease.GetDescriptorAllocatorPage(), firstPage);

    allocator.ReleaseStaleDescriptors();
    DescriptorAllocation afterRelease = allocator.Allocate(1);
    // The second page still has 254 free, but the first page comes earlier in the search and has
    // room again.
    EXPECT_EQ(afterRelease.GetDescriptorAllocatorPage(), firstPage);
    EXPECT_EQ(allocator.pageSizes.size(), 2u);
}

TEST(DescriptorAllocator, CountsPagesAndHandlesInUseUntilStaleOnesAreReleased)
{
    TestAllocator allocator;
    EXPECT_EQ(allocator.GetNumPages(), 0u);
    EXPECT_EQ(allocator.GetNumHandlesInUse(), 0u);

    DescriptorAllocation first = allocator.Allocate(200);
    DescriptorAllocation second = allocator.Allocate(100); // does not fit beside the first: a second page
    // Goes into the first page, which has 56 left, so 206 handles remain in use once the second
    // run is released.
    DescriptorAllocation third = allocator.Allocate(6);
    EXPECT_EQ(allocator.GetNumPages(), 2u);
    EXPECT_EQ(allocator.GetNumHandlesInUse(), 306u);

    second = DescriptorAllocation();
    EXPECT_EQ(allocator.GetNumHandlesInUse(), 306u) << "freed handles stay in use while stale";
    allocator.ReleaseStaleDescriptors();
    EXPECT_EQ(allocator.GetNumHandlesInUse(), 206u);
    EXPECT_EQ(allocator.GetNumPages(), 2u) << "pages are kept once made";

    first = DescriptorAllocation();
    third = DescriptorAllocation();
    allocator.ReleaseStaleDescriptors();
    EXPECT_EQ(allocator.GetNumHandlesInUse(), 0u);
}

} // namespace
