// Writes a small seed corpus for the root-signature fuzzer: blobs of the shapes the demo's root
// signatures take. Usage: d3d12vk_fuzz_seeds <output folder>
#include "platform/d3d12vk/RootSignatureFormat.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
using Layout = d3d12vk::RootSignatureLayout;

// The stream is a temporary, so the file is flushed and closed when the statement ends. An
// existing file of that name is replaced, and binary mode keeps 0x0A bytes in the blob from being
// expanded on platforms that translate line ends.
void Write(const std::filesystem::path& path, const Layout& layout)
{
    const std::vector<std::uint8_t> bytes = d3d12vk::SerializeRootSignature(layout);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Layout::Parameter Table(std::vector<D3D12_DESCRIPTOR_RANGE1> ranges, D3D12_SHADER_VISIBILITY visibility)
{
    Layout::Parameter parameter;
    parameter.type = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.visibility = visibility;
    parameter.ranges = std::move(ranges);
    return parameter;
}

// Fills register, space and count in that order, so Constants(1, 4) is four 32-bit values at b1 in
// space 0. Visibility keeps the default of Layout::Parameter.
Layout::Parameter Constants(UINT reg, UINT count)
{
    Layout::Parameter parameter;
    parameter.type = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    parameter.constants = {reg, 0, count};
    return parameter;
}

// Root CBVs, SRVs and UAVs share the one descriptor member, and the type alone tells them apart.
Layout::Parameter Descriptor(D3D12_ROOT_PARAMETER_TYPE type, UINT reg, D3D12_ROOT_DESCRIPTOR_FLAGS flags)
{
    Layout::Parameter parameter;
    parameter.type = type;
    parameter.visibility = D3D12_SHADER_VISIBILITY_VERTEX;
    parameter.descriptor = {reg, 0, flags};
    return parameter;
}

D3D12_STATIC_SAMPLER_DESC Sampler(D3D12_FILTER filter, UINT reg)
{
    // Zeroing first leaves MipLODBias, MinLOD and RegisterSpace at 0. With MaxLOD at the largest
    // float, the mip range is not clamped.
    D3D12_STATIC_SAMPLER_DESC sampler{};
    sampler.Filter = filter;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    // Read only by anisotropic filters, as ComparisonFunc is only by comparison filters, so one
    // helper can serve both kinds.
    sampler.MaxAnisotropy = 16;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE;
    sampler.MaxLOD = D3D12_FLOAT32_MAX;
    sampler.ShaderRegister = reg;
    sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    return sampler;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // A folder that already exists is fine here; a real failure throws and ends the run before any
    // seed is written.
    std::filesystem::create_directories(out);

    Write(out / "empty.rootsig", Layout{});

    Layout lit;
    lit.flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    lit.parameters.push_back(
        Descriptor(D3D12_ROOT_PARAMETER_TYPE_CBV, 0, D3D12_ROOT_DESCRIPTOR_FLAG_DATA_STATIC));
    lit.parameters.push_back(Constants(1, 4));
    // Eight SRVs from t0, so t0 to t7, starting at offset 0 of the table.
    lit.parameters.push_back(Table({{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 8, 0, 0,
                                     D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC_WHILE_SET_AT_EXECUTE, 0}},
                                   D3D12_SHADER_VISIBILITY_PIXEL));
    lit.staticSamplers.push_back(Sampler(D3D12_FILTER_ANISOTROPIC, 0));
    lit.staticSamplers.push_back(Sampler(D3D12_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR, 1));
    Write(out / "lit.rootsig", lit);

    Layout compute;
    compute.parameters.push_back(Constants(0, 6));
    // APPEND places the UAV range right after the one before it: the single SRV takes slot 0, so
    // the four UAVs take slots 1 to 4.
    compute.parameters.push_back(Table(
        {{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE, 0},
         {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 0, D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE,
          D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND}},
        D3D12_SHADER_VISIBILITY_ALL));
    compute.parameters.push_back(
        Descriptor(D3D12_ROOT_PARAMETER_TYPE_UAV, 1, D3D12_ROOT_DESCRIPTOR_FLAG_NONE));
    compute.parameters.push_back(
        Descriptor(D3D12_ROOT_PARAMETER_TYPE_SRV, 2, D3D12_ROOT_DESCRIPTOR_FLAG_NONE));
    // Samplers live in their own descriptor heap type, so their range can't join the SRV and UAV
    // table above. This one covers s0 and s1 in space 1.
    compute.parameters.push_back(
        Table({{D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 0, 1, D3D12_DESCRIPTOR_RANGE_FLAG_NONE, 0}},
              D3D12_SHADER_VISIBILITY_ALL));
    Write(out / "compute.rootsig", compute);
    return 0;
}
