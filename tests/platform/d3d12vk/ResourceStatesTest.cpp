/*
 * Checks how Direct3D 12 resource states are turned into the Vulkan stage masks, access masks and
 * image layouts that barriers use. A table gives for each listed state the bits its scope must
 * have, the stages it must not have and whether it writes; one test runs the rows through
 * ScopeForState, and another uses the same rows to show that the any-use scope contains their
 * stages. The remaining tests look at the scope for unordered access and at the layouts. The
 * functions are called with plain values and the tests share nothing but constants, so no device
 * is needed and their order does not matter.
 */
#include "platform/d3d12vk/ResourceStates.h"

#include <gtest/gtest.h>

namespace
{

using d3d12vk::AnyUseScope;
using d3d12vk::ScopeForState;
using d3d12vk::StateScope;

// A scope counts as writing when it has at least one of these bits. The general shader write and
// the storage write are separate bits in Vulkan, so both are listed. A write access that a scope
// can carry but that is absent here would make a writing state look read-only to the table test.
constexpr VkAccessFlags2 kWrites = VK_ACCESS_2_SHADER_WRITE_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                                   VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                                   VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                                   VK_ACCESS_2_TRANSFER_WRITE_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
// The pre-rasterization bit is a group that stands for the vertex, tessellation and geometry
// stages. StagesCover does not expand it, so a scope has to carry the group bit itself to satisfy
// a row that needs kShaders.
constexpr VkPipelineStageFlags2 kShaders = VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT |
                                           VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                           VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
// Depth can be tested and written before or after the fragment shader runs, so a depth scope has
// to name both stages; a barrier with one of them would leave the other unordered.
constexpr VkPipelineStageFlags2 kTests =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;

// Each state: the stages and accesses its uses need (a narrower scope misses a hazard), the
// stages it must leave out (a wider one stalls work that does not touch the resource), and
// whether anything in it writes.
struct StateCase
{
    const char* name;
    D3D12_RESOURCE_STATES state;
    // Stages the scope must contain, compared through StagesCover, so a scope may name a transfer
    // stage directly or through its group.
    VkPipelineStageFlags2 needed;
    VkAccessFlags2 neededAccess;
    // Stages whose presence fails the row. A stage in neither mask is left open: the depth read
    // row, for instance, says nothing about transfers.
    VkPipelineStageFlags2 excluded;
    // Compared for equality, so a row fails both when a writing state has no write access and when
    // a reading state has one.
    bool writes;
};

// A new state needs a row here to be covered by both the exact check and the any-use check. Rows
// may combine state bits; the scope must then have the stages and accesses of all the parts, as in
// the depth read and shader resource row, which needs the depth tests and the shader stages
// together.
const StateCase kCases[] = {
    {"render target", D3D12_RESOURCE_STATE_RENDER_TARGET, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
     VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
     kShaders | kTests | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, true},
    {"depth write", D3D12_RESOURCE_STATE_DEPTH_WRITE, kTests,
     VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
     kShaders | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, true},
    {"depth read", D3D12_RESOURCE_STATE_DEPTH_READ, kTests, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
     kShaders | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, false},
    {"pixel shader resource", D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
     VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
     VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT |
         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
     false},
    {"non-pixel shader resource", D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
     VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
     VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT,
     VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, false},
    {"unordered access", D3D12_RESOURCE_STATE_UNORDERED_ACCESS, kShaders,
     VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, true},
    {"copy destination", D3D12_RESOURCE_STATE_COPY_DEST, VK_PIPELINE_STAGE_2_COPY_BIT,
     VK_ACCESS_2_TRANSFER_WRITE_BIT, kShaders | kTests, true},
    {"copy source", D3D12_RESOURCE_STATE_COPY_SOURCE, VK_PIPELINE_STAGE_2_COPY_BIT,
     VK_ACCESS_2_TRANSFER_READ_BIT, kShaders | kTests, false},
    {"resolve destination", D3D12_RESOURCE_STATE_RESOLVE_DEST, VK_PIPELINE_STAGE_2_RESOLVE_BIT,
     VK_ACCESS_2_TRANSFER_WRITE_BIT, kShaders, true},
    {"resolve source", D3D12_RESOURCE_STATE_RESOLVE_SOURCE, VK_PIPELINE_STAGE_2_RESOLVE_BIT,
     VK_ACCESS_2_TRANSFER_READ_BIT, kShaders, false},
    {"vertex and constant buffer", D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
     VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | kShaders,
     VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_UNIFORM_READ_BIT,
     VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, false},
    {"index buffer", D3D12_RESOURCE_STATE_INDEX_BUFFER, VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT,
     VK_ACCESS_2_INDEX_READ_BIT, kShaders | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, false},
    {"indirect argument", D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT,
     VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT, kShaders, false},
    // Reads from several stages at once: a depth buffer tested and sampled, the generic read of upload heaps.
    {"depth read and shader resource",
     D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
         D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
     kTests | kShaders, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, false},
    {"generic read", D3D12_RESOURCE_STATE_GENERIC_READ,
     VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT | kShaders |
         VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_2_COPY_BIT,
     VK_ACCESS_2_UNIFORM_READ_BIT | VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT,
     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | kTests, false},
};

// True when every bit of `part` is in `whole`, counting the stage groups as the stages they stand for.
bool StagesCover(VkPipelineStageFlags2 whole, VkPipelineStageFlags2 part)
{
    // The expansion goes one way. With the transfer group in `whole` and the copy stage in `part`,
    // `whole` gains the copy bit and the test holds; with the four single stages in `whole` and
    // the group in `part` it fails, because the group bit itself is then missing.
    if (whole & VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT)
    {
        whole |= VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_RESOLVE_BIT |
                 VK_PIPELINE_STAGE_2_BLIT_BIT | VK_PIPELINE_STAGE_2_CLEAR_BIT;
    }
    return (whole & part) == part;
}

TEST(ResourceStates, EachStateCoversItsUsesAndNoOthers)
{
    for (const StateCase& c : kCases)
    {
        // Puts the row's name into each failure message below, since the masks alone do not tell
        // which state failed.
        SCOPED_TRACE(c.name);
        const StateScope scope = ScopeForState(c.state);
        EXPECT_TRUE(StagesCover(scope.stages, c.needed)) << std::hex << scope.stages;
        // Compared with the whole mask and not with zero: a depth write scope that has the write
        // bit but lacks the read bit must fail.
        EXPECT_EQ(scope.access & c.neededAccess, c.neededAccess) << std::hex << scope.access;
        // Excluded bits are matched as they are written in the row, without the expansion that
        // StagesCover does.
        EXPECT_EQ(scope.stages & c.excluded, 0u) << std::hex << scope.stages;
        EXPECT_EQ((scope.access & kWrites) != 0, c.writes) << std::hex << scope.access;
        // Never the catch-all stages that drain the whole pipeline.
        EXPECT_EQ(
            scope.stages & (VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT), 0u);
    }
}

TEST(ResourceStates, CommonAndUnmappedStatesStandForAnyUse)
{
    // The widest scope the layer uses. The comparisons below need every member StateScope compares
    // to match, not just the stages.
    const StateScope any = AnyUseScope();
    // COMMON may be promoted to a copy or shader state without a barrier; PRESENT is the same value.
    EXPECT_EQ(ScopeForState(D3D12_RESOURCE_STATE_COMMON), any);
    EXPECT_EQ(ScopeForState(D3D12_RESOURCE_STATE_PRESENT), any);
    // A state with a part the layer has no narrower scope for is widened as a whole.
    EXPECT_EQ(ScopeForState(D3D12_RESOURCE_STATE_STREAM_OUT | D3D12_RESOURCE_STATE_RENDER_TARGET), any);
    // The generic memory bits stand for any kind of read or write at the stages named, so this
    // scope needs no list of single accesses.
    EXPECT_EQ(any.access & (VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT),
              VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT);
    // Even the widest scope has to list its stages; the two catch-all bits are as unwelcome here
    // as in the narrow scopes.
    EXPECT_EQ(any.stages & (VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT), 0u);
    for (const StateCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Only stages are compared. The narrow scopes' own access bits need not appear in the
        // any-use scope, as the generic memory bits checked above include them.
        EXPECT_TRUE(StagesCover(any.stages, ScopeForState(c.state).stages));
    }
}

TEST(ResourceStates, UavBarrierOrdersStorageWritesInEveryShaderStage)
{
    // Both accesses are needed: with the write bit alone a later shader read would not be ordered
    // after the write, and with the read bit alone the write itself would not be made available.
    const StateScope uav = d3d12vk::UnorderedAccessScope();
    EXPECT_EQ(uav.stages & kShaders, kShaders);
    EXPECT_NE(uav.access & VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT, 0u);
    EXPECT_NE(uav.access & VK_ACCESS_2_SHADER_STORAGE_READ_BIT, 0u);
}

TEST(ResourceStates, OnlyAttachmentStatesLeaveTheGeneralLayout)
{
    using d3d12vk::LayoutForState;
    // The second argument is false for the colour state and true for the depth state, each of
    // which has its own attachment layout.
    EXPECT_EQ(LayoutForState(D3D12_RESOURCE_STATE_RENDER_TARGET, false),
              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(LayoutForState(D3D12_RESOURCE_STATE_DEPTH_WRITE, true),
              VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    // These states must give the general layout whichever value the second argument has. Depth
    // read is among them, unlike depth write: in the general layout an image can be depth tested
    // and sampled alike.
    for (const D3D12_RESOURCE_STATES state :
         {D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST,
          D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_DEPTH_READ,
          D3D12_RESOURCE_STATE_UNORDERED_ACCESS})
    {
        EXPECT_EQ(LayoutForState(state, true), VK_IMAGE_LAYOUT_GENERAL) << state;
        EXPECT_EQ(LayoutForState(state, false), VK_IMAGE_LAYOUT_GENERAL) << state;
    }
}

} // namespace
