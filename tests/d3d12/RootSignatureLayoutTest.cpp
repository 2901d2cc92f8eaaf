/*
 * Feeds root signature descriptions to the layout and checks what it derives from them: a mask of
 * descriptor tables for each heap type, descriptor counts, the size in bytes and the parameter
 * that a shader register belongs to. It also checks that the layout keeps deep copies, that a
 * second description replaces the first, and that descriptions it cannot represent are refused
 * with an exception. The descriptions come from the builder, so a parameter's index is its place
 * in the chain of calls.
 */
#include "RootSignatureFixtures.h"

#include "d3d12/RootSignatureLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

TEST(RootSignatureLayout, MasksCountsAndSize)
{
    RootSignatureBuilder builder;
    builder
        .Constants(0, 8) // 0: 32 bytes
        .Table(
            {Range(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 1), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 3, 0)}) // 1
        .Descriptor(D3D12_ROOT_PARAMETER_TYPE_CBV, 2)              // 2: 8 bytes
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 0)}) // 3
        .Table({})                                                 // 4: no ranges
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0)})     // 5
        .Descriptor(D3D12_ROOT_PARAMETER_TYPE_SRV, 7);             // 6: 8 bytes
    RootSignatureLayout layout;
    layout.SetRootSignatureDesc(builder.Build());

    EXPECT_EQ(layout.GetNumParameters(), 7u);
    // Bit i stands for parameter i. Tables 1 and 5 hold views and table 3 samplers; table 4 has no
    // ranges to tell its heap type and shows up in neither mask.
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV),
              (1u << 1) | (1u << 5));
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER), 1u << 3);
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_RTV), 0u);
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_DSV), 0u);

    // Parameter 1 sums its ranges, 1 CBV + 3 SRVs = 4. Constants, root descriptors and the empty
    // table count 0.
    const uint32_t expectedCounts[] = {0, 4, 0, 2, 0, 4, 0};
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(layout.GetNumDescriptors(i), expectedCounts[i]) << "parameter " << i;
    }
    // 8 constants, four tables, two root descriptors.
    EXPECT_EQ(layout.GetSizeInBytes(), 4u * 8 + 4 * 4 + 8 * 2);
}

TEST(RootSignatureLayout, RegistersMapToTheirParameters)
{
    RootSignatureBuilder builder;
    builder.Constants(0, 4)
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 3, 2)})
        .Descriptor(D3D12_ROOT_PARAMETER_TYPE_UAV, 1)
        .Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0)});
    RootSignatureLayout layout;
    layout.SetRootSignatureDesc(builder.Build());

    struct Case
    {
        uint16_t shaderRegister;
        uint8_t kind;
        int32_t parameter;
    };
    // The SRV range starts at 2 and has 3 registers, so 2 and 4 are found while 1 and 5, just
    // outside, give -1. Registers 0 and 1 come up under several kinds with different answers,
    // because the kind is part of the key.
    const Case cases[] = {
        {0, RootBinding::kConstantBuffer, 0},  {2, RootBinding::kShaderResource, 1},
        {4, RootBinding::kShaderResource, 1},  {5, RootBinding::kShaderResource, -1},
        {1, RootBinding::kShaderResource, -1}, {1, RootBinding::kUnorderedAccess, 2},
        {0, RootBinding::kSampler, 3},         {0, RootBinding::kShaderResource, -1},
    };
    for (const Case& c : cases)
    {
        // The cast makes the kind print as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(layout.FindParameter({c.shaderRegister, 0, c.kind}), c.parameter)
            << "register " << c.shaderRegister << " kind " << int(c.kind);
    }
}

TEST(RootSignatureLayout, DescriptionPointsAtItsOwnCopies)
{
    RootSignatureLayout layout;
    {
        RootSignatureBuilder builder;
        builder.Table(
            {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0), Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0)});
        D3D12_ROOT_SIGNATURE_DESC1 desc = builder.Build();
        D3D12_STATIC_SAMPLER_DESC sampler = {};
        sampler.ShaderRegister = 3;
        // The builder sets no samplers, so they are added by hand. The sampler is a local too and
        // ends with this scope, which puts the copying of samplers to the test as well.
        desc.NumStaticSamplers = 1;
        desc.pStaticSamplers = &sampler;
        desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
        layout.SetRootSignatureDesc(desc);
    }
    // The builder and its ranges are gone; the layout's description must not refer to them.
    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC versioned = layout.GetRootSignatureDesc();
    EXPECT_EQ(versioned.Version, D3D_ROOT_SIGNATURE_VERSION_1_1);
    ASSERT_EQ(versioned.Desc_1_1.NumParameters, 1u);
    const D3D12_ROOT_DESCRIPTOR_TABLE1& table = versioned.Desc_1_1.pParameters[0].DescriptorTable;
    ASSERT_EQ(table.NumDescriptorRanges, 2u);
    EXPECT_EQ(table.pDescriptorRanges[0].NumDescriptors, 2u);
    EXPECT_EQ(table.pDescriptorRanges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
    ASSERT_EQ(versioned.Desc_1_1.NumStaticSamplers, 1u);
    EXPECT_EQ(versioned.Desc_1_1.pStaticSamplers[0].ShaderRegister, 3u);
    EXPECT_EQ(versioned.Desc_1_1.Flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
}

TEST(RootSignatureLayout, SettingAgainStartsOver)
{
    RootSignatureLayout layout;
    RootSignatureBuilder first;
    layout.SetRootSignatureDesc(
        first.Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 5, 0)}).Constants(0, 2).Build());
    RootSignatureBuilder second;
    layout.SetRootSignatureDesc(second.Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0)}).Build());
    // The first description had two parameters and 4 + 8 = 12 bytes. Any of that left behind would
    // show in the count, the size or the view mask, where bit 0 was set before.
    EXPECT_EQ(layout.GetNumParameters(), 1u);
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV), 0u);
    EXPECT_EQ(layout.GetDescriptorTableBitMask(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER), 1u);
    EXPECT_EQ(layout.GetNumDescriptors(0), 1u);
    EXPECT_EQ(layout.GetSizeInBytes(), 4u);
    // Register 0 belonged to the first description's constants; a stale entry would answer 1 here.
    EXPECT_EQ(layout.FindParameter({0, 0, RootBinding::kConstantBuffer}), -1);
}

TEST(RootSignatureLayout, RefusesWhatItCannotCount)
{
    RootSignatureBuilder unbounded;
    RootSignatureLayout layout;
    // In D3D12 a count of UINT_MAX means an unbounded range, which has no number of descriptors to
    // add up.
    EXPECT_THROW(layout.SetRootSignatureDesc(
                     unbounded.Table({Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, UINT_MAX, 0)}).Build()),
                 std::invalid_argument);

    RootSignatureBuilder tooMany;
    // One constant each makes 33 * 4 = 132 bytes, well under the 256 that D3D12 allows, so it is
    // the number of parameters that is refused and not their size.
    for (int i = 0; i < 33; ++i)
    {
        tooMany.Constants(static_cast<UINT>(i), 1);
    }
    EXPECT_THROW(layout.SetRootSignatureDesc(tooMany.Build()), std::length_error);
}

} // namespace
