#include "platform/d3d12vk/NullResources.h"

#include "platform/d3d12vk/QueueSubmitter.h"
#include "platform/d3d12vk/VulkanDevice.h"

namespace d3d12vk
{
namespace
{

constexpr VkFormat imageFormat = VK_FORMAT_R8G8B8A8_UNORM;
// glslang gives HLSL's RWTexture<float4> the Rgba32f format, so the storage stand-in has it too.
constexpr VkFormat storageFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

} // namespace

NullResources::NullResources(VulkanDevice& vulkan, QueueSubmitter& submitter) : vulkan(vulkan)
{
    const VkImageUsageFlags sampled = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    const VkImageUsageFlags storage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    const VkImage line = MakeImage(VK_IMAGE_TYPE_1D, 1, 0, sampled);
    const VkImage planar = MakeImage(VK_IMAGE_TYPE_2D, 6, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, sampled);
    const VkImage volume = MakeImage(VK_IMAGE_TYPE_3D, 1, 0, sampled);
    const VkImage storagePlanar = MakeImage(VK_IMAGE_TYPE_2D, 1, 0, storage);

    // Zero them all once, leaving them in GENERAL, the layout every shader access uses.
    VkCommandBuffer setup = submitter.BeginSetup();
    for (VkImage image : images)
    {
        VkImageMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
        VkDependencyInfo dependency{};
        dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(setup, &dependency);
        const VkClearColorValue zero{};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
        vkCmdClearColorImage(setup, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
    }

    views[VK_IMAGE_VIEW_TYPE_1D] = MakeView(line, VK_IMAGE_VIEW_TYPE_1D, 1, imageFormat);
    views[VK_IMAGE_VIEW_TYPE_1D_ARRAY] = MakeView(line, VK_IMAGE_VIEW_TYPE_1D_ARRAY, 1, imageFormat);
    views[VK_IMAGE_VIEW_TYPE_2D] = MakeView(planar, VK_IMAGE_VIEW_TYPE_2D, 1, imageFormat);
    views[VK_IMAGE_VIEW_TYPE_2D_ARRAY] = MakeView(planar, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 6, imageFormat);
    views[VK_IMAGE_VIEW_TYPE_CUBE] = MakeView(planar, VK_IMAGE_VIEW_TYPE_CUBE, 6, imageFormat);
    views[VK_IMAGE_VIEW_TYPE_3D] = MakeView(volume, VK_IMAGE_VIEW_TYPE_3D, 1, imageFormat);
    storageViews[VK_IMAGE_VIEW_TYPE_2D] = MakeView(storagePlanar, VK_IMAGE_VIEW_TYPE_2D, 1, storageFormat);
    storageViews[VK_IMAGE_VIEW_TYPE_2D_ARRAY] =
        MakeView(storagePlanar, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 1, storageFormat);

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = BufferSize();
    bufferInfo.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                       VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT |
                       VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    vkCreateBuffer(vulkan.Handle(), &bufferInfo, nullptr, &buffer);
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(vulkan.Handle(), buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        vulkan.FindMemoryType(requirements.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkDeviceMemory bufferMemory = VK_NULL_HANDLE;
    vkAllocateMemory(vulkan.Handle(), &allocate, nullptr, &bufferMemory);
    allocations.push_back(bufferMemory);
    vkBindBufferMemory(vulkan.Handle(), buffer, bufferMemory, 0);
    vkCmdFillBuffer(setup, buffer, 0, VK_WHOLE_SIZE, 0);
    submitter.EndSetup();

    VkBufferViewCreateInfo texel{};
    texel.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    texel.buffer = buffer;
    texel.format = storageFormat;
    texel.range = VK_WHOLE_SIZE;
    vkCreateBufferView(vulkan.Handle(), &texel, nullptr, &uniformTexelView);
    vkCreateBufferView(vulkan.Handle(), &texel, nullptr, &storageTexelView);

    VkSamplerCreateInfo samplerInfo{};
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.magFilter = VK_FILTER_NEAREST;
    samplerInfo.minFilter = VK_FILTER_NEAREST;
    samplerInfo.maxLod = VK_LOD_CLAMP_NONE;
    vkCreateSampler(vulkan.Handle(), &samplerInfo, nullptr, &sampler);
}

NullResources::~NullResources()
{
    const VkDevice vk = vulkan.Handle();
    vkDestroySampler(vk, sampler, nullptr);
    vkDestroyBufferView(vk, uniformTexelView, nullptr);
    vkDestroyBufferView(vk, storageTexelView, nullptr);
    vkDestroyBuffer(vk, buffer, nullptr);
    for (VkImageView view : views)
    {
        vkDestroyImageView(vk, view, nullptr);
    }
    for (VkImageView view : storageViews)
    {
        vkDestroyImageView(vk, view, nullptr);
    }
    for (VkImage image : images)
    {
        vkDestroyImage(vk, image, nullptr);
    }
    for (VkDeviceMemory memory : allocations)
    {
        vkFreeMemory(vk, memory, nullptr);
    }
}

VkImage NullResources::MakeImage(VkImageType type, std::uint32_t layers, VkImageCreateFlags flags,
                                 VkImageUsageFlags usage)
{
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = flags;
    info.imageType = type;
    info.format = (usage & VK_IMAGE_USAGE_STORAGE_BIT) ? storageFormat : imageFormat;
    info.extent = {1, 1, 1};
    info.mipLevels = 1;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image = VK_NULL_HANDLE;
    vkCreateImage(vulkan.Handle(), &info, nullptr, &image);
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(vulkan.Handle(), image, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        vulkan.FindMemoryType(requirements.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    vkAllocateMemory(vulkan.Handle(), &allocate, nullptr, &memory);
    vkBindImageMemory(vulkan.Handle(), image, memory, 0);
    images.push_back(image);
    allocations.push_back(memory);
    return image;
}

VkImageView NullResources::MakeView(VkImage image, VkImageViewType type, std::uint32_t layers,
                                    VkFormat format)
{
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = type;
    info.format = format;
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layers};
    VkImageView view = VK_NULL_HANDLE;
    vkCreateImageView(vulkan.Handle(), &info, nullptr, &view);
    return view;
}

VkImageView NullResources::SampledView(VkImageViewType type) const
{
    const VkImageView view = type < 8 ? views[type] : VK_NULL_HANDLE;
    return view != VK_NULL_HANDLE ? view : views[VK_IMAGE_VIEW_TYPE_2D];
}

VkImageView NullResources::StorageView(VkImageViewType type) const
{
    const VkImageView view = type < 8 ? storageViews[type] : VK_NULL_HANDLE;
    return view != VK_NULL_HANDLE ? view : storageViews[VK_IMAGE_VIEW_TYPE_2D];
}

} // namespace d3d12vk
