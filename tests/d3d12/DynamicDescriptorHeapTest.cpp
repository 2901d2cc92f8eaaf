/*
 * Checks the bookkeeping of DynamicDescriptorHeap without a device: handles are staged into the
 * tables of a parsed root signature, then read back and counted as stale. The handles are invented
 * addresses that are only compared as numbers, and nothing is committed to a GPU heap.
 * ParseRootSignature comes before staging in each test, because it tells the heap which root
 * parameters are tables and how long they are. BuildLayout supplies the shared root signature, and
 * two tests build others of their own.
 */
#include "RootSignatureFixtures.h"

#include "d3d12/DynamicDescriptorHeap.h"
#include "d3d12/RootSignatureLayout.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace
{

// The distance between neighbouring handles: a range staged from 0x5000 continues at 0x5020 and
// 0x5040.
constexpr uint32_t kHeapIncrement = 32;

// Parameter 0: constants; 1: SRV table of 4; 2: sampler table of 2; 3: CBV+SRV table of 1+2.
void BuildLayout(RootSignatureLayout& layout)
{
    RootSignatureBuilder builder;
    builder.Constants(0, 4)
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 4, 0)})
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 0)})
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 1), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 4)});
    layout.SetRootSignatureDesc(builder.Build());
}

TEST(DynamicDescriptorHeap, StagesHandlesAtTheirTablePositions)
{
    RootSignatureLayout layout;
    BuildLayout(layout);
    DynamicDescriptorHeap heap(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kHeapIncrement, 1024);
    heap.ParseRootSignature(layout);
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 0u);

    // Offset 1 and count 3 fill slots 1 to 3 from consecutive handles. Slot 0 is skipped and stays
    // null.
    heap.StageDescriptors(1, 1, 3, {0x5000});
    EXPECT_EQ(heap.GetStagedDescriptor(1, 0).ptr, 0u);
    EXPECT_EQ(heap.GetStagedDescriptor(1, 1).ptr, 0x5000u);
    EXPECT_EQ(heap.GetStagedDescriptor(1, 3).ptr, 0x5000u + 2 * kHeapIncrement);
    // Only table 1 is stale: all 4 of its descriptors are copied at the next commit.
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 4u);

    // Root parameter 3 is one table of three slots although it mixes two range types, so offset 2
    // is its last slot. Staging one handle makes the whole table stale: 4 + 3 = 7.
    heap.StageDescriptors(3, 2, 1, {0x9000});
    EXPECT_EQ(heap.GetStagedDescriptor(3, 2).ptr, 0x9000u);
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 7u);
    // The tables do not overlap in the staging area.
    EXPECT_EQ(heap.GetStagedDescriptor(1, 3).ptr, 0x5000u + 2 * kHeapIncrement);
}

TEST(DynamicDescriptorHeap, SamplerHeapSeesOnlySamplerTables)
{
    RootSignatureLayout layout;
    BuildLayout(layout);
    DynamicDescriptorHeap heap(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kHeapIncrement, 1024);
    heap.ParseRootSignature(layout);
    heap.StageDescriptors(2, 0, 2, {0x7000});
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 2u);
    // Root parameter 1 is a table, but of SRVs, so a sampler heap has no room for it and reports
    // the same error as for an overrun.
    EXPECT_THROW(heap.StageDescriptors(1, 0, 1, {0x7000}), std::length_error);
}

TEST(DynamicDescriptorHeap, StagingErrors)
{
    struct Case
    {
        const char* name;
        uint32_t rootIndex;
        uint32_t offset;
        uint32_t count;
        // Asking for more than the whole heap holds, or for a root index past the limit, gives
        // bad_alloc. A range that does not fit its table gives length_error.
        bool badAlloc; // else length error
    };
    // The table at root index 1 has 4 slots: 3 + 2 and 4 + 1 both end at 5. 0xFFFFFFFF + 2 wraps
    // to 1 in 32 bits and would pass a plain comparison of the sum. A count of 1025 also overruns
    // the table, so expecting bad_alloc there fixes the capacity check as the one that decides.
    // Index 32 is the first past 0 to 31.
    const Case cases[] = {
        {"overruns a table of 4 at offset 3", 1, 3, 2, false},
        {"offset past the table", 1, 4, 1, false},
        {"parameter that is not a table of this type", 0, 0, 1, false},
        {"offset whose sum with the count wraps", 1, 0xFFFFFFFFu, 2, false},
        {"more than a heap holds", 1, 0, 1025, true},
        {"root index beyond the 32 tables", 32, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RootSignatureLayout layout;
        BuildLayout(layout);
        // A new heap for each case keeps the count checked at the end free of earlier staging.
        DynamicDescriptorHeap heap(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kHeapIncrement, 1024);
        heap.ParseRootSignature(layout);
        if (c.badAlloc)
        {
            EXPECT_THROW(heap.StageDescriptors(c.rootIndex, c.offset, c.count, {0x1000}), std::bad_alloc);
        }
        else
        {
            // Caught by hand because the message is compared as well as the type. An exception of
            // another type leaves the block and fails the test.
            try
            {
                heap.StageDescriptors(c.rootIndex, c.offset, c.count, {0x1000});
                ADD_FAILURE() << "no error";
            }
            catch (const std::length_error& error)
            {
                EXPECT_STREQ(
                    error.what(),
                    "Number of descriptors exceeds the number of descriptors in the descriptor table.");
            }
        }
        // A refused call must not leave its table marked for copying.
        EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 0u);
    }
}

TEST(DynamicDescriptorHeap, NewRootSignatureDropsStagedTables)
{
    RootSignatureLayout layout;
    BuildLayout(layout);
    DynamicDescriptorHeap heap(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kHeapIncrement, 1024);
    heap.ParseRootSignature(layout);
    heap.StageDescriptors(1, 0, 4, {0x5000});

    RootSignatureLayout other;
    RootSignatureBuilder builder;
    other.SetRootSignatureDesc(builder.Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 2, 0)}).Build());
    heap.ParseRootSignature(other);
    // Parsing drops the four handles staged under the old layout. They must neither count as stale
    // nor show through in the new table's slots.
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 0u);
    EXPECT_EQ(heap.GetStagedDescriptor(0, 0).ptr, 0u);
    // Root index 1 was a table in the old layout and does not exist in the new one.
    EXPECT_THROW(heap.StageDescriptors(1, 0, 1, {0x5000}), std::length_error);

    heap.StageDescriptors(0, 0, 2, {0x6000});
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 2u);
    heap.Reset();
    EXPECT_EQ(heap.ComputeStaleDescriptorCount(), 0u);
    // Reset forgets the tables as well as their handles: root index 0 took two handles above and
    // now refuses one.
    EXPECT_THROW(heap.StageDescriptors(0, 0, 1, {0x6000}), std::length_error);
}

TEST(DynamicDescriptorHeap, TablesBeyondTheStagingAreaCannotBeStaged)
{
    RootSignatureLayout layout;
    RootSignatureBuilder builder;
    layout.SetRootSignatureDesc(builder.Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 6, 0)})
                                    .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 6, 8)})
                                    .Build());
    // Two tables of 6 need 12 slots and the heap holds 8. The first fits and the second would end
    // past the area. Parsing accepts this, and the error comes only when the second table is
    // staged, even for a single handle.
    DynamicDescriptorHeap heap(nullptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kHeapIncrement, 8);
    heap.ParseRootSignature(layout);
    heap.StageDescriptors(0, 0, 6, {0x1000});
    EXPECT_THROW(heap.StageDescriptors(1, 0, 1, {0x1000}), std::length_error);
    // The failed call leaves the first table whole up to its last slot, 0x1000 + 5 * 32 = 0x10A0.
    EXPECT_EQ(heap.GetStagedDescriptor(0, 5).ptr, 0x1000u + 5 * kHeapIncrement);
}

} // namespace
