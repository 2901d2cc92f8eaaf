/*
 * Opens the Direct3D 12 device of an adapter, sets up its queues and descriptor allocators, and
 * builds the resources, views and pipeline objects that receive a pointer to this Device. The
 * constructor creates the platform device first, because the rest is built on it, and then reads a
 * few capabilities kept for later queries. Many of the Create functions construct through small
 * Make classes, which give make_shared a public constructor to call. Pipeline objects are also
 * remembered by weak pointer under a mutex, so GetPipelineStates can list the live ones. The
 * destructor waits for the queues before it releases anything.
 */
#include "d3d12/Device.h"

#include "d3d12/ByteAddressBuffer.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/ComputePipelineState.h"
#include "d3d12/DescriptorAllocator.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderResourceView.h"
#include "d3d12/StructuredBuffer.h"
#include "d3d12/Texture.h"
#include "d3d12/ThrowIfFailed.h"
#include "d3d12/UnorderedAccessView.h"
#include "d3d12/VertexBuffer.h"
#include "d3d12/VertexShader.h"
#include "platform/d3d12vk/BufferAlignment.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <stdexcept>

namespace
{

// The constructor of Device is protected and make_shared needs a public one, so this class only
// passes the arguments on. The other Make classes below follow the same pattern.
class MakeDevice : public Device
{
public:
    MakeDevice(IUnknown* platformAdapter, std::shared_ptr<AdapterData> adapter)
        : Device(platformAdapter, std::move(adapter))
    {
    }
};

class MakeDescriptorAllocator : public DescriptorAllocator
{
public:
    MakeDescriptorAllocator(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t numDescriptorsPerHeap)
        : DescriptorAllocator(device, type, numDescriptorsPerHeap)
    {
    }
};

// Has one constructor for each CreateTexture overload: the first starts from a description, the
// second takes over a reference to a resource that already exists.
class MakeTexture : public Texture
{
public:
    MakeTexture(Device* device, const D3D12_RESOURCE_DESC& desc, const D3D12_CLEAR_VALUE* clearValue)
        : Texture(device, desc, clearValue)
    {
    }
    MakeTexture(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                const D3D12_CLEAR_VALUE* clearValue)
        : Texture(device, std::move(resource), clearValue)
    {
    }
};

class MakeVertexBuffer : public VertexBuffer
{
public:
    MakeVertexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numVertices,
                     size_t vertexStride)
        : VertexBuffer(device, std::move(resource), numVertices, vertexStride)
    {
    }
};

class MakeIndexBuffer : public IndexBuffer
{
public:
    MakeIndexBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numIndices,
                    DXGI_FORMAT indexFormat)
        : IndexBuffer(device, std::move(resource), numIndices, indexFormat)
    {
    }
};

class MakeByteAddressBuffer : public ByteAddressBuffer
{
public:
    MakeByteAddressBuffer(Device* device, const D3D12_RESOURCE_DESC& desc) : ByteAddressBuffer(device, desc)
    {
    }
};

class MakeStructuredBuffer : public StructuredBuffer
{
public:
    MakeStructuredBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numElements,
                         size_t elementSize)
        : StructuredBuffer(device, std::move(resource), numElements, elementSize)
    {
    }
};

class MakeShaderResourceView : public ShaderResourceView
{
public:
    MakeShaderResourceView(Device* device, const std::shared_ptr<Resource>& resource,
                           const D3D12_SHADER_RESOURCE_VIEW_DESC* srv)
        : ShaderResourceView(device, resource, srv)
    {
    }
};

class MakeUnorderedAccessView : public UnorderedAccessView
{
public:
    MakeUnorderedAccessView(Device* device, const std::shared_ptr<Resource>& resource,
                            const std::shared_ptr<Resource>& counterResource,
                            const D3D12_UNORDERED_ACCESS_VIEW_DESC* uav)
        : UnorderedAccessView(device, resource, counterResource, uav)
    {
    }
};

} // namespace

std::shared_ptr<Device> Device::Create(IUnknown* platformAdapter, std::shared_ptr<AdapterData> adapter)
{
    return std::make_shared<MakeDevice>(platformAdapter, std::move(adapter));
}

Device::Device(IUnknown* platformAdapter, std::shared_ptr<AdapterData> adapter) : adapter(std::move(adapter))
{
    // Feature level 12_1 is the minimum asked for, so an adapter that only reaches a lower level
    // fails here.
    ThrowIfFailed(D3D12CreateDevice(platformAdapter, D3D_FEATURE_LEVEL_12_1, IID_PPV_ARGS(&d3d12Device)));

    // No ID3D12InfoQueue set-up: the platform has no debug layer, so the device never answers for
    // one; Vulkan's validation layer reports in its place.

    directQueue = CommandQueue::Create(this, D3D12_COMMAND_LIST_TYPE_DIRECT);
    // The queues receive this while the constructor is still running. CommandQueue::Create can
    // therefore use d3d12Device, but not the allocators or the capabilities that are set further
    // down.
    computeQueue = CommandQueue::Create(this, D3D12_COMMAND_LIST_TYPE_COMPUTE);
    copyQueue = CommandQueue::Create(this, D3D12_COMMAND_LIST_TYPE_COPY);

    for (int i = 0; i < D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES; ++i)
    {
        // The loop index is the numeric value of the heap type, which lets AllocateDescriptors
        // find the allocator by indexing with the type. 256 is only the starting page size; a
        // larger request raises it.
        descriptorAllocators[i] =
            std::make_unique<MakeDescriptorAllocator>(this, static_cast<D3D12_DESCRIPTOR_HEAP_TYPE>(i), 256);
    }

    D3D12_FEATURE_DATA_ROOT_SIGNATURE featureData = {};
    // This field is both input and output: it goes in as the newest version the code can use and
    // comes back as the newest one supported, no higher than that.
    featureData.HighestVersion = D3D_ROOT_SIGNATURE_VERSION_1_1;
    if (FAILED(d3d12Device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &featureData,
                                                sizeof(featureData))))
    {
        // A runtime that does not know version 1.1 fails the call instead of lowering the value,
        // so 1.0 is filled in by hand.
        featureData.HighestVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
    }
    highestRootSignatureVersion = featureData.HighestVersion;

    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    ThrowIfFailed(d3d12Device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options)));
    // Tier 1 heaps are limited to one category of resource, while tier 2 heaps can mix buffers and
    // textures. The test is against tier 1, so a tier above 2 would count as well.
    resourceHeapTier2 = options.ResourceHeapTier != D3D12_RESOURCE_HEAP_TIER_1;

    // A runtime that does not answer keeps Direct3D 12's own constant-buffer placement, which is
    // at least what any buffer descriptor needs.
    UINT alignment = 0;
    // GetPrivateData takes the room available in this variable and returns the size of the data in
    // it. The test below needs both a full UINT and a nonzero value: a stored 64 replaces the
    // default, a stored 0 leaves it in place.
    UINT alignmentSize = sizeof(alignment);
    if (SUCCEEDED(d3d12Device->GetPrivateData(kBufferOffsetAlignmentGuid, &alignmentSize, &alignment)) &&
        alignmentSize == sizeof(alignment) && alignment > 0)
    {
        bufferOffsetAlignment = alignment;
    }
}

Device::~Device()
{
    // Lists still in flight would have their allocators and resources released under the GPU.
    for (CommandQueue* queue : {directQueue.get(), computeQueue.get(), copyQueue.get()})
    {
        if (queue)
        {
            queue->Flush();
        }
    }
    // The queues have been flushed by now. The allocators go before the queues, and d3d12Device,
    // being the first member declared, is released last, after this body. A page that a
    // DescriptorAllocation still refers to outlives its allocator through the shared_ptr.
    for (auto& allocator : descriptorAllocators)
    {
        allocator.reset();
    }
    copyQueue.reset();
    computeQueue.reset();
    directQueue.reset();
}

// The Device keeps ownership, so the returned reference is good only while the Device lives.
CommandQueue& Device::GetCommandQueue(D3D12_COMMAND_LIST_TYPE type)
{
    switch (type)
    {
    case D3D12_COMMAND_LIST_TYPE_DIRECT:
        return *directQueue;
    case D3D12_COMMAND_LIST_TYPE_COMPUTE:
        return *computeQueue;
    case D3D12_COMMAND_LIST_TYPE_COPY:
        return *copyQueue;
    // Bundles end up here too: they are executed from inside a direct list and have no queue of
    // their own.
    default:
        throw std::invalid_argument("Invalid command queue type.");
    }
}

// The type is used directly as the array index, so it must be one of the real heap types and not
// the NUM_TYPES count. The allocator does its own locking, and the returned run keeps its page
// alive.
DescriptorAllocation Device::AllocateDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t numDescriptors)
{
    return descriptorAllocators[type]->Allocate(numDescriptors);
}

// The GPU must be done with the descriptors freed so far, because no fence is checked on the way
// down to the pages. The allocators are locked one after another, not together, so a run that
// another thread frees during the loop may be taken back now or wait for the next call.
void Device::ReleaseStaleDescriptors()
{
    for (auto& allocator : descriptorAllocators)
    {
        allocator->ReleaseStaleDescriptors();
    }
}

std::shared_ptr<Texture> Device::CreateTexture(const D3D12_RESOURCE_DESC& resourceDesc,
                                               const D3D12_CLEAR_VALUE* clearValue)
{
    return std::make_shared<MakeTexture>(this, resourceDesc, clearValue);
}

std::shared_ptr<Texture> Device::CreateTexture(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                               const D3D12_CLEAR_VALUE* clearValue)
{
    // Moving the ComPtr hands over the caller's reference without another AddRef and Release.
    return std::make_shared<MakeTexture>(this, std::move(resource), clearValue);
}

std::shared_ptr<VertexBuffer> Device::CreateVertexBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                                         size_t numVertices, size_t vertexStride)
{
    return std::make_shared<MakeVertexBuffer>(this, std::move(resource), numVertices, vertexStride);
}

std::shared_ptr<IndexBuffer> Device::CreateIndexBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                                       size_t numIndices, DXGI_FORMAT indexFormat)
{
    return std::make_shared<MakeIndexBuffer>(this, std::move(resource), numIndices, indexFormat);
}

std::shared_ptr<ByteAddressBuffer> Device::CreateByteAddressBuffer(size_t bufferSize)
{
    // The flag has to be set at creation, since Direct3D 12 allows unordered access views only on
    // resources created with it.
    const D3D12_RESOURCE_DESC desc =
        CD3DX12_RESOURCE_DESC::Buffer(bufferSize, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    return std::make_shared<MakeByteAddressBuffer>(this, desc);
}

std::shared_ptr<StructuredBuffer>
Device::CreateStructuredBuffer(Microsoft::WRL::ComPtr<ID3D12Resource> resource, size_t numElements,
                               size_t elementSize)
{
    return std::make_shared<MakeStructuredBuffer>(this, std::move(resource), numElements, elementSize);
}

std::shared_ptr<ShaderResourceView>
Device::CreateShaderResourceView(const std::shared_ptr<Resource>& resource,
                                 const D3D12_SHADER_RESOURCE_VIEW_DESC* srv)
{
    // A null srv is passed on as it is; no default description is filled in here.
    return std::make_shared<MakeShaderResourceView>(this, resource, srv);
}

std::shared_ptr<UnorderedAccessView>
Device::CreateUnorderedAccessView(const std::shared_ptr<Resource>& resource,
                                  const std::shared_ptr<Resource>& counterResource,
                                  const D3D12_UNORDERED_ACCESS_VIEW_DESC* uav)
{
    // The counter resource and the description may both be null, which are their defaults, and are
    // handed on unchanged.
    return std::make_shared<MakeUnorderedAccessView>(this, resource, counterResource, uav);
}

std::shared_ptr<RootSignature> Device::CreateRootSignature(const std::string& name,
                                                           const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc)
{
    auto rootSignature = std::make_shared<RootSignature>(this);
    rootSignature->SetName(name);
    // Desc_1_1 is the union member read here, so the caller must describe the layout in its 1.1
    // form.
    rootSignature->SetRootSignatureDesc(desc.Desc_1_1);
    return rootSignature;
}

std::shared_ptr<GraphicsPipelineState>
Device::CreateGraphicsPipelineState(const std::string& name,
                                    const std::shared_ptr<RootSignature>& rootSignature)
{
    auto pipelineState = std::make_shared<GraphicsPipelineState>(this, name, rootSignature);
    // No shader has been set at this point, so GetPipelineStates can already return the object
    // before the caller sets any.
    KeepPipelineState(pipelineState);
    return pipelineState;
}

std::shared_ptr<GraphicsPipelineState> Device::CreateGraphicsPipelineState(
    const std::string& name, const std::shared_ptr<RootSignature>& rootSignature,
    const std::shared_ptr<VertexShader>& vertexShader, const std::shared_ptr<PixelShader>& pixelShader,
    const std::shared_ptr<Shader>& domainShader, const std::shared_ptr<Shader>& hullShader,
    const std::shared_ptr<Shader>& geometryShader)
{
    auto pipelineState = std::make_shared<GraphicsPipelineState>(this, name, rootSignature);
    pipelineState->SetShader(vertexShader);
    pipelineState->SetShader(pixelShader);
    // The domain, hull and geometry shaders default to null and are handed on even then.
    pipelineState->SetShader(domainShader);
    pipelineState->SetShader(hullShader);
    pipelineState->SetShader(geometryShader);
    // Registration comes last, so that another thread calling GetPipelineStates cannot receive the
    // object while its shaders are still being set.
    KeepPipelineState(pipelineState);
    return pipelineState;
}

std::shared_ptr<ComputePipelineState>
Device::CreateComputePipelineState(const std::string& name,
                                   const std::shared_ptr<RootSignature>& rootSignature,
                                   const std::shared_ptr<Shader>& computeShader)
{
    auto pipelineState = std::make_shared<ComputePipelineState>(this, name, rootSignature);
    pipelineState->SetShader(computeShader);
    // Listed only once the shader is in place, as in the graphics overload that takes shaders.
    KeepPipelineState(pipelineState);
    return pipelineState;
}

// Stores a weak pointer, so being listed does not keep a pipeline alive after its users drop it.
// With five entries of which two have expired, the list shrinks to three and then grows to four.
void Device::KeepPipelineState(const std::shared_ptr<PipelineStateObject>& pipelineState)
{
    const std::lock_guard lock(pipelineStatesMutex);
    // Forgetting the gone ones here keeps the list as long as the live pipelines, however many come and go.
    std::erase_if(pipelineStates,
                  [](const std::weak_ptr<PipelineStateObject>& kept) { return kept.expired(); });
    pipelineStates.push_back(pipelineState);
}

// Returns strong references, so the listed pipelines stay alive at least until the caller drops
// the vector. Expired entries are skipped but left in the list; KeepPipelineState removes them on
// its next call.
std::vector<std::shared_ptr<PipelineStateObject>> Device::GetPipelineStates()
{
    const std::lock_guard lock(pipelineStatesMutex);
    std::vector<std::shared_ptr<PipelineStateObject>> live;
    for (const std::weak_ptr<PipelineStateObject>& kept : pipelineStates)
    {
        // Testing and taking the reference are one step here. With expired() followed by lock(),
        // the last owner could let go in between.
        if (std::shared_ptr<PipelineStateObject> pipelineState = kept.lock())
        {
            live.push_back(std::move(pipelineState));
        }
    }
    return live;
}
