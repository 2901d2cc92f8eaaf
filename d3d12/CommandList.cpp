/*
 * Records GPU commands while keeping the list's own bookkeeping in step with them. Transitions go
 * to the state tracker and descriptors to one staging heap per descriptor type; both reach the
 * platform list when a draw or dispatch flushes them, while copies and clears flush the barriers
 * themselves. Root signature and pipeline pointers are cached so that repeated sets record
 * nothing. Objects used by recorded commands are held in a tracking list until Reset, which
 * returns everything to the state of a new list. A list is recorded, closed, executed and then
 * reset, in that order.
 */
#include "d3d12/CommandList.h"

#include "d3d12/ByteAddressBuffer.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/ComputePipelineState.h"
#include "d3d12/Device.h"
#include "d3d12/DynamicDescriptorHeap.h"
#include "d3d12/GenerateMipsPSO.h"
#include "d3d12/GenerateMipsPlan.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/PipelineStateObject.h"
#include "d3d12/RenderTarget.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderResourceView.h"
#include "d3d12/StructuredBuffer.h"
#include "d3d12/Texture.h"
#include "d3d12/TextureLoader.h"
#include "d3d12/ThrowIfFailed.h"
#include "d3d12/UnorderedAccessView.h"
#include "d3d12/UploadBuffer.h"
#include "d3d12/VertexBuffer.h"
#include "image/FormatUtil.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace
{

// Gives std::make_shared a public constructor to call, since that of CommandList is protected.
// Kept in the unnamed namespace, so other code has to go through Create.
class MakeCommandList : public CommandList
{
public:
    MakeCommandList(Device* device, D3D12_COMMAND_LIST_TYPE type) : CommandList(device, type) {}
};

// The same device for UploadBuffer, here so that std::make_unique can build one.
class MakeUploadBuffer : public UploadBuffer
{
public:
    MakeUploadBuffer(Device* device, size_t pageSize) : UploadBuffer(device, pageSize) {}
};

} // namespace

std::shared_ptr<CommandList> CommandList::Create(Device* device, D3D12_COMMAND_LIST_TYPE type)
{
    return std::make_shared<MakeCommandList>(device, type);
}

// The platform creates the list already open for recording, so a new CommandList can be used at
// once, without a Reset. The allocator has to exist first because the list is created on top of
// it.
CommandList::CommandList(Device* device, D3D12_COMMAND_LIST_TYPE type) : device(device), commandListType(type)
{
    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    ThrowIfFailed(d3d12Device->CreateCommandAllocator(type, IID_PPV_ARGS(&d3d12CommandAllocator)));
    ThrowIfFailed(d3d12Device->CreateCommandList(0, type, d3d12CommandAllocator.Get(), nullptr,
                                                 IID_PPV_ARGS(&d3d12CommandList)));

    // Pages of 2 MiB (2,097,152 bytes). This is also the limit for one upload: UpdateBuffer
    // refuses anything larger.
    uploadBuffer = std::make_unique<MakeUploadBuffer>(device, 2 * 1024 * 1024);
    resourceStateTracker = std::make_unique<ResourceStateTracker>();
    // The array index is the heap type itself, which lets StageDescriptors index it directly by
    // type.
    for (int i = 0; i < D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES; ++i)
    {
        dynamicDescriptorHeaps[i] =
            std::make_unique<DynamicDescriptorHeap>(device, static_cast<D3D12_DESCRIPTOR_HEAP_TYPE>(i));
    }
}

// Defined here rather than in the header because the unique_ptr members point to types that are
// just forward declared there, and deleting them needs the full definitions.
CommandList::~CommandList() = default;

// Closes without resolving first-use barriers against the global states or publishing final
// states. A list that has such work needs the other overload.
void CommandList::Close()
{
    // Barriers still queued after the last command would otherwise be lost, since nothing can be
    // recorded once the list is closed.
    FlushResourceBarriers();
    d3d12CommandList->Close();
}

bool CommandList::Close(CommandList& pendingCommandList)
{
    FlushResourceBarriers();
    d3d12CommandList->Close();
    // These barriers cannot go into this list, which is already closed, and they have to run ahead
    // of its first command. They are therefore recorded into a separate list that is to be
    // executed before this one.
    const uint32_t numPendingBarriers =
        resourceStateTracker->FlushPendingResourceBarriers(pendingCommandList);
    // Comes after the pending barriers, which must be worked out against the global states as they
    // were before this list's own results are published.
    resourceStateTracker->CommitFinalResourceStates();
    return numPendingBarriers > 0;
}

// Makes the list ready to record again. The GPU must have finished executing it: the allocator's
// memory, the upload pages and the tracked objects are all given up for reuse here. The list must
// also have been closed.
void CommandList::Reset()
{
    ThrowIfFailed(d3d12CommandAllocator->Reset());
    ThrowIfFailed(d3d12CommandList->Reset(d3d12CommandAllocator.Get(), nullptr));
    resourceStateTracker->Reset();
    uploadBuffer->Reset();
    trackedObjects.clear();
    for (int i = 0; i < D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES; ++i)
    {
        dynamicDescriptorHeaps[i]->Reset();
        // A reset platform list has nothing bound. If the cached pointers here and below kept
        // their old values, the next set of the same heap, signature or pipeline would be skipped
        // and the draw would run without it.
        descriptorHeaps[i] = nullptr;
    }
    rootSignature = nullptr;
    pipelineState = nullptr;
    // Lets go of the compute list used for mips, so the next recording that needs one asks the
    // queue again. The mip pipeline object is kept across resets.
    computeCommandList.reset();
    numDraws = 0;
}

// Holds a reference until Reset, because a platform command list does not keep alive the objects
// its commands use. Null is ignored, and an object tracked twice is simply held twice.
void CommandList::TrackObject(Microsoft::WRL::ComPtr<ID3D12Object> object)
{
    if (object)
    {
        trackedObjects.push_back(std::move(object));
    }
}

void CommandList::TrackResource(const Resource& resource)
{
    TrackObject(resource.GetD3D12Resource());
}

// Does nothing at all for an invalid resource: even flushBarriers is ignored then, unlike in the
// overload below, which flushes whether or not it was given a resource.
void CommandList::TransitionBarrier(const Resource& resource, D3D12_RESOURCE_STATES stateAfter,
                                    UINT subresource, bool flushBarriers)
{
    if (resource.IsValid())
    {
        TransitionBarrier(resource.GetD3D12Resource(), stateAfter, subresource, flushBarriers);
    }
}

void CommandList::TransitionBarrier(Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                                    D3D12_RESOURCE_STATES stateAfter, UINT subresource, bool flushBarriers)
{
    if (resource)
    {
        // The caller names just the state wanted. The tracker supplies the state before, and the
        // barrier stays queued until the next flush, so several transitions can go out together.
        resourceStateTracker->TransitionResource(resource.Get(), stateAfter, subresource);
    }
    if (flushBarriers)
    {
        FlushResourceBarriers();
    }
}

void CommandList::UAVBarrier(const Resource& resource, bool flushBarriers)
{
    resourceStateTracker->UAVBarrier(resource.GetD3D12Resource().Get());
    if (flushBarriers)
    {
        FlushResourceBarriers();
    }
}

void CommandList::AliasingBarrier(Microsoft::WRL::ComPtr<ID3D12Resource> resourceBefore,
                                  Microsoft::WRL::ComPtr<ID3D12Resource> resourceAfter, bool flushBarriers)
{
    resourceStateTracker->AliasBarrier(resourceBefore.Get(), resourceAfter.Get());
    if (flushBarriers)
    {
        FlushResourceBarriers();
    }
}

// Hands the queued barriers to the platform list. Commands recorded straight on that list need
// this first; draws and dispatches do it themselves.
void CommandList::FlushResourceBarriers()
{
    resourceStateTracker->FlushResourceBarriers(*this);
}

void CommandList::CopyResource(const Resource& dstRes, const Resource& srcRes)
{
    CopyResource(dstRes.GetD3D12Resource(), srcRes.GetD3D12Resource());
}

void CommandList::CopyResource(Microsoft::WRL::ComPtr<ID3D12Resource> dstRes,
                               Microsoft::WRL::ComPtr<ID3D12Resource> srcRes)
{
    TransitionBarrier(dstRes, D3D12_RESOURCE_STATE_COPY_DEST);
    TransitionBarrier(srcRes, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // Both transitions are merely queued up to here, and the copy needs them in effect.
    FlushResourceBarriers();
    d3d12CommandList->CopyResource(dstRes.Get(), srcRes.Get());
    TrackObject(dstRes);
    TrackObject(srcRes);
}

// Transitions just the two subresources involved, leaving the others in their states. The resolve
// is done in the destination's format.
void CommandList::ResolveSubresource(const Resource& dstRes, const Resource& srcRes, uint32_t dstSubresource,
                                     uint32_t srcSubresource)
{
    TransitionBarrier(dstRes, D3D12_RESOURCE_STATE_RESOLVE_DEST, dstSubresource);
    TransitionBarrier(srcRes, D3D12_RESOURCE_STATE_RESOLVE_SOURCE, srcSubresource);
    FlushResourceBarriers();
    d3d12CommandList->ResolveSubresource(dstRes.GetD3D12Resource().Get(), dstSubresource,
                                         srcRes.GetD3D12Resource().Get(), srcSubresource,
                                         dstRes.GetD3D12ResourceDesc().Format);
    TrackResource(srcRes);
    TrackResource(dstRes);
}

// Creates a default-heap buffer and, when data is given, records its upload. A size of zero yields
// a null resource, which the callers pass on to the device's create functions. With null data the
// buffer is created but no copy is recorded.
Microsoft::WRL::ComPtr<ID3D12Resource> CommandList::CopyBuffer(size_t bufferSize, const void* bufferData,
                                                               D3D12_RESOURCE_FLAGS flags)
{
    Microsoft::WRL::ComPtr<ID3D12Resource> d3d12Resource;
    if (bufferSize == 0)
    {
        return d3d12Resource;
    }
    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    const CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(bufferSize, flags);
    ThrowIfFailed(d3d12Device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                                       D3D12_RESOURCE_STATE_COMMON, nullptr,
                                                       IID_PPV_ARGS(&d3d12Resource)));
    // Registers the creation state, which gives the tracker a starting point when the buffer is
    // first transitioned.
    ResourceStateTracker::AddGlobalResourceState(d3d12Resource.Get(), D3D12_RESOURCE_STATE_COMMON);

    if (bufferData)
    {
        // A buffer of its own rather than a piece of the upload pages, so the data may be larger
        // than one page.
        Microsoft::WRL::ComPtr<ID3D12Resource> uploadResource;
        const CD3DX12_HEAP_PROPERTIES uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
        const D3D12_RESOURCE_DESC uploadDesc = CD3DX12_RESOURCE_DESC::Buffer(bufferSize);
        ThrowIfFailed(d3d12Device->CreateCommittedResource(&uploadHeap, D3D12_HEAP_FLAG_NONE, &uploadDesc,
                                                           D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                           IID_PPV_ARGS(&uploadResource)));
        D3D12_SUBRESOURCE_DATA subresourceData = {};
        subresourceData.pData = bufferData;
        // A buffer is a single subresource with a single row, so both pitches equal the whole
        // size.
        subresourceData.RowPitch = static_cast<LONG_PTR>(bufferSize);
        subresourceData.SlicePitch = subresourceData.RowPitch;

        // Flushed at once, since UpdateSubresources records its copy directly on the platform list
        // and would not trigger a flush.
        TransitionBarrier(d3d12Resource, D3D12_RESOURCE_STATE_COPY_DEST,
                          D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
        UpdateSubresources(d3d12CommandList.Get(), d3d12Resource.Get(), uploadResource.Get(), 0, 0, 1,
                           &subresourceData);
        // The copy runs when the list executes, long after this local pointer is gone. Without
        // tracking, the GPU would read freed memory.
        TrackObject(uploadResource);
    }
    TrackObject(d3d12Resource);
    return d3d12Resource;
}

UploadBuffer::Allocation CommandList::AllocateUploadMemory(size_t sizeInBytes, size_t alignment)
{
    return uploadBuffer->Allocate(sizeInBytes, alignment);
}

// The buffer holds numVertices * vertexStride bytes: 100 vertices of 32 bytes take 3200. The
// contents are there for the GPU once this list has executed.
std::shared_ptr<VertexBuffer> CommandList::CopyVertexBuffer(size_t numVertices, size_t vertexStride,
                                                            const void* vertexData)
{
    Microsoft::WRL::ComPtr<ID3D12Resource> resource = CopyBuffer(numVertices * vertexStride, vertexData);
    return device->CreateVertexBuffer(resource, numVertices, vertexStride);
}

std::shared_ptr<IndexBuffer> CommandList::CopyIndexBuffer(size_t numIndices, DXGI_FORMAT indexFormat,
                                                          const void* indexData)
{
    Microsoft::WRL::ComPtr<ID3D12Resource> resource =
        CopyBuffer(numIndices * IndexBuffer::IndexSize(indexFormat), indexData);
    return device->CreateIndexBuffer(resource, numIndices, indexFormat);
}

// Checks everything before touching the upload memory or the tracker, so a refused call leaves the
// list as it was. The limit on the destination uses Width, which for a buffer is its size in
// bytes.
bool CommandList::UpdateBuffer(const Resource& destination, const void* bufferData, size_t bufferSize)
{
    const Microsoft::WRL::ComPtr<ID3D12Resource> target = destination.GetD3D12Resource();
    if (!target || !bufferData || bufferSize == 0 || bufferSize > uploadBuffer->GetPageSize() ||
        bufferSize > destination.GetD3D12ResourceDesc().Width)
    {
        return false;
    }
    const UploadBuffer::Allocation allocation = uploadBuffer->Allocate(bufferSize, 16);
    if (!allocation.Resource)
    {
        return false;
    }
    std::memcpy(allocation.CPU, bufferData, bufferSize);
    // The flush is needed because the copy is recorded directly on the platform list. The buffer
    // stays in the copy state until a later use, such as SetVertexBuffer, asks for another.
    TransitionBarrier(destination, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
    // Writes from offset 0 of the destination; bytes beyond bufferSize keep their old contents.
    // The source page belongs to this list and is not reused before Reset, so it needs no
    // tracking.
    d3d12CommandList->CopyBufferRegion(target.Get(), 0, allocation.Resource, allocation.Offset, bufferSize);
    TrackResource(destination);
    return true;
}

std::shared_ptr<StructuredBuffer> CommandList::CopyStructuredBuffer(size_t numElements, size_t elementSize,
                                                                    const void* bufferData)
{
    Microsoft::WRL::ComPtr<ID3D12Resource> resource = CopyBuffer(numElements * elementSize, bufferData);
    return device->CreateStructuredBuffer(resource, numElements, elementSize);
}

// Uploads a run of subresources through a temporary buffer. subresourceData must hold
// numSubresources entries, the first describing firstSubresource. The whole texture is moved to
// the copy state, even when the run covers part of it.
void CommandList::CopyTextureSubresource(const Texture& texture, uint32_t firstSubresource,
                                         uint32_t numSubresources,
                                         const D3D12_SUBRESOURCE_DATA* subresourceData)
{
    Microsoft::WRL::ComPtr<ID3D12Resource> destinationResource = texture.GetD3D12Resource();
    if (!destinationResource)
    {
        return;
    }
    TransitionBarrier(texture, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);

    // Larger than the raw pixels, because rows in an upload buffer are aligned to 256 bytes: a row
    // of 100 four-byte texels is 400 bytes but occupies 512.
    const UINT64 requiredSize =
        GetRequiredIntermediateSize(destinationResource.Get(), firstSubresource, numSubresources);
    Microsoft::WRL::ComPtr<ID3D12Resource> intermediateResource;
    const CD3DX12_HEAP_PROPERTIES uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
    const D3D12_RESOURCE_DESC uploadDesc = CD3DX12_RESOURCE_DESC::Buffer(requiredSize);
    ThrowIfFailed(device->GetD3D12Device()->CreateCommittedResource(
        &uploadHeap, D3D12_HEAP_FLAG_NONE, &uploadDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
        IID_PPV_ARGS(&intermediateResource)));
    UpdateSubresources(d3d12CommandList.Get(), destinationResource.Get(), intermediateResource.Get(), 0,
                       firstSubresource, numSubresources, subresourceData);
    TrackObject(intermediateResource);
    TrackObject(destinationResource);
}

std::shared_ptr<Texture> CommandList::LoadTextureFromFile(const std::wstring& fileName, bool sRGB)
{
    return TextureLoader::Load(*this, fileName, sRGB);
}

// Fills the lower mips from the top one, either in place or through a copy that allows unordered
// access. It changes the pipeline state and compute root signature of the list that does the work,
// so a caller must set its own again afterwards.
void CommandList::GenerateMips(const Texture& texture)
{
    if (!texture.IsValid())
    {
        return;
    }
    // Copy lists cannot dispatch, so the work is recorded on a compute list instead. That list is
    // fetched once and shared by later textures; whoever submits this list gets it from
    // GetGenerateMipsCommandList.
    if (commandListType == D3D12_COMMAND_LIST_TYPE_COPY)
    {
        if (!computeCommandList)
        {
            computeCommandList = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).GetCommandList();
        }
        computeCommandList->GenerateMips(texture);
        return;
    }

    Microsoft::WRL::ComPtr<ID3D12Resource> d3d12Resource = texture.GetD3D12Resource();
    const D3D12_RESOURCE_DESC resourceDesc = d3d12Resource->GetDesc();
    // Tested before the checks below, so an array or multi-sampled texture with a single mip
    // returns quietly instead of throwing.
    if (resourceDesc.MipLevels == 1)
    {
        return;
    }
    if (resourceDesc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || resourceDesc.DepthOrArraySize != 1 ||
        resourceDesc.SampleDesc.Count > 1)
    {
        throw std::runtime_error("GenerateMips is only supported for non-multi-sampled 2D Textures.");
    }

    // Working in place needs two things: a format that supports typed loads and stores, and a
    // resource created with the unordered access flag. If either is missing, the copy below is
    // used.
    const bool directUAV = texture.CheckFormatSupport(D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW) &&
                           texture.CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_LOAD) &&
                           texture.CheckFormatSupport(D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE) &&
                           (resourceDesc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0;
    if (directUAV)
    {
        GenerateMips_UAV(texture, IsSRGB(resourceDesc.Format));
        return;
    }

    // Otherwise the mips are made in a UAV-capable copy and copied back. A copy rather than
    // placed aliases: an aliasing barrier leaves the new alias's contents undefined, and an sRGB
    // resource may not allow unordered access at all.
    D3D12_RESOURCE_DESC uavDesc = resourceDesc;
    uavDesc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    // Masked as integers: the complement of a flag is no value of the flags' enum.
    const UINT attachmentFlags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    // Drops the attachment uses, as the copy is just computed on, and depth-stencil use may not be
    // combined with unordered access. For a render target, flags 1 | 4 = 5 become 4.
    uavDesc.Flags = static_cast<D3D12_RESOURCE_FLAGS>(uavDesc.Flags & ~attachmentFlags);
    uavDesc.Format = Texture::GetUAVCompatibleFormat(resourceDesc.Format);
    // Read from the original description: the copy's format has just been replaced and no longer
    // tells whether the values are sRGB.
    const bool isSRGB = IsSRGB(resourceDesc.Format);
    Microsoft::WRL::ComPtr<ID3D12Resource> uavResource;
    const CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
    ThrowIfFailed(device->GetD3D12Device()->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE,
                                                                    &uavDesc, D3D12_RESOURCE_STATE_COMMON,
                                                                    nullptr, IID_PPV_ARGS(&uavResource)));
    ResourceStateTracker::AddGlobalResourceState(uavResource.Get(), D3D12_RESOURCE_STATE_COMMON);
    TrackObject(uavResource);

    // Copies every mip, though just the top one matters; the lower ones are overwritten by the
    // passes.
    CopyResource(uavResource, d3d12Resource);
    const auto uavTexture = device->CreateTexture(uavResource);
    GenerateMips_UAV(*uavTexture, isSRGB);
    // Brings the finished chain back. The original is left in the copy destination state, and its
    // next use transitions it from there.
    CopyResource(d3d12Resource, uavResource);
}

// Runs one dispatch per planned pass, each reading one mip and writing up to four below it. The
// texture must allow unordered access and its format must have a UAV form; isSRGB is passed
// separately because the resource may be a copy in a non-sRGB format.
void CommandList::GenerateMips_UAV(const Texture& texture, bool isSRGB)
{
    // Built on first use, so lists that make no mips do not pay for it, and then kept for the
    // list's lifetime.
    if (!generateMipsPSO)
    {
        generateMipsPSO = std::make_unique<GenerateMipsPSO>(*device);
    }
    SetPipelineState(*generateMipsPSO->GetPipelineState());
    SetComputeRootSignature(*generateMipsPSO->GetRootSignature());

    Microsoft::WRL::ComPtr<ID3D12Resource> resource = texture.GetD3D12Resource();
    const D3D12_RESOURCE_DESC resourceDesc = resource->GetDesc();

    // Both views use the UAV format: an sRGB texture's values are decoded and encoded by the
    // shader itself (IsSRGB), since storage views of sRGB formats do not exist.
    const DXGI_FORMAT uavFormat = Texture::GetUAVCompatibleFormat(resourceDesc.Format);
    D3D12_SHADER_RESOURCE_VIEW_DESC srvDesc = {};
    srvDesc.Format = uavFormat;
    srvDesc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srvDesc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    srvDesc.Texture2D.MipLevels = resourceDesc.MipLevels;
    // The views hold the texture; the texture object itself stays the caller's.
    const std::shared_ptr<Texture> viewedTexture = device->CreateTexture(resource);
    const auto srv = device->CreateShaderResourceView(viewedTexture, &srvDesc);

    // Order matters: a later pass may read a mip that an earlier one wrote.
    for (const GenerateMipsPass& pass :
         PlanGenerateMips(resourceDesc.Width, resourceDesc.Height, resourceDesc.MipLevels))
    {
        GenerateMipsConstants constants = {};
        constants.SrcMipLevel = pass.srcMip;
        constants.NumMipLevels = pass.numMips;
        constants.SrcDimension = pass.srcDimension;
        constants.IsSRGB = isSRGB ? 1 : 0;
        // One destination texel in texture coordinates: for a first output of 512 x 256 this is
        // 1/512 by 1/256.
        constants.TexelSize[0] = 1.0f / static_cast<float>(pass.dstWidth);
        constants.TexelSize[1] = 1.0f / static_cast<float>(pass.dstHeight);
        // The count is in 32-bit values, hence the division by 4.
        SetCompute32BitConstants(GenerateMipsCB, sizeof(GenerateMipsConstants) / 4, &constants);

        // Transitions the source mip alone, because the mips below it must be in the unordered
        // access state in the same dispatch. With a single array slice, the subresource index
        // equals the mip index.
        SetShaderResourceView(SrcMip, 0, *srv, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, pass.srcMip,
                              1);
        // The views stay alive until the dispatch has copied their descriptors.
        std::vector<std::shared_ptr<UnorderedAccessView>> uavs;
        for (uint32_t mip = 0; mip < pass.numMips; ++mip)
        {
            D3D12_UNORDERED_ACCESS_VIEW_DESC uavDesc = {};
            uavDesc.Format = uavFormat;
            uavDesc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
            // Outputs start right below the source: with srcMip 4 and numMips 3, the slots 0, 1
            // and 2 receive mips 5, 6 and 7.
            uavDesc.Texture2D.MipSlice = pass.srcMip + mip + 1;
            uavs.push_back(device->CreateUnorderedAccessView(viewedTexture, nullptr, &uavDesc));
            SetUnorderedAccessView(OutMip, mip, *uavs.back(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                   pass.srcMip + mip + 1, 1);
        }
        // The table has four output slots, and those the pass leaves free are filled with default
        // views. With numMips 3, one descriptor is staged at offset 3.
        if (pass.numMips < 4)
        {
            dynamicDescriptorHeaps[D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV]->StageDescriptors(
                OutMip, pass.numMips, 4 - pass.numMips, generateMipsPSO->GetDefaultUAV(pass.numMips));
        }
        // Rounds up to whole groups of 8 x 8 texels, so the edge is covered: a width of 100 gives
        // 107 / 8 = 13 groups, and a width of 1 still gives one.
        Dispatch((pass.dstWidth + 7) / 8, (pass.dstHeight + 7) / 8);
        // Makes the writes of this pass visible before the next one reads them. It is just queued
        // here; the next dispatch, copy or close flushes it.
        UAVBarrier(texture);
    }
}

// Clears the whole render target view, as no rectangles are given. The flush comes first because
// the clear is recorded directly.
void CommandList::ClearTexture(const Texture& texture, const float clearColor[4])
{
    TransitionBarrier(texture, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                      true);
    d3d12CommandList->ClearRenderTargetView(texture.GetRenderTargetView(), clearColor, 0, nullptr);
    TrackResource(texture);
}

// Clears depth alone; the stencil flag is not passed, so stencil values stay as they are.
void CommandList::ClearDepthStencilTexture(const Texture& texture, float depth)
{
    TransitionBarrier(texture, D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                      true);
    d3d12CommandList->ClearDepthStencilView(texture.GetDepthStencilView(), D3D12_CLEAR_FLAG_DEPTH, depth, 0,
                                            0, nullptr);
    TrackResource(texture);
}

void CommandList::SetPipelineState(PipelineStateObject& pipelineStateObject)
{
    // Pipelines are built the first time they are set, so that first call can take noticeably
    // longer than later ones.
    if (!pipelineStateObject.IsCreated())
    {
        pipelineStateObject.Create();
    }
    Microsoft::WRL::ComPtr<ID3D12PipelineState> d3d12PipelineState =
        pipelineStateObject.GetD3D12PipelineState();
    if (d3d12PipelineState.Get() == pipelineState)
    {
        return;
    }
    d3d12CommandList->SetPipelineState(d3d12PipelineState.Get());
    // The raw pointer is enough for the comparison above because the tracked reference keeps the
    // object alive until Reset. Its address cannot be reused by another pipeline in the meantime.
    pipelineState = d3d12PipelineState.Get();
    TrackObject(d3d12PipelineState);
}

// Updates the cache and the heaps but records nothing; the caller sets the signature on the
// graphics or compute side when this returns true.
bool CommandList::ChangeRootSignature(RootSignature& signature)
{
    Microsoft::WRL::ComPtr<ID3D12RootSignature> d3d12RootSignature = signature.GetD3D12RootSignature();
    if (d3d12RootSignature.Get() == rootSignature)
    {
        return false;
    }
    rootSignature = d3d12RootSignature.Get();
    // The heaps of all types have to learn the new layout before descriptors are staged, as they
    // map a root parameter and offset to a place in it. Set the signature first, then the views.
    for (const auto& heap : dynamicDescriptorHeaps)
    {
        heap->ParseRootSignature(signature.GetLayout());
    }
    TrackObject(d3d12RootSignature);
    return true;
}

void CommandList::SetGraphicsRootSignature(RootSignature& signature)
{
    if (ChangeRootSignature(signature))
    {
        d3d12CommandList->SetGraphicsRootSignature(rootSignature);
    }
}

void CommandList::SetComputeRootSignature(RootSignature& signature)
{
    if (ChangeRootSignature(signature))
    {
        d3d12CommandList->SetComputeRootSignature(rootSignature);
    }
}

// numConstants counts 32-bit values, not bytes: a 4 x 4 float matrix is 16. The values are written
// from the start of the root parameter.
void CommandList::SetGraphics32BitConstants(uint32_t rootParameterIndex, uint32_t numConstants,
                                            const void* constants)
{
    d3d12CommandList->SetGraphicsRoot32BitConstants(rootParameterIndex, numConstants, constants, 0);
}

void CommandList::SetCompute32BitConstants(uint32_t rootParameterIndex, uint32_t numConstants,
                                           const void* constants)
{
    d3d12CommandList->SetComputeRoot32BitConstants(rootParameterIndex, numConstants, constants, 0);
}

// Copies the data into the list's upload memory and binds it by GPU address, with no descriptor
// involved. The caller's memory may change as soon as this returns, and each call gets a fresh
// allocation, so earlier draws keep their values.
void CommandList::SetGraphicsDynamicConstantBuffer(uint32_t rootParameterIndex, size_t sizeInBytes,
                                                   const void* bufferData)
{
    // The address has to satisfy both the platform's 256-byte rule for constant buffers and the
    // device's own offset alignment.
    const UploadBuffer::Allocation allocation =
        uploadBuffer->Allocate(sizeInBytes, CombineAlignments(D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT,
                                                              device->GetBufferOffsetAlignment()));
    std::memcpy(allocation.CPU, bufferData, sizeInBytes);
    d3d12CommandList->SetGraphicsRootConstantBufferView(rootParameterIndex, allocation.GPU);
}

// A root view carries no size, so a shader that needs the element count must get it another way,
// for example as a constant. Ten elements of 48 bytes copy 480 bytes.
void CommandList::SetGraphicsDynamicStructuredBuffer(uint32_t rootParameterIndex, size_t numElements,
                                                     size_t elementSize, const void* bufferData)
{
    const size_t bufferSize = numElements * elementSize;
    // Whole elements from the start of the page, at an offset the device can bind.
    const UploadBuffer::Allocation allocation = uploadBuffer->Allocate(
        bufferSize, CombineAlignments(elementSize, device->GetBufferOffsetAlignment()));
    std::memcpy(allocation.CPU, bufferData, bufferSize);
    d3d12CommandList->SetGraphicsRootShaderResourceView(rootParameterIndex, allocation.GPU);
}

void CommandList::TransitionSubresources(const Resource& resource, D3D12_RESOURCE_STATES stateAfter,
                                         UINT firstSubresource, UINT numSubresources)
{
    // The special value is the largest UINT, so it must not reach the loop as a count.
    // firstSubresource is ignored in this case.
    if (numSubresources == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
    {
        TransitionBarrier(resource, stateAfter);
        return;
    }
    // With first 2 and count 3 this transitions subresources 2, 3 and 4; a count of 0 does
    // nothing.
    for (UINT i = 0; i < numSubresources; ++i)
    {
        TransitionBarrier(resource, stateAfter, firstSubresource + i);
    }
}

// The barriers are left queued for the next draw or dispatch. A view without a resource still has
// its descriptor staged, so the slot is overwritten rather than left with an older one.
void CommandList::SetView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                          const std::shared_ptr<Resource>& resource, D3D12_CPU_DESCRIPTOR_HANDLE descriptor,
                          D3D12_RESOURCE_STATES stateAfter, UINT firstSubresource, UINT numSubresources)
{
    if (resource)
    {
        TransitionSubresources(*resource, stateAfter, firstSubresource, numSubresources);
        TrackResource(*resource);
    }
    StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, rootParameterIndex, descriptorOffset, 1,
                     descriptor);
}

void CommandList::SetShaderResourceView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                                        const ShaderResourceView& shaderResourceView,
                                        D3D12_RESOURCE_STATES stateAfter, UINT firstSubresource,
                                        UINT numSubresources)
{
    SetView(rootParameterIndex, descriptorOffset, shaderResourceView.GetResource(),
            shaderResourceView.GetDescriptorHandle(), stateAfter, firstSubresource, numSubresources);
}

// Uses the texture's own view and transitions all of its subresources. For an invalid texture the
// transition is skipped, but its descriptor is still staged.
void CommandList::SetShaderResourceView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                                        const Texture& texture, D3D12_RESOURCE_STATES stateAfter)
{
    if (texture.IsValid())
    {
        TransitionBarrier(texture, stateAfter);
        TrackResource(texture);
    }
    StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, rootParameterIndex, descriptorOffset, 1,
                     texture.GetShaderResourceView());
}

void CommandList::SetUnorderedAccessView(uint32_t rootParameterIndex, uint32_t descriptorOffset,
                                         const UnorderedAccessView& unorderedAccessView,
                                         D3D12_RESOURCE_STATES stateAfter, UINT firstSubresource,
                                         UINT numSubresources)
{
    SetView(rootParameterIndex, descriptorOffset, unorderedAccessView.GetResource(),
            unorderedAccessView.GetDescriptorHandle(), stateAfter, firstSubresource, numSubresources);
}

// Nothing is copied to a shader-visible heap yet, so the source descriptor must stay valid until
// the draw or dispatch that uses it.
void CommandList::StageDescriptors(D3D12_DESCRIPTOR_HEAP_TYPE heapType, uint32_t rootParameterIndex,
                                   uint32_t offset, uint32_t numDescriptors,
                                   D3D12_CPU_DESCRIPTOR_HANDLE srcDescriptor)
{
    dynamicDescriptorHeaps[heapType]->StageDescriptors(rootParameterIndex, offset, numDescriptors,
                                                       srcDescriptor);
}

void CommandList::SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY primitiveTopology)
{
    d3d12CommandList->IASetPrimitiveTopology(primitiveTopology);
}

// Every mesh draw sets its buffers: the one-slot form builds no lists.
void CommandList::SetVertexBuffer(uint32_t slot, const std::shared_ptr<VertexBuffer>& vertexBuffer)
{
    // A zeroed view, which is what a null buffer leaves in the slot, clearing the previous
    // binding.
    D3D12_VERTEX_BUFFER_VIEW view{};
    if (vertexBuffer)
    {
        TransitionBarrier(*vertexBuffer, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
        TrackResource(*vertexBuffer);
        view = vertexBuffer->GetVertexBufferView();
    }
    d3d12CommandList->IASetVertexBuffers(slot, 1, &view);
}

void CommandList::SetVertexBuffers(uint32_t startSlot,
                                   const std::vector<std::shared_ptr<VertexBuffer>>& vertexBuffers)
{
    std::vector<D3D12_VERTEX_BUFFER_VIEW> views;
    views.reserve(vertexBuffers.size());
    for (const std::shared_ptr<VertexBuffer>& vertexBuffer : vertexBuffers)
    {
        if (vertexBuffer)
        {
            TransitionBarrier(*vertexBuffer, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
            TrackResource(*vertexBuffer);
            views.push_back(vertexBuffer->GetVertexBufferView());
        }
        else
        {
            // Keeps the later buffers in their places: entry i goes to startSlot + i, even when
            // entries before it are null.
            views.push_back({});
        }
    }
    d3d12CommandList->IASetVertexBuffers(startSlot, static_cast<UINT>(views.size()), views.data());
}

// A null buffer leaves the current index buffer bound, unlike the vertex buffer setters, where
// null clears the slot.
void CommandList::SetIndexBuffer(const std::shared_ptr<IndexBuffer>& indexBuffer)
{
    if (!indexBuffer)
    {
        return;
    }
    TransitionBarrier(*indexBuffer, D3D12_RESOURCE_STATE_INDEX_BUFFER);
    TrackResource(*indexBuffer);
    const D3D12_INDEX_BUFFER_VIEW view = indexBuffer->GetIndexBufferView();
    d3d12CommandList->IASetIndexBuffer(&view);
}

void CommandList::SetViewport(const D3D12_VIEWPORT& viewport)
{
    SetViewports({viewport});
}

// Replaces the full set: viewports from an earlier call that are not in this one are no longer in
// effect.
void CommandList::SetViewports(const std::vector<D3D12_VIEWPORT>& viewports)
{
    d3d12CommandList->RSSetViewports(static_cast<UINT>(viewports.size()), viewports.data());
}

void CommandList::SetScissorRect(const D3D12_RECT& scissorRect)
{
    SetScissorRects({scissorRect});
}

// The platform has scissoring permanently on, so rectangles must be set before drawing or nothing
// is visible.
void CommandList::SetScissorRects(const std::vector<D3D12_RECT>& scissorRects)
{
    d3d12CommandList->RSSetScissorRects(static_cast<UINT>(scissorRects.size()), scissorRects.data());
}

// Binds the valid colour textures and the optional depth texture, and queues their transitions for
// the next draw. Viewport and scissor rectangles are left for the caller to set.
void CommandList::SetRenderTarget(const RenderTarget& renderTarget)
{
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> renderTargetDescriptors;
    renderTargetDescriptors.reserve(8);
    const auto& textures = renderTarget.GetTextures();
    // Covers the eight colour attachments. Empty ones are skipped and the descriptors are packed:
    // textures at 0 and 2 are bound as targets 0 and 1.
    for (size_t i = 0; i < 8; ++i)
    {
        const std::shared_ptr<Texture>& texture = textures[i];
        if (texture && texture->IsValid())
        {
            TransitionBarrier(*texture, D3D12_RESOURCE_STATE_RENDER_TARGET);
            renderTargetDescriptors.push_back(texture->GetRenderTargetView());
            TrackResource(*texture);
        }
    }
    D3D12_CPU_DESCRIPTOR_HANDLE depthStencilDescriptor = {0};
    const std::shared_ptr<Texture>& depthTexture =
        textures[static_cast<size_t>(AttachmentPoint::DepthStencil)];
    if (depthTexture && depthTexture->IsValid())
    {
        TransitionBarrier(*depthTexture, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        depthStencilDescriptor = depthTexture->GetDepthStencilView();
        TrackResource(*depthTexture);
    }
    // Null pointers stand for no colour targets and no depth, which makes a depth-only pass
    // possible. FALSE says the colour handles are separate ones, not one contiguous range.
    d3d12CommandList->OMSetRenderTargets(
        static_cast<UINT>(renderTargetDescriptors.size()),
        renderTargetDescriptors.empty() ? nullptr : renderTargetDescriptors.data(), FALSE,
        depthStencilDescriptor.ptr != 0 ? &depthStencilDescriptor : nullptr);
}

void CommandList::Draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance)
{
    // Barriers go first, so the resources are in their states when the draw reads them.
    FlushResourceBarriers();
    for (const auto& heap : dynamicDescriptorHeaps)
    {
        // Copies the staged descriptors to shader-visible heaps and binds them. It has to follow
        // the setting of the root signature and precede the draw.
        heap->CommitStagedDescriptorsForDraw(*this);
    }
    d3d12CommandList->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
    ++numDraws;
}

void CommandList::DrawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex, uint32_t startInstance)
{
    FlushResourceBarriers();
    for (const auto& heap : dynamicDescriptorHeaps)
    {
        heap->CommitStagedDescriptorsForDraw(*this);
    }
    d3d12CommandList->DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
    // Counts calls, not instances: one call with 100 instances adds 1.
    ++numDraws;
}

// Takes numbers of thread groups, not threads. Staged descriptors are committed to the compute
// side here, and the call does not add to numDraws.
void CommandList::Dispatch(uint32_t numGroupsX, uint32_t numGroupsY, uint32_t numGroupsZ)
{
    FlushResourceBarriers();
    for (const auto& heap : dynamicDescriptorHeaps)
    {
        heap->CommitStagedDescriptorsForDispatch(*this);
    }
    d3d12CommandList->Dispatch(numGroupsX, numGroupsY, numGroupsZ);
}

size_t CommandList::GetNumUploadPages() const
{
    return uploadBuffer->GetNumPages();
}

// Adds up the heaps of all descriptor types. A total that keeps growing over similar recordings
// means that heaps are not being reused.
size_t CommandList::GetNumDescriptorHeaps() const
{
    size_t count = 0;
    for (const auto& heap : dynamicDescriptorHeaps)
    {
        count += heap->GetNumDescriptorHeaps();
    }
    return count;
}
