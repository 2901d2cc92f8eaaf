#pragma once

#include "d3d12/DescriptorAllocation.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AdapterData;
class ByteAddressBuffer;
class CommandQueue;
class ComputePipelineState;
class DescriptorAllocator;
class GraphicsPipelineState;
class IndexBuffer;
class PipelineStateObject;
class PixelShader;
class Resource;
class RootSignature;
class Shader;
class ShaderResourceView;
class StructuredBuffer;
class Texture;
class UnorderedAccessView;
class VertexBuffer;
class VertexShader;

// The GPU-side machinery of one adapter: the platform device, the direct, compute and copy
// queues, the four CPU descriptor allocators, and the factory of every resource and pipeline
// object. Everything it makes keeps a plain pointer back to it, so it must outlive them.
class Device
{
public:
    // A device on the given platform adapter (null: the platform's default adapter); `adapter`
    // is the description it was chosen by, kept for GetAdapter.
    static std::shared_ptr<Device> Create(IUnknown* platformAdapter,
                                          std::shared_ptr<AdapterData> adapter = nullptr);

    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    ID3D12Device5* GetD3D12Device() const { return d3d12Device.Get(); }
    std::shared_ptr<AdapterData> GetAdapter() const { return adapter; }
    D3D_ROOT_SIGNATURE_VERSION GetHighestRootSignatureVersion() const { return highestRootSignatureVersion; }
    UINT GetNodeMask() const { return nodeMask; }
    bool IsResourceHeapTier2() const { return resourceHeapTier2; }
    // The byte alignment every root CBV/SRV/UAV address must have on this device.
    size_t GetBufferOffsetAlignment() const { return bufferOffsetAlignment; }

    CommandQueue& GetCommandQueue(D3D12_COMMAND_LIST_TYPE type = D3D12_COMMAND_LIST_TYPE_DIRECT);

    DescriptorAllocation AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t numDescriptors = 1);
    void ReleaseStaleDescriptors();
    // The allocator AllocateDescriptors serves the type from; its pages and handles in use are what a
    // frame that leaks descriptors makes grow.
    const DescriptorAllocator& GetDescriptorAllocator(D3D12_DESCRIPTOR_HEAP_TYPE type) const
    {
        return *descriptorAllocators[type];
    }

    std::shared_ptr<Texture> CreateTexture(const D3D12_RESOURCE_DESC& resourceDesc,
                                           const D3D12_CLEAR_VALUE* clearValue = nullptr);
    std::shared_ptr<Texture> CreateTexture(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                           const D3D12_CLEAR_VALUE* clearValue = nullptr);
    std::shared_ptr<VertexBuffer> CreateVertexBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                                     size_t numVertices, size_t vertexStride);
    std::shared_ptr<IndexBuffer> CreateIndexBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                                   size_t numIndices, DXGI_FORMAT indexFormat);
    std::shared_ptr<ByteAddressBuffer> CreateByteAddressBuffer(size_t bufferSize);
    std::shared_ptr<StructuredBuffer> CreateStructuredBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                                             size_t numElements, size_t elementSize);
    std::shared_ptr<ShaderResourceView>
    CreateShaderResourceView(const std::shared_ptr<Resource>& resource,
                             const D3D12_SHADER_RESOURCE_VIEW_DESC* srv = nullptr);
    std::shared_ptr<UnorderedAccessView>
    CreateUnorderedAccessView(const std::shared_ptr<Resource>& resource,
                              const std::shared_ptr<Resource>& counterResource = nullptr,
                              const D3D12_UNORDERED_ACCESS_VIEW_DESC* uav = nullptr);

    std::shared_ptr<RootSignature>
    CreateRootSignature(const std::string& name,
                        const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& rootSignatureDesc);
    std::shared_ptr<GraphicsPipelineState>
    CreateGraphicsPipelineState(const std::string& name, const std::shared_ptr<RootSignature>& rootSignature);
    std::shared_ptr<GraphicsPipelineState>
    CreateGraphicsPipelineState(const std::string& name, const std::shared_ptr<RootSignature>& rootSignature,
                                const std::shared_ptr<VertexShader>& vertexShader,
                                const std::shared_ptr<PixelShader>& pixelShader,
                                const std::shared_ptr<Shader>& domainShader = nullptr,
                                const std::shared_ptr<Shader>& hullShader = nullptr,
                                const std::shared_ptr<Shader>& geometryShader = nullptr);
    std::shared_ptr<ComputePipelineState>
    CreateComputePipelineState(const std::string& name, const std::shared_ptr<RootSignature>& rootSignature,
                               const std::shared_ptr<Shader>& computeShader);
    // Every pipeline object made by this device that is still alive (for rebuilding those whose shader
    // file changed).
    std::vector<std::shared_ptr<PipelineStateObject>> GetPipelineStates();

protected:
    Device(IUnknown* platformAdapter, std::shared_ptr<AdapterData> adapter);

private:
    Microsoft::WRL::ComPtr<ID3D12Device5> d3d12Device;
    std::shared_ptr<AdapterData> adapter;
    std::unique_ptr<CommandQueue> directQueue;
    std::unique_ptr<CommandQueue> computeQueue;
    std::unique_ptr<CommandQueue> copyQueue;
    std::unique_ptr<DescriptorAllocator> descriptorAllocators[D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES];
    D3D_ROOT_SIGNATURE_VERSION highestRootSignatureVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
    bool resourceHeapTier2 = false;
    size_t bufferOffsetAlignment = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;
    UINT nodeMask = 0;
    // Pipelines may be made on any thread that records (mip generation makes one per command list).
    std::mutex pipelineStatesMutex;
    std::vector<std::weak_ptr<PipelineStateObject>> pipelineStates;

    void KeepPipelineState(const std::shared_ptr<PipelineStateObject>& pipelineState);
};
