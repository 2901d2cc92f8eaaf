/*
 * Checks the order, timing and lifetime rules of event delivery. Listeners write their name and
 * the event's tag to a shared Log, so comparing the log shows who was called, for which event and
 * in what order. TriggerEvent delivers at once, while queued events wait for Update; a listener's
 * action lets a test change the manager in the middle of a dispatch. The last tests deal with the
 * manager reached through IEventManager::Get, of which none may be left over when a test starts or
 * ends.
 */
#include "events/ActorEvents.h"
#include "events/EventManager.h"
#include "events/WindowEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Every event in these tests is an EvtData_Destroy_Actor whose actor id tags it, or an EvtData_Paint.
IEventDataPtr Tagged(ActorId tag)
{
    return std::make_shared<EvtData_Destroy_Actor>(tag);
}

ActorId TagOf(const IEventDataPtr& event)
{
    // The cast is not checked at run time, so the event must really be an EvtData_Destroy_Actor.
    // Paint events are therefore sent to OnOther, which reads no tag.
    return static_cast<const EvtData_Destroy_Actor&>(*event).GetActorId();
}

// Writes "<name><tag>" for every event it receives, then runs its action, if any.
class Listener
{
public:
    Listener(std::string name, Log& log) : name(std::move(name)), log(log) {}

    void OnEvent(IEventDataPtr event)
    {
        // Logged before the action runs, so with nested dispatches the log shows the order in
        // which the calls began.
        log.push_back(name + std::to_string(TagOf(event)));
        if (action)
        {
            // The action may destroy this very listener, so no member may be touched after it
            // returns.
            action(event);
        }
    }
    void OnOther(IEventDataPtr) { log.push_back(name + "-other"); }

    // Builds a new delegate on each call. That is enough for removal too, because delegates
    // compare by object and member function and not by identity.
    EventListenerDelegate Delegate() { return MakeDelegate(this, &Listener::OnEvent); }

    std::function<void(const IEventDataPtr&)> action;

private:
    std::string name;
    // Only a reference: the log has to outlive its listeners.
    Log& log;
};

// Unsubscribes in its destructor, as components and views do.
class Subscriber : public Listener
{
public:
    Subscriber(std::string name, Log& log, IEventManager& eventManager)
        : Listener(std::move(name), log), manager(eventManager)
    {
        manager.AddListener(Delegate(), EvtData_Destroy_Actor::kEventType);
    }
    // Runs before the Listener part is destroyed, so Delegate still names a live object. The
    // manager is never left with a delegate to a dead subscriber.
    ~Subscriber() { manager.RemoveListener(Delegate(), EvtData_Destroy_Actor::kEventType); }

private:
    // Used again in the destructor, so the manager must outlive the subscriber.
    IEventManager& manager;
};

constexpr EventType kTagged = EvtData_Destroy_Actor::kEventType;

class EventManagerTest : public ::testing::Test
{
protected:
    EventManager manager{"Test Event Mgr", false};
    // Declared ahead of the listeners, which keep a reference to it; members are built in this
    // order and destroyed in reverse.
    Log log;
    Listener a{"a", log};
    Listener b{"b", log};
    Listener c{"c", log};
};
} // namespace

TEST(EventListenerDelegateTest, EqualExactlyForSameObjectAndMemberFunction)
{
    Log log;
    Listener x{"x", log};
    Listener y{"y", log};
    // A null object makes a delegate that can be compared but not subscribed. Its type is the
    // derived class, so this row also covers a member function inherited from a base.
    Subscriber* none = nullptr;
    struct Case
    {
        EventListenerDelegate first;
        EventListenerDelegate second;
        bool equal;
    };
    const Case cases[] = {
        {MakeDelegate(&x, &Listener::OnEvent), MakeDelegate(&x, &Listener::OnEvent), true},
        {MakeDelegate(&x, &Listener::OnEvent), MakeDelegate(&x, &Listener::OnOther), false},
        {MakeDelegate(&x, &Listener::OnEvent), MakeDelegate(&y, &Listener::OnEvent), false},
        {MakeDelegate(none, &Listener::OnEvent), MakeDelegate(none, &Listener::OnEvent), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.first == c.second, c.equal);
        // Compared both ways round, since equality has to be symmetric.
        EXPECT_EQ(c.second == c.first, c.equal);
    }
}

TEST(EventListenerDelegateTest, CallsTheMemberFunctionOnItsObject)
{
    Log log;
    Listener x{"x", log};
    Listener y{"y", log};
    MakeDelegate(&y, &Listener::OnEvent)(Tagged(4));
    MakeDelegate(&x, &Listener::OnOther)(Tagged(5));
    EXPECT_EQ(log, (Log{"y4", "x-other"}));
}

TEST_F(EventManagerTest, TriggerCallsListenersInSubscriptionOrder)
{
    // Subscribed as b, a, c, so that an order by name or by place in the fixture would be noticed.
    EXPECT_TRUE(manager.AddListener(b.Delegate(), kTagged));
    EXPECT_TRUE(manager.AddListener(a.Delegate(), kTagged));
    EXPECT_TRUE(manager.AddListener(c.Delegate(), kTagged));
    EXPECT_TRUE(manager.TriggerEvent(Tagged(1)));
    EXPECT_EQ(log, (Log{"b1", "a1", "c1"}));
}

TEST_F(EventManagerTest, TriggerWithoutListenersReturnsFalse)
{
    EXPECT_FALSE(manager.TriggerEvent(Tagged(1)));
    EXPECT_FALSE(manager.TriggerEvent(nullptr));
    // After this pair of calls the type is known to the manager but has no delegates left; that
    // must count as having no listeners.
    manager.AddListener(a.Delegate(), kTagged);
    manager.RemoveListener(a.Delegate(), kTagged);
    EXPECT_FALSE(manager.TriggerEvent(Tagged(2)));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, ListenerAddedTwiceIsCalledOnce)
{
    EXPECT_TRUE(manager.AddListener(a.Delegate(), kTagged));
    EXPECT_FALSE(manager.AddListener(a.Delegate(), kTagged));
    // Another member function of the same object is another delegate.
    EXPECT_TRUE(manager.AddListener(MakeDelegate(&a, &Listener::OnOther), kTagged));
    manager.TriggerEvent(Tagged(1));
    EXPECT_EQ(log, (Log{"a1", "a-other"}));
}

TEST_F(EventManagerTest, DelegateWithoutObjectIsRejected)
{
    Listener* none = nullptr;
    EXPECT_FALSE(manager.AddListener(MakeDelegate(none, &Listener::OnEvent), kTagged));
    EXPECT_FALSE(manager.TriggerEvent(Tagged(1)));
}

TEST_F(EventManagerTest, RemoveListenerRemovesOnlyThatDelegate)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    // Three ways to find nothing to remove: the right delegate under another type, a delegate that
    // never subscribed, and one already removed. None of them may disturb b.
    EXPECT_FALSE(manager.RemoveListener(a.Delegate(), EvtData_Paint::kEventType));
    EXPECT_FALSE(manager.RemoveListener(c.Delegate(), kTagged));
    EXPECT_TRUE(manager.RemoveListener(a.Delegate(), kTagged));
    EXPECT_FALSE(manager.RemoveListener(a.Delegate(), kTagged));
    manager.TriggerEvent(Tagged(1));
    EXPECT_EQ(log, (Log{"b1"}));
}

TEST_F(EventManagerTest, QueuedEventsWaitForUpdateAndArriveInOrder)
{
    manager.AddListener(a.Delegate(), kTagged);
    EXPECT_TRUE(manager.QueueEvent(Tagged(1)));
    EXPECT_TRUE(manager.QueueEvent(Tagged(2)));
    EXPECT_TRUE(manager.QueueEvent(Tagged(3)));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.Update());
    EXPECT_EQ(log, (Log{"a1", "a2", "a3"}));
    log.clear();
    // The first Update emptied the queue, so a second one delivers nothing again.
    manager.Update();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, EventQueuedDuringUpdateArrivesInTheNextUpdate)
{
    manager.AddListener(a.Delegate(), kTagged);
    // Only the event tagged 1 queues another. If the new event joined the running Update, a9 would
    // already be in the first log; holding it back keeps a listener that queues events from
    // prolonging one Update without end.
    a.action = [&](const IEventDataPtr& event)
    {
        if (TagOf(event) == 1)
        {
            manager.QueueEvent(Tagged(9));
        }
    };
    manager.QueueEvent(Tagged(1));
    manager.QueueEvent(Tagged(2));
    manager.Update();
    EXPECT_EQ(log, (Log{"a1", "a2"}));
    manager.Update();
    EXPECT_EQ(log, (Log{"a1", "a2", "a9"}));
}

TEST_F(EventManagerTest, QueueEventNeedsAListenerEntry)
{
    const IEventDataPtr neverHeard = Tagged(1);
    const std::weak_ptr<IEventData> watch = neverHeard;
    // Refused because nobody has ever subscribed to this type. Contrast the second half of the
    // test, where a past subscription is enough.
    EXPECT_FALSE(manager.QueueEvent(neverHeard));
    EXPECT_FALSE(manager.QueueEvent(nullptr));

    // The entry outlives its last delegate: the event is accepted and silently discarded.
    manager.AddListener(a.Delegate(), kTagged);
    manager.RemoveListener(a.Delegate(), kTagged);
    IEventDataPtr accepted = Tagged(2);
    const std::weak_ptr<IEventData> acceptedWatch = accepted;
    EXPECT_TRUE(manager.QueueEvent(accepted));
    // Gives up the test's own reference, so that from here the weak pointer shows whether the
    // queue still owns the event.
    accepted.reset();
    EXPECT_FALSE(acceptedWatch.expired());
    manager.Update();
    EXPECT_TRUE(acceptedWatch.expired());
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, AbortEventRemovesOldestOrAllOfType)
{
    struct Case
    {
        bool allOfType;
        Log delivered;
    };
    // Queue: tagged 1, paint, tagged 2, tagged 3.
    const Case cases[] = {
        {false, {"b-other", "a2", "a3"}},
        {true, {"b-other"}},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own manager, so that no subscription or queued event carries over from
        // the row before.
        EventManager m{"Abort Mgr", false};
        log.clear();
        m.AddListener(a.Delegate(), kTagged);
        // The paint event stands between the tagged ones and must come through, showing that an
        // abort touches one type only.
        m.AddListener(MakeDelegate(&b, &Listener::OnOther), EvtData_Paint::kEventType);
        m.QueueEvent(Tagged(1));
        m.QueueEvent(std::make_shared<EvtData_Paint>());
        m.QueueEvent(Tagged(2));
        m.QueueEvent(Tagged(3));
        EXPECT_TRUE(m.AbortEvent(kTagged, c.allOfType));
        m.Update();
        EXPECT_EQ(log, c.delivered) << "allOfType " << c.allOfType;
        // The queue has been delivered by now, so there is nothing left to abort.
        EXPECT_FALSE(m.AbortEvent(kTagged, c.allOfType));
    }
}

TEST_F(EventManagerTest, AbortEventWithoutEntryReturnsFalse)
{
    // False in both situations: first the type is unknown, then it is known but the queue is
    // empty.
    EXPECT_FALSE(manager.AbortEvent(kTagged, true));
    manager.AddListener(a.Delegate(), kTagged);
    EXPECT_FALSE(manager.AbortEvent(kTagged, false));
}

TEST_F(EventManagerTest, DestructionReleasesQueuedEventsUndelivered)
{
    std::weak_ptr<IEventData> watch;
    {
        // The block ends the manager while it still holds one event queued normally and one queued
        // through the thread-safe call. The weak pointer follows the first of them.
        EventManager m{"Short Mgr", false};
        m.AddListener(a.Delegate(), kTagged);
        IEventDataPtr event = Tagged(1);
        watch = event;
        m.QueueEvent(event);
        m.QueueEventThreadSafe(Tagged(2));
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, ThreadSafeQueueDeliversEveryEventOnceInOrder)
{
    constexpr ActorId kCount = 2000;
    manager.AddListener(a.Delegate(), kTagged);
    std::atomic<bool> done{false};
    std::thread producer(
        [&]
        {
            // The producer thread only queues. Listeners run inside Update on the test's own
            // thread, so the log needs no lock.
            for (ActorId i = 1; i <= kCount; ++i)
            {
                manager.QueueEventThreadSafe(Tagged(i));
            }
            // A type nobody subscribed to is dropped when Update takes it in.
            manager.QueueEventThreadSafe(std::make_shared<EvtData_Paint>());
            done = true;
        });
    // Updates run while the producer is still adding, so that taking events in and adding them
    // overlap.
    while (!done)
    {
        manager.Update();
    }
    producer.join();
    // The last events may have been added after the final Update of the loop had taken its share;
    // this call collects them once the producer has ended.
    manager.Update();
    ASSERT_EQ(log.size(), kCount);
    for (ActorId i = 1; i <= kCount; ++i)
    {
        // Tags start at 1 and log entries at 0, hence the shift. Checking each place finds lost,
        // repeated and swapped events alike.
        ASSERT_EQ(log[i - 1], "a" + std::to_string(i));
    }
    EXPECT_FALSE(manager.QueueEventThreadSafe(nullptr));
}

TEST_F(EventManagerTest, RealTimeEventsJoinBehindQueuedOnes)
{
    manager.AddListener(a.Delegate(), kTagged);
    // The events are added in two ways, but a single Update must deliver both, the normally queued
    // one first.
    manager.QueueEvent(Tagged(1));
    manager.QueueEventThreadSafe(Tagged(2));
    manager.Update();
    EXPECT_EQ(log, (Log{"a1", "a2"}));
}

// Changes made by listeners while a dispatch runs.

TEST_F(EventManagerTest, ListenerRemovingItselfDoesNotDisturbTheOthers)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    manager.AddListener(c.Delegate(), kTagged);
    // b leaves the list while it is being walked. If the entries behind it simply moved up, c
    // would be passed over in the first dispatch.
    b.action = [&](const IEventDataPtr&) { EXPECT_TRUE(manager.RemoveListener(b.Delegate(), kTagged)); };
    manager.TriggerEvent(Tagged(1));
    manager.TriggerEvent(Tagged(2));
    EXPECT_EQ(log, (Log{"a1", "b1", "c1", "a2", "c2"}));
}

TEST_F(EventManagerTest, ListenerRemovedBeforeItsTurnIsNotCalled)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    manager.AddListener(c.Delegate(), kTagged);
    // b is still ahead in the running dispatch when a removes it, so the removal has to take
    // effect at once and not only for the next event.
    a.action = [&](const IEventDataPtr&) { manager.RemoveListener(b.Delegate(), kTagged); };
    manager.TriggerEvent(Tagged(1));
    // Re-adding after the dispatch puts b at the end again.
    EXPECT_TRUE(manager.AddListener(b.Delegate(), kTagged));
    // Without this, a would remove b again during the second event and b2 would never be logged.
    a.action = nullptr;
    manager.TriggerEvent(Tagged(2));
    EXPECT_EQ(log, (Log{"a1", "c1", "a2", "c2", "b2"}));
}

TEST_F(EventManagerTest, ListenerAddedDuringDispatchIsFirstCalledByTheNextOne)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    a.action = [&](const IEventDataPtr&)
    {
        // c joins the very list being walked, yet the running dispatch ends with the listeners it
        // started with.
        manager.AddListener(c.Delegate(), kTagged);
        // Subscribing to a new type while its list is walked must not move the walked list.
        for (EventType t = 1; t < 200; ++t)
        {
            manager.AddListener(c.Delegate(), t);
        }
    };
    manager.TriggerEvent(Tagged(1));
    a.action = nullptr;
    manager.TriggerEvent(Tagged(2));
    EXPECT_EQ(log, (Log{"a1", "b1", "a2", "b2", "c2"}));
}

TEST_F(EventManagerTest, ReentrantTriggerOfTheSameTypeRunsNestedDispatch)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    manager.AddListener(c.Delegate(), kTagged);
    // Triggers only for tag 1, or the nested dispatch would start another one without end.
    a.action = [&](const IEventDataPtr& event)
    {
        if (TagOf(event) == 1)
        {
            EXPECT_TRUE(manager.TriggerEvent(Tagged(2)));
        }
    };
    // A removal inside the nested dispatch holds for the outer one as well.
    b.action = [&](const IEventDataPtr& event)
    {
        if (TagOf(event) == 2)
        {
            manager.RemoveListener(c.Delegate(), kTagged);
        }
    };
    manager.TriggerEvent(Tagged(1));
    // Event 1 reaches a, which triggers event 2 on the spot: a2, then b2, where b removes c. Back
    // in the outer dispatch b1 follows, and c is passed over there too.
    EXPECT_EQ(log, (Log{"a1", "a2", "b2", "b1"}));
    manager.TriggerEvent(Tagged(3));
    EXPECT_EQ(log, (Log{"a1", "a2", "b2", "b1", "a3", "b3"}));
}

TEST_F(EventManagerTest, ListenerDestroyingItsOwnObjectUnsubscribesSafely)
{
    auto self = std::make_unique<Subscriber>("s", log, manager);
    manager.AddListener(b.Delegate(), kTagged);
    // The reset destroys the subscriber, along with the std::function being run, from inside its
    // own call. The destructor unsubscribes in mid-dispatch, and b must still get its turn.
    self->action = [&](const IEventDataPtr&) { self.reset(); };
    EXPECT_TRUE(manager.TriggerEvent(Tagged(1)));
    EXPECT_EQ(self, nullptr);
    manager.TriggerEvent(Tagged(2));
    EXPECT_EQ(log, (Log{"s1", "b1", "b2"}));
}

TEST_F(EventManagerTest, ListenerDestroyingAnotherSubscriberBeforeItsTurn)
{
    manager.AddListener(a.Delegate(), kTagged);
    // Subscribed between a and c, so that it is destroyed after the dispatch has begun but before
    // its turn comes. Calling it then would reach a dead object.
    auto victim = std::make_unique<Subscriber>("v", log, manager);
    manager.AddListener(c.Delegate(), kTagged);
    a.action = [&](const IEventDataPtr&) { victim.reset(); };
    manager.TriggerEvent(Tagged(1));
    EXPECT_EQ(log, (Log{"a1", "c1"}));
}

TEST_F(EventManagerTest, ClearDuringDispatchStopsTheRest)
{
    manager.AddListener(a.Delegate(), kTagged);
    manager.AddListener(b.Delegate(), kTagged);
    // Clear takes subscriptions and waiting events together: b misses event 1, event 2 is never
    // delivered, and the type counts as unknown afterwards, so QueueEvent refuses it.
    a.action = [&](const IEventDataPtr&) { manager.Clear(); };
    manager.QueueEvent(Tagged(1));
    manager.QueueEvent(Tagged(2));
    manager.Update();
    EXPECT_EQ(log, (Log{"a1"}));
    EXPECT_FALSE(manager.TriggerEvent(Tagged(3)));
    EXPECT_FALSE(manager.QueueEvent(Tagged(4)));
}

TEST_F(EventManagerTest, ReentrantUpdateLosesAndRepeatsNothing)
{
    manager.AddListener(a.Delegate(), kTagged);
    a.action = [&](const IEventDataPtr& event)
    {
        if (TagOf(event) == 1)
        {
            manager.QueueEvent(Tagged(3));
            // While the outer Update is at event 1 with event 2 still to come, this inner one
            // delivers event 3 at once. The outer one then goes on with event 2, which gives a1,
            // a3, a2, and the last Update finds nothing.
            manager.Update();
        }
    };
    manager.QueueEvent(Tagged(1));
    manager.QueueEvent(Tagged(2));
    manager.Update();
    manager.Update();
    EXPECT_EQ(log, (Log{"a1", "a3", "a2"}));
}

// The global manager.

namespace
{
class GlobalEventManagerTest : public ::testing::Test
{
protected:
    // Stops the test at once if a global manager is still registered, since the results would then
    // depend on an earlier test.
    void SetUp() override { ASSERT_EQ(IEventManager::Get(), nullptr); }
    void TearDown() override
    {
        first.reset();
        second.reset();
        EXPECT_EQ(IEventManager::Get(), nullptr);
    }

    std::unique_ptr<EventManager> first;
    std::unique_ptr<EventManager> second;
};
} // namespace

TEST_F(GlobalEventManagerTest, ManagerMadeGlobalIsReachedAndForgottenWhenDestroyed)
{
    first = std::make_unique<EventManager>("Tessarine Event Mgr", true);
    EXPECT_EQ(IEventManager::Get(), first.get());
    EXPECT_EQ(first->GetName(), "Tessarine Event Mgr");
    // A manager created with false neither takes over the global place nor, when destroyed, clears
    // it.
    second = std::make_unique<EventManager>("Local", false);
    EXPECT_EQ(IEventManager::Get(), first.get());
    second.reset();
    EXPECT_EQ(IEventManager::Get(), first.get());
    first.reset();
    EXPECT_EQ(IEventManager::Get(), nullptr);
}

TEST_F(GlobalEventManagerTest, SecondGlobalManagerReplacesAndEmptiesTheFirst)
{
    Log log;
    Listener a{"a", log};
    first = std::make_unique<EventManager>("first", true);
    first->AddListener(a.Delegate(), kTagged);
    IEventDataPtr queued = Tagged(1);
    const std::weak_ptr<IEventData> watch = queued;
    first->QueueEvent(queued);
    // With the test's reference gone, the weak pointer expires as soon as the first manager lets
    // go of the event.
    queued.reset();

    // Taking over the global place strips the first manager of its queue and its subscriptions. It
    // still exists and can be called, but it refuses new events and delivers nothing.
    second = std::make_unique<EventManager>("second", true);
    EXPECT_EQ(IEventManager::Get(), second.get());
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(first->TriggerEvent(Tagged(2)));
    EXPECT_FALSE(first->QueueEvent(Tagged(3)));
    first->Update();
    EXPECT_TRUE(log.empty());

    // Destroying the replaced manager leaves the global one alone.
    first.reset();
    EXPECT_EQ(IEventManager::Get(), second.get());
}
