/*
 * Presents one Vulkan device to callers as a Direct3D 12 device: API calls come in through the
 * interface overrides, while sibling objects reach the shared services through the plain accessors
 * near the top. Make is the way in, since the constructor is private and takes services that are
 * already built. Samplers and compute pipelines are looked up by byte-string keys in two maps,
 * each with a mutex beside it because Direct3D 12 lets several threads call one device at once.
 * The services are torn down in reverse order of their declaration, so the order of the private
 * members matters.
 */
#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/d3d12vk/FenceWaiter.h"
#include "platform/d3d12vk/GpuAddressMap.h"
#include "platform/d3d12vk/NullResources.h"
#include "platform/d3d12vk/QueueSubmitter.h"
#include "platform/d3d12vk/VulkanDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d12vk
{

// A forward declaration is enough here because shared_ptr and weak_ptr accept an incomplete type.
// Code that creates or looks inside a pipeline needs the full definition.
struct CompiledPipeline;

// ID3D12Device5 over one VkDevice. Owns the device-wide services the other objects use: the GPU
// address map, the queue submitter, the fence waiter, the null-view stand-ins and a sampler cache.
class Device final : public Object<ID3D12Device5, ID3D12Device5, ID3D12Device4, ID3D12Device3, ID3D12Device2,
                                   ID3D12Device1, ID3D12Device, ID3D12Object>
{
public:
    // Being static and returning an HRESULT, this can report a failure before any Device exists,
    // which a constructor could do only by throwing. The uuid pointer carries no length, so the
    // caller must supply a whole Vulkan device UUID, which is VK_UUID_SIZE (16) bytes.
    static HRESULT Make(const std::uint8_t* deviceUuid, Device** out);
    // The body runs before any member is destroyed, so the services and the VkDevice can still be
    // used in it. This is the last point at which raw Vulkan handles held by the device, such as
    // the cached samplers, can be released; Vulkan requires them to be gone before their VkDevice.
    ~Device() override;

    // These accessors hand out references to objects the device owns. Such a reference dangles
    // once the device is destroyed, so whoever stores one must keep the device alive for as long.
    VulkanDevice& Vulkan() { return *vulkan; }
    GpuAddressMap& Addresses() { return addresses; }
    QueueSubmitter& Submitter() { return *submitter; }
    FenceWaiter& Waiter() { return *waiter; }
    const NullResources& Nulls() const { return *nulls; }
    // The offset alignment every buffer descriptor needs: the larger of Vulkan's uniform and
    // storage buffer offset alignments. GetPrivateData(kBufferOffsetAlignmentGuid) answers it.
    VkDeviceSize BufferOffsetAlignment() const;
    // Samplers are cached by description and live as long as the device.
    VkSampler Sampler(const D3D12_SAMPLER_DESC& desc);
    // The sampler ordinary sampling reads through a comparison sampler: the same filter without
    // the comparison (Direct3D 12 ignores it there; Vulkan forbids it). Sampler(desc) otherwise.
    VkSampler PlainSampler(const D3D12_SAMPLER_DESC& desc);
    // Compute pipelines by what they are made of (see PipelineState::MakeCompute). An entry does
    // not keep its pipeline: the pipeline goes with the last state that uses it.
    std::shared_ptr<CompiledPipeline> FindComputePipeline(const std::vector<std::uint8_t>& key);
    // Takes the key by value so that it can be moved into the map, and keeps the pipeline only
    // weakly: the caller must hold its own shared_ptr, or the entry expires at once. Finding and
    // keeping are separate calls, so two threads can both miss on one key and each build a
    // pipeline before either stores it.
    void KeepComputePipeline(std::vector<std::uint8_t> key,
                             const std::shared_ptr<CompiledPipeline>& pipeline);

    // ID3D12Device
    UINT STDMETHODCALLTYPE GetNodeCount() override;
    // As with the other riid and void** pairs here, the caller names the interface it wants and,
    // on success, receives a COM reference that it must release.
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* pDesc, REFIID riid,
                                                 void** ppCommandQueue) override;
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid,
                                                     void** ppCommandAllocator) override;
    // The device has no map for graphics pipelines; the cache members below serve compute
    // pipelines alone.
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* pDesc,
                                                          REFIID riid, void** ppPipelineState) override;
    // States made from the same key can share one CompiledPipeline, so nothing specific to a
    // single state may be stored in it.
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* pDesc,
                                                         REFIID riid, void** ppPipelineState) override;
    // The allocator's type must match the list's type. A list made here starts out recording into
    // that allocator, whereas CreateCommandList1 takes no allocator and its list starts closed,
    // needing a Reset before it can record.
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* pCommandAllocator,
                                                ID3D12PipelineState* pInitialState, REFIID riid,
                                                void** ppCommandList) override;
    // The buffer is both input and output for some features: the caller fills in the question and
    // reads the answer from the same structure. Its size is the one check that the untyped pointer
    // matches Feature.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE Feature, void* pFeatureSupportData,
                                                  UINT FeatureSupportDataSize) override;
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* pDescriptorHeapDesc,
                                                   REFIID riid, void** ppvHeap) override;
    // Applications do handle arithmetic with this value: descriptor 3 of a heap is at start + 3 *
    // increment. It must therefore equal the real spacing of descriptors in heaps of that type,
    // and stay constant for the life of the device.
    UINT STDMETHODCALLTYPE
    GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapType) override;
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* pBlobWithRootSignature,
                                                  SIZE_T blobLengthInBytes, REFIID riid,
                                                  void** ppvRootSignature) override;
    // View and sampler creation (Views.cpp).
    void CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* pDesc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    // Direct3D 12 permits a null resource when pDesc is given, because the description alone says
    // which kind of null view to write. The view calls return void, so a failure cannot be
    // reported to the caller here.
    void CreateShaderResourceView(ID3D12Resource* pResource, const D3D12_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    // The counter resource is optional and applies to structured buffers that have an append or
    // consume counter.
    void CreateUnorderedAccessView(ID3D12Resource* pResource, ID3D12Resource* pCounterResource,
                                   const D3D12_UNORDERED_ACCESS_VIEW_DESC* pDesc,
                                   D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void CreateRenderTargetView(ID3D12Resource* pResource, const D3D12_RENDER_TARGET_VIEW_DESC* pDesc,
                                D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void CreateDepthStencilView(ID3D12Resource* pResource, const D3D12_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void CreateSampler(const D3D12_SAMPLER_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    // Source and destination ranges are walked independently, and only their totals must agree.
    // With destination sizes {3, 1} and source sizes {2, 2}, the third descriptor comes from slot
    // 0 of the second source range and lands in slot 2 of the first destination range.
    void CopyDescriptors(UINT NumDestDescriptorRanges,
                         const D3D12_CPU_DESCRIPTOR_HANDLE* pDestDescriptorRangeStarts,
                         const UINT* pDestDescriptorRangeSizes, UINT NumSrcDescriptorRanges,
                         const D3D12_CPU_DESCRIPTOR_HANDLE* pSrcDescriptorRangeStarts,
                         const UINT* pSrcDescriptorRangeSizes,
                         D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) override;
    // The case of one contiguous range on each side, which needs no size arrays.
    void CopyDescriptorsSimple(UINT NumDescriptors, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptorRangeStart,
                               D3D12_CPU_DESCRIPTOR_HANDLE SrcDescriptorRangeStart,
                               D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) override;
    // Applications size heaps from this answer and then place resources in them, so it has to
    // agree with what CreatePlacedResource needs. The order of the descriptions matters, since
    // alignment gaps depend on what comes before.
    D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE GetResourceAllocationInfo(
        UINT visibleMask, UINT numResourceDescs, const D3D12_RESOURCE_DESC* pResourceDescs) override;
    D3D12_HEAP_PROPERTIES STDMETHODCALLTYPE GetCustomHeapProperties(UINT nodeMask,
                                                                    D3D12_HEAP_TYPE heapType) override;
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* pHeapProperties,
                                                      D3D12_HEAP_FLAGS HeapFlags,
                                                      const D3D12_RESOURCE_DESC* pDesc,
                                                      D3D12_RESOURCE_STATES InitialResourceState,
                                                      const D3D12_CLEAR_VALUE* pOptimizedClearValue,
                                                      REFIID riidResource, void** ppvResource) override;
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC* pDesc, REFIID riid, void** ppvHeap) override;
    // The memory belongs to the heap, so several placed resources may cover the same bytes.
    // HeapOffset must be a multiple of the resource's alignment.
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap* pHeap, UINT64 HeapOffset,
                                                   const D3D12_RESOURCE_DESC* pDesc,
                                                   D3D12_RESOURCE_STATES InitialState,
                                                   const D3D12_CLEAR_VALUE* pOptimizedClearValue, REFIID riid,
                                                   void** ppvResource) override;
    // Reserves an address range with no memory behind it; tiles are mapped later through a command
    // queue.
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC* pDesc,
                                                     D3D12_RESOURCE_STATES InitialState,
                                                     const D3D12_CLEAR_VALUE* pOptimizedClearValue,
                                                     REFIID riid, void** ppvResource) override;
    // The resulting handle belongs to the caller, who closes it independently of the object's COM
    // references.
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild* pObject,
                                                 const SECURITY_ATTRIBUTES* pAttributes, DWORD Access,
                                                 LPCWSTR Name, HANDLE* pHandle) override;
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE NTHandle, REFIID riid, void** ppvObj) override;
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR Name, DWORD Access, HANDLE* pNTHandle) override;
    HRESULT STDMETHODCALLTYPE MakeResident(UINT NumObjects, ID3D12Pageable* const* ppObjects) override;
    HRESULT STDMETHODCALLTYPE Evict(UINT NumObjects, ID3D12Pageable* const* ppObjects) override;
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 InitialValue, D3D12_FENCE_FLAGS Flags, REFIID riid,
                                          void** ppFence) override;
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
    // Row size and row pitch differ. A 100-texel row at 4 bytes per texel has a row size of 400
    // bytes but a pitch of 512, because Direct3D 12 aligns the pitch to 256.
    void GetCopyableFootprints(const D3D12_RESOURCE_DESC* pResourceDesc, UINT FirstSubresource,
                               UINT NumSubresources, UINT64 BaseOffset,
                               D3D12_PLACED_SUBRESOURCE_FOOTPRINT* pLayouts, UINT* pNumRows,
                               UINT64* pRowSizeInBytes, UINT64* pTotalBytes) override;
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* pDesc, REFIID riid,
                                              void** ppvHeap) override;
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL Enable) override;
    // A root signature is needed only when the indirect commands change root arguments; plain
    // draws or dispatches go without one.
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* pDesc,
                                                     ID3D12RootSignature* pRootSignature, REFIID riid,
                                                     void** ppvCommandSignature) override;
    // pNumSubresourceTilings works both ways: it holds the array's capacity on entry and the
    // number of entries written on return.
    void GetResourceTiling(ID3D12Resource* pTiledResource, UINT* pNumTilesForEntireResource,
                           D3D12_PACKED_MIP_INFO* pPackedMipDesc,
                           D3D12_TILE_SHAPE* pStandardTileShapeForNonPackedMips, UINT* pNumSubresourceTilings,
                           UINT FirstSubresourceTilingToGet,
                           D3D12_SUBRESOURCE_TILING* pSubresourceTilingsForNonPackedMips) override;
    LUID STDMETHODCALLTYPE GetAdapterLuid() override;
    // ID3D12Device1
    HRESULT STDMETHODCALLTYPE CreatePipelineLibrary(const void* pLibraryBlob, SIZE_T BlobLength, REFIID riid,
                                                    void** ppPipelineLibrary) override;
    // ppFences and pFenceValues are parallel arrays of NumFences entries, and Flags chooses
    // between waiting for all of them and for any one.
    HRESULT STDMETHODCALLTYPE SetEventOnMultipleFenceCompletion(ID3D12Fence* const* ppFences,
                                                                const UINT64* pFenceValues, UINT NumFences,
                                                                D3D12_MULTIPLE_FENCE_WAIT_FLAGS Flags,
                                                                HANDLE hEvent) override;
    HRESULT STDMETHODCALLTYPE SetResidencyPriority(UINT NumObjects, ID3D12Pageable* const* ppObjects,
                                                   const D3D12_RESIDENCY_PRIORITY* pPriorities) override;
    // ID3D12Device2
    HRESULT STDMETHODCALLTYPE CreatePipelineState(const D3D12_PIPELINE_STATE_STREAM_DESC* pDesc, REFIID riid,
                                                  void** ppPipelineState) override;
    // ID3D12Device3
    HRESULT STDMETHODCALLTYPE OpenExistingHeapFromAddress(const void* pAddress, REFIID riid,
                                                          void** ppvHeap) override;
    HRESULT STDMETHODCALLTYPE OpenExistingHeapFromFileMapping(HANDLE hFileMapping, REFIID riid,
                                                              void** ppvHeap) override;
    // Unlike MakeResident, this need not block: completion is announced by signalling the fence
    // with the given value.
    HRESULT STDMETHODCALLTYPE EnqueueMakeResident(D3D12_RESIDENCY_FLAGS Flags, UINT NumObjects,
                                                  ID3D12Pageable* const* ppObjects,
                                                  ID3D12Fence* pFenceToSignal,
                                                  UINT64 FenceValueToSignal) override;
    // ID3D12Device4
    HRESULT STDMETHODCALLTYPE CreateCommandList1(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                 D3D12_COMMAND_LIST_FLAGS flags, REFIID riid,
                                                 void** ppCommandList) override;
    HRESULT STDMETHODCALLTYPE CreateProtectedResourceSession(
        const D3D12_PROTECTED_RESOURCE_SESSION_DESC* pDesc, REFIID riid, void** ppSession) override;
    HRESULT STDMETHODCALLTYPE CreateCommittedResource1(const D3D12_HEAP_PROPERTIES* pHeapProperties,
                                                       D3D12_HEAP_FLAGS HeapFlags,
                                                       const D3D12_RESOURCE_DESC* pDesc,
                                                       D3D12_RESOURCE_STATES InitialResourceState,
                                                       const D3D12_CLEAR_VALUE* pOptimizedClearValue,
                                                       ID3D12ProtectedResourceSession* pProtectedSession,
                                                       REFIID riidResource, void** ppvResource) override;
    HRESULT STDMETHODCALLTYPE CreateHeap1(const D3D12_HEAP_DESC* pDesc,
                                          ID3D12ProtectedResourceSession* pProtectedSession, REFIID riid,
                                          void** ppvHeap) override;
    HRESULT STDMETHODCALLTYPE CreateReservedResource1(const D3D12_RESOURCE_DESC* pDesc,
                                                      D3D12_RESOURCE_STATES InitialState,
                                                      const D3D12_CLEAR_VALUE* pOptimizedClearValue,
                                                      ID3D12ProtectedResourceSession* pProtectedSession,
                                                      REFIID riid, void** ppvResource) override;
    // The extra array runs parallel to pResourceDescs and gives each resource its own offset. With
    // 65536-byte alignment, a first resource of 70000 bytes sits at offset 0 and the second at
    // 131072, the next multiple after 70000.
    D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE GetResourceAllocationInfo1(
        UINT visibleMask, UINT numResourceDescs, const D3D12_RESOURCE_DESC* pResourceDescs,
        D3D12_RESOURCE_ALLOCATION_INFO1* pResourceAllocationInfo1) override;
    // ID3D12Device5
    HRESULT STDMETHODCALLTYPE CreateLifetimeTracker(ID3D12LifetimeOwner* pOwner, REFIID riid,
                                                    void** ppvTracker) override;
    void RemoveDevice() override;
    // Usually called twice: once without an array to learn the count, then with an array of that
    // size.
    HRESULT STDMETHODCALLTYPE EnumerateMetaCommands(UINT* pNumMetaCommands,
                                                    D3D12_META_COMMAND_DESC* pDescs) override;
    HRESULT STDMETHODCALLTYPE EnumerateMetaCommandParameters(
        REFGUID CommandId, D3D12_META_COMMAND_PARAMETER_STAGE Stage, UINT* pTotalStructureSizeInBytes,
        UINT* pParameterCount, D3D12_META_COMMAND_PARAMETER_DESC* pParameterDescs) override;
    HRESULT STDMETHODCALLTYPE CreateMetaCommand(REFGUID CommandId, UINT NodeMask,
                                                const void* pCreationParametersData,
                                                SIZE_T CreationParametersDataSizeInBytes, REFIID riid,
                                                void** ppMetaCommand) override;
    HRESULT STDMETHODCALLTYPE CreateStateObject(const D3D12_STATE_OBJECT_DESC* pDesc, REFIID riid,
                                                void** ppStateObject) override;
    void GetRaytracingAccelerationStructurePrebuildInfo(
        const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS* pDesc,
        D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* pInfo) override;
    D3D12_DRIVER_MATCHING_IDENTIFIER_STATUS STDMETHODCALLTYPE CheckDriverMatchingIdentifier(
        D3D12_SERIALIZED_DATA_TYPE SerializedDataType,
        const D3D12_SERIALIZED_DATA_DRIVER_MATCHING_IDENTIFIER* pIdentifierToCheck) override;

private:
    // The parameters have the same names as the members. In a definition that keeps these names, a
    // plain "vulkan" means the parameter, which is null once it has been moved from; the body must
    // write this->vulkan to reach the member.
    Device(std::unique_ptr<VulkanDevice> vulkan, std::unique_ptr<QueueSubmitter> submitter,
           std::unique_ptr<FenceWaiter> waiter);

    // Declared first so that it is destroyed last: the members below may hold objects that need
    // the VkDevice until they are gone.
    std::unique_ptr<VulkanDevice> vulkan;
    GpuAddressMap addresses;
    std::unique_ptr<QueueSubmitter> submitter;
    // Declared after the submitter, so it is destroyed while the submitter still exists. Swapping
    // the two would reverse that.
    std::unique_ptr<FenceWaiter> waiter;
    std::unique_ptr<NullResources> nulls;
    std::mutex samplerMutex;
    // Holds raw handles, so erasing an entry or destroying the map frees nothing in Vulkan. Reuse
    // matters because Vulkan limits how many samplers may exist at once. Keys compare byte by
    // byte, so one setting encoded in two ways would take two entries.
    std::map<std::vector<std::uint8_t>, VkSampler> samplers;
    // Separate from samplerMutex, so a sampler lookup and a pipeline lookup need not wait for each
    // other.
    std::mutex computePipelineMutex;
    // An entry outlives its pipeline: expiry leaves the key in the map, and locking the weak_ptr
    // then yields an empty shared_ptr, to be treated as a miss. Refilling such an entry takes an
    // assignment, since emplace leaves an existing key untouched.
    std::map<std::vector<std::uint8_t>, std::weak_ptr<CompiledPipeline>> computePipelines;
};

} // namespace d3d12vk
