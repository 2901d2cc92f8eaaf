/*
 * Checks the alignment arithmetic and the page handling of UploadBuffer without a GPU. A test
 * subclass supplies ordinary memory as pages with invented addresses, so the GPU address of an
 * allocation tells its page and its offset. Page changes, reuse after a reset and padding are all
 * read from those addresses and the page count.
 */
#include "d3d12/UploadBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace
{

constexpr size_t kTestPageSize = 2 * 1024 * 1024;

// Pages over plain memory, each at its own made-up GPU address.
class TestUploadBuffer : public UploadBuffer
{
public:
    TestUploadBuffer() : UploadBuffer(nullptr, kTestPageSize) {}

    // Owns the bytes of each page in creation order. The arrays stay in place when the vector
    // grows, so pointers handed to pages remain valid.
    std::vector<std::unique_ptr<uint8_t[]>> memory;

    // Addresses lie 4 GiB apart while a page is 2 MiB, so offsets in one page can never run into
    // the next. Page 0 starts at 0x100000000, not at null.
    D3D12_GPU_VIRTUAL_ADDRESS PageAddress(size_t index) const { return 0x100000000ull * (index + 1); }

protected:
    std::shared_ptr<Page> CreatePage() override
    {
        memory.push_back(std::make_unique<uint8_t[]>(kTestPageSize));
        return std::make_shared<Page>(memory.back().get(), PageAddress(memory.size() - 1), kTestPageSize);
    }
};

TEST(UploadBuffer, AlignUpRoundsToTheNextMultipleOfAnyAlignment)
{
    struct Case
    {
        size_t value;
        size_t alignment;
        size_t expected;
    };
    // Many alignments are not powers of two, so masking bits would not do: 101 aligned to 20 is
    // 120. An alignment of 0 returns the value unchanged.
    const Case cases[] = {
        {0, 256, 0},    {1, 256, 256}, {256, 256, 256}, {257, 256, 512}, {100, 4, 100},   {101, 2, 102},
        {101, 20, 120}, {80, 80, 80},  {81, 80, 160},   {12, 112, 112},  {113, 112, 224}, {276, 12, 276},
        {277, 12, 288}, {48, 48, 48},  {49, 48, 96},    {7, 1, 7},       {7, 0, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AlignUp(c.value, c.alignment), c.expected) << c.value << " aligned to " << c.alignment;
    }
}

TEST(UploadBuffer, CombinedAlignmentIsAMultipleOfBoth)
{
    struct Case
    {
        size_t first;
        size_t second;
        size_t expected;
    };
    // The result is the least common multiple: 112 is 16 × 7 and 256 is a multiple of 16, so
    // together they need 7 × 256 = 1792. A 0 makes no demand and leaves the other value.
    const Case cases[] = {
        {12, 16, 48},   {80, 16, 80}, {112, 16, 112}, {112, 256, 1792}, {256, 16, 256},
        {256, 64, 256}, {20, 0, 20},  {0, 16, 16},    {1, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CombineAlignments(c.first, c.second), c.expected) << c.first << " and " << c.second;
        EXPECT_EQ(CombineAlignments(c.second, c.first), c.expected) << c.second << " and " << c.first;
    }
}

TEST(UploadBuffer, ConsecutiveAllocationsAreAligned)
{
    TestUploadBuffer buffer;
    const UploadBuffer::Allocation first = buffer.Allocate(100, 256);
    const UploadBuffer::Allocation second = buffer.Allocate(100, 256);
    EXPECT_EQ(first.GPU, buffer.PageAddress(0));
    EXPECT_EQ(second.GPU, buffer.PageAddress(0) + 256);
    EXPECT_EQ(static_cast<uint8_t*>(second.CPU) - static_cast<uint8_t*>(first.CPU), 256);
    EXPECT_EQ(first.CPU, buffer.memory[0].get());
}

TEST(UploadBuffer, AWholePageFitsOneByteMoreThrows)
{
    TestUploadBuffer buffer;
    EXPECT_EQ(buffer.Allocate(kTestPageSize, 256).GPU, buffer.PageAddress(0));
    EXPECT_THROW(buffer.Allocate(kTestPageSize + 1, 1), std::bad_alloc);
    // The oversized request is refused without adding a page.
    EXPECT_EQ(buffer.GetNumPages(), 1u);
}

TEST(UploadBuffer, RequestThatDoesNotFitMovesToANewPage)
{
    TestUploadBuffer buffer;
    buffer.Allocate(kTestPageSize - 512, 256);
    // Only 512 bytes are left on the first page, so 1024 cannot fit.
    const UploadBuffer::Allocation moved = buffer.Allocate(1024, 256);
    EXPECT_EQ(moved.GPU, buffer.PageAddress(1));
    EXPECT_EQ(buffer.GetNumPages(), 2u);
    // The tail of the first page is not revisited before a reset.
    EXPECT_EQ(buffer.Allocate(256, 256).GPU, buffer.PageAddress(1) + 1024);
}

TEST(UploadBuffer, ResetReusesPagesInCreationOrder)
{
    TestUploadBuffer buffer;
    buffer.Allocate(kTestPageSize, 1);
    buffer.Allocate(kTestPageSize, 1);
    buffer.Reset();
    EXPECT_EQ(buffer.Allocate(16, 16).GPU, buffer.PageAddress(0));
    // The 16 bytes above leave too little room on page 0 for a full page, so the second old page
    // is taken. Once that is full too, a single byte needs a third.
    EXPECT_EQ(buffer.Allocate(kTestPageSize, 1).GPU, buffer.PageAddress(1));
    EXPECT_EQ(buffer.GetNumPages(), 2u);
    buffer.Allocate(1, 1);
    EXPECT_EQ(buffer.GetNumPages(), 3u);
}

TEST(UploadBuffer, OddAlignmentsNeverOverlap)
{
    TestUploadBuffer buffer;
    size_t previousEnd = 0;
    for (size_t size : {101u, 37u, 20u, 5u, 80u})
    {
        for (size_t alignment : {20u, 80u, 112u, 2u})
        {
            const UploadBuffer::Allocation allocation = buffer.Allocate(size, alignment);
            // Twenty small allocations stay far below 2 MiB, so measuring from page 0 is valid
            // throughout.
            const size_t offset = allocation.GPU - buffer.PageAddress(0);
            EXPECT_GE(offset, previousEnd);
            previousEnd = offset + size;
        }
    }
}

TEST(UploadBuffer, StructuredElementsLandOnOffsetsADeviceCanBind)
{
    // A 12-byte record after a small constant block: with alignment = element size alone it
    // would start at an offset that is not a multiple of 16.
    for (size_t element : {12u, 80u, 112u})
    {
        for (size_t deviceAlignment : {16u, 256u})
        {
            TestUploadBuffer buffer;
            // Leaves the next free offset at 20. For 12-byte elements and a device alignment of 16
            // the combined alignment is 48, so the records start at 48; aligned to 12 alone they
            // would start at 24.
            buffer.Allocate(20, 4);
            const size_t alignment = CombineAlignments(element, deviceAlignment);
            const size_t offset = buffer.Allocate(element * 3, alignment).GPU - buffer.PageAddress(0);
            EXPECT_EQ(offset % deviceAlignment, 0u) << element << "-byte elements, " << deviceAlignment;
            EXPECT_EQ(offset % element, 0u) << element << "-byte elements, " << deviceAlignment;
            EXPECT_GE(offset, 20u);
        }
    }
}

TEST(UploadBuffer, ZeroAlignmentMeansUnaligned)
{
    TestUploadBuffer buffer;
    const UploadBuffer::Allocation first = buffer.Allocate(3, 0);
    const UploadBuffer::Allocation second = buffer.Allocate(3, 0);
    // The second allocation begins right behind the three bytes of the first, without padding.
    EXPECT_EQ(second.GPU, first.GPU + 3);
}

} // namespace
