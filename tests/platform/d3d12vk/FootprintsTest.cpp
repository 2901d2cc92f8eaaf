/*
 * Checks the layout arithmetic of ComputeCopyableFootprints and the subresource helpers on
 * resource descriptions alone, so no device or fixture is needed. A table of worked layouts covers
 * mips, array slices, block compression and buffers. Two further tests cover the refusals and the
 * splitting of a subresource index into mip, layer and plane.
 */
#include "platform/d3d12vk/Footprints.h"

#include <gtest/gtest.h>

#include <d3dx12.h>

#include <vector>

namespace
{

// What one subresource should yield. rowPitch is the padded distance between rows, rowSize the
// bytes in use within one; rows counts rows of blocks for compressed formats, so BC1 at 10x10 has
// height 12 but 3 rows.
struct Expected
{
    UINT64 offset;
    UINT width, height, rowPitch, rows;
    UINT64 rowSize;
};

// The layouts list must hold count entries, because the loop indexes it by subresource relative to
// first. The total leaves out base and the padding after the last row: the single 10x6 mip placed
// at 1024 gives 5 * 256 + 40 = 1320.
struct Case
{
    const char* name;
    D3D12_RESOURCE_DESC desc;
    UINT first, count;
    UINT64 base;
    std::vector<Expected> layouts;
    UINT64 total;
};

TEST(Footprints, FollowDirect3DRowAndPlacementAlignment)
{
    // Worked by hand from the rules: rows padded to 256 bytes, subresources on 512-byte boundaries.
    const Case cases[] = {
        {"rgba8 20x12, three mips",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 20, 12, 1, 3),
         0,
         3,
         0,
         {{0, 20, 12, 256, 12, 80}, {3072, 10, 6, 256, 6, 40}, {4608, 5, 3, 256, 3, 20}},
         5140},
        {"second mip alone starts at the base offset",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 20, 12, 1, 3),
         1,
         1,
         1024,
         {{1024, 10, 6, 256, 6, 40}},
         1320},
        {"bc1 10x10 rounds to whole blocks",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_BC1_UNORM, 10, 10, 1, 1),
         0,
         1,
         0,
         {{0, 12, 12, 256, 3, 24}},
         536},
        {"r32 float 300 wide needs two pitch units",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R32_FLOAT, 300, 2, 1, 1),
         0,
         1,
         0,
         {{0, 300, 2, 1280, 2, 1200}},
         2480},
        {"second array slice follows the first",
         CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 4, 4, 2, 1),
         0,
         2,
         0,
         {{0, 4, 4, 256, 4, 4}, {1024, 4, 4, 256, 4, 4}},
         1796},
        {"buffer", CD3DX12_RESOURCE_DESC::Buffer(1000), 0, 1, 0, {{0, 1000, 1, 1024, 1, 1000}}, 1000},
    };
    for (const Case& c : cases)
    {
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(c.count);
        std::vector<UINT> rows(c.count);
        std::vector<UINT64> rowSizes(c.count);
        UINT64 total = 0;
        ASSERT_TRUE(d3d12vk::ComputeCopyableFootprints(c.desc, c.first, c.count, c.base, layouts.data(),
                                                       rows.data(), rowSizes.data(), &total))
            << c.name;
        EXPECT_EQ(total, c.total) << c.name;
        for (UINT i = 0; i < c.count; ++i)
        {
            const Expected& e = c.layouts[i];
            EXPECT_EQ(layouts[i].Offset, e.offset) << c.name << " #" << i;
            EXPECT_EQ(layouts[i].Footprint.Width, e.width) << c.name << " #" << i;
            EXPECT_EQ(layouts[i].Footprint.Height, e.height) << c.name << " #" << i;
            EXPECT_EQ(layouts[i].Footprint.RowPitch, e.rowPitch) << c.name << " #" << i;
            EXPECT_EQ(rows[i], e.rows) << c.name << " #" << i;
            EXPECT_EQ(rowSizes[i], e.rowSize) << c.name << " #" << i;
        }
    }
}

TEST(Footprints, RefuseWhatCannotBeLaidOut)
{
    const D3D12_RESOURCE_DESC unknownFormat = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_YUY2, 4, 4);
    const D3D12_RESOURCE_DESC threeMips = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 8, 8, 1, 3);
    // Zeroed at first, so the all-ones values checked below can only have been written by the
    // refused calls.
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layouts[2]{};
    UINT rows[2]{};
    UINT64 total = 0;
    EXPECT_FALSE(d3d12vk::ComputeCopyableFootprints(unknownFormat, 0, 1, 0, layouts, rows, nullptr, &total));
    EXPECT_EQ(total, UINT64_MAX);
    EXPECT_EQ(rows[0], UINT_MAX);
    // Subresources 2 and 3 of a three-mip texture: the second is past the end.
    EXPECT_FALSE(d3d12vk::ComputeCopyableFootprints(threeMips, 2, 2, 0, layouts, rows, nullptr, &total));
    // Subresource 2 is valid on its own, yet its layout is also marked invalid: one bad index
    // refuses the whole range.
    EXPECT_EQ(layouts[0].Offset, UINT64_MAX);
    EXPECT_EQ(layouts[1].Offset, UINT64_MAX);
}

TEST(Footprints, SubresourceIndicesSplitIntoMipLayerAndPlane)
{
    const D3D12_RESOURCE_DESC depthStencil =
        CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_D24_UNORM_S8_UINT, 16, 16, 3, 4);
    // 4 mips * 3 layers * 2 planes, depth and stencil being separate planes.
    EXPECT_EQ(d3d12vk::SubresourceCount(depthStencil), 24u);
    // Mips vary fastest, then layers, then planes. The index is 18: taking off one plane of 12
    // leaves 6, which is one layer of 4 plus mip 2.
    const d3d12vk::SubresourceLocation where = d3d12vk::LocateSubresource(depthStencil, 4 + 4 * 3 + 2);
    EXPECT_EQ(where.mip, 2u);
    EXPECT_EQ(where.layer, 1u);
    EXPECT_EQ(where.plane, 1u);
    // A mip count of 0 asks for the full chain: 20, 10, 5, 2, 1 along the longer side makes five
    // levels.
    EXPECT_EQ(d3d12vk::MipLevelCount(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 20, 12, 1, 0)), 5);
}

} // namespace
