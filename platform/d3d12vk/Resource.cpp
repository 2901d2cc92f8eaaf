/*
 * Creates the Vulkan buffer or image behind a Direct3D 12 resource, gives it memory and hands out
 * views of it. MakeCommitted and MakePlaced follow the same path: construct the Resource, create
 * the Vulkan object, ask for its memory requirements, bind memory. Binding an image also records
 * its first layout change as setup work in the QueueSubmitter. Requirements uses the same planning
 * functions as the real creation, so both describe the same object. Views are cached under
 * viewMutex and live until the resource is destroyed.
 */
#include "platform/d3d12vk/Resource.h"

#include "platform/d3d12vk/Device.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Footprints.h"
#include "platform/d3d12vk/ResourceStates.h"

#include <algorithm>
#include <utility>

namespace d3d12vk
{
namespace
{

// Vulkan wants a buffer's uses named at creation, but a Direct3D 12 description does not say
// whether a buffer will hold vertices, indices, constants or indirect arguments, so each buffer is
// created for all of these.
constexpr VkBufferUsageFlags kAllBufferUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT |
    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
    VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
    VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;

// What PlanImage works out for a texture. For depth textures info.format may differ from the
// Vulkan format that the FormatInfo names, so code that needs the real format has to read info.
struct ImagePlan
{
    ImagePlan() { info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO; }

    VkImageCreateInfo info{};
    const FormatInfo* format = nullptr;
    VkImageAspectFlags aspects = 0;
};

// Checks a texture description and translates it without creating anything. After a failure the
// plan may be half filled and must not be used.
HRESULT PlanImage(VulkanDevice& vulkan, const D3D12_RESOURCE_DESC& desc, ImagePlan& plan)
{
    plan.format = FindFormat(desc.Format);
    if (!plan.format)
    {
        return Fail(E_INVALIDARG, "texture format %d is not supported", desc.Format);
    }
    if (desc.Width == 0 || desc.Height == 0 || desc.DepthOrArraySize == 0)
    {
        return Fail(E_INVALIDARG, "a texture of %llux%ux%u has no texels",
                    static_cast<unsigned long long>(desc.Width), desc.Height, desc.DepthOrArraySize);
    }
    VkImageCreateInfo& info = plan.info;
    info.format = plan.format->vulkan;
    const bool depthTarget = (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) != 0;
    // A depth format takes this path even without the depth-stencil flag; the flag alone decides,
    // further down, whether the image can be an attachment.
    if (depthTarget || plan.format->depth)
    {
        info.format = DepthFormatFor(desc.Format, vulkan.Physical());
        if (info.format == VK_FORMAT_UNDEFINED)
        {
            return Fail(E_INVALIDARG, "format %d cannot be a depth-stencil texture", desc.Format);
        }
        // The aspects must match the format the device was given, not the one requested, so the
        // chosen Vulkan format is looked up among the depth formats to learn whether it has
        // stencil.
        const FormatInfo* depth = nullptr;
        for (DXGI_FORMAT candidate : {DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_D16_UNORM,
                                      DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D32_FLOAT_S8X24_UINT})
        {
            if (FindFormat(candidate)->vulkan == info.format)
            {
                depth = FindFormat(candidate);
            }
        }
        plan.aspects = VK_IMAGE_ASPECT_DEPTH_BIT | (depth->stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    }
    else
    {
        plan.aspects = VK_IMAGE_ASPECT_COLOR_BIT;
        if (plan.format->typeless)
        {
            // Views of a typeless texture name a concrete format of their own, which Vulkan allows
            // only on an image created as mutable.
            info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
        }
    }
    switch (desc.Dimension)
    {
    case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
        info.imageType = VK_IMAGE_TYPE_1D;
        info.extent = {static_cast<uint32_t>(desc.Width), 1, 1};
        break;
    case D3D12_RESOURCE_DIMENSION_TEXTURE2D:
        info.imageType = VK_IMAGE_TYPE_2D;
        info.extent = {static_cast<uint32_t>(desc.Width), desc.Height, 1};
        // Vulkan accepts this flag only for square, single-sampled images with at least six
        // layers. A 512x512 array of 12 gets it and can be viewed as two cubes; a 512x256 array of
        // 6 does not. Zero layers would pass the remainder test but were rejected above.
        if (desc.DepthOrArraySize % 6 == 0 && desc.Width == desc.Height && desc.SampleDesc.Count <= 1)
        {
            info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
        }
        break;
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
        info.imageType = VK_IMAGE_TYPE_3D;
        // For a 3D texture DepthOrArraySize is the depth; for the other dimensions it counts array
        // layers.
        info.extent = {static_cast<uint32_t>(desc.Width), desc.Height, desc.DepthOrArraySize};
        break;
    default:
        return Fail(E_INVALIDARG, "resource dimension %d is not a texture", desc.Dimension);
    }
    info.mipLevels = MipLevelCount(desc);
    // A MipLevels of 0 asks for the full chain, which gives the upper limit for this size. A 4x4
    // texture has three mips (4, 2, 1), so a request for four fails here.
    D3D12_RESOURCE_DESC fullChain = desc;
    fullChain.MipLevels = 0;
    if (info.mipLevels > MipLevelCount(fullChain))
    {
        return Fail(E_INVALIDARG, "%u mips are more than a %llux%u texture has", info.mipLevels,
                    static_cast<unsigned long long>(desc.Width), desc.Height);
    }
    info.arrayLayers = ArrayLayerCount(desc);
    // Vulkan's sample count bits have the value of the count itself, 4 for four samples, so the
    // cast is enough. A count of 0 is taken as 1.
    info.samples = static_cast<VkSampleCountFlagBits>(std::max(desc.SampleDesc.Count, 1u));
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Direct3D 12 has no flag that announces copies, so every image must be able to take part in
    // them.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (!(desc.Flags & D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE))
    {
        info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    }
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)
    {
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (depthTarget)
    {
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    }
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS)
    {
        info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The layout for the initial state cannot be given here, since Vulkan creates images only as
    // UNDEFINED or PREINITIALIZED; BindMemory makes the change.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

    VkImageFormatProperties properties;
    // Format, usage and flags may each be supported and still not work together, so the device is
    // asked about the exact combination. The sampleCounts field is a mask, hence the bit test.
    const VkResult supported = vkGetPhysicalDeviceImageFormatProperties(
        vulkan.Physical(), info.format, info.imageType, info.tiling, info.usage, info.flags, &properties);
    if (supported != VK_SUCCESS || info.mipLevels > properties.maxMipLevels ||
        info.arrayLayers > properties.maxArrayLayers || !(properties.sampleCounts & info.samples))
    {
        return Fail(
            E_INVALIDARG,
            "the device cannot make a texture of format %d with flags 0x%x, %u mips, %u layers, %u samples",
            desc.Format, desc.Flags, info.mipLevels, info.arrayLayers, info.samples);
    }
    return S_OK;
}

// Direct3D 12 maps only what the CPU may see, even where Vulkan's device memory is host-visible too.
bool IsMappable(const D3D12_HEAP_PROPERTIES& properties)
{
    // An UPLOAD, READBACK or CPU-accessible CUSTOM heap counts as visible; a DEFAULT heap does
    // not, whatever memory type was picked for it.
    return properties.Type == D3D12_HEAP_TYPE_UPLOAD || properties.Type == D3D12_HEAP_TYPE_READBACK ||
           (properties.Type == D3D12_HEAP_TYPE_CUSTOM &&
            properties.CPUPageProperty != D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE);
}

VkBufferCreateInfo PlanBuffer(const D3D12_RESOURCE_DESC& desc)
{
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // Direct3D 12 keeps a buffer's size in bytes in Width.
    info.size = desc.Width;
    info.usage = kAllBufferUsage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    return info;
}

} // namespace

// Answers from the description alone, without creating a buffer or image. On failure out is left
// as it was.
HRESULT Resource::Requirements(Device& device, const D3D12_RESOURCE_DESC& desc, VkMemoryRequirements& out)
{
    const VkDevice vk = device.Vulkan().Handle();
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        if (desc.Width == 0)
        {
            return Fail(E_INVALIDARG, "a buffer of zero bytes");
        }
        const VkBufferCreateInfo info = PlanBuffer(desc);
        VkDeviceBufferMemoryRequirements query{VK_STRUCTURE_TYPE_DEVICE_BUFFER_MEMORY_REQUIREMENTS, nullptr,
                                               &info};
        VkMemoryRequirements2 requirements{};
        requirements.sType = VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2;
        vkGetDeviceBufferMemoryRequirements(vk, &query, &requirements);
        out = requirements.memoryRequirements;
        return S_OK;
    }
    ImagePlan plan;
    const HRESULT planned = PlanImage(device.Vulkan(), desc, plan);
    if (FAILED(planned))
    {
        return planned;
    }
    // The plane aspect matters only for disjoint images and those tiled by DRM modifiers.
    // PlanImage asks for neither, so COLOR will do for depth textures too.
    VkDeviceImageMemoryRequirements query{VK_STRUCTURE_TYPE_DEVICE_IMAGE_MEMORY_REQUIREMENTS, nullptr,
                                          &plan.info, VK_IMAGE_ASPECT_COLOR_BIT};
    VkMemoryRequirements2 requirements{};
    requirements.sType = VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2;
    vkGetDeviceImageMemoryRequirements(vk, &query, &requirements);
    out = requirements.memoryRequirements;
    return S_OK;
}

// Only stores the description. The Vulkan object is made in CreateObject, which can report a
// failure.
Resource::Resource(Device& device, const D3D12_RESOURCE_DESC& desc,
                   const D3D12_HEAP_PROPERTIES& heapProperties, D3D12_HEAP_FLAGS heapFlags)
    : DeviceChild("ID3D12Resource", &device), desc(desc), heapProperties(heapProperties), heapFlags(heapFlags)
{
    // Replaces a MipLevels of 0 by the real count, so later readers of the member need not handle
    // that case. The parameter hides the member, hence the this.
    this->desc.MipLevels = MipLevelCount(desc);
}

// Makes a resource with memory of its own. Until Detach the ComPtr holds it, so each early return
// destroys it along with whatever was already created, and out is written only on success.
HRESULT Resource::MakeCommitted(Device& device, const D3D12_HEAP_PROPERTIES& heapProperties,
                                D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC& desc,
                                D3D12_RESOURCE_STATES initialState, Resource** out)
{
    MemoryChoice choice;
    if (!ChooseMemory(heapProperties, choice))
    {
        return Fail(E_INVALIDARG, "CreateCommittedResource: heap type %d is not supported",
                    heapProperties.Type);
    }
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER && heapProperties.Type != D3D12_HEAP_TYPE_DEFAULT)
    {
        return Fail(E_INVALIDARG, "CreateCommittedResource: textures live in DEFAULT heaps only");
    }
    Microsoft::WRL::ComPtr<Resource> resource;
    // Attach takes the pointer without adding a reference, and Detach later passes that same
    // reference to the caller.
    resource.Attach(new Resource(device, desc, heapProperties, heapFlags));
    HRESULT result = resource->CreateObject(initialState);
    if (FAILED(result))
    {
        return result;
    }
    VkMemoryRequirements requirements;
    if (resource->IsBuffer())
    {
        vkGetBufferMemoryRequirements(device.Vulkan().Handle(), resource->buffer, &requirements);
    }
    else
    {
        vkGetImageMemoryRequirements(device.Vulkan().Handle(), resource->image, &requirements);
    }
    result = Allocate(device.Vulkan(), requirements.size, requirements.memoryTypeBits, choice,
                      resource->ownMemory);
    if (FAILED(result))
    {
        return result;
    }
    result = resource->BindMemory(resource->ownMemory.memory, 0);
    if (FAILED(result))
    {
        return result;
    }
    // Map takes a null pointer to mean that the CPU may not see the resource, so the address is
    // kept only for mappable heaps, even if the allocation happens to be mapped.
    if (IsMappable(heapProperties))
    {
        resource->mapped = static_cast<std::uint8_t*>(resource->ownMemory.mapped);
    }
    // Decides whether Map and Unmap have to invalidate and flush the memory.
    resource->coherent = resource->ownMemory.coherent;
    *out = resource.Detach();
    return S_OK;
}

// Makes a resource inside an existing heap's memory. It follows the same steps as MakeCommitted,
// but ownMemory stays unused and the heap's properties and flags become the resource's.
HRESULT Resource::MakePlaced(Device& device, Heap& heap, UINT64 offset, const D3D12_RESOURCE_DESC& desc,
                             D3D12_RESOURCE_STATES initialState, Resource** out)
{
    const D3D12_HEAP_DESC heapDesc = heap.GetDesc();
    Microsoft::WRL::ComPtr<Resource> resource;
    resource.Attach(new Resource(device, desc, heapDesc.Properties, heapDesc.Flags));
    HRESULT result = resource->CreateObject(initialState);
    if (FAILED(result))
    {
        return result;
    }
    VkMemoryRequirements requirements;
    if (resource->IsBuffer())
    {
        vkGetBufferMemoryRequirements(device.Vulkan().Handle(), resource->buffer, &requirements);
    }
    else
    {
        vkGetImageMemoryRequirements(device.Vulkan().Handle(), resource->image, &requirements);
    }
    // Bit n of memoryTypeBits stands for memory type n, so a heap of type 3 needs bit value 8.
    // With an alignment of 65536 an offset of 131072 passes and 100000 does not. The end may
    // coincide with the end of the heap but not lie beyond it.
    if (!(requirements.memoryTypeBits & (1u << heap.Memory().type)) || offset % requirements.alignment != 0 ||
        offset + requirements.size > heap.Memory().size)
    {
        return Fail(E_INVALIDARG,
                    "CreatePlacedResource: %llu bytes at offset %llu do not fit the heap of %llu bytes "
                    "(alignment %llu) or its memory type",
                    static_cast<unsigned long long>(requirements.size),
                    static_cast<unsigned long long>(offset),
                    static_cast<unsigned long long>(heap.Memory().size),
                    static_cast<unsigned long long>(requirements.alignment));
    }
    result = resource->BindMemory(heap.Memory().memory, offset);
    if (FAILED(result))
    {
        return result;
    }
    // From here on Map and Unmap take the memory to invalidate or flush from the heap instead of
    // ownMemory.
    resource->heap = &heap;
    if (heap.Memory().mapped && IsMappable(heapDesc.Properties))
    {
        // The heap is mapped as a whole, so the resource's bytes begin at its offset within that
        // mapping.
        resource->mapped = static_cast<std::uint8_t*>(heap.Memory().mapped) + offset;
    }
    resource->coherent = heap.Memory().coherent;
    *out = resource.Detach();
    return S_OK;
}

// Creates the buffer or the image, still without memory. What it stores for an image is needed by
// BindMemory and View, so it has to run before them.
HRESULT Resource::CreateObject(D3D12_RESOURCE_STATES initialState)
{
    VulkanDevice& vulkan = Owner().Vulkan();
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        if (desc.Width == 0)
        {
            return Fail(E_INVALIDARG, "a buffer of zero bytes");
        }
        const VkBufferCreateInfo info = PlanBuffer(desc);
        const VkResult created = vkCreateBuffer(vulkan.Handle(), &info, nullptr, &buffer);
        if (created != VK_SUCCESS)
        {
            return Fail(ToHresult(created), "vkCreateBuffer failed (%d)", created);
        }
        // Only buffers get a GPU address. The destructor takes a nonzero gpuAddress as the sign
        // that there is one to release.
        gpuAddress = Owner().Addresses().Reserve(desc.Width, this);
        return S_OK;
    }
    ImagePlan plan;
    const HRESULT planned = PlanImage(vulkan, desc, plan);
    if (FAILED(planned))
    {
        return planned;
    }
    const VkResult created = vkCreateImage(vulkan.Handle(), &plan.info, nullptr, &image);
    if (created != VK_SUCCESS)
    {
        return Fail(ToHresult(created), "vkCreateImage failed (%d)", created);
    }
    // Format, usage and counts are copied from the plan, not from the description, because
    // planning may have changed them: a depth texture can have another Vulkan format, and a mip
    // count of 0 has become a real one.
    format = plan.format;
    imageFormat = plan.info.format;
    imageUsage = plan.info.usage;
    aspects = plan.aspects;
    mipCount = plan.info.mipLevels;
    layerCount = plan.info.arrayLayers;
    initialLayout = LayoutForState(initialState, (aspects & VK_IMAGE_ASPECT_DEPTH_BIT) != 0);
    return S_OK;
}

// Binds the object at an offset in bytes within the memory. An image also gets its first barrier
// here, since a layout change needs bound memory.
HRESULT Resource::BindMemory(VkDeviceMemory memory, std::uint64_t offset)
{
    VulkanDevice& vulkan = Owner().Vulkan();
    const VkResult bound = IsBuffer() ? vkBindBufferMemory(vulkan.Handle(), buffer, memory, offset)
                                      : vkBindImageMemory(vulkan.Handle(), image, memory, offset);
    if (bound != VK_SUCCESS)
    {
        return Fail(ToHresult(bound), "binding resource memory failed (%d)", bound);
    }
    if (!IsBuffer())
    {
        // New images start UNDEFINED; bring them to the layout of their initial state before any use.
        VkImageMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        // Nothing has used the image yet, so there is no earlier work to wait for.
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
        // The setup work is a submission of its own that every later one waits for: the layout
        // change only has to come before its end.
        barrier.dstStageMask = AnyUseScope().stages;
        barrier.dstAccessMask = VK_ACCESS_2_NONE;
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = initialLayout;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        // Covers each mip, layer and aspect, depth and stencil together, so no part of the image
        // is left UNDEFINED.
        barrier.subresourceRange = {aspects, 0, mipCount, 0, layerCount};
        VkDependencyInfo dependency{};
        dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        QueueSubmitter& submitter = Owner().Submitter();
        // BeginSetup takes the submitter's lock and EndSetup releases it, so nothing may return
        // between the two. The barrier is only recorded here; it runs with the next batch or with
        // SettleSetup.
        vkCmdPipelineBarrier2(submitter.BeginSetup(), &dependency);
        submitter.EndSetup();
    }
    return S_OK;
}

// Also cleans up resources whose creation failed halfway. Vulkan ignores null handles, so the
// buffer and the image can both be passed without a test.
Resource::~Resource()
{
    const VkDevice vk = Owner().Vulkan().Handle();
    // The first barrier names the image and may still be unsubmitted or running; the image must
    // not be destroyed before it is done.
    if (image != VK_NULL_HANDLE)
    {
        Owner().Submitter().SettleSetup();
    }
    // Views go before the image or buffer they refer to, and the memory goes last.
    for (const auto& [key, view] : views)
    {
        vkDestroyImageView(vk, view, nullptr);
    }
    for (const auto& [key, view] : texelViews)
    {
        vkDestroyBufferView(vk, view, nullptr);
    }
    if (gpuAddress != 0)
    {
        Owner().Addresses().Release(gpuAddress);
    }
    vkDestroyBuffer(vk, buffer, nullptr);
    vkDestroyImage(vk, image, nullptr);
    Free(Owner().Vulkan(), ownMemory);
}

HRESULT Resource::Map(UINT subresource, const D3D12_RANGE* readRange, void** data)
{
    if (!mapped)
    {
        return Fail(E_INVALIDARG, "Map: the resource is not in a CPU-visible heap");
    }
    if (subresource != 0)
    {
        return Fail(E_INVALIDARG, "Map: a buffer has only subresource 0");
    }
    // No range means the CPU may read everything. An empty one, such as 0 to 0, promises that it
    // reads nothing, so the invalidation can be skipped.
    const bool reads = !readRange || readRange->End > readRange->Begin;
    if (!coherent && reads)
    {
        const VkDeviceMemory memory = heap ? heap->Memory().memory : ownMemory.memory;
        // The whole allocation is invalidated, which avoids rounding to the device's atom size.
        // For a placed resource this takes in the entire heap.
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(Owner().Vulkan().Handle(), 1, &range);
    }
    // A caller may pass no data pointer, for instance when it only wants the memory made current
    // for reading.
    if (data)
    {
        *data = mapped;
    }
    return S_OK;
}

// The memory itself stays mapped; all this does is flush CPU writes where the memory is not
// coherent. No range means everything may have been written, and an empty one means nothing was.
void Resource::Unmap(UINT, const D3D12_RANGE* writtenRange)
{
    const bool wrote = !writtenRange || writtenRange->End > writtenRange->Begin;
    if (mapped && !coherent && wrote)
    {
        const VkDeviceMemory memory = heap ? heap->Memory().memory : ownMemory.memory;
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory, 0, VK_WHOLE_SIZE};
        vkFlushMappedMemoryRanges(Owner().Vulkan().Handle(), 1, &range);
    }
}

HRESULT Resource::WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT)
{
    return NotImplemented("ID3D12Resource::WriteToSubresource");
}

HRESULT Resource::ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*)
{
    return NotImplemented("ID3D12Resource::ReadFromSubresource");
}

// Either pointer may be null if the caller does not want that part. For a placed resource the
// answers are those of its heap.
HRESULT Resource::GetHeapProperties(D3D12_HEAP_PROPERTIES* properties, D3D12_HEAP_FLAGS* flags)
{
    if (properties)
    {
        *properties = heapProperties;
    }
    if (flags)
    {
        *flags = heapFlags;
    }
    return S_OK;
}

VkExtent3D Resource::MipExtent(std::uint32_t mip) const
{
    // Each mip halves the size, rounded down, but never below 1: at mip 7 a 256x64 texture is 2x1,
    // since 64 >> 7 would be 0.
    const auto shrink = [mip](std::uint64_t size)
    { return std::max<std::uint32_t>(static_cast<uint32_t>(size >> mip), 1); };
    // Only a 3D texture gets shallower with each mip. In an array the same field counts layers,
    // which do not shrink.
    const std::uint32_t depth =
        desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? shrink(desc.DepthOrArraySize) : 1;
    return {shrink(desc.Width), shrink(desc.Height), depth};
}

// Returns the cached view for the key or creates it. The resource owns the view, so callers must
// not destroy it.
VkImageView Resource::View(const ImageViewKey& key)
{
    // Held during creation too, so two threads asking for the same key cannot both create a view.
    const std::lock_guard lock(viewMutex);
    const auto found = views.find(key);
    if (found != views.end())
    {
        return found->second;
    }
    // A view inherits the image's usage, which its own format may not support (an sRGB view of a
    // typeless image that allows unordered access cannot be a storage view); it keeps only the
    // usage its format allows.
    VkFormatProperties properties{};
    vkGetPhysicalDeviceFormatProperties(Owner().Vulkan().Physical(), key.format, &properties);
    const VkFormatFeatureFlags features = properties.optimalTilingFeatures;
    VkImageViewUsageCreateInfo usage{};
    usage.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO;
    usage.usage = imageUsage;
    // Pairs each usage with the format feature it needs. The transfer bits are not listed and so
    // always stay.
    const std::pair<VkImageUsageFlags, VkFormatFeatureFlags> needs[] = {
        {VK_IMAGE_USAGE_SAMPLED_BIT, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT},
        {VK_IMAGE_USAGE_STORAGE_BIT, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT},
        {VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT},
        {VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT}};
    for (const auto& [bit, feature] : needs)
    {
        if (!(features & feature))
        {
            usage.usage &= ~bit;
        }
    }
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    // The narrower usage is chained in only if a bit was dropped; otherwise the view inherits the
    // image's usage by itself.
    info.pNext = usage.usage != imageUsage ? &usage : nullptr;
    info.image = image;
    info.viewType = key.type;
    info.format = key.format;
    info.subresourceRange = {key.aspect, key.firstMip, key.mipCount, key.firstLayer, key.layerCount};
    VkImageView view = VK_NULL_HANDLE;
    const VkResult result = vkCreateImageView(Owner().Vulkan().Handle(), &info, nullptr, &view);
    if (result != VK_SUCCESS)
    {
        Report("vkCreateImageView failed (%d) for format %d", result, key.format);
        return VK_NULL_HANDLE;
    }
    // Only successful views are stored, so after a failure the next request tries again.
    views.emplace(key, view);
    return view;
}

// The buffer counterpart of View, with the same lock, ownership and handling of failures. Format,
// offset and range must all match for a cached view to be reused, so two windows that merely
// overlap get a view each.
VkBufferView Resource::TexelView(VkFormat viewFormat, VkDeviceSize offset, VkDeviceSize range)
{
    const std::lock_guard lock(viewMutex);
    const auto key = std::make_tuple(viewFormat, offset, range);
    const auto found = texelViews.find(key);
    if (found != texelViews.end())
    {
        return found->second;
    }
    VkBufferViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    info.buffer = buffer;
    info.format = viewFormat;
    info.offset = offset;
    info.range = range;
    VkBufferView view = VK_NULL_HANDLE;
    const VkResult result = vkCreateBufferView(Owner().Vulkan().Handle(), &info, nullptr, &view);
    if (result != VK_SUCCESS)
    {
        Report("vkCreateBufferView failed (%d) for format %d", result, viewFormat);
        return VK_NULL_HANDLE;
    }
    texelViews.emplace(key, view);
    return view;
}

void Resource::OnNameChanged()
{
    VulkanDevice& vulkan = Owner().Vulkan();
    // The object type passed must match the handle, which goes in as a plain 64-bit number.
    if (IsBuffer())
    {
        vulkan.SetObjectName(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer),
                             GetDebugName().c_str());
    }
    else
    {
        vulkan.SetObjectName(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(image),
                             GetDebugName().c_str());
    }
}

} // namespace d3d12vk
