#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "d3d12/Resource.h"

#include <cstdint>

// A texture with the views its description and format allow: a render target view, a
// depth-stencil view, a shader resource view and one unordered access view per mip level.
class Texture : public Resource
{
public:
    void CreateViews();
    // The texture now stands for another platform resource (its file read again), with fresh views of it. The
    // old resource stays alive as long as command lists in flight hold it.
    void ReplaceResource(Microsoft::WRL::ComPtr<ID3D12Resource> resource);

    D3D12_CPU_DESCRIPTOR_HANDLE GetRenderTargetView() const { return renderTargetView.GetDescriptorHandle(); }
    D3D12_CPU_DESCRIPTOR_HANDLE GetDepthStencilView() const { return depthStencilView.GetDescriptorHandle(); }
    D3D12_CPU_DESCRIPTOR_HANDLE GetShaderResourceView() const
    {
        return shaderResourceView.GetDescriptorHandle();
    }
    D3D12_CPU_DESCRIPTOR_HANDLE GetUnorderedAccessView(uint32_t mip) const;

    size_t BitsPerPixel() const;

    // Typed UAVs cannot use sRGB, BGRA or depth formats; this is the format they are viewed through.
    static DXGI_FORMAT GetUAVCompatibleFormat(DXGI_FORMAT format);

protected:
    Texture(Device* device, const D3D12_RESOURCE_DESC& resourceDesc,
            const D3D12_CLEAR_VALUE* clearValue = nullptr);
    Texture(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
            const D3D12_CLEAR_VALUE* clearValue = nullptr);

private:
    DescriptorAllocation renderTargetView;
    DescriptorAllocation depthStencilView;
    DescriptorAllocation shaderResourceView;
    DescriptorAllocation unorderedAccessViews;
};
