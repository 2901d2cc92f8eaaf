/*
 * Binds descriptor tables for draws and dispatches by collecting CPU handles first and copying the
 * descriptors into shader-visible heaps late. ParseRootSignature divides one handle cache among
 * the tables of a signature, StageDescriptors writes handles into those parts and marks their
 * tables stale, and a commit copies each stale table into the current heap and points its root
 * parameter at the copy. Both bit masks use the root parameter index as the bit number. A
 * signature must be parsed before anything is staged, and again after Reset.
 */
#include "d3d12/DynamicDescriptorHeap.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/RootSignatureLayout.h"
#include "d3d12/ThrowIfFailed.h"

#include <dxguids/dxguids.h>

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>
#include <vector>

// Reads the handle increment through the device, so the pointer must already be valid here; the
// constructor it delegates to only stores it.
DynamicDescriptorHeap::DynamicDescriptorHeap(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE heapType,
                                             uint32_t numDescriptorsPerHeap)
    : DynamicDescriptorHeap(device, heapType,
                            device->GetD3D12Device()->GetDescriptorHandleIncrementSize(heapType),
                            numDescriptorsPerHeap)
{
}

DynamicDescriptorHeap::DynamicDescriptorHeap(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE heapType,
                                             uint32_t descriptorHandleIncrementSize,
                                             uint32_t numDescriptorsPerHeap)
    : device(device), descriptorHeapType(heapType), numDescriptorsPerHeap(numDescriptorsPerHeap),
      descriptorHandleIncrementSize(descriptorHandleIncrementSize),
      descriptorHandleCache(std::make_unique<D3D12_CPU_DESCRIPTOR_HANDLE[]>(numDescriptorsPerHeap))
{
}

void DynamicDescriptorHeap::ParseRootSignature(const RootSignatureLayout& rootSignature)
{
    staleDescriptorTableBitMask = 0;
    for (DescriptorTableCache& table : descriptorTableCache)
    {
        // A root index that is no table in the new signature keeps a size of 0, so staging
        // descriptors into it throws.
        table = {};
    }
    descriptorTableBitMask = rootSignature.GetDescriptorTableBitMask(descriptorHeapType);

    uint32_t offset = 0;
    uint32_t tableMask = descriptorTableBitMask;
    while (tableMask != 0)
    {
        const uint32_t rootIndex = static_cast<uint32_t>(std::countr_zero(tableMask));
        tableMask &= tableMask - 1;
        // Bits are taken lowest first, so once one index is out of range the remaining ones are
        // too.
        if (rootIndex >= rootSignature.GetNumParameters())
        {
            break;
        }
        const uint32_t numDescriptors = rootSignature.GetNumDescriptors(rootIndex);
        // Tables beyond the staging area could never be filled; leaving them empty makes any
        // staging into them fail with the table-size error instead of writing past the cache.
        if (offset + numDescriptors > numDescriptorsPerHeap)
        {
            // Later, smaller tables may still fit. With 1024 slots and tables of 1000, 100 and 20,
            // the second is dropped and the third starts at offset 1000. The tables kept therefore
            // never need more than one heap in total, which CommitStagedDescriptors relies on.
            descriptorTableBitMask &= ~(1u << rootIndex);
            continue;
        }
        descriptorTableCache[rootIndex] = {numDescriptors, descriptorHandleCache.get() + offset};
        offset += numDescriptors;
    }
    // Slots a caller leaves unstaged must not copy handles staged for the previous signature.
    std::fill_n(descriptorHandleCache.get(), offset, D3D12_CPU_DESCRIPTOR_HANDLE{0});
}

void DynamicDescriptorHeap::StageDescriptors(uint32_t rootParameterIndex, uint32_t offset,
                                             uint32_t numDescriptors,
                                             D3D12_CPU_DESCRIPTOR_HANDLE srcDescriptor)
{
    if (numDescriptors > numDescriptorsPerHeap || rootParameterIndex >= MaxDescriptorTables)
    {
        throw std::bad_alloc();
    }
    DescriptorTableCache& table = descriptorTableCache[rootParameterIndex];
    // Widened to 64 bits so the sum cannot wrap: offset 0xFFFFFFFF plus 2 would otherwise become 1
    // and pass the check.
    if (static_cast<uint64_t>(offset) + numDescriptors > table.numDescriptors)
    {
        throw std::length_error(
            "Number of descriptors exceeds the number of descriptors in the descriptor table.");
    }
    for (uint32_t k = 0; k < numDescriptors; ++k)
    {
        // Only the handle is stored; the descriptor behind it is read at commit, so the source
        // must stay valid until then. The source range is contiguous: with an increment of 32,
        // descriptor 2 lies 64 bytes after the first.
        table.baseDescriptor[offset + k].ptr =
            srcDescriptor.ptr + static_cast<SIZE_T>(k) * descriptorHandleIncrementSize;
    }
    staleDescriptorTableBitMask |= 1u << rootParameterIndex;
}

// Counts whole tables, because a commit copies whole tables: one handle staged into a table of 8
// adds 8.
uint32_t DynamicDescriptorHeap::ComputeStaleDescriptorCount() const
{
    uint32_t count = 0;
    uint32_t staleMask = staleDescriptorTableBitMask;
    while (staleMask != 0)
    {
        count += descriptorTableCache[std::countr_zero(staleMask)].numDescriptors;
        staleMask &= staleMask - 1;
    }
    return count;
}

D3D12_CPU_DESCRIPTOR_HANDLE DynamicDescriptorHeap::GetStagedDescriptor(uint32_t rootParameterIndex,
                                                                       uint32_t offset) const
{
    if (rootParameterIndex >= MaxDescriptorTables)
    {
        return {0};
    }
    const DescriptorTableCache& table = descriptorTableCache[rootParameterIndex];
    return offset < table.numDescriptors ? table.baseDescriptor[offset] : D3D12_CPU_DESCRIPTOR_HANDLE{0};
}

Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> DynamicDescriptorHeap::RequestDescriptorHeap()
{
    Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> descriptorHeap;
    if (!availableDescriptorHeaps.empty())
    {
        // A heap leaves this queue when it is taken and comes back only through Reset, since
        // commands recorded earlier may still refer to its descriptors.
        descriptorHeap = availableDescriptorHeaps.front();
        availableDescriptorHeaps.pop();
        return descriptorHeap;
    }
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {};
    heapDesc.Type = descriptorHeapType;
    heapDesc.NumDescriptors = numDescriptorsPerHeap;
    heapDesc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    heapDesc.NodeMask = 0;
    ThrowIfFailed(device->GetD3D12Device()->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&descriptorHeap)));
    // Added to the pool but not to the available queue, because the caller starts filling it at
    // once.
    descriptorHeapPool.push(descriptorHeap);
    return descriptorHeap;
}

void DynamicDescriptorHeap::CommitStagedDescriptors(CommandList& commandList, Setter setter)
{
    uint32_t numDescriptorsToCommit = ComputeStaleDescriptorCount();
    if (numDescriptorsToCommit == 0)
    {
        return;
    }

    // A commit is not split across heaps: with 10 handles free and 12 needed, the 10 stay unused
    // and a fresh heap is taken.
    if (!currentDescriptorHeap || numFreeHandles < numDescriptorsToCommit)
    {
        currentDescriptorHeap = RequestDescriptorHeap();
        currentCPUDescriptorHandle = currentDescriptorHeap->GetCPUDescriptorHandleForHeapStart();
        currentGPUDescriptorHandle = currentDescriptorHeap->GetGPUDescriptorHandleForHeapStart();
        numFreeHandles = numDescriptorsPerHeap;
        commandList.SetDescriptorHeap(descriptorHeapType, currentDescriptorHeap.Get());
        // A new heap holds none of the tables yet: every table of the signature is copied again.
        staleDescriptorTableBitMask = descriptorTableBitMask;
    }

    ID3D12Device5* d3d12Device = device->GetD3D12Device();
    ID3D12GraphicsCommandList* d3d12CommandList = commandList.GetGraphicsCommandList().Get();
    std::vector<UINT> sourceRangeSizes;
    while (staleDescriptorTableBitMask != 0)
    {
        const uint32_t rootIndex = static_cast<uint32_t>(std::countr_zero(staleDescriptorTableBitMask));
        const DescriptorTableCache& table = descriptorTableCache[rootIndex];
        const UINT numSrcDescriptors = table.numDescriptors;

        const UINT destRangeSizes[] = {numSrcDescriptors};
        sourceRangeSizes.assign(numSrcDescriptors, 1);
        // One destination range is filled from many source ranges of size 1, since the staged
        // handles may point to scattered places. A table of 3 gives destination sizes {3} and
        // source sizes {1, 1, 1}.
        d3d12Device->CopyDescriptors(1, &currentCPUDescriptorHandle, destRangeSizes, numSrcDescriptors,
                                     table.baseDescriptor, sourceRangeSizes.data(), descriptorHeapType);
        (d3d12CommandList->*setter)(rootIndex, currentGPUDescriptorHandle);

        // Both handles advance by the same number of slots, so the GPU handle given to the next
        // setter call matches where its table is copied.
        currentCPUDescriptorHandle.ptr +=
            static_cast<SIZE_T>(numSrcDescriptors) * descriptorHandleIncrementSize;
        currentGPUDescriptorHandle.ptr +=
            static_cast<UINT64>(numSrcDescriptors) * descriptorHandleIncrementSize;
        numFreeHandles -= numSrcDescriptors;
        // Clears the lowest set bit, the table just bound: 1010 becomes 1000 in binary.
        staleDescriptorTableBitMask &= staleDescriptorTableBitMask - 1;
    }
}

void DynamicDescriptorHeap::CommitStagedDescriptorsForDraw(CommandList& commandList)
{
    // Graphics and compute root arguments are separate in D3D12, so the setter has to match the
    // kind of work that follows.
    CommitStagedDescriptors(commandList, &ID3D12GraphicsCommandList::SetGraphicsRootDescriptorTable);
}

void DynamicDescriptorHeap::CommitStagedDescriptorsForDispatch(CommandList& commandList)
{
    CommitStagedDescriptors(commandList, &ID3D12GraphicsCommandList::SetComputeRootDescriptorTable);
}

void DynamicDescriptorHeap::Reset()
{
    // Every heap created so far becomes reusable and will be overwritten from its start, so the
    // GPU must have finished the commands that use them.
    availableDescriptorHeaps = descriptorHeapPool;
    currentDescriptorHeap.Reset();
    currentCPUDescriptorHandle = {0};
    currentGPUDescriptorHandle = {0};
    numFreeHandles = 0;
    descriptorTableBitMask = 0;
    staleDescriptorTableBitMask = 0;
    for (DescriptorTableCache& table : descriptorTableCache)
    {
        table = {};
    }
}
