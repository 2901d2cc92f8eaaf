/*
 * Wraps a Direct3D 12 resource as a texture and gives it the views its flags and format support.
 * Both constructors and ReplaceResource finish in CreateViews, which reads the description back
 * from the resource and allocates descriptors for one kind of view after another. A view the
 * resource does not qualify for gets no descriptor, so callers must know the flags before using a
 * getter. A texture without a resource gets no views and reports 0 bits per pixel.
 */
#include "d3d12/Texture.h"

#include "d3d12/Device.h"
#include "image/FormatUtil.h"

#include <stdexcept>

Texture::Texture(Device* device, const D3D12_RESOURCE_DESC& resourceDesc, const D3D12_CLEAR_VALUE* clearValue)
    : Resource(device, resourceDesc, clearValue)
{
    CreateViews();
}

Texture::Texture(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                 const D3D12_CLEAR_VALUE* clearValue)
    : Resource(device, std::move(resource), clearValue)
{
    CreateViews();
}

void Texture::ReplaceResource(Microsoft::WRL::ComPtr<ID3D12Resource> resource)
{
    ReplaceD3D12Resource(std::move(resource));
    // CreateViews assigns only the views the new resource supports, so without this reset a view
    // of the old one could survive. Handles fetched earlier must be fetched again.
    renderTargetView = DescriptorAllocation();
    depthStencilView = DescriptorAllocation();
    shaderResourceView = DescriptorAllocation();
    unorderedAccessViews = DescriptorAllocation();
    CreateViews();
}

void Texture::CreateViews()
{
    if (!d3d12Resource)
    {
        return;
    }
    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    // The resource reports its real mip count even if it was created with 0 levels: 11 for a full
    // 1024 × 1024 chain.
    const D3D12_RESOURCE_DESC desc = d3d12Resource->GetDesc();

    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0 &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT1_RENDER_TARGET))
    {
        renderTargetView = device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
        // A null description takes the format from the resource and views its first mip level.
        d3d12Device->CreateRenderTargetView(d3d12Resource.Get(), nullptr,
                                            renderTargetView.GetDescriptorHandle());
    }
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) != 0 &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL))
    {
        depthStencilView = device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
        d3d12Device->CreateDepthStencilView(d3d12Resource.Get(), nullptr,
                                            depthStencilView.GetDescriptorHandle());
    }
    if ((desc.Flags & D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE) == 0 &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE))
    {
        shaderResourceView = device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        d3d12Device->CreateShaderResourceView(d3d12Resource.Get(), nullptr,
                                              shaderResourceView.GetDescriptorHandle());
    }
    // Support for a typed view does not imply typed loads and stores, so these are checked
    // separately. The last test leaves out arrays and also volumes deeper than 1, because
    // DepthOrArraySize holds the depth of a 3D texture.
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0 &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW) &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_LOAD) &&
        CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE) && desc.DepthOrArraySize == 1)
    {
        // One allocation with a descriptor per mip, so descriptor i shows level i: 11 levels use
        // offsets 0 to 10.
        unorderedAccessViews =
            device->AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, desc.MipLevels);
        for (uint32_t i = 0; i < desc.MipLevels; ++i)
        {
            D3D12_UNORDERED_ACCESS_VIEW_DESC uavDesc = {};
            uavDesc.Format = desc.Format;
            switch (desc.Dimension)
            {
            case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
                uavDesc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1D;
                uavDesc.Texture1D.MipSlice = i;
                break;
            case D3D12_RESOURCE_DIMENSION_TEXTURE2D:
                uavDesc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
                uavDesc.Texture2D.MipSlice = i;
                uavDesc.Texture2D.PlaneSlice = 0;
                break;
            case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
                uavDesc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
                uavDesc.Texture3D.MipSlice = i;
                uavDesc.Texture3D.FirstWSlice = 0;
                // The depth is 1 here, as the condition above demands, so the view covers the
                // single slice.
                uavDesc.Texture3D.WSize = desc.DepthOrArraySize;
                break;
            default:
                throw std::runtime_error("Invalid resource dimension.");
            }
            d3d12Device->CreateUnorderedAccessView(d3d12Resource.Get(), nullptr, &uavDesc,
                                                   unorderedAccessViews.GetDescriptorHandle(i));
        }
    }
}

D3D12_CPU_DESCRIPTOR_HANDLE Texture::GetUnorderedAccessView(uint32_t mip) const
{
    // mip must be below the mip count, and only textures that passed the unordered access checks
    // have these descriptors.
    return unorderedAccessViews.GetDescriptorHandle(mip);
}

size_t Texture::BitsPerPixel() const
{
    // The leading :: picks the free function; the unqualified name would find this method.
    return d3d12Resource ? ::BitsPerPixel(d3d12Resource->GetDesc().Format) : 0;
}

DXGI_FORMAT Texture::GetUAVCompatibleFormat(DXGI_FORMAT format)
{
    // The formats replaced here and their replacements all take 32 bits per pixel. Viewing
    // reinterprets the bits without converting them: BGRA data seen as RGBA has red and blue
    // exchanged, and sRGB values are not linearised.
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
        return DXGI_FORMAT_R32_FLOAT;
    default:
        return format;
    }
}
