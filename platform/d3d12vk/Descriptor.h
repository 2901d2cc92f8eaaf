#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>

namespace d3d12vk
{

class Resource;

enum class DescriptorKind : std::uint8_t
{
    Empty,
    ConstantBuffer,
    SampledImage,
    StorageImage,
    UniformTexelBuffer,
    StorageTexelBuffer,
    StorageBuffer,
    Sampler,
    RenderTarget,
    DepthStencil,
};

// The numeric kind of a null view's format, which picks the stand-in it reads: Vulkan needs the
// stand-in's format to match the shader's sampled type, and a comparison read needs a depth format.
enum class NullFormat : std::uint8_t
{
    Float,
    Uint,
    Sint,
    Depth,
};

inline constexpr std::size_t kNullFormatCount = 4;

// One descriptor-heap entry: what a view or sampler resolves to on the Vulkan side. Entries are
// plain values, so CopyDescriptors is a copy; like Direct3D 12 descriptors they do not keep the
// resource alive (the Vulkan views belong to the resource).
struct Descriptor
{
    DescriptorKind kind = DescriptorKind::Empty;
    // A view made with a null resource: shaders read zeros through the layer's stand-in objects.
    bool isNull = false;
    NullFormat nullFormat = NullFormat::Float;
    // A depth-stencil view with read-only depth: the image stays in the GENERAL layout of DEPTH_READ.
    bool readOnlyDepth = false;
    VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D;
    Resource* resource = nullptr;
    VkImageView view = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspects = 0;
    VkExtent2D extent{};
    std::uint32_t mip = 0;
    std::uint32_t firstLayer = 0;
    std::uint32_t layerCount = 1;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize range = 0;
    VkBufferView texelView = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkSampler plainSampler = VK_NULL_HANDLE; // `sampler` without its comparison
};

} // namespace d3d12vk
