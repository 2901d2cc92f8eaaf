#pragma once

#include "d3d12/UploadBuffer.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ByteAddressBuffer;
class Device;
class DynamicDescriptorHeap;
class GenerateMipsPSO;
class IndexBuffer;
class PipelineStateObject;
class RenderTarget;
class Resource;
class ResourceStateTracker;
class RootSignature;
class ShaderResourceView;
class StructuredBuffer;
class Texture;
class UnorderedAccessView;
class VertexBuffer;

// The recording interface of the renderer. Transitions are asked for by target state only,
// shader-visible descriptors are staged per root parameter and copied just before each draw or
// dispatch, per-draw data goes into the list's upload buffer, and every platform object a
// recorded command refers to is held until the list has executed.
class CommandList : public std::enable_shared_from_this<CommandList>
{
public:
    static std::shared_ptr<CommandList> Create(Device* device, D3D12_COMMAND_LIST_TYPE type);

    virtual ~CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

    D3D12_COMMAND_LIST_TYPE GetCommandListType() const { return commandListType; }
    Microsoft::WRL::ComPtr<ID3D12GraphicsCommandList2> GetGraphicsCommandList() const
    {
        return d3d12CommandList;
    }
    Device* GetDevice() const { return device; }
    // The compute list that generates mips for this copy list, if it needed one.
    std::shared_ptr<CommandList> GetGenerateMipsCommandList() const { return computeCommandList; }

    void Close();
    // Closes the list and records into pendingCommandList the barriers its first uses need
    // against the global states; true when it recorded any. Runs under the global state mutex.
    bool Close(CommandList& pendingCommandList);
    void Reset();

    void TrackObject(Microsoft::WRL::ComPtr<ID3D12Object> object);
    void TrackResource(const Resource& resource);

    void TransitionBarrier(const Resource& resource, D3D12_RESOURCE_STATES stateAfter,
                           UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                           bool flushBarriers = false);
    void TransitionBarrier(Microsoft::WRL::ComPtr<ID3D12Resource> resource, D3D12_RESOURCE_STATES stateAfter,
                           UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                           bool flushBarriers = false);
    void UAVBarrier(const Resource& resource, bool flushBarriers = false);
    void AliasingBarrier(Microsoft::WRL::ComPtr<ID3D12Resource> resourceBefore,
                         Microsoft::WRL::ComPtr<ID3D12Resource> resourceAfter, bool flushBarriers = false);
    void FlushResourceBarriers();

    void CopyResource(const Resource& dstRes, const Resource& srcRes);
    void CopyResource(Microsoft::WRL::ComPtr<ID3D12Resource> dstRes,
                      Microsoft::WRL::ComPtr<ID3D12Resource> srcRes);
    void ResolveSubresource(const Resource& dstRes, const Resource& srcRes, uint32_t dstSubresource = 0,
                            uint32_t srcSubresource = 0);

    std::shared_ptr<VertexBuffer> CopyVertexBuffer(size_t numVertices, size_t vertexStride,
                                                   const void* vertexData);
    std::shared_ptr<IndexBuffer> CopyIndexBuffer(size_t numIndices, DXGI_FORMAT indexFormat,
                                                 const void* indexData);
    // Writes bufferSize bytes into the start of an existing buffer through the list's upload memory, so
    // data that changes every frame needs no new resource. False, with nothing recorded, when the data is
    // larger than an upload page or the buffer: the caller then makes a new buffer instead.
    bool UpdateBuffer(const Resource& destination, const void* bufferData, size_t bufferSize);
    std::shared_ptr<StructuredBuffer> CopyStructuredBuffer(size_t numElements, size_t elementSize,
                                                           const void* bufferData);
    void CopyTextureSubresource(const Texture& texture, uint32_t firstSubresource, uint32_t numSubresources,
                                const D3D12_SUBRESOURCE_DATA* subresourceData);
    // Per-draw memory in the list's upload buffer, valid until the list has executed; for data bound by GPU
    // address (vertex and index buffer views) without a resource of its own. Throws std::bad_alloc above a
    // page.
    UploadBuffer::Allocation AllocateUploadMemory(size_t sizeInBytes, size_t alignment);

    // Throws "File not found." for a missing file; later loads of one file reuse its upload.
    std::shared_ptr<Texture> LoadTextureFromFile(const std::wstring& fileName, bool sRGB = false);
    void GenerateMips(const Texture& texture);
    void GenerateMips_UAV(const Texture& texture, bool isSRGB);

    void ClearTexture(const Texture& texture, const float clearColor[4]);
    void ClearDepthStencilTexture(const Texture& texture, float depth);

    void SetPipelineState(PipelineStateObject& pipelineStateObject);
    void SetGraphicsRootSignature(RootSignature& rootSignature);
    void SetComputeRootSignature(RootSignature& rootSignature);

    void SetGraphics32BitConstants(uint32_t rootParameterIndex, uint32_t numConstants, const void* constants);
    void SetCompute32BitConstants(uint32_t rootParameterIndex, uint32_t numConstants, const void* constants);
    void SetGraphicsDynamicConstantBuffer(uint32_t rootParameterIndex, size_t sizeInBytes,
                                          const void* bufferData);
    void SetGraphicsDynamicStructuredBuffer(uint32_t rootParameterIndex, size_t numElements,
                                            size_t elementSize, const void* bufferData);

    void SetShaderResourceView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                               const ShaderResourceView& shaderResourceView, D3D12_RESOURCE_STATES stateAfter,
                               UINT firstSubresource = 0,
                               UINT numSubresources = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    void SetShaderResourceView(uint32_t rootParameterIndex, uint32_t descriptorOffset, const Texture& texture,
                               D3D12_RESOURCE_STATES stateAfter = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    void SetUnorderedAccessView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                                const UnorderedAccessView& unorderedAccessView,
                                D3D12_RESOURCE_STATES stateAfter = D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                UINT firstSubresource = 0,
                                UINT numSubresources = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    void StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE heapType, uint32_t rootParameterIndex, uint32_t offset,
                          uint32_t numDescriptors, D3D12_CPU_DESCRIPTOR_HANDLE srcDescriptor);

    // Binds every current shader-visible heap with one call when the heap of a type changes.
    void SetDescriptorHeap(D3D12_DESCRIPTOR_HEAP_TYPE heapType, ID3D12DescriptorHeap* heap)
    {
        if (descriptorHeaps[heapType] == heap)
        {
            return;
        }
        descriptorHeaps[heapType] = heap;
        ID3D12DescriptorHeap* heapsToBind[D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES] = {};
        UINT numHeaps = 0;
        for (ID3D12DescriptorHeap* bound : descriptorHeaps)
        {
            if (bound)
            {
                heapsToBind[numHeaps++] = bound;
            }
        }
        d3d12CommandList->SetDescriptorHeaps(numHeaps, heapsToBind);
    }

    void SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY primitiveTopology);
    void SetVertexBuffer(uint32_t slot, const std::shared_ptr<VertexBuffer>& vertexBuffer);
    void SetVertexBuffers(uint32_t startSlot,
                          const std::vector<std::shared_ptr<VertexBuffer>>& vertexBuffers);
    void SetIndexBuffer(const std::shared_ptr<IndexBuffer>& indexBuffer);
    void SetViewport(const D3D12_VIEWPORT& viewport);
    void SetViewports(const std::vector<D3D12_VIEWPORT>& viewports);
    void SetScissorRect(const D3D12_RECT& scissorRect);
    void SetScissorRects(const std::vector<D3D12_RECT>& scissorRects);
    void SetRenderTarget(const RenderTarget& renderTarget);

    void Draw(uint32_t vertexCount, uint32_t instanceCount = 1, uint32_t startVertex = 0,
              uint32_t startInstance = 0);
    void DrawIndexed(uint32_t indexCount, uint32_t instanceCount = 1, uint32_t startIndex = 0,
                     int32_t baseVertex = 0, uint32_t startInstance = 0);
    void Dispatch(uint32_t numGroupsX, uint32_t numGroupsY = 1, uint32_t numGroupsZ = 1);

    // Draws (indexed or not) recorded since the list was created or reset.
    uint32_t GetNumDraws() const { return numDraws; }

    // Reuse counters for the recycling checks: upload pages and shader-visible heaps made so far.
    size_t GetNumUploadPages() const;
    size_t GetNumDescriptorHeaps() const;

protected:
    CommandList(Device* device, D3D12_COMMAND_LIST_TYPE type);

private:
    // One transition for all subresources, or one per subresource of [first, first + count).
    void TransitionSubresources(const Resource& resource, D3D12_RESOURCE_STATES stateAfter,
                                UINT firstSubresource, UINT numSubresources);
    // Transitions and keeps the view's resource, when it has one, and stages its descriptor.
    void SetView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                 const std::shared_ptr<Resource>& resource, D3D12_CPU_DESCRIPTOR_HANDLE descriptor,
                 D3D12_RESOURCE_STATES stateAfter, UINT firstSubresource, UINT numSubresources);
    // Makes the signature current and lays out the descriptor heaps for it; false when it already was.
    bool ChangeRootSignature(RootSignature& signature);
    Microsoft::WRL::ComPtr<ID3D12Resource> CopyBuffer(size_t bufferSize, const void* bufferData,
                                                      D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);

    Device* device;
    D3D12_COMMAND_LIST_TYPE commandListType;
    Microsoft::WRL::ComPtr<ID3D12GraphicsCommandList2> d3d12CommandList;
    Microsoft::WRL::ComPtr<ID3D12CommandAllocator> d3d12CommandAllocator;
    std::shared_ptr<CommandList> computeCommandList;
    ID3D12RootSignature* rootSignature = nullptr;
    ID3D12PipelineState* pipelineState = nullptr;
    std::unique_ptr<UploadBuffer> uploadBuffer;
    std::unique_ptr<ResourceStateTracker> resourceStateTracker;
    std::unique_ptr<DynamicDescriptorHeap> dynamicDescriptorHeaps[D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES];
    ID3D12DescriptorHeap* descriptorHeaps[D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES] = {};
    std::unique_ptr<GenerateMipsPSO> generateMipsPSO;
    std::vector<Microsoft::WRL::ComPtr<ID3D12Object>> trackedObjects;
    uint32_t numDraws = 0;
};
