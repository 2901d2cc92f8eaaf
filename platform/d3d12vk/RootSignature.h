#pragma once

#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/RootSignatureFormat.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace d3d12vk
{

// ID3D12RootSignature: the description read back from our blob, with its static samplers made.
// Pipeline layouts come later, per pipeline, from this and the shaders' own resources.
class RootSignature final
    : public DeviceChild<ID3D12RootSignature, ID3D12RootSignature, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, const void* blob, std::size_t size, RootSignature** out);

    const RootSignatureLayout& Layout() const { return layout; }
    // The serialized description it was made from: equal blobs make equal root signatures.
    const std::vector<std::uint8_t>& Blob() const { return blob; }
    VkSampler StaticSampler(std::size_t index) const { return staticSamplers[index]; }
    // The static sampler without its comparison, for ordinary sampling.
    VkSampler PlainStaticSampler(std::size_t index) const { return plainStaticSamplers[index]; }

private:
    RootSignature(Device& device, RootSignatureLayout layout, std::vector<std::uint8_t> blob,
                  std::vector<VkSampler> staticSamplers, std::vector<VkSampler> plainStaticSamplers);

    RootSignatureLayout layout;
    std::vector<std::uint8_t> blob;
    // Owned by the device's sampler cache.
    std::vector<VkSampler> staticSamplers;
    std::vector<VkSampler> plainStaticSamplers;
};

} // namespace d3d12vk
