/*
 * Checks how a command list's resource states are tracked, with plain addresses in place of real
 * resources and no device. A resource's first use in a tracker goes to a pending list, as its
 * earlier state is not known there; later uses that change the state become barriers at once.
 * ResolvePendingResourceBarriers turns pending entries into transitions by comparing them with a
 * static, process-wide map, and CommitFinalResourceStates writes the tracker's end states into
 * that map for the next tracker. A test that does both on one tracker resolves first, because the
 * commit replaces the states that the resolve compares with.
 */
#include "d3d12/ResourceStateTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The tracker keys on resource addresses and never calls them; each test takes addresses of
// its own so that the process-wide map does not carry states from one test to another.
class FakeResources
{
public:
    // Each index is one byte of storage, so different indices give different non-null addresses; i
    // must stay below 4. The result may be compared but not dereferenced, since no COM object
    // lives there.
    ID3D12Resource* operator[](size_t i) { return reinterpret_cast<ID3D12Resource*>(&storage[i]); }

private:
    char storage[4] = {};
};

struct Expected
{
    ID3D12Resource* resource;
    UINT subresource;
    D3D12_RESOURCE_STATES before;
    D3D12_RESOURCE_STATES after;
};

// Order counts: barriers[i] is held against expected[i]. A failed ASSERT returns from this helper
// before the loop can run past the shorter list, but the calling test goes on.
void ExpectTransitions(const std::vector<D3D12_RESOURCE_BARRIER>& barriers,
                       const std::vector<Expected>& expected)
{
    ASSERT_EQ(barriers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Transition is a member of a union, so it may be read only once the type is known.
        ASSERT_EQ(barriers[i].Type, D3D12_RESOURCE_BARRIER_TYPE_TRANSITION);
        EXPECT_EQ(barriers[i].Transition.pResource, expected[i].resource);
        EXPECT_EQ(barriers[i].Transition.Subresource, expected[i].subresource);
        EXPECT_EQ(barriers[i].Transition.StateBefore, expected[i].before);
        EXPECT_EQ(barriers[i].Transition.StateAfter, expected[i].after);
    }
}

constexpr UINT kAll = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;

TEST(ResourceStateTracker, FirstUseWaitsForSubmissionAndResolvesAgainstGlobalState)
{
    // Static storage keeps these addresses taken until the process ends, so an entry left in the
    // global map cannot match an object of a later test.
    static FakeResources r;
    ResourceStateTracker::AddGlobalResourceState(r[0], D3D12_RESOURCE_STATE_COMMON);
    ResourceStateTracker::AddGlobalResourceState(r[1], D3D12_RESOURCE_STATE_COPY_DEST);

    ResourceStateTracker tracker;
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST);
    tracker.TransitionResource(r[1], D3D12_RESOURCE_STATE_COPY_DEST);
    // Never registered: nothing can be said about it at submission.
    tracker.TransitionResource(r[2], D3D12_RESOURCE_STATE_RENDER_TARGET);
    EXPECT_TRUE(tracker.GetResourceBarriers().empty());
    EXPECT_EQ(tracker.GetPendingResourceBarriers().size(), 3u);

    // The three pending entries part ways here: r[0] goes from COMMON to COPY_DEST, r[1] is
    // already in COPY_DEST and needs nothing, and r[2] has no global entry to give a before state.
    ExpectTransitions(tracker.ResolvePendingResourceBarriers(),
                      {{r[0], kAll, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST}});
    // Resolving uses up the whole pending list, including the entries that gave no barrier.
    EXPECT_TRUE(tracker.GetPendingResourceBarriers().empty());
}

TEST(ResourceStateTracker, LaterTransitionsInTheListAreRecordedFromTheListsOwnState)
{
    static FakeResources r;
    ResourceStateTracker tracker;
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_RENDER_TARGET);
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // Already there: nothing more.
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

    // The pending entry keeps the state of the first use, which is what the resource must be in
    // when the list begins, however far the list moves it later.
    EXPECT_EQ(tracker.GetPendingResourceBarriers().size(), 1u);
    EXPECT_EQ(tracker.GetPendingResourceBarriers()[0].Transition.StateAfter,
              D3D12_RESOURCE_STATE_RENDER_TARGET);
    // The before state is the list's own RENDER_TARGET; the global map has no entry for this
    // address.
    ExpectTransitions(tracker.GetResourceBarriers(), {{r[0], kAll, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                       D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE}});
}

TEST(ResourceStateTracker, WholeResourceTransitionAfterASubresourceOne)
{
    static FakeResources r;
    ResourceStateTracker tracker;
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // Subresource 2 now has a state of its own, beside the one held for the whole resource.
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_UNORDERED_ACCESS, 2);
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

    // The last call names the whole resource, but only subresource 2 is out of line, so the
    // barrier names 2 and not kAll, whose single before state would be wrong for the others.
    ExpectTransitions(
        tracker.GetResourceBarriers(),
        {{r[0], 2, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
         {r[0], 2, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE}});
    const std::optional<ResourceState> final = tracker.GetFinalResourceState(r[0]);
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(final->state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // A whole-resource transition folds the separate entries back into one state.
    EXPECT_TRUE(final->subresourceState.empty());
}

TEST(ResourceStateTracker, PendingWholeResourceTransitionOverPerSubresourceGlobalStates)
{
    static FakeResources r;
    ResourceStateTracker producer;
    producer.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST);
    producer.TransitionResource(r[0], D3D12_RESOURCE_STATE_UNORDERED_ACCESS, 1);
    producer.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, 3);
    // This resource was never registered; the commit alone creates its global entry, which the
    // consumer below depends on.
    producer.CommitFinalResourceStates();
    // Committing also clears the tracker's own record of the resource.
    EXPECT_FALSE(producer.GetFinalResourceState(r[0]).has_value());

    ResourceStateTracker consumer;
    consumer.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // Subresource 3 was committed in the requested state already, so no barrier names it.
    ExpectTransitions(
        consumer.ResolvePendingResourceBarriers(),
        {{r[0], 1, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE}});
}

TEST(ResourceStateTracker, CommittedStatesAreWhatTheNextListStartsFrom)
{
    static FakeResources r;
    ResourceStateTracker::AddGlobalResourceState(r[0], D3D12_RESOURCE_STATE_COMMON);

    ResourceStateTracker first;
    first.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST);
    first.TransitionResource(r[0], D3D12_RESOURCE_STATE_RENDER_TARGET, 0);
    ExpectTransitions(first.ResolvePendingResourceBarriers(),
                      {{r[0], kAll, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST}});
    first.CommitFinalResourceStates();

    const std::optional<ResourceState> global = ResourceStateTracker::GetGlobalResourceState(r[0]);
    ASSERT_TRUE(global.has_value());
    // Subresource 0 has an entry of its own, while 1 has none and falls back to the whole
    // resource's state.
    EXPECT_EQ(global->GetSubresourceState(0), D3D12_RESOURCE_STATE_RENDER_TARGET);
    EXPECT_EQ(global->GetSubresourceState(1), D3D12_RESOURCE_STATE_COPY_DEST);

    ResourceStateTracker second;
    second.TransitionResource(r[0], D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, 0);
    second.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST, 1);
    // Both requests are first uses of single subresources. For 0 the committed RENDER_TARGET
    // differs and gives a barrier; for 1 the committed COPY_DEST is what was asked for.
    ExpectTransitions(
        second.ResolvePendingResourceBarriers(),
        {{r[0], 0, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE}});
}

TEST(ResourceStateTracker, RegisteringAgainOverwritesTheGlobalEntry)
{
    static FakeResources r;
    ResourceStateTracker tracker;
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_UNORDERED_ACCESS, 4);
    tracker.CommitFinalResourceStates();
    // Registration replaces the entry as a whole, so the UNORDERED_ACCESS committed for
    // subresource 4 goes too, and a lookup of 4 falls back to COMMON.
    ResourceStateTracker::AddGlobalResourceState(r[0], D3D12_RESOURCE_STATE_COMMON);
    const std::optional<ResourceState> global = ResourceStateTracker::GetGlobalResourceState(r[0]);
    ASSERT_TRUE(global.has_value());
    EXPECT_EQ(global->GetSubresourceState(4), D3D12_RESOURCE_STATE_COMMON);
    EXPECT_TRUE(global->subresourceState.empty());
}

TEST(ResourceStateTracker, UavAndAliasingBarriersAreRecordedAsGiven)
{
    static FakeResources r;
    ResourceStateTracker tracker;
    tracker.UAVBarrier(r[0]);
    tracker.AliasBarrier(r[1], r[2]);
    // These barriers carry no before state, so nothing about them waits for submission: they are
    // recorded at once, in call order, although no resource here was used before.
    const std::vector<D3D12_RESOURCE_BARRIER>& barriers = tracker.GetResourceBarriers();
    ASSERT_EQ(barriers.size(), 2u);
    EXPECT_EQ(barriers[0].Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);
    EXPECT_EQ(barriers[0].UAV.pResource, r[0]);
    EXPECT_EQ(barriers[1].Type, D3D12_RESOURCE_BARRIER_TYPE_ALIASING);
    EXPECT_EQ(barriers[1].Aliasing.pResourceBefore, r[1]);
    EXPECT_EQ(barriers[1].Aliasing.pResourceAfter, r[2]);
    EXPECT_TRUE(tracker.GetPendingResourceBarriers().empty());
}

TEST(ResourceStateTracker, ResetForgetsEverything)
{
    static FakeResources r;
    ResourceStateTracker tracker;
    // The first call fills the pending list and the second the recorded one, so Reset has
    // something to clear in both.
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST);
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_SOURCE);
    tracker.Reset();
    EXPECT_TRUE(tracker.GetPendingResourceBarriers().empty());
    EXPECT_TRUE(tracker.GetResourceBarriers().empty());
    EXPECT_FALSE(tracker.GetFinalResourceState(r[0]).has_value());
    // The list starts over: the resource's next use is a first use again.
    tracker.TransitionResource(r[0], D3D12_RESOURCE_STATE_COPY_DEST);
    EXPECT_EQ(tracker.GetPendingResourceBarriers().size(), 1u);
}

} // namespace
