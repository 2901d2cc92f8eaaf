/*
 * Ties DXGI formats to Vulkan ones in two ways. A constant table gives the general Vulkan format
 * together with the block layout and the depth and stencil flags, which the footprint code uses
 * for its row sizes and plane counts. A separate switch picks the format for use as a depth
 * buffer, because the table's entry for a typeless format can be a colour format, and because one
 * depth family depends on what the physical device offers. The table lookup needs no device and
 * the switch does not consult the table.
 */
#include "platform/d3d12vk/Formats.h"

namespace d3d12vk
{
namespace
{

// The columns follow the order of FormatInfo's fields, so a BC1 row reads as 8 bytes per 4x4 block
// and an RGBA8 row as 4 bytes per single texel. Vulkan's PACK32 names list the components from the
// highest bits down, which is why R10G10B10A2 pairs with A2B10G10R10 and R11G11B10 with B10G11R11:
// the bits are the same. R32_TYPELESS and R16_TYPELESS carry colour formats and no depth flag,
// while R24G8_TYPELESS is marked as depth and stencil. The stencil flag is what gives a resource
// its second plane in PlaneCount.
constexpr FormatInfo kFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_TYPELESS, VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, true, false, false},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, false, false, false},
    {DXGI_FORMAT_R32G32B32A32_UINT, VK_FORMAT_R32G32B32A32_UINT, 16, 1, false, false, false},
    {DXGI_FORMAT_R32G32B32A32_SINT, VK_FORMAT_R32G32B32A32_SINT, 16, 1, false, false, false},
    {DXGI_FORMAT_R32G32B32_FLOAT, VK_FORMAT_R32G32B32_SFLOAT, 12, 1, false, false, false},
    {DXGI_FORMAT_R32G32B32_UINT, VK_FORMAT_R32G32B32_UINT, 12, 1, false, false, false},
    {DXGI_FORMAT_R16G16B16A16_TYPELESS, VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, true, false, false},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, false, false, false},
    {DXGI_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_UNORM, 8, 1, false, false, false},
    {DXGI_FORMAT_R16G16B16A16_UINT, VK_FORMAT_R16G16B16A16_UINT, 8, 1, false, false, false},
    {DXGI_FORMAT_R32G32_FLOAT, VK_FORMAT_R32G32_SFLOAT, 8, 1, false, false, false},
    {DXGI_FORMAT_R32G32_UINT, VK_FORMAT_R32G32_UINT, 8, 1, false, false, false},
    {DXGI_FORMAT_R10G10B10A2_UNORM, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1, false, false, false},
    {DXGI_FORMAT_R11G11B10_FLOAT, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4, 1, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_TYPELESS, VK_FORMAT_R8G8B8A8_UNORM, 4, 1, true, false, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, 4, 1, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, VK_FORMAT_R8G8B8A8_SRGB, 4, 1, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_UINT, VK_FORMAT_R8G8B8A8_UINT, 4, 1, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_SNORM, VK_FORMAT_R8G8B8A8_SNORM, 4, 1, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_SINT, VK_FORMAT_R8G8B8A8_SINT, 4, 1, false, false, false},
    {DXGI_FORMAT_B8G8R8A8_TYPELESS, VK_FORMAT_B8G8R8A8_UNORM, 4, 1, true, false, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, 4, 1, false, false, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, VK_FORMAT_B8G8R8A8_SRGB, 4, 1, false, false, false},
    {DXGI_FORMAT_R16G16_FLOAT, VK_FORMAT_R16G16_SFLOAT, 4, 1, false, false, false},
    {DXGI_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16_UNORM, 4, 1, false, false, false},
    {DXGI_FORMAT_R32_TYPELESS, VK_FORMAT_R32_SFLOAT, 4, 1, true, false, false},
    {DXGI_FORMAT_R32_FLOAT, VK_FORMAT_R32_SFLOAT, 4, 1, false, false, false},
    {DXGI_FORMAT_R32_UINT, VK_FORMAT_R32_UINT, 4, 1, false, false, false},
    {DXGI_FORMAT_R32_SINT, VK_FORMAT_R32_SINT, 4, 1, false, false, false},
    {DXGI_FORMAT_D32_FLOAT, VK_FORMAT_D32_SFLOAT, 4, 1, false, true, false},
    {DXGI_FORMAT_R24G8_TYPELESS, VK_FORMAT_D24_UNORM_S8_UINT, 4, 1, true, true, true},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, 4, 1, false, true, true},
    {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, 8, 1, false, true, true},
    {DXGI_FORMAT_D16_UNORM, VK_FORMAT_D16_UNORM, 2, 1, false, true, false},
    {DXGI_FORMAT_R16_TYPELESS, VK_FORMAT_R16_UNORM, 2, 1, true, false, false},
    {DXGI_FORMAT_R16_FLOAT, VK_FORMAT_R16_SFLOAT, 2, 1, false, false, false},
    {DXGI_FORMAT_R16_UNORM, VK_FORMAT_R16_UNORM, 2, 1, false, false, false},
    {DXGI_FORMAT_R16_UINT, VK_FORMAT_R16_UINT, 2, 1, false, false, false},
    {DXGI_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_UNORM, 2, 1, false, false, false},
    {DXGI_FORMAT_R8_UNORM, VK_FORMAT_R8_UNORM, 1, 1, false, false, false},
    {DXGI_FORMAT_R8_UINT, VK_FORMAT_R8_UINT, 1, 1, false, false, false},
    {DXGI_FORMAT_BC1_TYPELESS, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4, true, false, false},
    {DXGI_FORMAT_BC1_UNORM, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4, false, false, false},
    {DXGI_FORMAT_BC1_UNORM_SRGB, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 8, 4, false, false, false},
    {DXGI_FORMAT_BC2_TYPELESS, VK_FORMAT_BC2_UNORM_BLOCK, 16, 4, true, false, false},
    {DXGI_FORMAT_BC2_UNORM, VK_FORMAT_BC2_UNORM_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC2_UNORM_SRGB, VK_FORMAT_BC2_SRGB_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC3_TYPELESS, VK_FORMAT_BC3_UNORM_BLOCK, 16, 4, true, false, false},
    {DXGI_FORMAT_BC3_UNORM, VK_FORMAT_BC3_UNORM_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC3_UNORM_SRGB, VK_FORMAT_BC3_SRGB_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC4_TYPELESS, VK_FORMAT_BC4_UNORM_BLOCK, 8, 4, true, false, false},
    {DXGI_FORMAT_BC4_UNORM, VK_FORMAT_BC4_UNORM_BLOCK, 8, 4, false, false, false},
    {DXGI_FORMAT_BC4_SNORM, VK_FORMAT_BC4_SNORM_BLOCK, 8, 4, false, false, false},
    {DXGI_FORMAT_BC5_TYPELESS, VK_FORMAT_BC5_UNORM_BLOCK, 16, 4, true, false, false},
    {DXGI_FORMAT_BC5_UNORM, VK_FORMAT_BC5_UNORM_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC5_SNORM, VK_FORMAT_BC5_SNORM_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC6H_TYPELESS, VK_FORMAT_BC6H_UFLOAT_BLOCK, 16, 4, true, false, false},
    {DXGI_FORMAT_BC6H_UF16, VK_FORMAT_BC6H_UFLOAT_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC6H_SF16, VK_FORMAT_BC6H_SFLOAT_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC7_TYPELESS, VK_FORMAT_BC7_UNORM_BLOCK, 16, 4, true, false, false},
    {DXGI_FORMAT_BC7_UNORM, VK_FORMAT_BC7_UNORM_BLOCK, 16, 4, false, false, false},
    {DXGI_FORMAT_BC7_UNORM_SRGB, VK_FORMAT_BC7_SRGB_BLOCK, 16, 4, false, false, false},
};

} // namespace

// Scans the table from the start and returns the first match, so a second row for the same DXGI
// format would have no effect. The pointer leads into static constant data: it stays valid for the
// whole run, needs no lock and must not be freed. Callers have to test for null.
const FormatInfo* FindFormat(DXGI_FORMAT format)
{
    for (const FormatInfo& info : kFormats)
    {
        if (info.dxgi == format)
        {
            return &info;
        }
    }
    return nullptr;
}

VkFormat DepthFormatFor(DXGI_FORMAT format, VkPhysicalDevice physical)
{
    switch (format)
    {
    // The colour format R32_FLOAT belongs here with the typeless one, as all three describe the
    // same single 32-bit float and differ just in how it is used.
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_D32_FLOAT:
        return VK_FORMAT_D32_SFLOAT;
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_D16_UNORM:
        return VK_FORMAT_D16_UNORM;
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    {
        // Not every Vulkan device has D24S8 (lavapipe has); the 32-bit float depth with stencil
        // holds every 24-bit depth value exactly.
        VkFormatProperties properties;
        // This asks about the physical device, so the same DXGI format can give different Vulkan
        // formats on two devices. Code that creates an image and code that makes views of it
        // should both use this function's answer.
        vkGetPhysicalDeviceFormatProperties(physical, VK_FORMAT_D24_UNORM_S8_UINT, &properties);
        // Both uses are required: the image is to work as a depth-stencil attachment and also be
        // readable from shaders.
        const VkFormatFeatureFlags needed =
            VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
        // Comparing with `needed` demands both bits; a plain non-zero test would accept a device
        // that offers just one of them. Optimal tiling alone is looked at, so the result says
        // nothing about linear images.
        return (properties.optimalTilingFeatures & needed) == needed ? VK_FORMAT_D24_UNORM_S8_UINT
                                                                     : VK_FORMAT_D32_SFLOAT_S8_UINT;
    }
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
        // Returned without asking the device, unlike the 24-bit family above, which uses this same
        // format as its fallback.
        return VK_FORMAT_D32_SFLOAT_S8_UINT;
    default:
        // Colour and block-compressed formats such as R8G8B8A8 or BC1 end here, so a caller must
        // check for VK_FORMAT_UNDEFINED before it creates an image with the result.
        return VK_FORMAT_UNDEFINED;
    }
}

} // namespace d3d12vk
