/*
 * Implements event objects with a mutex and a condition variable each. Creating one stores it in a
 * process-wide table and returns its key; setting, resetting and waiting look the key up there and
 * fail if it is absent. The table's lock is released before an event's own lock is taken, so a
 * long wait does not hold up work on other events.
 */
#include "platform/win32/Synch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{

struct Event
{
    std::mutex mutex;
    std::condition_variable signalled;
    bool isSet = false;
    bool manualReset = false;
};

class EventTable
{
public:
    HANDLE Add(bool manualReset, bool initialState)
    {
        auto event = std::make_shared<Event>();
        event->manualReset = manualReset;
        event->isSet = initialState;
        const std::lock_guard lock(mutex);
        // Handles count up from a non-zero base and are never reused, so a closed handle stays invalid.
        const HANDLE handle = reinterpret_cast<HANDLE>(nextHandle);
        nextHandle += 4;
        events.emplace(handle, std::move(event));
        return handle;
    }

    // Hands out shared ownership, so an event closed during a wait lives on until that wait
    // returns.
    std::shared_ptr<Event> Find(HANDLE handle)
    {
        const std::lock_guard lock(mutex);
        const auto it = events.find(handle);
        return it == events.end() ? nullptr : it->second;
    }

    bool Remove(HANDLE handle)
    {
        const std::lock_guard lock(mutex);
        return events.erase(handle) == 1;
    }

private:
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<Event>> events;
    std::uintptr_t nextHandle = 0x1000;
};

EventTable& Events()
{
    static EventTable table;
    return table;
}

} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    return Events().Add(manualReset != FALSE, initialState != FALSE);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, const char*)
{
    return Events().Add(manualReset != FALSE, initialState != FALSE);
}

BOOL SetEvent(HANDLE handle)
{
    const auto event = Events().Find(handle);
    if (!event)
    {
        return FALSE;
    }
    {
        const std::lock_guard lock(event->mutex);
        event->isSet = true;
    }
    // Wakes all waiters even for an auto-reset event: the first to regain the lock clears isSet,
    // and the rest find it false and wait on.
    event->signalled.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    const auto event = Events().Find(handle);
    if (!event)
    {
        return FALSE;
    }
    const std::lock_guard lock(event->mutex);
    event->isSet = false;
    return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL)
{
    const auto event = Events().Find(handle);
    if (!event)
    {
        return WAIT_FAILED;
    }
    std::unique_lock lock(event->mutex);
    const auto isSet = [&event] { return event->isSet; };
    // INFINITE needs its own branch: as a count, 0xFFFFFFFF milliseconds would expire after about
    // 49.7 days.
    if (milliseconds == INFINITE)
    {
        event->signalled.wait(lock, isSet);
    }
    else if (!event->signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
    {
        return WAIT_TIMEOUT;
    }
    // Still under the event's lock, so one SetEvent releases one waiter.
    if (!event->manualReset)
    {
        event->isSet = false;
    }
    return WAIT_OBJECT_0;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

BOOL CloseHandle(HANDLE handle)
{
    return Events().Remove(handle) ? TRUE : FALSE;
}
