#pragma once

#include "platform/d3d12vk/Descriptor.h"
#include "platform/d3d12vk/DeviceChild.h"
#include "platform/d3d12vk/ResourceStates.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace d3d12vk
{

struct BindingSlot;
class CommandAllocator;
struct PipelineLayout;
class PipelineState;
class Resource;
class RootSignature;

// ID3D12GraphicsCommandList2 recorded into a VkCommandBuffer. Rendering (dynamic rendering)
// begins lazily at the first draw after the render targets change and ends before any barrier,
// copy, clear or dispatch. Root arguments are kept per bind point and written into descriptor
// sets at the next draw or dispatch that finds them changed.
//
// Descriptor tables are read when a draw or dispatch is recorded, not when the list runs: a list
// uses each descriptor as it was at recording. Direct3D 12 reads volatile descriptors at execution,
// so the rule the framework follows is that a descriptor a recorded list reads is not changed
// until that list has finished executing (Direct3D's own rule for static descriptors, the root
// signature 1.1 default). Debug builds check it: at submission a list reports every descriptor
// that changed since it was read.
class CommandList final
    : public DeviceChild<ID3D12GraphicsCommandList2, ID3D12GraphicsCommandList2, ID3D12GraphicsCommandList1,
                         ID3D12GraphicsCommandList, ID3D12CommandList, ID3D12DeviceChild, ID3D12Object>
{
public:
    static HRESULT Make(Device& device, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                        ID3D12PipelineState* initialState, CommandList** out);
    ~CommandList() override;

    bool IsClosed() const { return closed; }
    // Debug builds: false, with a message, when a descriptor this list read while it was recorded
    // has changed since; release builds keep no record and always answer true.
    bool DescriptorsUnchanged() const;
    VkCommandBuffer Buffer() const { return buffer; }
    // The pipeline stages the recorded commands run in (barriers included): all a wait before the
    // list has to hold back.
    VkPipelineStageFlags2 UsedStages() const { return usedStages; }
    CommandAllocator* Allocator() const { return allocator.Get(); }

    // ID3D12CommandList
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override;
    // ID3D12GraphicsCommandList
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* pAllocator,
                                    ID3D12PipelineState* pInitialState) override;
    void ClearState(ID3D12PipelineState* pPipelineState) override;
    void DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation,
                       UINT StartInstanceLocation) override;
    void DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation,
                              INT BaseVertexLocation, UINT StartInstanceLocation) override;
    void Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) override;
    void CopyBufferRegion(ID3D12Resource* pDstBuffer, UINT64 DstOffset, ID3D12Resource* pSrcBuffer,
                          UINT64 SrcOffset, UINT64 NumBytes) override;
    void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* pDst, UINT DstX, UINT DstY, UINT DstZ,
                           const D3D12_TEXTURE_COPY_LOCATION* pSrc, const D3D12_BOX* pSrcBox) override;
    void CopyResource(ID3D12Resource* pDstResource, ID3D12Resource* pSrcResource) override;
    void CopyTiles(ID3D12Resource* pTiledResource,
                   const D3D12_TILED_RESOURCE_COORDINATE* pTileRegionStartCoordinate,
                   const D3D12_TILE_REGION_SIZE* pTileRegionSize, ID3D12Resource* pBuffer,
                   UINT64 BufferStartOffsetInBytes, D3D12_TILE_COPY_FLAGS Flags) override;
    void ResolveSubresource(ID3D12Resource* pDstResource, UINT DstSubresource, ID3D12Resource* pSrcResource,
                            UINT SrcSubresource, DXGI_FORMAT Format) override;
    void IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY PrimitiveTopology) override;
    void RSSetViewports(UINT NumViewports, const D3D12_VIEWPORT* pViewports) override;
    void RSSetScissorRects(UINT NumRects, const D3D12_RECT* pRects) override;
    void OMSetBlendFactor(const FLOAT BlendFactor[4]) override;
    void OMSetStencilRef(UINT StencilRef) override;
    void SetPipelineState(ID3D12PipelineState* pPipelineState) override;
    void ResourceBarrier(UINT NumBarriers, const D3D12_RESOURCE_BARRIER* pBarriers) override;
    void ExecuteBundle(ID3D12GraphicsCommandList* pCommandList) override;
    void SetDescriptorHeaps(UINT NumDescriptorHeaps, ID3D12DescriptorHeap* const* ppDescriptorHeaps) override;
    void SetComputeRootSignature(ID3D12RootSignature* pRootSignature) override;
    void SetGraphicsRootSignature(ID3D12RootSignature* pRootSignature) override;
    void SetComputeRootDescriptorTable(UINT RootParameterIndex,
                                       D3D12_GPU_DESCRIPTOR_HANDLE BaseDescriptor) override;
    void SetGraphicsRootDescriptorTable(UINT RootParameterIndex,
                                        D3D12_GPU_DESCRIPTOR_HANDLE BaseDescriptor) override;
    void SetComputeRoot32BitConstant(UINT RootParameterIndex, UINT SrcData,
                                     UINT DestOffsetIn32BitValues) override;
    void SetGraphicsRoot32BitConstant(UINT RootParameterIndex, UINT SrcData,
                                      UINT DestOffsetIn32BitValues) override;
    void SetComputeRoot32BitConstants(UINT RootParameterIndex, UINT Num32BitValuesToSet, const void* pSrcData,
                                      UINT DestOffsetIn32BitValues) override;
    void SetGraphicsRoot32BitConstants(UINT RootParameterIndex, UINT Num32BitValuesToSet,
                                       const void* pSrcData, UINT DestOffsetIn32BitValues) override;
    void SetComputeRootConstantBufferView(UINT RootParameterIndex,
                                          D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void SetGraphicsRootConstantBufferView(UINT RootParameterIndex,
                                           D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void SetComputeRootShaderResourceView(UINT RootParameterIndex,
                                          D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void SetGraphicsRootShaderResourceView(UINT RootParameterIndex,
                                           D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void SetComputeRootUnorderedAccessView(UINT RootParameterIndex,
                                           D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void SetGraphicsRootUnorderedAccessView(UINT RootParameterIndex,
                                            D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override;
    void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* pView) override;
    void IASetVertexBuffers(UINT StartSlot, UINT NumViews, const D3D12_VERTEX_BUFFER_VIEW* pViews) override;
    void SOSetTargets(UINT StartSlot, UINT NumViews, const D3D12_STREAM_OUTPUT_BUFFER_VIEW* pViews) override;
    void OMSetRenderTargets(UINT NumRenderTargetDescriptors,
                            const D3D12_CPU_DESCRIPTOR_HANDLE* pRenderTargetDescriptors,
                            BOOL RTsSingleHandleToDescriptorRange,
                            const D3D12_CPU_DESCRIPTOR_HANDLE* pDepthStencilDescriptor) override;
    void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE DepthStencilView, D3D12_CLEAR_FLAGS ClearFlags,
                               FLOAT Depth, UINT8 Stencil, UINT NumRects, const D3D12_RECT* pRects) override;
    void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView, const FLOAT ColorRGBA[4],
                               UINT NumRects, const D3D12_RECT* pRects) override;
    void ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE ViewGPUHandleInCurrentHeap,
                                      D3D12_CPU_DESCRIPTOR_HANDLE ViewCPUHandle, ID3D12Resource* pResource,
                                      const UINT Values[4], UINT NumRects, const D3D12_RECT* pRects) override;
    void ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE ViewGPUHandleInCurrentHeap,
                                       D3D12_CPU_DESCRIPTOR_HANDLE ViewCPUHandle, ID3D12Resource* pResource,
                                       const FLOAT Values[4], UINT NumRects,
                                       const D3D12_RECT* pRects) override;
    void DiscardResource(ID3D12Resource* pResource, const D3D12_DISCARD_REGION* pRegion) override;
    void BeginQuery(ID3D12QueryHeap* pQueryHeap, D3D12_QUERY_TYPE Type, UINT Index) override;
    void EndQuery(ID3D12QueryHeap* pQueryHeap, D3D12_QUERY_TYPE Type, UINT Index) override;
    void ResolveQueryData(ID3D12QueryHeap* pQueryHeap, D3D12_QUERY_TYPE Type, UINT StartIndex,
                          UINT NumQueries, ID3D12Resource* pDestinationBuffer,
                          UINT64 AlignedDestinationBufferOffset) override;
    void SetPredication(ID3D12Resource* pBuffer, UINT64 AlignedBufferOffset,
                        D3D12_PREDICATION_OP Operation) override;
    void SetMarker(UINT Metadata, const void* pData, UINT Size) override;
    void BeginEvent(UINT Metadata, const void* pData, UINT Size) override;
    void EndEvent() override;
    void ExecuteIndirect(ID3D12CommandSignature* pCommandSignature, UINT MaxCommandCount,
                         ID3D12Resource* pArgumentBuffer, UINT64 ArgumentBufferOffset,
                         ID3D12Resource* pCountBuffer, UINT64 CountBufferOffset) override;
    // ID3D12GraphicsCommandList1
    void AtomicCopyBufferUINT(ID3D12Resource* pDstBuffer, UINT64 DstOffset, ID3D12Resource* pSrcBuffer,
                              UINT64 SrcOffset, UINT Dependencies,
                              ID3D12Resource* const* ppDependentResources,
                              const D3D12_SUBRESOURCE_RANGE_UINT64* pDependentSubresourceRanges) override;
    void AtomicCopyBufferUINT64(ID3D12Resource* pDstBuffer, UINT64 DstOffset, ID3D12Resource* pSrcBuffer,
                                UINT64 SrcOffset, UINT Dependencies,
                                ID3D12Resource* const* ppDependentResources,
                                const D3D12_SUBRESOURCE_RANGE_UINT64* pDependentSubresourceRanges) override;
    void OMSetDepthBounds(FLOAT Min, FLOAT Max) override;
    void SetSamplePositions(UINT NumSamplesPerPixel, UINT NumPixels,
                            D3D12_SAMPLE_POSITION* pSamplePositions) override;
    void ResolveSubresourceRegion(ID3D12Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY,
                                  ID3D12Resource* pSrcResource, UINT SrcSubresource, D3D12_RECT* pSrcRect,
                                  DXGI_FORMAT Format, D3D12_RESOLVE_MODE ResolveMode) override;
    void SetViewInstanceMask(UINT Mask) override;
    // ID3D12GraphicsCommandList2
    void WriteBufferImmediate(UINT Count, const D3D12_WRITEBUFFERIMMEDIATE_PARAMETER* pParams,
                              const D3D12_WRITEBUFFERIMMEDIATE_MODE* pModes) override;

protected:
    void OnNameChanged() override;

private:
    struct RootArgument
    {
        UINT64 value = 0; // a descriptor table's GPU handle or a root descriptor's GPU address
        std::vector<std::uint32_t> constants;
    };
    struct RootState
    {
        RootSignature* signature = nullptr;
        std::vector<RootArgument> arguments;
        bool dirty = true;
        VkPipelineLayout boundLayout = VK_NULL_HANDLE;
    };
    struct VertexBuffer
    {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        VkDeviceSize size = 0;
        VkDeviceSize stride = 0;
    };

    CommandList(Device& device, D3D12_COMMAND_LIST_TYPE type);
    HRESULT Begin(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initialState);
    void ResetState();
    void EndRendering();
    void BeginRendering();
    bool PrepareDraw();
    bool PrepareDispatch();
    bool FlushRoot(RootState& state, const PipelineState& bound);
    bool AllocateRootSets(const PipelineLayout& layout);
    bool WriteRootSlot(const RootState& state, const BindingSlot& slot, std::size_t first);
    bool WriteRootConstants(const RootArgument& argument, VkDescriptorBufferInfo& info);
    void WriteRootDescriptor(const BindingSlot& slot, const RootArgument& argument,
                             VkDescriptorBufferInfo& info);
    void ApplyDynamicState();
    void BindVertexBuffers();
    void SetRootSignature(RootState& state, ID3D12RootSignature* signature);
    void SetRootValue(RootState& state, UINT index, UINT64 value);
    void SetRootConstants(RootState& state, UINT index, UINT count, const void* data, UINT offset);
    void CopyImage(Resource& dst, UINT dstSubresource, VkOffset3D dstOffset, Resource& src,
                   UINT srcSubresource, VkOffset3D srcOffset, VkExtent3D extent);
    void BeginPass(const VkRenderingInfo& info);
    void EndPass();
    // The image barriers and, when either scope is not empty, one memory barrier between the scopes.
    void Barrier(const std::vector<VkImageMemoryBarrier2>& images, const StateScope& before,
                 const StateScope& after);

    D3D12_COMMAND_LIST_TYPE type;
    Microsoft::WRL::ComPtr<CommandAllocator> allocator;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
    bool closed = true;

    PipelineState* pipeline = nullptr;
    VkPipeline boundGraphics = VK_NULL_HANDLE;
    VkPipeline boundCompute = VK_NULL_HANDLE;
    RootState graphics;
    RootState compute;

    std::array<Descriptor, D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT> renderTargets{};
    std::uint32_t renderTargetCount = 0;
    Descriptor depthStencil{};
    bool rendering = false;
    // A rendering pass ended (or the list began) since the last wait for attachment writes.
    bool passEnded = true;
    VkPipelineStageFlags2 usedStages = VK_PIPELINE_STAGE_2_NONE;

    std::array<VertexBuffer, D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> vertexBuffers{};
    std::uint32_t vertexBufferCount = 0;
    // What the command buffer holds, so that a draw records only what changed: the vertex buffers last bound
    // (valid while vertexStridesBound) and whether the dynamic states have their first values.
    std::array<VertexBuffer, D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> boundVertexBuffers{};
    bool vertexStridesBound = false;
    bool dynamicStateRecorded = false;
    VkViewport viewport{};
    bool hasViewport = false;
    VkRect2D scissor{};
    bool hasScissor = false;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    std::array<float, 4> blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    struct Scratch
    {
        std::vector<VkDescriptorSet> sets;
        std::vector<VkDescriptorImageInfo> images;
        std::vector<VkDescriptorBufferInfo> buffers;
        std::vector<VkBufferView> texels;
        std::vector<VkWriteDescriptorSet> writes;
    } scratch;
    std::uint32_t stencilRef = 0;
    // Debug builds: each descriptor-table record read while recording, with its value at the first
    // read; `descriptorChangedWhileRecording` is set when a later read found another value.
    std::unordered_map<const Descriptor*, Descriptor> descriptorReads;
    bool descriptorChangedWhileRecording = false;
};

} // namespace d3d12vk
