#include "events/IEventManager.h"

#include <atomic>

namespace
{
// Read from any thread (producers of the real-time queue), written on the frame thread.
std::atomic<IEventManager*> g_eventManager{nullptr};
} // namespace

IEventManager::~IEventManager()
{
    IEventManager* self = this;
    g_eventManager.compare_exchange_strong(self, nullptr);
}

IEventManager* IEventManager::Get()
{
    return g_eventManager.load();
}

void IEventManager::MakeGlobal(IEventManager* manager)
{
    // The replaced manager belongs to its owner (the application holds its manager by an owning pointer),
    // so it is emptied here rather than deleted: deleting it would free it a second time when its owner
    // lets go of it.
    IEventManager* previous = g_eventManager.exchange(manager);
    if (previous != nullptr && previous != manager)
    {
        previous->Clear();
    }
}
