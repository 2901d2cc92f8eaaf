#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace d3d12vk
{

class QueueSubmitter;
class VulkanDevice;

// Stand-ins bound where Direct3D 12 reads a null view (or an empty descriptor): zero-filled
// images of each view dimension, a storage image, a zero buffer with texel views, and a sampler.
class NullResources
{
public:
    NullResources(VulkanDevice& vulkan, QueueSubmitter& submitter);
    ~NullResources();
    NullResources(const NullResources&) = delete;
    NullResources& operator=(const NullResources&) = delete;

    VkImageView SampledView(VkImageViewType type) const;
    VkImageView StorageView(VkImageViewType type) const;
    VkBuffer Buffer() const { return buffer; }
    VkDeviceSize BufferSize() const { return 256; }
    VkBufferView UniformTexelView() const { return uniformTexelView; }
    VkBufferView StorageTexelView() const { return storageTexelView; }
    VkSampler Sampler() const { return sampler; }

private:
    VkImage MakeImage(VkImageType type, std::uint32_t layers, VkImageCreateFlags flags,
                      VkImageUsageFlags usage);
    VkImageView MakeView(VkImage image, VkImageViewType type, std::uint32_t layers, VkFormat format);

    VulkanDevice& vulkan;
    std::vector<VkImage> images;
    VkImageView views[8]{};
    VkImageView storageViews[8]{};
    VkBuffer buffer = VK_NULL_HANDLE;
    VkBufferView uniformTexelView = VK_NULL_HANDLE;
    VkBufferView storageTexelView = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    std::vector<VkDeviceMemory> allocations;
};

} // namespace d3d12vk
