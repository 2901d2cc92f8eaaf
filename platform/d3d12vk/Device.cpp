#include "platform/d3d12vk/Device.h"

#include "platform/d3d12vk/BufferAlignment.h"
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
#include <atomic>
#include <cstring>

namespace d3d12vk
{

// Builds the parts in order of dependence, since the submitter and the waiter both need the Vulkan
// device. Until the constructor takes them over they are held by local unique_ptrs, so a failure
// at any step frees what was built before it, and `out` is written only on success.
HRESULT Device::Make(const std::uint8_t* deviceUuid, Device** out)
{
    std::unique_ptr<VulkanDevice> vulkan = VulkanDevice::Make(deviceUuid);
    if (!vulkan)
    {
        return Fail(DXGI_ERROR_UNSUPPORTED, "D3D12CreateDevice: no usable Vulkan 1.3 device");
    }
    std::unique_ptr<QueueSubmitter> submitter;
    HRESULT result = QueueSubmitter::Make(*vulkan, submitter);
    if (FAILED(result))
    {
        return result;
    }
    std::unique_ptr<FenceWaiter> waiter;
    result = FenceWaiter::Make(vulkan->Handle(), waiter);
    if (FAILED(result))
    {
        return result;
    }
    *out = new Device(std::move(vulkan), std::move(submitter), std::move(waiter));
    return S_OK;
}

// The null resources are built from the members `*vulkan` and `*submitter`, not from the
// parameters, which have been moved from by then. Members are initialised in the order the class
// declares them, so `nulls` must stay declared after both.
Device::Device(std::unique_ptr<VulkanDevice> device, std::unique_ptr<QueueSubmitter> queueSubmitter,
               std::unique_ptr<FenceWaiter> fenceWaiter)
    : Object("ID3D12Device"), vulkan(std::move(device)), submitter(std::move(queueSubmitter)),
      waiter(std::move(fenceWaiter)), nulls(std::make_unique<NullResources>(*vulkan, *submitter))
{
    // The alignment is stored as private data on the device, so code that holds only the
    // ID3D12Device interface can ask for it with GetPrivateData and this GUID. It is stored as a
    // UINT, and readers must ask for that size.
    const UINT alignment = static_cast<UINT>(BufferOffsetAlignment());
    SetPrivateData(kBufferOffsetAlignmentGuid, sizeof(alignment), &alignment);
}

VkDeviceSize Device::BufferOffsetAlignment() const
{
    const VkPhysicalDeviceLimits& limits = vulkan->Properties().limits;
    // Vulkan's offset alignments are powers of two, so the larger is a multiple of the smaller and
    // one offset suits both uses: with 64 for uniform and 16 for storage buffers the answer is 64.
    return std::max(limits.minUniformBufferOffsetAlignment, limits.minStorageBufferOffsetAlignment);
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

UINT Device::GetNodeCount()
{
    // One node stands for the whole device, which is why the node mask parameters in this class go
    // unread.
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
    // HandOut runs only when Make succeeded; after a failure `queue` is still null and the caller
    // gets Make's own error code.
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

// Neither the allocator nor the initial state is checked here; both go to CommandList::Make as
// they came.
HRESULT Device::CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                  ID3D12PipelineState* initialState, REFIID riid, void** out)
{
    CommandList* list = nullptr;
    const HRESULT result = CommandList::Make(*this, type, allocator, initialState, &list);
    return FAILED(result) ? result : HandOut(list, riid, out);
}

// Answers each feature by filling in the caller's structure. The size must match that structure
// exactly, or nothing is written; some structures also carry input, such as the format or the list
// of levels to choose from.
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
        // The field comes in as the highest version the caller knows and goes out as the highest
        // both sides know: 1_0 stays 1_0, and anything above 1_1 comes down to 1_1.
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
        // Options not set below keep the zero from the reset above, which reports them as absent.
        answer->ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_2;
        answer->TiledResourcesTier = D3D12_TILED_RESOURCES_TIER_NOT_SUPPORTED;
        answer->ConservativeRasterizationTier = D3D12_CONSERVATIVE_RASTERIZATION_TIER_NOT_SUPPORTED;
        // Any placed resource may share a heap with any other: Vulkan memory is untyped.
        answer->ResourceHeapTier = D3D12_RESOURCE_HEAP_TIER_2;
        // 40 bits let a single resource span up to 1 TiB of addresses.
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
        // Zero is below every real feature level, so the first acceptable request replaces it; it
        // remains as the answer when none is acceptable or the array is null.
        answer->MaxSupportedFeatureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
        for (UINT i = 0; i < answer->NumFeatureLevels && answer->pFeatureLevelsRequested; ++i)
        {
            const D3D_FEATURE_LEVEL level = answer->pFeatureLevelsRequested[i];
            // Picks the highest requested level up to 12_1, in whatever order they are listed: for
            // 11_0, 12_2, 12_0 the answer goes to 11_0, passes over 12_2 and ends at 12_0.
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
        // Both masks are cleared before the lookup, so an unknown format leaves "no support" in
        // the structure as well as returning an error.
        answer->Support1 = D3D12_FORMAT_SUPPORT1_NONE;
        answer->Support2 = D3D12_FORMAT_SUPPORT2_NONE;
        const FormatInfo* format = FindFormat(answer->Format);
        if (!format)
        {
            return Fail(E_FAIL, "CheckFeatureSupport: format %d is not supported", answer->Format);
        }
        VkFormatProperties properties;
        vkGetPhysicalDeviceFormatProperties(vulkan->Physical(), format->vulkan, &properties);
        // Texture abilities are read from optimal tiling and buffer abilities from their own mask;
        // linear tiling plays no part in the answer.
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
            // Being readable isn't enough for filtered sampling: a format without linear filtering
            // reports load and gather, but not sample.
            if (image & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
            {
                support1 |= D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
            }
            // Depth formats report both plain and comparison sampling even when Vulkan doesn't
            // list linear filtering for them.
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
            // Loading from a typed view without the format named in the shader is a device-wide
            // feature in Vulkan, not a property of the format, so it is asked of the physical
            // device. Stores are reported without it.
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
        // Vulkan has no format feature bit for index buffers, so the two index formats are
        // recognised by name.
        if (answer->Format == DXGI_FORMAT_R16_UINT || answer->Format == DXGI_FORMAT_R32_UINT)
        {
            support1 |= D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER;
        }
        answer->Support1 = static_cast<D3D12_FORMAT_SUPPORT1>(support1);
        answer->Support2 = static_cast<D3D12_FORMAT_SUPPORT2>(support2);
        return S_OK;
    }
    default:
        // A feature without a case fails instead of returning untouched data, so a caller cannot
        // mistake its own input for an answer.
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
    // Every heap type stores the same Descriptor, so one stride serves them all. Callers compute
    // start + i * stride, which has to be the address of entry i, as CopyDescriptors indexes the
    // entries as an array.
    return sizeof(Descriptor);
}

HRESULT Device::CreateRootSignature(UINT, const void* blob, SIZE_T size, REFIID riid, void** out)
{
    RootSignature* signature = nullptr;
    // The blob pointer and size are passed on unchecked; judging them is left to
    // RootSignature::Make.
    const HRESULT result = RootSignature::Make(*this, blob, size, &signature);
    return FAILED(result) ? result : HandOut(signature, riid, out);
}

namespace
{

// A null handle in a copy is the caller's fault, but a frame must not crash on it: said once per
// kind, since a bad table comes back every frame.
std::atomic<bool> nullHandleSaid[4];

void ReportNullHandle(std::atomic<bool>& said, const char* message)
{
    // exchange sets the flag and returns its earlier value in one step, so even when several
    // threads get here together only one of them sees false and reports.
    if (!said.exchange(true))
    {
        Report("%s", message);
    }
}

} // namespace

// Copies descriptors between two lists of ranges whose sizes need not match. With one destination
// range of 3 and source ranges of 1 and 2, entry 0 comes from the first source range and entries 1
// and 2 from the second. Copying ends when either side runs out of ranges. The heap type is
// ignored because all entries have the same layout.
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
        // A null size array means that every range on that side holds exactly one descriptor.
        const UINT dstSize = dstSizes ? dstSizes[dstRange] : 1;
        const UINT srcSize = srcSizes ? srcSizes[srcRange] : 1;
        // A used-up range is left without copying anything, and the loop starts over to check the
        // next one. That also steps over ranges of size zero before their start handle is looked
        // at.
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
        if (dstStarts[dstRange].ptr == 0)
        {
            // Nowhere to write: the caller's range is skipped, source and all.
            ReportNullHandle(nullHandleSaid[0],
                             "CopyDescriptors: a destination range starts at a null handle; it is skipped");
            // Both sides advance together so that later pairs still match: with destination sizes
            // 2 and 1 and a null first start, the third source descriptor still goes to the second
            // range.
            ++dstIndex;
            ++srcIndex;
            continue;
        }
        // The destination index advances here, for both outcomes below; the branch for a null
        // source therefore moves only the source index.
        Descriptor& dst = DescriptorHeap::FromCpu(dstStarts[dstRange])[dstIndex++];
        if (srcStarts[srcRange].ptr == 0)
        {
            // A table slot nobody filled: an empty entry, which shaders read as zeros.
            ReportNullHandle(nullHandleSaid[1], "CopyDescriptors: a source range starts at a null handle; "
                                                "its descriptors are copied as null descriptors");
            dst = Descriptor{};
            ++srcIndex;
            continue;
        }
        dst = DescriptorHeap::FromCpu(srcStarts[srcRange])[srcIndex++];
    }
}

// The single-range form, with the same treatment of null handles as CopyDescriptors: a null
// destination drops the copy, a null source resets `count` entries to their defaults. It has its
// own two flags, so each function reports its own first case.
void Device::CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dst,
                                   D3D12_CPU_DESCRIPTOR_HANDLE src, D3D12_DESCRIPTOR_HEAP_TYPE)
{
    if (dst.ptr == 0)
    {
        ReportNullHandle(nullHandleSaid[2],
                         "CopyDescriptorsSimple: the destination is a null handle; nothing is copied");
        return;
    }
    if (src.ptr == 0)
    {
        ReportNullHandle(nullHandleSaid[3], "CopyDescriptorsSimple: the source is a null handle; "
                                            "its descriptors are copied as null descriptors");
        std::fill_n(DescriptorHeap::FromCpu(dst), count, Descriptor{});
        return;
    }
    std::copy_n(DescriptorHeap::FromCpu(src), count, DescriptorHeap::FromCpu(dst));
}

// Adds up the space the resources need when placed one after another in a single heap, and the
// strictest alignment among them. No resources at all gives zero for both.
D3D12_RESOURCE_ALLOCATION_INFO Device::GetResourceAllocationInfo(UINT, UINT count,
                                                                 const D3D12_RESOURCE_DESC* descs)
{
    D3D12_RESOURCE_ALLOCATION_INFO info{0, 0};
    for (UINT i = 0; i < count; ++i)
    {
        VkMemoryRequirements requirements;
        if (FAILED(Resource::Requirements(*this, descs[i], requirements)))
        {
            // A size of UINT64_MAX is how Direct3D 12 reports an invalid description here, as the
            // method has no HRESULT to return.
            return {UINT64_MAX, 0};
        }
        // Direct3D 12 places resources on 64 KiB boundaries; that is at least Vulkan's alignment.
        const UINT64 alignment =
            std::max<UINT64>(requirements.alignment, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT);
        info.Alignment = std::max(info.Alignment, alignment);
        // The start is rounded up to this resource's alignment, then its size is rounded up and
        // added. At 64 KiB alignment, sizes of 100000 and 5000 take 131072 and 65536 bytes, 196608
        // in total. A resource aligned to 128 KiB after a total of 65536 would start at 131072.
        info.SizeInBytes = (info.SizeInBytes + alignment - 1) / alignment * alignment;
        info.SizeInBytes += (requirements.size + alignment - 1) / alignment * alignment;
    }
    return info;
}

// The optimised clear value is left unnamed and has no effect; everything else goes on to
// Resource::MakeCommitted.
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
    // The cast is unchecked, so the heap must be one that this layer's CreateHeap made.
    const HRESULT result =
        Resource::MakePlaced(*this, *static_cast<Heap*>(heap), offset, *desc, initialState, &resource);
    return FAILED(result) ? result : HandOut(resource, riid, out);
}

// The fence flags are ignored, so a request for a shared fence makes the same fence as one without
// flags.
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
    // The null test comes first, so the description is never dereferenced when missing. With no
    // return value to carry an error, a failure is only reported.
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
    // The identifiers come back through the pNext chain: Vulkan fills `ids` while answering the
    // query for `properties`.
    properties.pNext = &ids;
    vkGetPhysicalDeviceProperties2(vulkan->Physical(), &properties);
    LUID luid{};
    // Not every driver has a LUID. The bytes are meaningful only when this flag is set; otherwise
    // the caller gets a LUID of zero.
    if (ids.deviceLUIDValid)
    {
        std::memcpy(&luid, ids.deviceLUID, sizeof(luid));
    }
    return luid;
}

// Residency isn't managed here: MakeResident and Evict accept any list of objects, do nothing and
// report success.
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
    // Only a protected session sets this call apart from CreateCommittedResource, so without one
    // it forwards there and shares its checks.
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
    // The return type has no room for an error, so the call is reported and the caller gets zeroed
    // properties.
    return {};
}

HRESULT Device::CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                       const D3D12_CLEAR_VALUE*, REFIID, void**)
{
    // Like the other creation stubs below, this returns what NotImplemented gives and leaves the
    // output pointer unwritten, so callers must check the result before using it.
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
    // With no return value, the report is the only sign of the call; none of the outputs is
    // written.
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
    // Unlike MakeResident this isn't accepted as an empty success: the fence passed in is never
    // signalled, so nothing may wait for it.
    return NotImplemented("ID3D12Device3::EnqueueMakeResident");
}

HRESULT Device::CreateCommandList1(UINT, D3D12_COMMAND_LIST_TYPE, D3D12_COMMAND_LIST_FLAGS, REFIID, void**)
{
    // Lists are made only by CreateCommandList, which takes an allocator at once.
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
    // The result is zeroed and the per-resource array stays unwritten; sizes have to come from
    // GetResourceAllocationInfo.
    return {};
}

HRESULT Device::CreateLifetimeTracker(ID3D12LifetimeOwner*, REFIID, void**)
{
    return NotImplemented("ID3D12Device5::CreateLifetimeTracker");
}

void Device::RemoveDevice()
{
    // The device keeps working after this call, and GetDeviceRemovedReason goes on returning S_OK.
    NotImplemented("ID3D12Device5::RemoveDevice");
}

HRESULT Device::EnumerateMetaCommands(UINT*, D3D12_META_COMMAND_DESC*)
{
    // The count is not written either, so a caller that asks for the number of commands first must
    // not read it back.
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
