#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>

class ComputePipelineState;
class Device;
class RootSignature;

// Root parameters of the mip generator's root signature.
enum GenerateMipsRootParameter : uint32_t
{
    GenerateMipsCB,
    SrcMip,
    OutMip,
    NumGenerateMipsRootParameters
};

// The constants of one mip pass, as the compute shader reads them from b0.
struct alignas(16) GenerateMipsConstants
{
    uint32_t SrcMipLevel;
    uint32_t NumMipLevels;
    uint32_t SrcDimension;
    uint32_t IsSRGB;
    float TexelSize[2];
    uint32_t padding[2];
};
static_assert(sizeof(GenerateMipsConstants) == 32);

// What a command list needs to generate mips: the root signature, the compute pipeline and four
// null UAVs for the output slots a pass does not write.
class GenerateMipsPSO
{
public:
    explicit GenerateMipsPSO(Device& device);

    std::shared_ptr<RootSignature> GetRootSignature() const { return rootSignature; }
    std::shared_ptr<ComputePipelineState> GetPipelineState() const { return pipelineState; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetDefaultUAV(uint32_t index = 0) const
    {
        return defaultUAV.GetDescriptorHandle(index);
    }

private:
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<ComputePipelineState> pipelineState;
    DescriptorAllocation defaultUAV;
};
