#pragma once

#include "events/EventData.h"
#include "events/EventListenerDelegate.h"

// The event manager interface. Listeners subscribe to a type id; producers trigger an event (listeners run
// at once, on the producer's stack) or queue it (listeners run during the next Update).
class IEventManager
{
public:
    IEventManager() = default;
    IEventManager(const IEventManager&) = delete;
    IEventManager& operator=(const IEventManager&) = delete;
    // Stops being the global manager if it is the global one.
    virtual ~IEventManager();

    // False when an equal delegate is already subscribed to the type (or the delegate has no object).
    virtual bool AddListener(const EventListenerDelegate& delegate, EventType type) = 0;
    // Removes the first equal delegate; false when there is none.
    virtual bool RemoveListener(const EventListenerDelegate& delegate, EventType type) = 0;
    // Calls the type's listeners now, in subscription order; true when there was at least one.
    virtual bool TriggerEvent(const IEventDataPtr& event) = 0;
    // Queues the event for the next Update; false (and the event is dropped) when it is null or nobody ever
    // subscribed to its type.
    virtual bool QueueEvent(const IEventDataPtr& event) = 0;
    // Dispatches every event queued before the call, in queue order. Always true.
    virtual bool Update() = 0;
    // Removes the oldest queued event of the type, or all of them; true when one was removed.
    virtual bool AbortEvent(EventType type, bool allOfType = false) = 0;
    // The one operation that may be called from any thread: the event joins the queue at the start of the
    // next Update (and is dropped then when nobody subscribed to its type). False for a null event.
    virtual bool QueueEventThreadSafe(const IEventDataPtr& event) = 0;
    // Drops every listener and every queued event. A manager that another one replaces as the global
    // manager is emptied this way.
    virtual void Clear() = 0;

    // The global event manager; null before the application creates it and after it is destroyed.
    static IEventManager* Get();

protected:
    // Makes the manager global; the manager it replaces is emptied (Clear) but stays with its owner.
    static void MakeGlobal(IEventManager* manager);
};
