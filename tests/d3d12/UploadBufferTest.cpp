#include "d3d12/UploadBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace
{

constexpr size_t testPageSize = 2 * 1024 * 1024;

// Pages over plain memory, each at its own made-up GPU address.
class TestUploadBuffer : public UploadBuffer
{
public:
    TestUploadBuffer() : UploadBuffer(nullptr, testPageSize) {}

    std::vector<std::unique_ptr<uint8_t[]>> memory;

    D3D12_GPU_VIRTUAL_ADDRESS PageAddress(size_t index) const { return 0x100000000ull * (index + 1); }

protected:
    std::shared_ptr<Page> CreatePage() override
    {
        memory.push_back(std::make_unique<uint8_t[]>(testPageSize));
        return std::make_shared<Page>(memory.back().get(), PageAddress(memory.size() - 1), testPageSize);
    }
};

TEST(UploadBuffer, AlignUpIsTheMaskingFormula)
{
    struct Case
    {
        size_t value;
        size_t alignment;
        size_t expected;
    };
    const Case cases[] = {
        {0, 256, 0},
        {1, 256, 256},
        {256, 256, 256},
        {100, 4, 100},
        {101, 2, 102},
        // Not a power of two: 101 + 19 = 120 with bits 0, 1 and 4 cleared.
        {101, 20, 104},
        // 80 + 79 = 159 with bits 0-3 and 6 cleared: larger than 80, but never smaller.
        {80, 80, 144},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AlignUp(c.value, c.alignment), c.expected) << c.value << " aligned to " << c.alignment;
        EXPECT_GE(AlignUp(c.value, c.alignment), c.value);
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
    EXPECT_EQ(buffer.Allocate(testPageSize, 256).GPU, buffer.PageAddress(0));
    EXPECT_THROW(buffer.Allocate(testPageSize + 1, 1), std::bad_alloc);
    EXPECT_EQ(buffer.GetNumPages(), 1u);
}

TEST(UploadBuffer, RequestThatDoesNotFitMovesToANewPage)
{
    TestUploadBuffer buffer;
    buffer.Allocate(testPageSize - 512, 256);
    const UploadBuffer::Allocation moved = buffer.Allocate(1024, 256);
    EXPECT_EQ(moved.GPU, buffer.PageAddress(1));
    EXPECT_EQ(buffer.GetNumPages(), 2u);
    // The tail of the first page is not revisited before a reset.
    EXPECT_EQ(buffer.Allocate(256, 256).GPU, buffer.PageAddress(1) + 1024);
}

TEST(UploadBuffer, ResetReusesPagesInCreationOrder)
{
    TestUploadBuffer buffer;
    buffer.Allocate(testPageSize, 1);
    buffer.Allocate(testPageSize, 1);
    buffer.Reset();
    EXPECT_EQ(buffer.Allocate(16, 16).GPU, buffer.PageAddress(0));
    EXPECT_EQ(buffer.Allocate(testPageSize, 1).GPU, buffer.PageAddress(1));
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
            const size_t offset = allocation.GPU - buffer.PageAddress(0);
            EXPECT_GE(offset, previousEnd);
            previousEnd = offset + size;
        }
    }
}

TEST(UploadBuffer, ZeroAlignmentMeansUnaligned)
{
    TestUploadBuffer buffer;
    const UploadBuffer::Allocation first = buffer.Allocate(3, 0);
    const UploadBuffer::Allocation second = buffer.Allocate(3, 0);
    EXPECT_EQ(second.GPU, first.GPU + 3);
}

} // namespace
