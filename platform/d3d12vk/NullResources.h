#pragma once

#include "platform/d3d12vk/Descriptor.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace d3d12vk
{

class QueueSubmitter;
class VulkanDevice;

// Stand-ins bound where Direct3D 12 reads a null view (or an empty descriptor): zero-filled images
// of each view dimension and each null format (float, unsigned, signed, depth), storage images,
// a zero buffer with texel views of each numeric kind, and a sampler. Every read returns zeros in
// all four components; a comparison read compares against depth 0.
class NullResources
{
public:
    NullResources(VulkanDevice& vulkan, QueueSubmitter& submitter);
    ~NullResources();
    NullResources(const NullResources&) = delete;
    NullResources& operator=(const NullResources&) = delete;

    VkImageView SampledView(VkImageViewType type, NullFormat format) const;
    VkImageView StorageView(VkImageViewType type, NullFormat format) const;
    VkBuffer Buffer() const { return buffer; }
    VkDeviceSize BufferSize() const { return 256; }
    // One view serves uniform and storage texel buffers alike.
    VkBufferView TexelView(NullFormat format) const;
    VkSampler Sampler() const { return sampler; }

private:
    static constexpr std::size_t kViewTypeCount = 8;

    VkImage MakeImage(VkImageType type, VkFormat format, std::uint32_t layers, VkImageCreateFlags flags,
                      VkImageUsageFlags usage);
    VkImageView MakeView(VkImage image, VkImageViewType type, std::uint32_t layers, VkFormat format);
    VkBufferView MakeTexelView(VkFormat format);

    VulkanDevice& vulkan;
    std::vector<VkImage> images;
    std::vector<VkImage> depthImages;
    VkImageView views[kNullFormatCount][kViewTypeCount]{};
    VkImageView storageViews[kNullFormatCount][kViewTypeCount]{};
    VkBuffer buffer = VK_NULL_HANDLE;
    VkBufferView texelViews[kNullFormatCount]{};
    VkSampler sampler = VK_NULL_HANDLE;
    std::vector<VkDeviceMemory> allocations;
};

} // namespace d3d12vk
