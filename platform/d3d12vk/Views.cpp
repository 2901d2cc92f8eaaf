// The device's view and sampler creation: each fills one descriptor record from a view
// description; the records are read when descriptor sets are written at a draw or dispatch.

#include "platform/d3d12vk/Device.h"

#include "platform/d3d12vk/DescriptorHeap.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/Resource.h"

#include <algorithm>
#include <climits>

namespace d3d12vk
{
namespace
{

VkSamplerAddressMode ToVulkan(D3D12_TEXTURE_ADDRESS_MODE mode)
{
    switch (mode)
    {
    case D3D12_TEXTURE_ADDRESS_MODE_WRAP:
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case D3D12_TEXTURE_ADDRESS_MODE_MIRROR:
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case D3D12_TEXTURE_ADDRESS_MODE_BORDER:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    // CLAMP lands here together with any value not listed, so an unexpected mode still gives a
    // valid Vulkan sampler.
    default:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    }
}

// Core Vulkan samplers take a border colour from a fixed set rather than free components, so alpha
// and then red pick one. Alpha 0 gives transparent black whatever the other channels hold; {1, 1,
// 1, 1} gives opaque white and {0, 0, 0, 1} opaque black. Green and blue are not looked at.
VkBorderColor ToVulkanBorder(const FLOAT color[4])
{
    if (color[3] == 0.0f)
    {
        return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    }
    return color[0] >= 0.5f ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE : VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
}

// Vulkan has no view type for multisampling, because the sample count belongs to the image.
// TEXTURE2DMSARRAY therefore shares the 2D array type, and TEXTURE2DMS reaches the default with
// plain TEXTURE2D.
VkImageViewType ViewTypeForDimension(D3D12_SRV_DIMENSION dimension)
{
    switch (dimension)
    {
    case D3D12_SRV_DIMENSION_TEXTURE1D:
        return VK_IMAGE_VIEW_TYPE_1D;
    case D3D12_SRV_DIMENSION_TEXTURE1DARRAY:
        return VK_IMAGE_VIEW_TYPE_1D_ARRAY;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY:
        return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case D3D12_SRV_DIMENSION_TEXTURE3D:
        return VK_IMAGE_VIEW_TYPE_3D;
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
        return VK_IMAGE_VIEW_TYPE_CUBE;
    case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
        return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    default:
        return VK_IMAGE_VIEW_TYPE_2D;
    }
}

// The format a view reads the image through: a depth image only ever through its depth format.
bool ViewFormat(const Resource& resource, DXGI_FORMAT requested, VkFormat& format)
{
    // Vulkan lets a depth image be viewed only in its own format, so the requested one is ignored
    // here. A view asking for R32_FLOAT on a D32_FLOAT texture thus succeeds and reads through the
    // image's depth format.
    if (resource.Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT)
    {
        format = resource.ImageFormat();
        return true;
    }
    // Unknown means "the resource's own format", which is also what callers pass when there is no
    // description. If that format is typeless there is nothing to read the texels as, so the
    // caller gets false and `format` stays unchanged.
    const FormatInfo* info =
        FindFormat(requested == DXGI_FORMAT_UNKNOWN ? resource.GetDescConst().Format : requested);
    if (!info || info->typeless)
    {
        return false;
    }
    format = info->vulkan;
    return true;
}

// The whole-resource view Direct3D 12 makes when a view description is null.
D3D12_SRV_DIMENSION DefaultDimension(const D3D12_RESOURCE_DESC& desc)
{
    // Only the resource's shape counts here: a 2D texture with six layers becomes a 2D array, not
    // a cube, because a cube view has to be asked for by a description.
    switch (desc.Dimension)
    {
    case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
        return desc.DepthOrArraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURE1DARRAY : D3D12_SRV_DIMENSION_TEXTURE1D;
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
        return D3D12_SRV_DIMENSION_TEXTURE3D;
    default:
        return desc.DepthOrArraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURE2DARRAY : D3D12_SRV_DIMENSION_TEXTURE2D;
    }
}

// The stand-in a view reads when it is null: by the numeric kind of its format, and a depth
// stand-in for every format Direct3D 12 may read with a comparison sampler.
NullFormat NullFormatFor(DXGI_FORMAT format)
{
    // The kind has to agree with the type the shader samples, so integer formats are kept apart
    // from the float default. The two stencil-plane formats, X32_TYPELESS_G8X24_UINT and
    // X24_TYPELESS_G8_UINT, count as unsigned integers. Unknown, as structured buffers have, falls
    // to Float.
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_UINT:
    case DXGI_FORMAT_R32G32B32_UINT:
    case DXGI_FORMAT_R16G16B16A16_UINT:
    case DXGI_FORMAT_R32G32_UINT:
    case DXGI_FORMAT_X32_TYPELESS_G8X24_UINT:
    case DXGI_FORMAT_R10G10B10A2_UINT:
    case DXGI_FORMAT_R8G8B8A8_UINT:
    case DXGI_FORMAT_R16G16_UINT:
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT:
    case DXGI_FORMAT_R8G8_UINT:
    case DXGI_FORMAT_R16_UINT:
    case DXGI_FORMAT_R8_UINT:
        return NullFormat::Uint;
    case DXGI_FORMAT_R32G32B32A32_SINT:
    case DXGI_FORMAT_R32G32B32_SINT:
    case DXGI_FORMAT_R16G16B16A16_SINT:
    case DXGI_FORMAT_R32G32_SINT:
    case DXGI_FORMAT_R8G8B8A8_SINT:
    case DXGI_FORMAT_R16G16_SINT:
    case DXGI_FORMAT_R32_SINT:
    case DXGI_FORMAT_R8G8_SINT:
    case DXGI_FORMAT_R16_SINT:
    case DXGI_FORMAT_R8_SINT:
        return NullFormat::Sint;
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
        return NullFormat::Depth;
    default:
        return NullFormat::Float;
    }
}

// The part of a BUFFER view description that SRVs and UAVs share.
struct BufferView
{
    DXGI_FORMAT format;
    // Counted in elements, not bytes. The element size depends on the view: four bytes when raw,
    // the structure stride when structured, the format's block size when typed.
    UINT64 firstElement;
    UINT numElements;
    UINT structureByteStride;
    bool raw;
};

// Structured and raw views read the buffer as a storage buffer; typed views go through a texel
// buffer view of `typedKind` (uniform for SRVs, storage for UAVs). Without a BUFFER description
// (`view` null) the record is a null storage buffer.
void FillBufferView(const char* method, Resource& resource, const BufferView* view, DescriptorKind typedKind,
                    Descriptor& entry)
{
    // The caller has already reset the record and set its resource, so only the kind and the null
    // mark are needed here.
    if (!view)
    {
        Report("%s: a buffer view needs a BUFFER description; the view reads zeros", method);
        entry.kind = DescriptorKind::StorageBuffer;
        entry.isNull = true;
        return;
    }
    // The stride and the raw flag are tested before the format, so a raw view, whose format is
    // typeless, never reaches the typed path that would refuse it.
    if (view->structureByteStride > 0 || view->raw)
    {
        // Raw views count 32-bit words, and the raw flag wins over any stride. A raw view from
        // element 16 with 8 elements covers 32 bytes at offset 64; a structured one with stride 48
        // from element 10 starts at byte 480.
        const VkDeviceSize stride = view->raw ? 4 : view->structureByteStride;
        entry.kind = DescriptorKind::StorageBuffer;
        entry.buffer = resource.Buffer();
        entry.offset = view->firstElement * stride;
        entry.range = static_cast<VkDeviceSize>(view->numElements) * stride;
        return;
    }
    // Set before the format is checked, so that a view refused below still has the kind of
    // descriptor it was meant to fill.
    entry.kind = typedKind;
    const FormatInfo* format = FindFormat(view->format);
    if (!format || format->typeless)
    {
        Report("%s: typed buffer format %d is not supported", method, view->format);
        entry.isNull = true;
        return;
    }
    // Elements become bytes here: with 16-byte texels, first element 4 and 100 elements give
    // offset 64 and size 1600. The count is widened before the multiplication because a large
    // buffer's byte size can pass 32 bits: 300 million such texels take 4.8 billion bytes.
    entry.texelView = resource.TexelView(format->vulkan, view->firstElement * format->blockBytes,
                                         static_cast<VkDeviceSize>(view->numElements) * format->blockBytes);
    entry.isNull = entry.texelView == VK_NULL_HANDLE;
}

// A run of mips and array layers of a texture.
struct SubresourceSpan
{
    // Mips and layers are numbered from the start of the texture, and the faces of a cube count as
    // one layer each.
    std::uint32_t firstMip;
    std::uint32_t mipCount;
    std::uint32_t firstLayer;
    std::uint32_t layerCount;
};

// The mips and array layers a texture SRV covers: its description's, with "all" (0 or UINT_MAX) resolved
// against the texture; without a description, the whole texture.
SubresourceSpan ShaderResourceSpan(const Resource& resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                   D3D12_SRV_DIMENSION dimension)
{
    // These start as the whole texture, and each case below replaces only what its description can
    // say. A multisampled description, for example, has no mip fields, so the mip values stay as
    // set here.
    std::uint32_t firstMip = 0;
    std::uint32_t mipCount = resource.MipCount();
    std::uint32_t firstLayer = 0;
    std::uint32_t layerCount = resource.LayerCount();
    if (desc)
    {
        switch (dimension)
        {
        case D3D12_SRV_DIMENSION_TEXTURE1D:
            firstMip = desc->Texture1D.MostDetailedMip;
            mipCount = desc->Texture1D.MipLevels;
            // A view that is not an array sees one layer even when the texture has more; keeping
            // the texture's count would not fit the non-array view type chosen for it.
            layerCount = 1;
            break;
        case D3D12_SRV_DIMENSION_TEXTURE1DARRAY:
            firstMip = desc->Texture1DArray.MostDetailedMip;
            mipCount = desc->Texture1DArray.MipLevels;
            firstLayer = desc->Texture1DArray.FirstArraySlice;
            layerCount = desc->Texture1DArray.ArraySize;
            break;
        case D3D12_SRV_DIMENSION_TEXTURE2D:
            firstMip = desc->Texture2D.MostDetailedMip;
            mipCount = desc->Texture2D.MipLevels;
            layerCount = 1;
            break;
        case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
            firstMip = desc->Texture2DArray.MostDetailedMip;
            mipCount = desc->Texture2DArray.MipLevels;
            firstLayer = desc->Texture2DArray.FirstArraySlice;
            layerCount = desc->Texture2DArray.ArraySize;
            break;
        case D3D12_SRV_DIMENSION_TEXTURE3D:
            firstMip = desc->Texture3D.MostDetailedMip;
            mipCount = desc->Texture3D.MipLevels;
            break;
        case D3D12_SRV_DIMENSION_TEXTURECUBE:
            firstMip = desc->TextureCube.MostDetailedMip;
            mipCount = desc->TextureCube.MipLevels;
            // A cube description has no first-face field, so the cube is the texture's first six
            // layers.
            layerCount = 6;
            break;
        case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
            firstMip = desc->TextureCubeArray.MostDetailedMip;
            mipCount = desc->TextureCubeArray.MipLevels;
            // The first face is counted in layers but the size in cubes, so only the size is
            // multiplied: first face 6 with 2 cubes covers layers 6 to 17.
            firstLayer = desc->TextureCubeArray.First2DArrayFace;
            layerCount = desc->TextureCubeArray.NumCubes * 6;
            break;
        case D3D12_SRV_DIMENSION_TEXTURE2DMS:
            layerCount = 1;
            break;
        default:
            break;
        }
    }
    // "All" means the rest after the first mip: with 10 mips and first mip 3, 7 remain. The
    // std::min keeps the unsigned subtraction from wrapping when the first mip is too large: first
    // mip 12 gives a count of 0, and the caller's range check then refuses 12+0 against 10.
    // Explicit counts pass through unclamped for that same check.
    if (mipCount == UINT_MAX || mipCount == 0)
    {
        mipCount = resource.MipCount() - std::min(firstMip, resource.MipCount());
    }
    if (layerCount == UINT_MAX || layerCount == 0)
    {
        layerCount = resource.LayerCount() - std::min(firstLayer, resource.LayerCount());
    }
    return {firstMip, mipCount, firstLayer, layerCount};
}

} // namespace

// Returns one VkSampler per distinct description. Vulkan limits how many sampler objects may
// exist, and Direct3D 12 programs often write the same sampler into many descriptors, so handles
// are shared. They belong to the device's cache, not to the descriptor that holds them.
VkSampler Device::Sampler(const D3D12_SAMPLER_DESC& desc)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&desc);
    // The key is the description's raw bytes. That works because its members are all four bytes
    // wide and leave no padding with undefined content; equal settings therefore compare equal.
    std::vector<std::uint8_t> key(bytes, bytes + sizeof(desc));
    // Held until the new sampler is in the map, so two threads asking for the same description
    // cannot both miss and create it twice.
    const std::lock_guard lock(samplerMutex);
    const auto found = samplers.find(key);
    if (found != samplers.end())
    {
        return found->second;
    }
    // Direct3D 12 filters: bit 0 mip, bit 2 mag, bit 4 min linear; 0x40 anisotropic; bits 7-8 reduction.
    const unsigned filter = desc.Filter;
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    // Traced for 0x94, comparison with linear min and mag and point mip: 0x4 and 0x10 are set, so
    // both filters are linear; 0x1 is clear, so mips are nearest; the reduction bits hold 1, so
    // comparison is turned on below.
    info.magFilter = (filter & 0x4) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = (filter & 0x10) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = (filter & 0x1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = ToVulkan(desc.AddressU);
    info.addressModeV = ToVulkan(desc.AddressV);
    info.addressModeW = ToVulkan(desc.AddressW);
    info.mipLodBias = desc.MipLODBias;
    VkPhysicalDeviceFeatures features;
    vkGetPhysicalDeviceFeatures(vulkan->Physical(), &features);
    // Vulkan forbids enabling anisotropy without the device feature. The Direct3D 12 anisotropic
    // filter, 0x55, also has its three linear bits set, so without the feature it falls back to
    // trilinear filtering. With it, the value must lie between 1 and the device limit, hence the
    // clamp at both ends.
    if ((filter & 0x40) && features.samplerAnisotropy)
    {
        info.anisotropyEnable = VK_TRUE;
        info.maxAnisotropy = std::min<float>(static_cast<float>(std::max(desc.MaxAnisotropy, 1u)),
                                             vulkan->Properties().limits.maxSamplerAnisotropy);
    }
    if (((filter >> 7) & 0x3) == 1)
    {
        info.compareEnable = VK_TRUE;
        // Both APIs list the comparisons in the same order, but Direct3D 12 starts at 1 and Vulkan
        // at 0: LESS goes from 2 to 1 and ALWAYS from 8 to 7. A value of 0 names no comparison and
        // would wrap below zero, so it becomes NEVER.
        info.compareOp = desc.ComparisonFunc >= 1 ? static_cast<VkCompareOp>(desc.ComparisonFunc - 1)
                                                  : VK_COMPARE_OP_NEVER;
    }
    info.minLod = desc.MinLOD;
    // Programs commonly pass FLT_MAX for "no limit"; it becomes VK_LOD_CLAMP_NONE, Vulkan's own
    // value for that.
    info.maxLod = std::min(desc.MaxLOD, VK_LOD_CLAMP_NONE);
    info.borderColor = ToVulkanBorder(desc.BorderColor);
    VkSampler sampler = VK_NULL_HANDLE;
    const VkResult result = vkCreateSampler(vulkan->Handle(), &info, nullptr, &sampler);
    if (result != VK_SUCCESS)
    {
        // The failure is not cached, so the next request for this description tries again.
        Report("vkCreateSampler failed (%d)", result);
        return VK_NULL_HANDLE;
    }
    samplers.emplace(std::move(key), sampler);
    return sampler;
}

// Gives the ordinary-sampling twin of a comparison sampler, for shaders that read one sampler both
// ways. Any other description passes through unchanged and yields the same cached handle as
// Sampler. The lock is taken inside Sampler, not here.
VkSampler Device::PlainSampler(const D3D12_SAMPLER_DESC& desc)
{
    D3D12_SAMPLER_DESC plain = desc;
    if (((desc.Filter >> 7) & 0x3) == 1)
    {
        // Clearing bits 7 and 8 leaves the min, mag, mip and anisotropy bits alone: 0xd5,
        // comparison anisotropic, becomes 0x55. The comparison function is cleared as well because
        // it is part of the cache key; samplers that differ only in it, such as LESS and GREATER,
        // then share one plain copy.
        plain.Filter = static_cast<D3D12_FILTER>(desc.Filter & ~0x180);
        plain.ComparisonFunc = static_cast<D3D12_COMPARISON_FUNC>(0);
    }
    return Sampler(plain);
}

void Device::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                      D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    // A heap slot may be written again with another view, so the record is reset first; otherwise
    // fields this view does not set would keep values from the earlier one.
    entry = {};
    entry.kind = DescriptorKind::ConstantBuffer;
    // An absent description or a zero address is a deliberate null view, so it is not reported,
    // unlike a range that does not fit.
    if (!desc || desc->BufferLocation == 0)
    {
        entry.isNull = true;
        return;
    }
    std::uint64_t offset = 0;
    Resource* resource = addresses.Resolve(desc->BufferLocation, offset);
    // A buffer's Width is its size in bytes, so the range may end exactly there: in a 65536-byte
    // buffer, 256 bytes at offset 65280 fit and 512 bytes do not.
    if (!resource || offset + desc->SizeInBytes > resource->GetDescConst().Width)
    {
        Report("CreateConstantBufferView: the range is not inside a buffer; the view reads zeros");
        entry.isNull = true;
        return;
    }
    entry.resource = resource;
    entry.buffer = resource->Buffer();
    entry.offset = offset;
    // Direct3D 12 allows 64 KiB of constants in a view, while Vulkan only guarantees 16 KiB. A
    // range above the device's limit would make the descriptor write invalid, so it is cut to the
    // limit.
    entry.range =
        std::min<VkDeviceSize>(desc->SizeInBytes, vulkan->Properties().limits.maxUniformBufferRange);
}

// Works through the cases in order: no resource, then a buffer, then a texture. In each, a view
// that cannot be made leaves a record marked null with its kind set, and no error reaches the
// caller because the Direct3D 12 call returns nothing.
void Device::CreateShaderResourceView(ID3D12Resource* resourceInterface,
                                      const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                      D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    entry.nullFormat = NullFormatFor(desc       ? desc->Format
                                     : resource ? resource->GetDescConst().Format
                                                : DXGI_FORMAT_UNKNOWN);
    if (!resource)
    {
        // A null view needs its description for the kind of resource it stands in for.
        entry.isNull = true;
        entry.kind = DescriptorKind::SampledImage;
        if (desc && desc->ViewDimension == D3D12_SRV_DIMENSION_BUFFER)
        {
            // Structured buffers have no format and are read as storage buffers; a description
            // with a format stands for a texel buffer.
            entry.kind = desc->Format == DXGI_FORMAT_UNKNOWN ? DescriptorKind::StorageBuffer
                                                             : DescriptorKind::UniformTexelBuffer;
        }
        entry.viewType = desc ? ViewTypeForDimension(desc->ViewDimension) : VK_IMAGE_VIEW_TYPE_2D;
        return;
    }
    entry.resource = resource;
    if (resource->IsBuffer())
    {
        if (!desc || desc->ViewDimension != D3D12_SRV_DIMENSION_BUFFER)
        {
            FillBufferView("CreateShaderResourceView", *resource, nullptr, DescriptorKind::UniformTexelBuffer,
                           entry);
            return;
        }
        const D3D12_BUFFER_SRV& view = desc->Buffer;
        const BufferView buffer{desc->Format, view.FirstElement, view.NumElements, view.StructureByteStride,
                                (view.Flags & D3D12_BUFFER_SRV_FLAG_RAW) != 0};
        FillBufferView("CreateShaderResourceView", *resource, &buffer, DescriptorKind::UniformTexelBuffer,
                       entry);
        return;
    }

    entry.kind = DescriptorKind::SampledImage;
    const D3D12_RESOURCE_DESC& resourceDesc = resource->GetDescConst();
    const D3D12_SRV_DIMENSION dimension = desc ? desc->ViewDimension : DefaultDimension(resourceDesc);
    VkFormat format = VK_FORMAT_UNDEFINED;
    if (!ViewFormat(*resource, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, format))
    {
        Report("CreateShaderResourceView: the view needs a typed format; the view reads zeros");
        entry.isNull = true;
        return;
    }
    const SubresourceSpan span = ShaderResourceSpan(*resource, desc, dimension);
    const std::uint32_t firstMip = span.firstMip;
    const std::uint32_t mipCount = span.mipCount;
    const std::uint32_t firstLayer = span.firstLayer;
    const std::uint32_t layerCount = span.layerCount;
    // Checked before asking the resource for a view, because Vulkan does not allow one outside the
    // image. With 10 mips, first mip 8 and count 2 pass, while count 3 is refused.
    if (firstMip + mipCount > resource->MipCount() || firstLayer + layerCount > resource->LayerCount())
    {
        Report("CreateShaderResourceView: mips %u+%u or layers %u+%u are outside the texture; the view reads "
               "zeros",
               firstMip, mipCount, firstLayer, layerCount);
        entry.isNull = true;
        return;
    }
    entry.viewType = ViewTypeForDimension(dimension);
    // A view that shaders sample may name only one of depth and stencil, so a depth-stencil
    // texture is read through its depth alone.
    entry.aspects = (resource->Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                      : VK_IMAGE_ASPECT_COLOR_BIT;
    entry.view =
        resource->View({entry.viewType, format, entry.aspects, firstMip, mipCount, firstLayer, layerCount});
    entry.image = resource->Image();
    entry.format = format;
    // The resource may fail to give a view; marking the record null then keeps an empty handle
    // from being taken for a real one.
    entry.isNull = entry.view == VK_NULL_HANDLE;
}

void Device::CreateUnorderedAccessView(ID3D12Resource* resourceInterface, ID3D12Resource*,
                                       const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                       D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    // The description decides when there is one, and otherwise the resource. With neither, this is
    // false and the null record becomes a 2D storage image.
    const bool bufferView =
        desc ? desc->ViewDimension == D3D12_UAV_DIMENSION_BUFFER : resource && resource->IsBuffer();
    // Storage images have no depth formats; a depth-family UAV format reads as float.
    entry.nullFormat = NullFormatFor(desc       ? desc->Format
                                     : resource ? resource->GetDescConst().Format
                                                : DXGI_FORMAT_UNKNOWN);
    if (!resource)
    {
        entry.isNull = true;
        entry.kind = bufferView
                         ? (desc && desc->Format != DXGI_FORMAT_UNKNOWN ? DescriptorKind::StorageTexelBuffer
                                                                        : DescriptorKind::StorageBuffer)
                         : DescriptorKind::StorageImage;
        entry.viewType =
            desc && desc->ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2DARRAY ? VK_IMAGE_VIEW_TYPE_2D_ARRAY
            : desc && desc->ViewDimension == D3D12_UAV_DIMENSION_TEXTURE3D    ? VK_IMAGE_VIEW_TYPE_3D
                                                                              : VK_IMAGE_VIEW_TYPE_2D;
        return;
    }
    entry.resource = resource;
    if (resource->IsBuffer())
    {
        if (!desc || desc->ViewDimension != D3D12_UAV_DIMENSION_BUFFER)
        {
            FillBufferView("CreateUnorderedAccessView", *resource, nullptr,
                           DescriptorKind::StorageTexelBuffer, entry);
            return;
        }
        const D3D12_BUFFER_UAV& view = desc->Buffer;
        const BufferView buffer{desc->Format, view.FirstElement, view.NumElements, view.StructureByteStride,
                                (view.Flags & D3D12_BUFFER_UAV_FLAG_RAW) != 0};
        FillBufferView("CreateUnorderedAccessView", *resource, &buffer, DescriptorKind::StorageTexelBuffer,
                       entry);
        return;
    }

    entry.kind = DescriptorKind::StorageImage;
    VkFormat format = VK_FORMAT_UNDEFINED;
    if (!ViewFormat(*resource, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, format))
    {
        Report("CreateUnorderedAccessView: the view needs a typed format; the view reads zeros");
        entry.isNull = true;
        return;
    }
    // Without a description, or with one of a dimension not handled below, the view is the first
    // layer of mip 0, unless the texture turns out to have several layers.
    std::uint32_t mip = 0;
    std::uint32_t firstLayer = 0;
    std::uint32_t layerCount = 1;
    entry.viewType = VK_IMAGE_VIEW_TYPE_2D;
    if (desc)
    {
        switch (desc->ViewDimension)
        {
        case D3D12_UAV_DIMENSION_TEXTURE2D:
            mip = desc->Texture2D.MipSlice;
            break;
        case D3D12_UAV_DIMENSION_TEXTURE2DARRAY:
            mip = desc->Texture2DArray.MipSlice;
            firstLayer = desc->Texture2DArray.FirstArraySlice;
            layerCount = desc->Texture2DArray.ArraySize;
            entry.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
            break;
        case D3D12_UAV_DIMENSION_TEXTURE3D:
            mip = desc->Texture3D.MipSlice;
            entry.viewType = VK_IMAGE_VIEW_TYPE_3D;
            break;
        default:
            break;
        }
    }
    else if (resource->LayerCount() > 1)
    {
        // No description means the whole resource, so an array texture shows all its layers,
        // though still only mip 0.
        layerCount = resource->LayerCount();
        entry.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    }
    if (layerCount == UINT_MAX)
    {
        // As for shader resource views, the rest after the first layer; the std::min stops the
        // subtraction from wrapping, and a first layer beyond the end is refused by the check
        // below.
        layerCount = resource->LayerCount() - std::min(firstLayer, resource->LayerCount());
    }
    // The mip is an index rather than a count, so it must stay below the number of mips: with 5
    // mips, 4 is the last one allowed.
    if (mip >= resource->MipCount() || firstLayer + layerCount > resource->LayerCount())
    {
        Report(
            "CreateUnorderedAccessView: mip %u or layers %u+%u are outside the texture; the view reads zeros",
            mip, firstLayer, layerCount);
        entry.isNull = true;
        return;
    }
    entry.aspects = VK_IMAGE_ASPECT_COLOR_BIT;
    // An unordered access description names a single mip slice, hence a level count of 1.
    entry.view = resource->View({entry.viewType, format, entry.aspects, mip, 1, firstLayer, layerCount});
    entry.image = resource->Image();
    entry.format = format;
    entry.mip = mip;
    entry.isNull = entry.view == VK_NULL_HANDLE;
}

void Device::CreateRenderTargetView(ID3D12Resource* resourceInterface,
                                    const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                    D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    // Render targets cannot be buffers here, and the null record keeps its default kind, since the
    // kind is set only after every check has passed.
    if (!resource || resource->IsBuffer())
    {
        entry.isNull = true;
        return;
    }
    VkFormat format = VK_FORMAT_UNDEFINED;
    if (!ViewFormat(*resource, desc ? desc->Format : DXGI_FORMAT_UNKNOWN, format))
    {
        Report("CreateRenderTargetView: the view needs a typed format");
        entry.isNull = true;
        return;
    }
    std::uint32_t mip = 0;
    std::uint32_t layer = 0;
    // With no description, or one of another dimension, the target is mip 0 of layer 0.
    if (desc && desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2D)
    {
        mip = desc->Texture2D.MipSlice;
    }
    else if (desc && desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY)
    {
        mip = desc->Texture2DArray.MipSlice;
        layer = desc->Texture2DArray.FirstArraySlice;
    }
    if (mip >= resource->MipCount() || layer >= resource->LayerCount())
    {
        Report("CreateRenderTargetView: mip %u or layer %u is outside the texture", mip, layer);
        entry.isNull = true;
        return;
    }
    entry.kind = DescriptorKind::RenderTarget;
    entry.resource = resource;
    entry.aspects = VK_IMAGE_ASPECT_COLOR_BIT;
    // An attachment view must have exactly one mip. The layer count is also 1, so an array
    // description selects its first slice.
    entry.view = resource->View({VK_IMAGE_VIEW_TYPE_2D, format, entry.aspects, mip, 1, layer, 1});
    entry.image = resource->Image();
    entry.format = format;
    entry.mip = mip;
    entry.firstLayer = layer;
    // The size is that of the chosen mip, not of the texture: a 1024 by 512 target at mip 2 is 256
    // by 128. The depth has no place in a 2D target and is dropped.
    const VkExtent3D extent = resource->MipExtent(mip);
    entry.extent = {extent.width, extent.height};
}

void Device::CreateDepthStencilView(ID3D12Resource* resourceInterface,
                                    const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                    D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    // The order matters: the pointer is tested before anything is read through it. A null resource
    // is a legitimate null view and stays silent; only a real resource without a depth aspect is
    // reported.
    if (!resource || resource->IsBuffer() || !(resource->Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT))
    {
        if (resource)
        {
            Report("CreateDepthStencilView: the resource was not made with ALLOW_DEPTH_STENCIL");
        }
        entry.isNull = true;
        return;
    }
    std::uint32_t mip = 0;
    std::uint32_t layer = 0;
    if (desc && desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2D)
    {
        mip = desc->Texture2D.MipSlice;
    }
    else if (desc && desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2DARRAY)
    {
        mip = desc->Texture2DArray.MipSlice;
        layer = desc->Texture2DArray.FirstArraySlice;
    }
    if (mip >= resource->MipCount() || layer >= resource->LayerCount())
    {
        Report("CreateDepthStencilView: mip %u or layer %u is outside the texture", mip, layer);
        entry.isNull = true;
        return;
    }
    entry.kind = DescriptorKind::DepthStencil;
    entry.resource = resource;
    // Takes every aspect of the image, unlike a shader resource view, because depth and stencil
    // tests both work through this one view.
    entry.aspects = resource->Aspects();
    // Without a description there are no flags, so depth counts as writable.
    entry.readOnlyDepth = desc && (desc->Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH);
    // The format comes from the image, not from the description, because a depth image can be
    // viewed only in its own format.
    entry.view =
        resource->View({VK_IMAGE_VIEW_TYPE_2D, resource->ImageFormat(), entry.aspects, mip, 1, layer, 1});
    entry.image = resource->Image();
    entry.format = resource->ImageFormat();
    entry.mip = mip;
    entry.firstLayer = layer;
    const VkExtent3D extent = resource->MipExtent(mip);
    entry.extent = {extent.width, extent.height};
}

// Makes both handles now, as the descriptor cannot tell which kind of sampling a shader will use.
// For an ordinary sampler the two are the same handle, found in the cache the second time.
void Device::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    entry.kind = DescriptorKind::Sampler;
    entry.sampler = desc ? Sampler(*desc) : VK_NULL_HANDLE;
    entry.plainSampler = desc ? PlainSampler(*desc) : VK_NULL_HANDLE;
    // Either handle may be the one bound later, so a failure of just one already makes the record
    // null; a missing description does so too.
    entry.isNull = entry.sampler == VK_NULL_HANDLE || entry.plainSampler == VK_NULL_HANDLE;
}

} // namespace d3d12vk
