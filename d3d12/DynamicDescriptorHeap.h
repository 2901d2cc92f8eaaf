#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <memory>
#include <queue>

class CommandList;
class Device;
class RootSignatureLayout;

// Stages CPU descriptors per descriptor table of the bound root signature and copies the tables
// that changed into a shader-visible heap just before a draw or dispatch. One per heap type per
// command list; used by one thread, so it takes no locks.
class DynamicDescriptorHeap
{
public:
    static constexpr uint32_t MaxDescriptorTables = 32;

    DynamicDescriptorHeap(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE heapType,
                          uint32_t numDescriptorsPerHeap = 1024);
    // With the handle increment already known; the device is needed only once tables are committed.
    DynamicDescriptorHeap(Device* device, D3D12_DESCRIPTOR_HEAP_TYPE heapType,
                          uint32_t descriptorHandleIncrementSize, uint32_t numDescriptorsPerHeap);
    virtual ~DynamicDescriptorHeap() = default;

    // Takes the table layout of a newly bound root signature; everything staged so far is dropped.
    void ParseRootSignature(const RootSignatureLayout& rootSignature);

    // Throws std::bad_alloc when more descriptors are staged than a heap holds or the index is
    // not a root parameter, and std::length_error when they overrun the table.
    void StageDescriptors(uint32_t rootParameterIndex, uint32_t offset, uint32_t numDescriptors,
                          D3D12_CPU_DESCRIPTOR_HANDLE srcDescriptor);

    void CommitStagedDescriptorsForDraw(CommandList& commandList);
    void CommitStagedDescriptorsForDispatch(CommandList& commandList);

    void Reset();

    // Descriptors the next commit copies: the sum over the tables staged since the last commit.
    uint32_t ComputeStaleDescriptorCount() const;
    // The handle staged at a table position (0 when nothing is staged there).
    D3D12_CPU_DESCRIPTOR_HANDLE GetStagedDescriptor(uint32_t rootParameterIndex, uint32_t offset) const;
    // How many shader-visible heaps this object has created so far.
    size_t GetNumDescriptorHeaps() const { return descriptorHeapPool.size(); }

private:
    using Setter = void (ID3D12GraphicsCommandList::*)(UINT, D3D12_GPU_DESCRIPTOR_HANDLE);

    struct DescriptorTableCache
    {
        uint32_t numDescriptors = 0;
        D3D12_CPU_DESCRIPTOR_HANDLE* baseDescriptor = nullptr;
    };

    void CommitStagedDescriptors(CommandList& commandList, Setter setter);
    Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> RequestDescriptorHeap();

    Device* device;
    D3D12_DESCRIPTOR_HEAP_TYPE descriptorHeapType;
    uint32_t numDescriptorsPerHeap;
    uint32_t descriptorHandleIncrementSize;
    std::unique_ptr<D3D12_CPU_DESCRIPTOR_HANDLE[]> descriptorHandleCache;
    DescriptorTableCache descriptorTableCache[MaxDescriptorTables];
    uint32_t descriptorTableBitMask = 0;
    uint32_t staleDescriptorTableBitMask = 0;
    std::queue<Microsoft::WRL::ComPtr<ID3D12DescriptorHeap>> descriptorHeapPool;
    std::queue<Microsoft::WRL::ComPtr<ID3D12DescriptorHeap>> availableDescriptorHeaps;
    Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> currentDescriptorHeap;
    D3D12_GPU_DESCRIPTOR_HANDLE currentGPUDescriptorHandle = {0};
    D3D12_CPU_DESCRIPTOR_HANDLE currentCPUDescriptorHandle = {0};
    uint32_t numFreeHandles = 0;
};
