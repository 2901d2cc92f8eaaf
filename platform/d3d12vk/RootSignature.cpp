/*
 * Builds a root signature from a serialized blob: the bytes are parsed into a layout, a sampler
 * and a plain sampler are obtained from the device for each static sampler, and the new object
 * takes the layout, both sampler lists and a copy of the bytes. The output pointer is written only
 * after all of these steps have succeeded.
 */
#include "platform/d3d12vk/RootSignature.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"

namespace d3d12vk
{

HRESULT RootSignature::Make(Device& device, const void* blob, std::size_t size, RootSignature** out)
{
    RootSignatureLayout layout;
    std::string error;
    if (!DeserializeRootSignature(blob, size, layout, error))
    {
        return Fail(E_INVALIDARG, "CreateRootSignature: %s", error.c_str());
    }
    std::vector<VkSampler> samplers;
    std::vector<VkSampler> plainSamplers;
    for (const D3D12_STATIC_SAMPLER_DESC& source : layout.staticSamplers)
    {
        // A static sampler names its border colour by enumerator while D3D12_SAMPLER_DESC takes
        // four floats, so zeros hold the place until the components are filled in below.
        D3D12_SAMPLER_DESC desc{source.Filter,         source.AddressU,          source.AddressV,
                                source.AddressW,       source.MipLODBias,        source.MaxAnisotropy,
                                source.ComparisonFunc, {0.0f, 0.0f, 0.0f, 0.0f}, source.MinLOD,
                                source.MaxLOD};
        const float white = source.BorderColor == D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK ? 0.0f
                            : source.BorderColor == D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE    ? 1.0f
                                                                                              : 0.0f;
        const float alpha = source.BorderColor == D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK ? 0.0f : 1.0f;
        desc.BorderColor[0] = desc.BorderColor[1] = desc.BorderColor[2] = white;
        desc.BorderColor[3] = alpha;
        const VkSampler sampler = device.Sampler(desc);
        const VkSampler plainSampler = device.PlainSampler(desc);
        // Both lists grow together or not at all, so an index into layout.staticSamplers fits
        // either of them. Samplers gathered before a failure need no release here, as the device's
        // cache owns them.
        if (sampler == VK_NULL_HANDLE || plainSampler == VK_NULL_HANDLE)
        {
            return Fail(E_INVALIDARG, "CreateRootSignature: a static sampler could not be made");
        }
        samplers.push_back(sampler);
        plainSamplers.push_back(plainSampler);
    }
    // The object keeps its own copy, so the caller may free the blob once this returns.
    const auto* bytes = static_cast<const std::uint8_t*>(blob);
    *out = new RootSignature(device, std::move(layout), std::vector<std::uint8_t>(bytes, bytes + size),
                             std::move(samplers), std::move(plainSamplers));
    return S_OK;
}

RootSignature::RootSignature(Device& device, RootSignatureLayout layout, std::vector<std::uint8_t> blob,
                             std::vector<VkSampler> staticSamplers,
                             std::vector<VkSampler> plainStaticSamplers)
    : DeviceChild("ID3D12RootSignature", &device), layout(std::move(layout)), blob(std::move(blob)),
      staticSamplers(std::move(staticSamplers)), plainStaticSamplers(std::move(plainStaticSamplers))
{
}

} // namespace d3d12vk
