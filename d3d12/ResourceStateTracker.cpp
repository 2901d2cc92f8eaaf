/*
 * Turns requested target states into complete barriers, batching those whose before-state the list
 * already knows and holding back each resource's first transition. While recording, requests go
 * through ResourceBarrier, and FlushResourceBarriers writes the batch. At submission the held
 * transitions are resolved against the shared global map, and only then are the final states
 * committed to it. Resolving and committing belong under one hold of the global mutex, so that no
 * other submission changes the map in between.
 */
#include "d3d12/ResourceStateTracker.h"

#include "d3d12/CommandList.h"

ResourceStateTracker::ResourceStateMap ResourceStateTracker::globalResourceState;
std::mutex ResourceStateTracker::globalMutex;

namespace
{

D3D12_RESOURCE_BARRIER Transition(ID3D12Resource* resource, UINT subresource, D3D12_RESOURCE_STATES before,
                                  D3D12_RESOURCE_STATES after)
{
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = subresource;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return barrier;
}

// The barriers that bring a resource from `known` into the target state of `transition`.
void AppendTransitions(const D3D12_RESOURCE_TRANSITION_BARRIER& transition, const ResourceState& known,
                       std::vector<D3D12_RESOURCE_BARRIER>& out)
{
    const D3D12_RESOURCE_STATES stateAfter = transition.StateAfter;
    if (transition.Subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES && !known.subresourceState.empty())
    {
        for (const auto& [subresource, state] : known.subresourceState)
        {
            // A subresource already in the target state gets no barrier, as D3D12 rejects a
            // transition whose before and after states are equal.
            if (state != stateAfter)
            {
                out.push_back(Transition(transition.pResource, subresource, state, stateAfter));
            }
        }
        return;
    }
    const D3D12_RESOURCE_STATES stateBefore = known.GetSubresourceState(transition.Subresource);
    if (stateBefore != stateAfter)
    {
        out.push_back(Transition(transition.pResource, transition.Subresource, stateBefore, stateAfter));
    }
}

} // namespace

// The before-state given by the caller is not used for transitions. Example: a resource is
// globally COMMON and the list asks for RENDER_TARGET, then PIXEL_SHADER_RESOURCE. The first
// request goes to the pending list, the second is batched as RENDER_TARGET to
// PIXEL_SHADER_RESOURCE, and submission later resolves the first as COMMON to RENDER_TARGET.
void ResourceStateTracker::ResourceBarrier(const D3D12_RESOURCE_BARRIER& barrier)
{
    // UAV and aliasing barriers carry no states to work out, so they join the batch directly,
    // keeping their place among the known transitions.
    if (barrier.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION)
    {
        resourceBarriers.push_back(barrier);
        return;
    }
    const D3D12_RESOURCE_TRANSITION_BARRIER& transition = barrier.Transition;
    const auto it = finalResourceState.find(transition.pResource);
    if (it == finalResourceState.end())
    {
        pendingResourceBarriers.push_back(barrier);
    }
    else
    {
        AppendTransitions(transition, it->second, resourceBarriers);
    }
    // Updated after the barriers are built, because they need the state from before this request.
    // For a resource new to the list this also creates the entry that makes its next transition a
    // known one.
    finalResourceState[transition.pResource].SetSubresourceState(transition.Subresource,
                                                                 transition.StateAfter);
}

void ResourceStateTracker::TransitionResource(ID3D12Resource* resource, D3D12_RESOURCE_STATES stateAfter,
                                              UINT subresource)
{
    if (resource)
    {
        // COMMON is just a placeholder for the before-state, which is worked out from the tracked
        // states.
        ResourceBarrier(Transition(resource, subresource, D3D12_RESOURCE_STATE_COMMON, stateAfter));
    }
}

// A null resource makes the barrier cover any UAV access, as D3D12 defines it.
void ResourceStateTracker::UAVBarrier(ID3D12Resource* resource)
{
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.UAV.pResource = resource;
    ResourceBarrier(barrier);
}

void ResourceStateTracker::AliasBarrier(ID3D12Resource* resourceBefore, ID3D12Resource* resourceAfter)
{
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_ALIASING;
    barrier.Aliasing.pResourceBefore = resourceBefore;
    barrier.Aliasing.pResourceAfter = resourceAfter;
    ResourceBarrier(barrier);
}

// Has to run before a command that relies on the new states, since until then the barriers exist
// only in this batch.
void ResourceStateTracker::FlushResourceBarriers(CommandList& commandList)
{
    if (!resourceBarriers.empty())
    {
        commandList.GetGraphicsCommandList()->ResourceBarrier(static_cast<UINT>(resourceBarriers.size()),
                                                              resourceBarriers.data());
        // Emptied so that the next flush does not record the same barriers again.
        resourceBarriers.clear();
    }
}

// Reads the global map without locking, so the caller must hold the mutex. The result may be
// shorter than the pending list: transitions already satisfied globally drop out, and one split
// over subresources can also make it longer.
std::vector<D3D12_RESOURCE_BARRIER> ResourceStateTracker::ResolvePendingResourceBarriers()
{
    std::vector<D3D12_RESOURCE_BARRIER> resolved;
    resolved.reserve(pendingResourceBarriers.size());
    for (const D3D12_RESOURCE_BARRIER& pending : pendingResourceBarriers)
    {
        if (pending.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION)
        {
            continue;
        }
        const auto it = globalResourceState.find(pending.Transition.pResource);
        // A resource without a global entry has no known before-state and yields no barrier.
        if (it != globalResourceState.end())
        {
            AppendTransitions(pending.Transition, it->second, resolved);
        }
    }
    pendingResourceBarriers.clear();
    return resolved;
}

// The list passed in must execute ahead of the one this tracker recorded, whose batched barriers
// assume these transitions have happened. A result of 0 means nothing was recorded into it.
uint32_t ResourceStateTracker::FlushPendingResourceBarriers(CommandList& commandList)
{
    const std::vector<D3D12_RESOURCE_BARRIER> resolved = ResolvePendingResourceBarriers();
    if (!resolved.empty())
    {
        commandList.GetGraphicsCommandList()->ResourceBarrier(static_cast<UINT>(resolved.size()),
                                                              resolved.data());
    }
    return static_cast<uint32_t>(resolved.size());
}

// Must follow the resolving of pending barriers, which needs the states left by earlier
// submissions; committing first would overwrite them with this list's own results.
void ResourceStateTracker::CommitFinalResourceStates()
{
    for (const auto& [resource, state] : finalResourceState)
    {
        globalResourceState[resource] = state;
    }
    finalResourceState.clear();
}

// Discards everything tracked for the list without committing it; the global map keeps its states.
void ResourceStateTracker::Reset()
{
    pendingResourceBarriers.clear();
    resourceBarriers.clear();
    finalResourceState.clear();
}

std::optional<ResourceState> ResourceStateTracker::GetFinalResourceState(ID3D12Resource* resource) const
{
    const auto it = finalResourceState.find(resource);
    return it == finalResourceState.end() ? std::nullopt : std::optional<ResourceState>(it->second);
}

// The mutex is not recursive: between Lock and Unlock the same thread must not call
// AddGlobalResourceState or GetGlobalResourceState, which lock it themselves.
void ResourceStateTracker::Lock()
{
    globalMutex.lock();
}

void ResourceStateTracker::Unlock()
{
    globalMutex.unlock();
}

void ResourceStateTracker::AddGlobalResourceState(ID3D12Resource* resource, D3D12_RESOURCE_STATES state)
{
    if (resource)
    {
        std::lock_guard lock(globalMutex);
        // Setting all subresources also drops separate subresource entries left under the same
        // pointer.
        globalResourceState[resource].SetSubresourceState(D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, state);
    }
}

// Returns a copy, so the caller can read it after the mutex is released.
std::optional<ResourceState> ResourceStateTracker::GetGlobalResourceState(ID3D12Resource* resource)
{
    std::lock_guard lock(globalMutex);
    const auto it = globalResourceState.find(resource);
    return it == globalResourceState.end() ? std::nullopt : std::optional<ResourceState>(it->second);
}
