#include "platform/d3d12vk/Device.h"

#include "platform/d3d12vk/CommandAllocator.h"
#include "platform/d3d12vk/CommandList.h"
#include "platform/d3d12vk/CommandQueue.h"
#include "platform/d3d12vk/DescriptorHeap.h"
#include "platform/d3d12vk/Diagnostics.h"
#include "platform/d3d12vk/Fence.h"
#include "platform/d3d12vk/Footprints.h"
#include "platform/d3d12vk/Formats.h"
#include "platform/d3d12vk/Memory.h"
#include "platform/d3d12vk/PipelineState.h"
#include "platform/d3d12vk/Resource.h"
#include "platform/d3d12vk/RootSignature.h"

#include <algorithm>
#include <cstring>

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
    default:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    }
}

VkBorderColor ToVulkanBorder(const FLOAT color[4])
{
    if (color[3] == 0.0f)
    {
        return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    }
    return color[0] >= 0.5f ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE : VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
}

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
    if (resource.Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT)
    {
        format = resource.ImageFormat();
        return true;
    }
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

} // namespace

HRESULT Device::Make(const std::uint8_t* deviceUuid, Device** out)
{
    std::unique_ptr<VulkanDevice> vulkan = VulkanDevice::Make(deviceUuid);
    if (!vulkan)
    {
        return Fail(DXGI_ERROR_UNSUPPORTED, "D3D12CreateDevice: no usable Vulkan 1.3 device");
    }
    *out = new Device(std::move(vulkan));
    return S_OK;
}

Device::Device(std::unique_ptr<VulkanDevice> device)
    : Object("ID3D12Device"), vulkan(std::move(device)), submitter(std::make_unique<QueueSubmitter>(*vulkan)),
      waiter(std::make_unique<FenceWaiter>(vulkan->Handle())),
      nulls(std::make_unique<NullResources>(*vulkan, *submitter))
{
}

Device::~Device()
{
    vkDeviceWaitIdle(vulkan->Handle());
    for (const auto& [key, sampler] : samplers)
    {
        vkDestroySampler(vulkan->Handle(), sampler, nullptr);
    }
    nulls.reset();
    waiter.reset();
    submitter.reset();
}

VkSampler Device::Sampler(const D3D12_SAMPLER_DESC& desc)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&desc);
    std::vector<std::uint8_t> key(bytes, bytes + sizeof(desc));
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
    info.magFilter = (filter & 0x4) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = (filter & 0x10) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = (filter & 0x1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = ToVulkan(desc.AddressU);
    info.addressModeV = ToVulkan(desc.AddressV);
    info.addressModeW = ToVulkan(desc.AddressW);
    info.mipLodBias = desc.MipLODBias;
    VkPhysicalDeviceFeatures features;
    vkGetPhysicalDeviceFeatures(vulkan->Physical(), &features);
    if ((filter & 0x40) && features.samplerAnisotropy)
    {
        info.anisotropyEnable = VK_TRUE;
        info.maxAnisotropy = std::min<float>(static_cast<float>(std::max(desc.MaxAnisotropy, 1u)),
                                             vulkan->Properties().limits.maxSamplerAnisotropy);
    }
    if (((filter >> 7) & 0x3) == 1)
    {
        info.compareEnable = VK_TRUE;
        info.compareOp = desc.ComparisonFunc >= 1 ? static_cast<VkCompareOp>(desc.ComparisonFunc - 1)
                                                  : VK_COMPARE_OP_NEVER;
    }
    info.minLod = desc.MinLOD;
    info.maxLod = std::min(desc.MaxLOD, VK_LOD_CLAMP_NONE);
    info.borderColor = ToVulkanBorder(desc.BorderColor);
    VkSampler sampler = VK_NULL_HANDLE;
    const VkResult result = vkCreateSampler(vulkan->Handle(), &info, nullptr, &sampler);
    if (result != VK_SUCCESS)
    {
        Report("vkCreateSampler failed (%d)", result);
        return VK_NULL_HANDLE;
    }
    samplers.emplace(std::move(key), sampler);
    return sampler;
}

UINT Device::GetNodeCount()
{
    return 1;
}

HRESULT Device::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "CreateCommandQueue: no description");
    }
    CommandQueue* queue = nullptr;
    const HRESULT result = CommandQueue::Make(*this, *desc, &queue);
    return FAILED(result) ? result : HandOut(queue, riid, out);
}

HRESULT Device::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out)
{
    CommandAllocator* allocator = nullptr;
    const HRESULT result = CommandAllocator::Make(*this, type, &allocator);
    return FAILED(result) ? result : HandOut(allocator, riid, out);
}

HRESULT Device::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                            void** out)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "CreateGraphicsPipelineState: no description");
    }
    PipelineState* state = nullptr;
    const HRESULT result = PipelineState::MakeGraphics(*this, *desc, &state);
    return FAILED(result) ? result : HandOut(state, riid, out);
}

HRESULT Device::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                           void** out)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "CreateComputePipelineState: no description");
    }
    PipelineState* state = nullptr;
    const HRESULT result = PipelineState::MakeCompute(*this, *desc, &state);
    return FAILED(result) ? result : HandOut(state, riid, out);
}

HRESULT Device::CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                  ID3D12PipelineState* initialState, REFIID riid, void** out)
{
    CommandList* list = nullptr;
    const HRESULT result = CommandList::Make(*this, type, allocator, initialState, &list);
    return FAILED(result) ? result : HandOut(list, riid, out);
}

HRESULT Device::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size)
{
    if (!data)
    {
        return Fail(E_INVALIDARG, "CheckFeatureSupport: no data");
    }
    switch (feature)
    {
    case D3D12_FEATURE_ROOT_SIGNATURE:
    {
        if (size != sizeof(D3D12_FEATURE_DATA_ROOT_SIGNATURE))
        {
            return E_INVALIDARG;
        }
        auto* answer = static_cast<D3D12_FEATURE_DATA_ROOT_SIGNATURE*>(data);
        answer->HighestVersion = std::min(answer->HighestVersion, D3D_ROOT_SIGNATURE_VERSION_1_1);
        return S_OK;
    }
    case D3D12_FEATURE_D3D12_OPTIONS:
    {
        if (size != sizeof(D3D12_FEATURE_DATA_D3D12_OPTIONS))
        {
            return E_INVALIDARG;
        }
        auto* answer = static_cast<D3D12_FEATURE_DATA_D3D12_OPTIONS*>(data);
        *answer = {};
        answer->ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_2;
        answer->TiledResourcesTier = D3D12_TILED_RESOURCES_TIER_NOT_SUPPORTED;
        answer->ConservativeRasterizationTier = D3D12_CONSERVATIVE_RASTERIZATION_TIER_NOT_SUPPORTED;
        // Any placed resource may share a heap with any other: Vulkan memory is untyped.
        answer->ResourceHeapTier = D3D12_RESOURCE_HEAP_TIER_2;
        answer->MaxGPUVirtualAddressBitsPerResource = 40;
        answer->CrossNodeSharingTier = D3D12_CROSS_NODE_SHARING_TIER_NOT_SUPPORTED;
        return S_OK;
    }
    case D3D12_FEATURE_FEATURE_LEVELS:
    {
        if (size != sizeof(D3D12_FEATURE_DATA_FEATURE_LEVELS))
        {
            return E_INVALIDARG;
        }
        auto* answer = static_cast<D3D12_FEATURE_DATA_FEATURE_LEVELS*>(data);
        answer->MaxSupportedFeatureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
        for (UINT i = 0; i < answer->NumFeatureLevels && answer->pFeatureLevelsRequested; ++i)
        {
            const D3D_FEATURE_LEVEL level = answer->pFeatureLevelsRequested[i];
            if (level <= D3D_FEATURE_LEVEL_12_1 && level > answer->MaxSupportedFeatureLevel)
            {
                answer->MaxSupportedFeatureLevel = level;
            }
        }
        return S_OK;
    }
    case D3D12_FEATURE_FORMAT_SUPPORT:
    {
        if (size != sizeof(D3D12_FEATURE_DATA_FORMAT_SUPPORT))
        {
            return E_INVALIDARG;
        }
        auto* answer = static_cast<D3D12_FEATURE_DATA_FORMAT_SUPPORT*>(data);
        answer->Support1 = D3D12_FORMAT_SUPPORT1_NONE;
        answer->Support2 = D3D12_FORMAT_SUPPORT2_NONE;
        const FormatInfo* format = FindFormat(answer->Format);
        if (!format)
        {
            return Fail(E_FAIL, "CheckFeatureSupport: format %d is not supported", answer->Format);
        }
        VkFormatProperties properties;
        vkGetPhysicalDeviceFormatProperties(vulkan->Physical(), format->vulkan, &properties);
        const VkFormatFeatureFlags image = properties.optimalTilingFeatures;
        const VkFormatFeatureFlags bufferFeatures = properties.bufferFeatures;
        unsigned support1 = 0;
        unsigned support2 = 0;
        if (image & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_TEXTURE1D | D3D12_FORMAT_SUPPORT1_TEXTURE2D |
                        D3D12_FORMAT_SUPPORT1_TEXTURE3D | D3D12_FORMAT_SUPPORT1_TEXTURECUBE |
                        D3D12_FORMAT_SUPPORT1_SHADER_LOAD | D3D12_FORMAT_SUPPORT1_MIP |
                        D3D12_FORMAT_SUPPORT1_SHADER_GATHER;
            if (image & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
            {
                support1 |= D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
            }
            if (format->depth)
            {
                support1 |=
                    D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE_COMPARISON | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
            }
        }
        if (image & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_RENDER_TARGET | D3D12_FORMAT_SUPPORT1_MULTISAMPLE_RENDERTARGET |
                        D3D12_FORMAT_SUPPORT1_DISPLAY;
        }
        if (image & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_BLENDABLE;
        }
        if (image & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL;
        }
        if (image & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW;
            support2 |= D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE;
            VkPhysicalDeviceFeatures features;
            vkGetPhysicalDeviceFeatures(vulkan->Physical(), &features);
            if (features.shaderStorageImageReadWithoutFormat)
            {
                support2 |= D3D12_FORMAT_SUPPORT2_UAV_TYPED_LOAD;
            }
        }
        if (bufferFeatures & VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_IA_VERTEX_BUFFER;
        }
        if (bufferFeatures & VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_BUFFER;
        }
        if (answer->Format == DXGI_FORMAT_R16_UINT || answer->Format == DXGI_FORMAT_R32_UINT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER;
        }
        answer->Support1 = static_cast<D3D12_FORMAT_SUPPORT1>(support1);
        answer->Support2 = static_cast<D3D12_FORMAT_SUPPORT2>(support2);
        return S_OK;
    }
    default:
        return Fail(E_INVALIDARG, "CheckFeatureSupport: feature %d is not answered by this layer", feature);
    }
}

HRESULT Device::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "CreateDescriptorHeap: no description");
    }
    DescriptorHeap* heap = nullptr;
    const HRESULT result = DescriptorHeap::Make(*this, *desc, &heap);
    return FAILED(result) ? result : HandOut(heap, riid, out);
}

UINT Device::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE)
{
    return sizeof(Descriptor);
}

HRESULT Device::CreateRootSignature(UINT, const void* blob, SIZE_T size, REFIID riid, void** out)
{
    RootSignature* signature = nullptr;
    const HRESULT result = RootSignature::Make(*this, blob, size, &signature);
    return FAILED(result) ? result : HandOut(signature, riid, out);
}

void Device::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                      D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    entry.kind = DescriptorKind::ConstantBuffer;
    if (!desc || desc->BufferLocation == 0)
    {
        entry.isNull = true;
        return;
    }
    std::uint64_t offset = 0;
    Resource* resource = addresses.Resolve(desc->BufferLocation, offset);
    if (!resource || offset + desc->SizeInBytes > resource->GetDescConst().Width)
    {
        Report("CreateConstantBufferView: the range is not inside a buffer; the view reads zeros");
        entry.isNull = true;
        return;
    }
    entry.resource = resource;
    entry.buffer = resource->Buffer();
    entry.offset = offset;
    entry.range =
        std::min<VkDeviceSize>(desc->SizeInBytes, vulkan->Properties().limits.maxUniformBufferRange);
}

void Device::CreateShaderResourceView(ID3D12Resource* resourceInterface,
                                      const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                      D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    if (!resource)
    {
        // A null view needs its description for the kind of resource it stands in for.
        entry.isNull = true;
        entry.kind = DescriptorKind::SampledImage;
        if (desc && desc->ViewDimension == D3D12_SRV_DIMENSION_BUFFER)
        {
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
            Report(
                "CreateShaderResourceView: a buffer view needs a BUFFER description; the view reads zeros");
            entry.kind = DescriptorKind::StorageBuffer;
            entry.isNull = true;
            return;
        }
        const D3D12_BUFFER_SRV& view = desc->Buffer;
        const bool raw = (view.Flags & D3D12_BUFFER_SRV_FLAG_RAW) != 0;
        if (view.StructureByteStride > 0 || raw)
        {
            const VkDeviceSize stride = raw ? 4 : view.StructureByteStride;
            entry.kind = DescriptorKind::StorageBuffer;
            entry.buffer = resource->Buffer();
            entry.offset = view.FirstElement * stride;
            entry.range = static_cast<VkDeviceSize>(view.NumElements) * stride;
            return;
        }
        const FormatInfo* format = FindFormat(desc->Format);
        if (!format || format->typeless)
        {
            Report("CreateShaderResourceView: typed buffer format %d is not supported", desc->Format);
            entry.kind = DescriptorKind::UniformTexelBuffer;
            entry.isNull = true;
            return;
        }
        entry.kind = DescriptorKind::UniformTexelBuffer;
        entry.texelView =
            resource->TexelView(format->vulkan, view.FirstElement * format->blockBytes,
                                static_cast<VkDeviceSize>(view.NumElements) * format->blockBytes);
        entry.isNull = entry.texelView == VK_NULL_HANDLE;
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
    std::uint32_t firstMip = 0;
    std::uint32_t mipCount = resource->MipCount();
    std::uint32_t firstLayer = 0;
    std::uint32_t layerCount = resource->LayerCount();
    if (desc)
    {
        switch (dimension)
        {
        case D3D12_SRV_DIMENSION_TEXTURE1D:
            firstMip = desc->Texture1D.MostDetailedMip;
            mipCount = desc->Texture1D.MipLevels;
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
            layerCount = 6;
            break;
        case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
            firstMip = desc->TextureCubeArray.MostDetailedMip;
            mipCount = desc->TextureCubeArray.MipLevels;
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
    if (mipCount == UINT_MAX || mipCount == 0)
    {
        mipCount = resource->MipCount() - std::min(firstMip, resource->MipCount());
    }
    if (layerCount == UINT_MAX || layerCount == 0)
    {
        layerCount = resource->LayerCount() - std::min(firstLayer, resource->LayerCount());
    }
    if (firstMip + mipCount > resource->MipCount() || firstLayer + layerCount > resource->LayerCount())
    {
        Report("CreateShaderResourceView: mips %u+%u or layers %u+%u are outside the texture; the view reads "
               "zeros",
               firstMip, mipCount, firstLayer, layerCount);
        entry.isNull = true;
        return;
    }
    entry.viewType = ViewTypeForDimension(dimension);
    entry.aspects = (resource->Aspects() & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                      : VK_IMAGE_ASPECT_COLOR_BIT;
    entry.view =
        resource->View({entry.viewType, format, entry.aspects, firstMip, mipCount, firstLayer, layerCount});
    entry.image = resource->Image();
    entry.format = format;
    entry.isNull = entry.view == VK_NULL_HANDLE;
}

void Device::CreateUnorderedAccessView(ID3D12Resource* resourceInterface, ID3D12Resource*,
                                       const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                       D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    auto* resource = static_cast<Resource*>(resourceInterface);
    const bool bufferView =
        desc ? desc->ViewDimension == D3D12_UAV_DIMENSION_BUFFER : resource && resource->IsBuffer();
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
            Report(
                "CreateUnorderedAccessView: a buffer view needs a BUFFER description; the view reads zeros");
            entry.kind = DescriptorKind::StorageBuffer;
            entry.isNull = true;
            return;
        }
        const D3D12_BUFFER_UAV& view = desc->Buffer;
        const bool raw = (view.Flags & D3D12_BUFFER_UAV_FLAG_RAW) != 0;
        if (view.StructureByteStride > 0 || raw)
        {
            const VkDeviceSize stride = raw ? 4 : view.StructureByteStride;
            entry.kind = DescriptorKind::StorageBuffer;
            entry.buffer = resource->Buffer();
            entry.offset = view.FirstElement * stride;
            entry.range = static_cast<VkDeviceSize>(view.NumElements) * stride;
            return;
        }
        const FormatInfo* format = FindFormat(desc->Format);
        entry.kind = DescriptorKind::StorageTexelBuffer;
        if (!format || format->typeless)
        {
            Report("CreateUnorderedAccessView: typed buffer format %d is not supported", desc->Format);
            entry.isNull = true;
            return;
        }
        entry.texelView =
            resource->TexelView(format->vulkan, view.FirstElement * format->blockBytes,
                                static_cast<VkDeviceSize>(view.NumElements) * format->blockBytes);
        entry.isNull = entry.texelView == VK_NULL_HANDLE;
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
        layerCount = resource->LayerCount();
        entry.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    }
    if (layerCount == UINT_MAX)
    {
        layerCount = resource->LayerCount() - std::min(firstLayer, resource->LayerCount());
    }
    if (mip >= resource->MipCount() || firstLayer + layerCount > resource->LayerCount())
    {
        Report(
            "CreateUnorderedAccessView: mip %u or layers %u+%u are outside the texture; the view reads zeros",
            mip, firstLayer, layerCount);
        entry.isNull = true;
        return;
    }
    entry.aspects = VK_IMAGE_ASPECT_COLOR_BIT;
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
    entry.view = resource->View({VK_IMAGE_VIEW_TYPE_2D, format, entry.aspects, mip, 1, layer, 1});
    entry.image = resource->Image();
    entry.format = format;
    entry.mip = mip;
    entry.firstLayer = layer;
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
    entry.aspects = resource->Aspects();
    entry.readOnlyDepth = desc && (desc->Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH);
    entry.view =
        resource->View({VK_IMAGE_VIEW_TYPE_2D, resource->ImageFormat(), entry.aspects, mip, 1, layer, 1});
    entry.image = resource->Image();
    entry.format = resource->ImageFormat();
    entry.mip = mip;
    entry.firstLayer = layer;
    const VkExtent3D extent = resource->MipExtent(mip);
    entry.extent = {extent.width, extent.height};
}

void Device::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    Descriptor& entry = *DescriptorHeap::FromCpu(handle);
    entry = {};
    entry.kind = DescriptorKind::Sampler;
    entry.sampler = desc ? Sampler(*desc) : VK_NULL_HANDLE;
    entry.isNull = entry.sampler == VK_NULL_HANDLE;
}

void Device::CopyDescriptors(UINT dstRangeCount, const D3D12_CPU_DESCRIPTOR_HANDLE* dstStarts,
                             const UINT* dstSizes, UINT srcRangeCount,
                             const D3D12_CPU_DESCRIPTOR_HANDLE* srcStarts, const UINT* srcSizes,
                             D3D12_DESCRIPTOR_HEAP_TYPE)
{
    // Both sides are walked as one stream of descriptors, range after range.
    UINT dstRange = 0;
    UINT dstIndex = 0;
    UINT srcRange = 0;
    UINT srcIndex = 0;
    while (dstRange < dstRangeCount && srcRange < srcRangeCount)
    {
        const UINT dstSize = dstSizes ? dstSizes[dstRange] : 1;
        const UINT srcSize = srcSizes ? srcSizes[srcRange] : 1;
        if (dstIndex >= dstSize)
        {
            ++dstRange;
            dstIndex = 0;
            continue;
        }
        if (srcIndex >= srcSize)
        {
            ++srcRange;
            srcIndex = 0;
            continue;
        }
        DescriptorHeap::FromCpu(dstStarts[dstRange])[dstIndex++] =
            DescriptorHeap::FromCpu(srcStarts[srcRange])[srcIndex++];
    }
}

void Device::CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dst,
                                   D3D12_CPU_DESCRIPTOR_HANDLE src, D3D12_DESCRIPTOR_HEAP_TYPE)
{
    std::copy_n(DescriptorHeap::FromCpu(src), count, DescriptorHeap::FromCpu(dst));
}

D3D12_RESOURCE_ALLOCATION_INFO Device::GetResourceAllocationInfo(UINT, UINT count,
                                                                 const D3D12_RESOURCE_DESC* descs)
{
    D3D12_RESOURCE_ALLOCATION_INFO info{0, 0};
    for (UINT i = 0; i < count; ++i)
    {
        VkMemoryRequirements requirements;
        if (FAILED(Resource::Requirements(*this, descs[i], requirements)))
        {
            return {UINT64_MAX, 0};
        }
        // Direct3D 12 places resources on 64 KiB boundaries; that is at least Vulkan's alignment.
        const UINT64 alignment =
            std::max<UINT64>(requirements.alignment, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT);
        info.Alignment = std::max(info.Alignment, alignment);
        info.SizeInBytes = (info.SizeInBytes + alignment - 1) / alignment * alignment;
        info.SizeInBytes += (requirements.size + alignment - 1) / alignment * alignment;
    }
    return info;
}

HRESULT Device::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heapProperties,
                                        D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC* desc,
                                        D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE*,
                                        REFIID riid, void** out)
{
    if (!heapProperties || !desc)
    {
        return Fail(E_INVALIDARG, "CreateCommittedResource: no heap properties or description");
    }
    Resource* resource = nullptr;
    const HRESULT result =
        Resource::MakeCommitted(*this, *heapProperties, heapFlags, *desc, initialState, &resource);
    return FAILED(result) ? result : HandOut(resource, riid, out);
}

HRESULT Device::CreateHeap(const D3D12_HEAP_DESC* desc, REFIID riid, void** out)
{
    if (!desc)
    {
        return Fail(E_INVALIDARG, "CreateHeap: no description");
    }
    Heap* heap = nullptr;
    const HRESULT result = Heap::Make(*this, *desc, &heap);
    return FAILED(result) ? result : HandOut(heap, riid, out);
}

HRESULT Device::CreatePlacedResource(ID3D12Heap* heap, UINT64 offset, const D3D12_RESOURCE_DESC* desc,
                                     D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE*,
                                     REFIID riid, void** out)
{
    if (!heap || !desc)
    {
        return Fail(E_INVALIDARG, "CreatePlacedResource: no heap or description");
    }
    Resource* resource = nullptr;
    const HRESULT result =
        Resource::MakePlaced(*this, *static_cast<Heap*>(heap), offset, *desc, initialState, &resource);
    return FAILED(result) ? result : HandOut(resource, riid, out);
}

HRESULT Device::CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS, REFIID riid, void** out)
{
    Fence* fence = nullptr;
    const HRESULT result = Fence::Make(*this, initialValue, &fence);
    return FAILED(result) ? result : HandOut(fence, riid, out);
}

HRESULT Device::GetDeviceRemovedReason()
{
    return S_OK;
}

void Device::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT firstSubresource, UINT count,
                                   UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts,
                                   UINT* rowCounts, UINT64* rowSizes, UINT64* totalBytes)
{
    if (!desc || !ComputeCopyableFootprints(*desc, firstSubresource, count, baseOffset, layouts, rowCounts,
                                            rowSizes, totalBytes))
    {
        Report("GetCopyableFootprints: subresources %u+%u of this description cannot be laid out",
               firstSubresource, count);
    }
}

LUID Device::GetAdapterLuid()
{
    VkPhysicalDeviceIDProperties ids{};
    ids.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    properties.pNext = &ids;
    vkGetPhysicalDeviceProperties2(vulkan->Physical(), &properties);
    LUID luid{};
    if (ids.deviceLUIDValid)
    {
        std::memcpy(&luid, ids.deviceLUID, sizeof(luid));
    }
    return luid;
}

HRESULT Device::MakeResident(UINT, ID3D12Pageable* const*)
{
    return S_OK;
}

HRESULT Device::Evict(UINT, ID3D12Pageable* const*)
{
    return S_OK;
}

HRESULT Device::CreateCommittedResource1(const D3D12_HEAP_PROPERTIES* heapProperties,
                                         D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC* desc,
                                         D3D12_RESOURCE_STATES initialState,
                                         const D3D12_CLEAR_VALUE* clearValue,
                                         ID3D12ProtectedResourceSession* session, REFIID riid, void** out)
{
    if (session)
    {
        return NotImplemented("ID3D12Device4::CreateCommittedResource1 with a protected session");
    }
    return CreateCommittedResource(heapProperties, heapFlags, desc, initialState, clearValue, riid, out);
}

// What the system never calls.

D3D12_HEAP_PROPERTIES Device::GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE)
{
    NotImplemented("ID3D12Device::GetCustomHeapProperties");
    return {};
}

HRESULT Device::CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                       const D3D12_CLEAR_VALUE*, REFIID, void**)
{
    return NotImplemented("ID3D12Device::CreateReservedResource");
}

HRESULT Device::CreateSharedHandle(ID3D12DeviceChild*, const SECURITY_ATTRIBUTES*, DWORD, LPCWSTR, HANDLE*)
{
    return NotImplemented("ID3D12Device::CreateSharedHandle");
}

HRESULT Device::OpenSharedHandle(HANDLE, REFIID, void**)
{
    return NotImplemented("ID3D12Device::OpenSharedHandle");
}

HRESULT Device::OpenSharedHandleByName(LPCWSTR, DWORD, HANDLE*)
{
    return NotImplemented("ID3D12Device::OpenSharedHandleByName");
}

HRESULT Device::CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID, void**)
{
    return NotImplemented("ID3D12Device::CreateQueryHeap");
}

HRESULT Device::SetStablePowerState(BOOL)
{
    return NotImplemented("ID3D12Device::SetStablePowerState");
}

HRESULT Device::CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC*, ID3D12RootSignature*, REFIID,
                                       void**)
{
    return NotImplemented("ID3D12Device::CreateCommandSignature");
}

void Device::GetResourceTiling(ID3D12Resource*, UINT*, D3D12_PACKED_MIP_INFO*, D3D12_TILE_SHAPE*, UINT*, UINT,
                               D3D12_SUBRESOURCE_TILING*)
{
    NotImplemented("ID3D12Device::GetResourceTiling");
}

HRESULT Device::CreatePipelineLibrary(const void*, SIZE_T, REFIID, void**)
{
    return NotImplemented("ID3D12Device1::CreatePipelineLibrary");
}

HRESULT Device::SetEventOnMultipleFenceCompletion(ID3D12Fence* const*, const UINT64*, UINT,
                                                  D3D12_MULTIPLE_FENCE_WAIT_FLAGS, HANDLE)
{
    return NotImplemented("ID3D12Device1::SetEventOnMultipleFenceCompletion");
}

HRESULT Device::SetResidencyPriority(UINT, ID3D12Pageable* const*, const D3D12_RESIDENCY_PRIORITY*)
{
    return NotImplemented("ID3D12Device1::SetResidencyPriority");
}

HRESULT Device::CreatePipelineState(const D3D12_PIPELINE_STATE_STREAM_DESC*, REFIID, void**)
{
    return NotImplemented("ID3D12Device2::CreatePipelineState");
}

HRESULT Device::OpenExistingHeapFromAddress(const void*, REFIID, void**)
{
    return NotImplemented("ID3D12Device3::OpenExistingHeapFromAddress");
}

HRESULT Device::OpenExistingHeapFromFileMapping(HANDLE, REFIID, void**)
{
    return NotImplemented("ID3D12Device3::OpenExistingHeapFromFileMapping");
}

HRESULT Device::EnqueueMakeResident(D3D12_RESIDENCY_FLAGS, UINT, ID3D12Pageable* const*, ID3D12Fence*, UINT64)
{
    return NotImplemented("ID3D12Device3::EnqueueMakeResident");
}

HRESULT Device::CreateCommandList1(UINT, D3D12_COMMAND_LIST_TYPE, D3D12_COMMAND_LIST_FLAGS, REFIID, void**)
{
    return NotImplemented("ID3D12Device4::CreateCommandList1");
}

HRESULT Device::CreateProtectedResourceSession(const D3D12_PROTECTED_RESOURCE_SESSION_DESC*, REFIID, void**)
{
    return NotImplemented("ID3D12Device4::CreateProtectedResourceSession");
}

HRESULT Device::CreateHeap1(const D3D12_HEAP_DESC*, ID3D12ProtectedResourceSession*, REFIID, void**)
{
    return NotImplemented("ID3D12Device4::CreateHeap1");
}

HRESULT Device::CreateReservedResource1(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                        const D3D12_CLEAR_VALUE*, ID3D12ProtectedResourceSession*, REFIID,
                                        void**)
{
    return NotImplemented("ID3D12Device4::CreateReservedResource1");
}

D3D12_RESOURCE_ALLOCATION_INFO Device::GetResourceAllocationInfo1(UINT, UINT, const D3D12_RESOURCE_DESC*,
                                                                  D3D12_RESOURCE_ALLOCATION_INFO1*)
{
    NotImplemented("ID3D12Device4::GetResourceAllocationInfo1");
    return {};
}

HRESULT Device::CreateLifetimeTracker(ID3D12LifetimeOwner*, REFIID, void**)
{
    return NotImplemented("ID3D12Device5::CreateLifetimeTracker");
}

void Device::RemoveDevice()
{
    NotImplemented("ID3D12Device5::RemoveDevice");
}

HRESULT Device::EnumerateMetaCommands(UINT*, D3D12_META_COMMAND_DESC*)
{
    return NotImplemented("ID3D12Device5::EnumerateMetaCommands");
}

HRESULT Device::EnumerateMetaCommandParameters(REFGUID, D3D12_META_COMMAND_PARAMETER_STAGE, UINT*, UINT*,
                                               D3D12_META_COMMAND_PARAMETER_DESC*)
{
    return NotImplemented("ID3D12Device5::EnumerateMetaCommandParameters");
}

HRESULT Device::CreateMetaCommand(REFGUID, UINT, const void*, SIZE_T, REFIID, void**)
{
    return NotImplemented("ID3D12Device5::CreateMetaCommand");
}

HRESULT Device::CreateStateObject(const D3D12_STATE_OBJECT_DESC*, REFIID, void**)
{
    return NotImplemented("ID3D12Device5::CreateStateObject");
}

void Device::GetRaytracingAccelerationStructurePrebuildInfo(
    const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS*,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO*)
{
    NotImplemented("ID3D12Device5::GetRaytracingAccelerationStructurePrebuildInfo");
}

D3D12_DRIVER_MATCHING_IDENTIFIER_STATUS
Device::CheckDriverMatchingIdentifier(D3D12_SERIALIZED_DATA_TYPE,
                                      const D3D12_SERIALIZED_DATA_DRIVER_MATCHING_IDENTIFIER*)
{
    NotImplemented("ID3D12Device5::CheckDriverMatchingIdentifier");
    return {};
}

} // namespace d3d12vk
