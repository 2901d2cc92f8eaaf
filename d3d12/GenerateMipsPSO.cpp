/*
 * Builds the objects a compute pass needs to generate mips: a root signature, a pipeline and four
 * null UAVs. The root parameters follow the order of the GenerateMipsRootParameter enum, so that
 * enum, the ranges here and the shader's registers must change together. The compiled shader is
 * shared between instances through a weak cache.
 */
#include "d3d12/GenerateMipsPSO.h"

#include "d3d12/ComputePipelineState.h"
#include "d3d12/Device.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"

#include <directx/d3dx12.h>

#include <cfloat>
#include <mutex>

namespace
{

// The shader is shared by every list's bundle and read again only after all of them are gone,
// so that no platform object outlives the devices that used it.
std::shared_ptr<Shader> GenerateMipsShader()
{
    static std::mutex mutex;
    static std::weak_ptr<Shader> cached;
    // Held during the load as well, so two threads cannot both find the cache empty and read the
    // file twice.
    std::lock_guard lock(mutex);
    std::shared_ptr<Shader> shader = cached.lock();
    if (!shader)
    {
        shader = LoadComputeShader("GenerateMips_CS.cso");
        cached = shader;
    }
    return shader;
}

} // namespace

GenerateMipsPSO::GenerateMipsPSO(Device& device)
{
    const CD3DX12_DESCRIPTOR_RANGE1 srcMip(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0,
                                           D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE);
    const CD3DX12_DESCRIPTOR_RANGE1 outMip(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 4, 0, 0,
                                           D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE);

    CD3DX12_ROOT_PARAMETER1 rootParameters[NumGenerateMipsRootParameters];
    // Root constants are counted in 32-bit values: the 32-byte struct gives 8.
    rootParameters[GenerateMipsCB].InitAsConstants(sizeof(GenerateMipsConstants) / 4, 0);
    rootParameters[SrcMip].InitAsDescriptorTable(1, &srcMip);
    rootParameters[OutMip].InitAsDescriptorTable(1, &outMip);

    const CD3DX12_STATIC_SAMPLER_DESC linearClampSampler(
        0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
        D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0.0f, 16,
        D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE, 0.0f, FLT_MAX);

    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC rootSignatureDesc;
    rootSignatureDesc.Init_1_1(NumGenerateMipsRootParameters, rootParameters, 1, &linearClampSampler);
    rootSignature = device.CreateRootSignature("GenerateMipsPSOSignature", rootSignatureDesc);
    pipelineState = device.CreateComputePipelineState("GenerateMipsPSO", rootSignature, GenerateMipsShader());

    // One null view for each of the four UAVs in the OutMip range.
    defaultUAV = device.AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4);
    for (uint32_t i = 0; i < 4; ++i)
    {
        D3D12_UNORDERED_ACCESS_VIEW_DESC uavDesc = {};
        uavDesc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        uavDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        uavDesc.Texture2D.MipSlice = i;
        uavDesc.Texture2D.PlaneSlice = 0;
        // With no resource to take them from, the format and dimension must come from the
        // description. Writes through a null UAV are discarded.
        device.GetD3D12Device()->CreateUnorderedAccessView(nullptr, nullptr, &uavDesc,
                                                           defaultUAV.GetDescriptorHandle(i));
    }
}
