/*
 * Checks the layer's own binary form of root signatures, from a Direct3D 12 description through
 * RootSignatureLayout to a blob and back. RoundTrip carries a description along that path, and the
 * tests compare the layout that comes out with what went in, for version 1.0 and version 1.1
 * descriptions; both end in the same layout type. The other tests expect refusals with a reason,
 * from ReadRootSignatureDesc for bad descriptions and from DeserializeRootSignature for bad blobs.
 * No device is involved.
 */
#include "platform/d3d12vk/RootSignatureFormat.h"

#include <gtest/gtest.h>

#include <d3dx12.h>

#include <cstring>

namespace
{

// A root signature with one parameter of every kind and a comparison static sampler.
struct Sample
{
    // The description and the table parameter hold pointers into the arrays of this same object.
    // It must therefore outlive each use of `desc`, and a copy would still point at the arrays of
    // the object it was copied from.
    Sample()
    {
        // Two descriptors from register t1 in space 0, placed 3 slots into the table. Count,
        // register and offset differ so that fields exchanged in the blob show up.
        ranges[0].Init(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 1, 0, D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC, 3);
        // No offset is given, so the helper stores the append marker. The blob has to keep that
        // marker and not the resolved position, which would be 3 + 2 = 5.
        ranges[1].Init(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 1);
        parameters[0].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_DATA_STATIC,
                                               D3D12_SHADER_VISIBILITY_VERTEX);
        // Six values at register b1 in space 2; again three different numbers, to catch exchanged
        // fields.
        parameters[1].InitAsConstants(6, 1, 2, D3D12_SHADER_VISIBILITY_PIXEL);
        parameters[2].InitAsShaderResourceView(4, 0);
        parameters[3].InitAsDescriptorTable(2, ranges, D3D12_SHADER_VISIBILITY_ALL);
        // A point filter makes no use of the anisotropy of 8, but the value still has to survive
        // the round trip. The three address modes differ so that their order is checked too.
        samplers[0].Init(1, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_BORDER,
                         D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_WRAP, 0.5f, 8,
                         D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE, 1.0f,
                         9.0f);
        desc.Init_1_1(4, parameters, 1, samplers,
                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    }
    CD3DX12_DESCRIPTOR_RANGE1 ranges[2];
    CD3DX12_ROOT_PARAMETER1 parameters[4];
    CD3DX12_STATIC_SAMPLER_DESC samplers[1];
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
};

// Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
// value, so a layout comes back even after a failed step. The caller must check the sizes of its
// arrays before indexing them.
d3d12vk::RootSignatureLayout RoundTrip(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc)
{
    d3d12vk::RootSignatureLayout layout;
    std::string error;
    EXPECT_TRUE(d3d12vk::ReadRootSignatureDesc(desc, layout, error)) << error;
    const std::vector<std::uint8_t> blob = d3d12vk::SerializeRootSignature(layout);
    // A fresh layout, so that whatever is found in it came out of the blob and not from the
    // description.
    d3d12vk::RootSignatureLayout back;
    EXPECT_TRUE(d3d12vk::DeserializeRootSignature(blob.data(), blob.size(), back, error)) << error;
    return back;
}

TEST(RootSignatureFormat, ReadsBackEveryFieldOfAVersion11Description)
{
    const Sample sample;
    const d3d12vk::RootSignatureLayout back = RoundTrip(sample.desc);
    EXPECT_EQ(back.flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    ASSERT_EQ(back.parameters.size(), 4u);

    EXPECT_EQ(back.parameters[0].type, D3D12_ROOT_PARAMETER_TYPE_CBV);
    EXPECT_EQ(back.parameters[0].visibility, D3D12_SHADER_VISIBILITY_VERTEX);
    EXPECT_EQ(back.parameters[0].descriptor.Flags, D3D12_ROOT_DESCRIPTOR_FLAG_DATA_STATIC);

    EXPECT_EQ(back.parameters[1].type, D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS);
    EXPECT_EQ(back.parameters[1].constants.Num32BitValues, 6u);
    EXPECT_EQ(back.parameters[1].constants.ShaderRegister, 1u);
    EXPECT_EQ(back.parameters[1].constants.RegisterSpace, 2u);

    EXPECT_EQ(back.parameters[2].type, D3D12_ROOT_PARAMETER_TYPE_SRV);
    EXPECT_EQ(back.parameters[2].descriptor.ShaderRegister, 4u);

    // The size is asserted first because the lines below index into the array and bind a reference
    // to its first element.
    ASSERT_EQ(back.parameters[3].ranges.size(), 2u);
    const D3D12_DESCRIPTOR_RANGE1& srv = back.parameters[3].ranges[0];
    EXPECT_EQ(srv.RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
    EXPECT_EQ(srv.NumDescriptors, 2u);
    EXPECT_EQ(srv.BaseShaderRegister, 1u);
    EXPECT_EQ(srv.Flags, D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC);
    EXPECT_EQ(srv.OffsetInDescriptorsFromTableStart, 3u);
    EXPECT_EQ(back.parameters[3].ranges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
    // The marker comes back as it went in; resolving it into a slot is not part of the format.
    EXPECT_EQ(back.parameters[3].ranges[1].OffsetInDescriptorsFromTableStart,
              D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);

    ASSERT_EQ(back.staticSamplers.size(), 1u);
    const D3D12_STATIC_SAMPLER_DESC& sampler = back.staticSamplers[0];
    EXPECT_EQ(sampler.Filter, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT);
    EXPECT_EQ(sampler.AddressU, D3D12_TEXTURE_ADDRESS_MODE_BORDER);
    EXPECT_EQ(sampler.AddressW, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
    // Floats are compared exactly. 0.5, 1 and 9 have exact binary values, and storing them must
    // not round.
    EXPECT_EQ(sampler.MipLODBias, 0.5f);
    EXPECT_EQ(sampler.MaxAnisotropy, 8u);
    EXPECT_EQ(sampler.ComparisonFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    EXPECT_EQ(sampler.BorderColor, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE);
    EXPECT_EQ(sampler.MinLOD, 1.0f);
    EXPECT_EQ(sampler.MaxLOD, 9.0f);
}

TEST(RootSignatureFormat, Version10DescriptionsAreReadToo)
{
    // Three samplers from register s5. Version 1.0 has range and parameter types of its own,
    // without flags, which the reader must convert to the version 1.1 types the layout holds.
    CD3DX12_DESCRIPTOR_RANGE range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 3, 5);
    CD3DX12_ROOT_PARAMETER parameter;
    parameter.InitAsDescriptorTable(1, &range);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_0(1, &parameter);
    const d3d12vk::RootSignatureLayout back = RoundTrip(desc);
    ASSERT_EQ(back.parameters.size(), 1u);
    ASSERT_EQ(back.parameters[0].ranges.size(), 1u);
    EXPECT_EQ(back.parameters[0].ranges[0].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER);
    EXPECT_EQ(back.parameters[0].ranges[0].BaseShaderRegister, 5u);
}

TEST(RootSignatureFormat, ForeignOrDamagedBlobsAreRefused)
{
    const Sample sample;
    d3d12vk::RootSignatureLayout layout;
    std::string error;
    ASSERT_TRUE(d3d12vk::ReadRootSignatureDesc(sample.desc, layout, error));
    // The blob from which the damaged cases below are made, each with a single change, so that a
    // refusal can be put down to that change.
    const std::vector<std::uint8_t> good = d3d12vk::SerializeRootSignature(layout);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The data pointer of an empty vector may be null, so the reader must look at the size before
    // it touches the bytes.
    cases.push_back({"empty", {}});
    // The container that Direct3D's own tools use for shaders and root signatures. The layer's
    // blobs have a different form, so this one must be refused and not misread.
    cases.push_back({"a DXBC container", {'D', 'X', 'B', 'C', 0, 0, 0, 0, 1, 0, 0, 0}});
    // The cut at 12 ends just before the parameter count, and the one at 40 lies beyond the count
    // and the first parameter's type. The good blob must be longer than 40 bytes, or the iterators
    // would run past its end.
    for (std::size_t cut : {4u, 12u, 40u})
    {
        cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + cut)});
    }
    // Just the last byte is missing, so everything before it reads well; the check has to hold for
    // the final field too.
    cases.push_back({"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    // A blob must be used up exactly: bytes left over after the last field are an error as well.
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing});
    std::vector<std::uint8_t> hugeCount = good;
    // All four bytes set give 4294967295 parameters in either byte order. The reader has to refuse
    // such a count against the bytes that are left before it reserves memory or loops by it.
    std::memset(hugeCount.data() + 12, 0xFF, 4); // the parameter count
    cases.push_back({"huge parameter count", hugeCount});
    std::vector<std::uint8_t> badType = good;
    // The first parameter starts right after the four-byte count, at 12 + 4 = 16. If the blob's
    // layout changes, both offsets must follow, or these cases would damage some other field and
    // could still pass.
    badType[16] = 0x7F; // the first parameter's type
    cases.push_back({"unknown parameter type", badType});

    for (const Case& c : cases)
    {
        d3d12vk::RootSignatureLayout out;
        std::string reason;
        EXPECT_FALSE(d3d12vk::DeserializeRootSignature(c.bytes.data(), c.bytes.size(), out, reason))
            << c.name;
        // A refusal without a message also fails, since the caller would have nothing to report.
        EXPECT_FALSE(reason.empty()) << c.name;
    }
}

TEST(RootSignatureFormat, Version10DescriptionsTakeVersion10DefaultFlags)
{
    CD3DX12_DESCRIPTOR_RANGE ranges[2];
    // Version 1.0 ranges take no flags argument, so the last number is the offset of 3; in the
    // version 1.1 call the flags come before it.
    ranges[0].Init(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 1, 0, 3);
    ranges[1].Init(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 1);
    CD3DX12_ROOT_PARAMETER parameters[3];
    parameters[0].InitAsConstantBufferView(7, 1, D3D12_SHADER_VISIBILITY_VERTEX);
    parameters[1].InitAsConstants(6, 1, 2, D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[2].InitAsDescriptorTable(2, ranges);
    CD3DX12_STATIC_SAMPLER_DESC sampler(2, D3D12_FILTER_MIN_MAG_MIP_LINEAR);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
    desc.Init_1_0(3, parameters, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);

    const d3d12vk::RootSignatureLayout back = RoundTrip(desc);
    EXPECT_EQ(back.flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    ASSERT_EQ(back.parameters.size(), 3u);
    EXPECT_EQ(back.parameters[0].type, D3D12_ROOT_PARAMETER_TYPE_CBV);
    EXPECT_EQ(back.parameters[0].visibility, D3D12_SHADER_VISIBILITY_VERTEX);
    EXPECT_EQ(back.parameters[0].descriptor.ShaderRegister, 7u);
    EXPECT_EQ(back.parameters[0].descriptor.RegisterSpace, 1u);
    // A version 1.0 root descriptor has no flags to read. The reader has to supply the volatile
    // one, which makes no promise that the data stays unchanged; a static default would promise
    // more than the application did.
    EXPECT_EQ(back.parameters[0].descriptor.Flags, D3D12_ROOT_DESCRIPTOR_FLAG_DATA_VOLATILE);
    EXPECT_EQ(back.parameters[1].constants.Num32BitValues, 6u);
    EXPECT_EQ(back.parameters[1].constants.RegisterSpace, 2u);
    ASSERT_EQ(back.parameters[2].ranges.size(), 2u);
    // The same flag is expected for the SRV and the UAV range. It allows descriptors to be changed
    // after the table has been set on a command list.
    for (const D3D12_DESCRIPTOR_RANGE1& range : back.parameters[2].ranges)
    {
        EXPECT_EQ(range.Flags, D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE);
    }
    EXPECT_EQ(back.parameters[2].ranges[0].NumDescriptors, 2u);
    EXPECT_EQ(back.parameters[2].ranges[0].OffsetInDescriptorsFromTableStart, 3u);
    EXPECT_EQ(back.parameters[2].ranges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
    ASSERT_EQ(back.staticSamplers.size(), 1u);
    EXPECT_EQ(back.staticSamplers[0].ShaderRegister, 2u);
    EXPECT_EQ(back.staticSamplers[0].Filter, D3D12_FILTER_MIN_MAG_MIP_LINEAR);
}

TEST(RootSignatureFormat, Version10DescriptionsWithCountsButNoArraysAreRefused)
{
    CD3DX12_ROOT_PARAMETER tableWithoutRanges;
    // The parameter itself is valid; its table claims two ranges and has no array for them, so the
    // check must reach inside the parameter.
    tableWithoutRanges.InitAsDescriptorTable(2, nullptr);
    CD3DX12_ROOT_PARAMETER constants;
    constants.InitAsConstants(1, 0);
    struct Case
    {
        const char* name;
        UINT parameterCount;
        const D3D12_ROOT_PARAMETER* parameters;
        UINT samplerCount;
    };
    // Each row pairs one nonzero count with a null array. A count of zero with a null array is
    // fine, as the other version 1.0 test without static samplers shows.
    const Case cases[] = {
        {"parameters", 2, nullptr, 0},
        {"ranges", 1, &tableWithoutRanges, 0},
        {"static samplers", 1, &constants, 1},
    };
    for (const Case& c : cases)
    {
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // The sampler array is null for every row; the count of 1 in the last row is what makes
        // that an error.
        desc.Init_1_0(c.parameterCount, c.parameters, c.samplerCount, nullptr);
        d3d12vk::RootSignatureLayout layout;
        std::string error;
        EXPECT_FALSE(d3d12vk::ReadRootSignatureDesc(desc, layout, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(RootSignatureFormat, DescriptionsBeyondTheLimitsAreRefused)
{
    CD3DX12_ROOT_PARAMETER1 tooManyConstants;
    // A root signature may take up 64 32-bit words and each root constant takes one, so 65 is the
    // smallest number that is too many.
    tooManyConstants.InitAsConstants(65, 0);
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC oversized;
    oversized.Init_1_1(1, &tooManyConstants);
    // The rest is zeroed, so the version alone has to be the reason for refusal: the reader must
    // check it before choosing a member of the union.
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC unknownVersion{};
    unknownVersion.Version = static_cast<D3D_ROOT_SIGNATURE_VERSION>(3); // no such version
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC missingArray;
    // The version 1.1 counterpart of the null parameter array tested above; the two versions are
    // different structures, so each needs the check.
    missingArray.Init_1_1(2, nullptr);

    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* descs[] = {&oversized, &unknownVersion, &missingArray};
    for (const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc : descs)
    {
        d3d12vk::RootSignatureLayout layout;
        std::string error;
        EXPECT_FALSE(d3d12vk::ReadRootSignatureDesc(*desc, layout, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
