/*
 * Creates tiny zero-filled images, a zero buffer and a sampler to bind in place of null
 * descriptors, and looks them up by view type and format. The constructor makes everything up
 * front: images and their views first, then one setup command buffer that clears the images and
 * fills the buffer, then the texel views and the sampler. The lookups are const reads of tables
 * indexed by format and view type, where a null entry means "use a fallback". Images and memory
 * are also collected in vectors, which the clear loop and the destructor walk.
 */
#include "platform/d3d12vk/NullResources.h"

#include "platform/d3d12vk/QueueSubmitter.h"
#include "platform/d3d12vk/VulkanDevice.h"

#include <algorithm>
#include <iterator>

namespace d3d12vk
{
namespace
{

constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;

// The sampled stand-in of each colour null format; depth has its own images.
constexpr VkFormat kSampledFormats[] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UINT,
                                        VK_FORMAT_R8G8B8A8_SINT};
// glslang gives HLSL's RWTexture<float4> the Rgba32f format (and the integer kinds their 32-bit
// four-component formats), so the storage and texel stand-ins have them too.
constexpr VkFormat kStorageFormats[] = {VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_UINT,
                                        VK_FORMAT_R32G32B32A32_SINT};

bool IsDepth(VkFormat format)
{
    return format == kDepthFormat;
}

} // namespace

NullResources::NullResources(VulkanDevice& vulkan, QueueSubmitter& submitter) : vulkan(vulkan)
{
    const VkImageUsageFlags sampled = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    const VkImageUsageFlags storage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // `kind` is the first index into views and storageViews, which the lookups index with a
    // NullFormat cast to an integer. The order of both format arrays therefore has to follow that
    // enum.
    for (std::size_t kind = 0; kind < std::size(kSampledFormats); ++kind)
    {
        const VkFormat format = kSampledFormats[kind];
        const VkImage line = MakeImage(VK_IMAGE_TYPE_1D, format, 1, 0, sampled);
        // One image serves the 2D, 2D array and cube views. A cube view needs six layers of a
        // square image created with the cube-compatible flag, while the 2D view just takes the
        // first layer.
        const VkImage planar =
            MakeImage(VK_IMAGE_TYPE_2D, format, 6, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, sampled);
        const VkImage volume = MakeImage(VK_IMAGE_TYPE_3D, format, 1, 0, sampled);
        VkImageView* typeViews = views[kind];
        // The VkImageViewType value itself is the column, for example 0 for 1D and 5 for 2D array.
        // CUBE_ARRAY, value 6, is not filled in and stays null, which sends SampledView to its
        // fallback.
        typeViews[VK_IMAGE_VIEW_TYPE_1D] = MakeView(line, VK_IMAGE_VIEW_TYPE_1D, 1, format);
        typeViews[VK_IMAGE_VIEW_TYPE_1D_ARRAY] = MakeView(line, VK_IMAGE_VIEW_TYPE_1D_ARRAY, 1, format);
        typeViews[VK_IMAGE_VIEW_TYPE_2D] = MakeView(planar, VK_IMAGE_VIEW_TYPE_2D, 1, format);
        typeViews[VK_IMAGE_VIEW_TYPE_2D_ARRAY] = MakeView(planar, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 6, format);
        typeViews[VK_IMAGE_VIEW_TYPE_CUBE] = MakeView(planar, VK_IMAGE_VIEW_TYPE_CUBE, 6, format);
        typeViews[VK_IMAGE_VIEW_TYPE_3D] = MakeView(volume, VK_IMAGE_VIEW_TYPE_3D, 1, format);

        const VkFormat storageFormat = kStorageFormats[kind];
        const VkImage storagePlanar = MakeImage(VK_IMAGE_TYPE_2D, storageFormat, 1, 0, storage);
        const VkImage storageVolume = MakeImage(VK_IMAGE_TYPE_3D, storageFormat, 1, 0, storage);
        VkImageView* storageTypeViews = storageViews[kind];
        storageTypeViews[VK_IMAGE_VIEW_TYPE_2D] =
            MakeView(storagePlanar, VK_IMAGE_VIEW_TYPE_2D, 1, storageFormat);
        storageTypeViews[VK_IMAGE_VIEW_TYPE_2D_ARRAY] =
            MakeView(storagePlanar, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 1, storageFormat);
        storageTypeViews[VK_IMAGE_VIEW_TYPE_3D] =
            MakeView(storageVolume, VK_IMAGE_VIEW_TYPE_3D, 1, storageFormat);
    }
    // Depth images are two-dimensional only; 1D and 3D comparison reads do not exist in HLSL.
    const std::size_t depth = static_cast<std::size_t>(NullFormat::Depth);
    const VkImage depthPlanar =
        MakeImage(VK_IMAGE_TYPE_2D, kDepthFormat, 6, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, sampled);
    // The 1D and 3D columns of the depth row stay null, so SampledView answers a 3D depth request
    // with the float 3D view.
    views[depth][VK_IMAGE_VIEW_TYPE_2D] = MakeView(depthPlanar, VK_IMAGE_VIEW_TYPE_2D, 1, kDepthFormat);
    views[depth][VK_IMAGE_VIEW_TYPE_2D_ARRAY] =
        MakeView(depthPlanar, VK_IMAGE_VIEW_TYPE_2D_ARRAY, 6, kDepthFormat);
    views[depth][VK_IMAGE_VIEW_TYPE_CUBE] = MakeView(depthPlanar, VK_IMAGE_VIEW_TYPE_CUBE, 6, kDepthFormat);

    // Zero them all once, leaving them in GENERAL, the layout every shader access uses.
    VkCommandBuffer setup = submitter.BeginSetup();
    // MakeImage has appended each image by now: three kinds with three sampled and two storage
    // images, plus the depth image, make 3 * 5 + 1 = 16. An image made after this loop would be
    // neither cleared nor moved to GENERAL.
    for (VkImage image : images)
    {
        // A VkImage handle does not tell its format, so membership in depthImages decides the
        // aspect and the clear command.
        const bool depthImage = std::find(depthImages.begin(), depthImages.end(), image) != depthImages.end();
        const VkImageSubresourceRange range{static_cast<VkImageAspectFlags>(depthImage
                                                                                ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                                : VK_IMAGE_ASPECT_COLOR_BIT),
                                            0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
        VkImageMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        // The clear below is the only use in this command buffer; later ones wait for all of it.
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_CLEAR_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
        // UNDEFINED lets the driver discard the old contents, which costs nothing because the
        // clear overwrites the whole image. The source stage and access stay zero, as there is no
        // earlier use to wait for.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = range;
        VkDependencyInfo dependency{};
        dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(setup, &dependency);
        // Vulkan has separate clear commands for colour and depth images, and each accepts only
        // its own aspect.
        if (depthImage)
        {
            const VkClearDepthStencilValue zero{};
            vkCmdClearDepthStencilImage(setup, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        }
        else
        {
            const VkClearColorValue zero{};
            vkCmdClearColorImage(setup, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        }
    }

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = BufferSize();
    // One buffer stands in for constant, structured and typed buffers alike, hence the four shader
    // usages. TRANSFER_DST is for the fill below.
    bufferInfo.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                       VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT |
                       VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    vkCreateBuffer(vulkan.Handle(), &bufferInfo, nullptr, &buffer);
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(vulkan.Handle(), buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    // Required flags of 0 accept any type in the buffer's mask, with device-local merely
    // preferred.
    allocate.memoryTypeIndex =
        vulkan.FindMemoryType(requirements.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkDeviceMemory bufferMemory = VK_NULL_HANDLE;
    vkAllocateMemory(vulkan.Handle(), &allocate, nullptr, &bufferMemory);
    allocations.push_back(bufferMemory);
    vkBindBufferMemory(vulkan.Handle(), buffer, bufferMemory, 0);
    // Has to come after vkBindBufferMemory, since a buffer needs its memory before a command may
    // refer to it. All-zero bytes read as 0 in the float and both integer texel formats, so one
    // fill suits them all.
    vkCmdFillBuffer(setup, buffer, 0, VK_WHOLE_SIZE, 0);
    submitter.EndSetup();

    for (std::size_t kind = 0; kind < std::size(kStorageFormats); ++kind)
    {
        // Each texel is 16 bytes, so a view over the 256-byte buffer holds 256 / 16 = 16 texels.
        // The depth entry stays null and TexelView replaces it with the float one.
        texelViews[kind] = MakeTexelView(kStorageFormats[kind]);
    }

    VkSamplerCreateInfo samplerInfo{};
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    // Filtering cannot change a result when each texel is zero, so the cheapest filter will do.
    // The zeroed fields leave comparison and anisotropy off.
    samplerInfo.magFilter = VK_FILTER_NEAREST;
    samplerInfo.minFilter = VK_FILTER_NEAREST;
    samplerInfo.maxLod = VK_LOD_CLAMP_NONE;
    vkCreateSampler(vulkan.Handle(), &samplerInfo, nullptr, &sampler);
}

// Views go before the buffer or images they look at, and memory goes last, after everything bound
// to it. Empty table slots need no test because Vulkan ignores null handles in destroy calls. The
// GPU must have finished with all of these objects by then.
NullResources::~NullResources()
{
    const VkDevice vk = vulkan.Handle();
    vkDestroySampler(vk, sampler, nullptr);
    for (VkBufferView view : texelViews)
    {
        vkDestroyBufferView(vk, view, nullptr);
    }
    vkDestroyBuffer(vk, buffer, nullptr);
    for (std::size_t kind = 0; kind < kNullFormatCount; ++kind)
    {
        for (std::size_t type = 0; type < kViewTypeCount; ++type)
        {
            vkDestroyImageView(vk, views[kind][type], nullptr);
            vkDestroyImageView(vk, storageViews[kind][type], nullptr);
        }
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

// Makes a 1x1x1 single-mip image with its own memory allocation. Both are recorded in the member
// vectors and destroyed from there, so the returned handle is for making views and must not be
// destroyed by the caller.
VkImage NullResources::MakeImage(VkImageType type, VkFormat format, std::uint32_t layers,
                                 VkImageCreateFlags flags, VkImageUsageFlags usage)
{
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = flags;
    info.imageType = type;
    info.format = format;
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
    if (IsDepth(format))
    {
        depthImages.push_back(image);
    }
    allocations.push_back(memory);
    return image;
}

// `layers` counts from layer 0 and may be less than the image has. The view is not recorded here:
// the caller has to store it in one of the tables, or the destructor will miss it.
VkImageView NullResources::MakeView(VkImage image, VkImageViewType type, std::uint32_t layers,
                                    VkFormat format)
{
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = type;
    info.format = format;
    info.subresourceRange = {static_cast<VkImageAspectFlags>(IsDepth(format) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                             : VK_IMAGE_ASPECT_COLOR_BIT),
                             0, 1, 0, layers};
    if (IsDepth(format))
    {
        // A depth read gives (d, 0, 0, 1); Direct3D's null view reads 0 in alpha too.
        info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_ZERO,
                           VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO};
    }
    VkImageView view = VK_NULL_HANDLE;
    vkCreateImageView(vulkan.Handle(), &info, nullptr, &view);
    return view;
}

// `buffer` must exist and be bound to memory first, which is why the constructor calls this after
// the fill.
VkBufferView NullResources::MakeTexelView(VkFormat format)
{
    VkBufferViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    info.buffer = buffer;
    info.format = format;
    info.range = VK_WHOLE_SIZE;
    VkBufferView view = VK_NULL_HANDLE;
    vkCreateBufferView(vulkan.Handle(), &info, nullptr, &view);
    return view;
}

// A kind or dimension without its own stand-in reads through the float one of that dimension,
// then through the float 2D one.
VkImageView NullResources::SampledView(VkImageViewType type, NullFormat format) const
{
    // Keeps values beyond the table, such as VK_IMAGE_VIEW_TYPE_MAX_ENUM, from indexing past a
    // row.
    if (type >= kViewTypeCount)
    {
        return views[0][VK_IMAGE_VIEW_TYPE_2D];
    }
    const VkImageView view = views[static_cast<std::size_t>(format)][type];
    if (view != VK_NULL_HANDLE)
    {
        return view;
    }
    // An integer cube array finds null in its own row and again in row 0, and so ends at the float
    // 2D view.
    return views[0][type] != VK_NULL_HANDLE ? views[0][type] : views[0][VK_IMAGE_VIEW_TYPE_2D];
}

// Falls back in the same steps as SampledView, but within the storage table, because a sampled
// image lacks the storage usage. A 1D request ends at the float 2D storage view, as no row has a
// 1D entry.
VkImageView NullResources::StorageView(VkImageViewType type, NullFormat format) const
{
    if (type >= kViewTypeCount)
    {
        return storageViews[0][VK_IMAGE_VIEW_TYPE_2D];
    }
    const VkImageView view = storageViews[static_cast<std::size_t>(format)][type];
    if (view != VK_NULL_HANDLE)
    {
        return view;
    }
    return storageViews[0][type] != VK_NULL_HANDLE ? storageViews[0][type]
                                                   : storageViews[0][VK_IMAGE_VIEW_TYPE_2D];
}

VkBufferView NullResources::TexelView(NullFormat format) const
{
    const VkBufferView view = texelViews[static_cast<std::size_t>(format)];
    return view != VK_NULL_HANDLE ? view : texelViews[0];
}

} // namespace d3d12vk
