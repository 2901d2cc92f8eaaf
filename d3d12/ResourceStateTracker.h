#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class CommandList;

// The state of a resource: one state for every subresource without an entry of its own.
struct ResourceState
{
    explicit ResourceState(D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COMMON) : state(state) {}

    void SetSubresourceState(UINT subresource, D3D12_RESOURCE_STATES newState)
    {
        if (subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
        {
            state = newState;
            subresourceState.clear();
        }
        else
        {
            subresourceState[subresource] = newState;
        }
    }

    D3D12_RESOURCE_STATES GetSubresourceState(UINT subresource) const
    {
        const auto it = subresourceState.find(subresource);
        return it != subresourceState.end() ? it->second : state;
    }

    D3D12_RESOURCE_STATES state;
    std::map<UINT, D3D12_RESOURCE_STATES> subresourceState;
};

// Works out the before-states of a command list's transitions. Within the list it knows the
// states it left resources in; a resource's first transition waits in the pending list until
// submission, where it is resolved against the process-wide map of states after all submitted work.
class ResourceStateTracker
{
public:
    ResourceStateTracker() = default;
    virtual ~ResourceStateTracker() = default;

    void ResourceBarrier(const D3D12_RESOURCE_BARRIER& barrier);
    void TransitionResource(ID3D12Resource* resource, D3D12_RESOURCE_STATES stateAfter,
                            UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    void UAVBarrier(ID3D12Resource* resource = nullptr);
    void AliasBarrier(ID3D12Resource* resourceBefore = nullptr, ID3D12Resource* resourceAfter = nullptr);

    // Records the batched barriers into the list with one call.
    void FlushResourceBarriers(CommandList& commandList);
    // Resolves the pending transitions against the global map and records the result into
    // commandList; returns how many barriers that took. The caller holds the global mutex.
    uint32_t FlushPendingResourceBarriers(CommandList& commandList);
    // The barriers FlushPendingResourceBarriers would record; empties the pending list.
    std::vector<D3D12_RESOURCE_BARRIER> ResolvePendingResourceBarriers();
    // The list's final states become the global ones. The caller holds the global mutex.
    void CommitFinalResourceStates();
    void Reset();

    const std::vector<D3D12_RESOURCE_BARRIER>& GetPendingResourceBarriers() const
    {
        return pendingResourceBarriers;
    }
    const std::vector<D3D12_RESOURCE_BARRIER>& GetResourceBarriers() const { return resourceBarriers; }
    // The state this list leaves a resource in, if the list has transitioned it.
    std::optional<ResourceState> GetFinalResourceState(ID3D12Resource* resource) const;

    static void Lock();
    static void Unlock();
    // The global mutex itself, for holding it with a scoped lock across a whole submission.
    static std::mutex& GetGlobalMutex() { return globalMutex; }
    static void AddGlobalResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);
    static std::optional<ResourceState> GetGlobalResourceState(ID3D12Resource* resource);

private:
    using ResourceStateMap = std::unordered_map<ID3D12Resource*, ResourceState>;

    std::vector<D3D12_RESOURCE_BARRIER> pendingResourceBarriers;
    std::vector<D3D12_RESOURCE_BARRIER> resourceBarriers;
    ResourceStateMap finalResourceState;

    static ResourceStateMap globalResourceState;
    static std::mutex globalMutex;
};
