#pragma once

#include "events/EventData.h"

#include <string>

// The process-wide table of event creators and names per type id. It exists from the first use (a
// registration from a static initialiser is safe) until the process exits, and may be used from any thread.

// Returns a newly allocated default event of one type, with a fresh time stamp.
using EventCreator = IEventDataPtr (*)();

// Stores the creator and the name unless the type is registered already (then nothing changes). A null
// creator is not stored.
void RegisterEventType(EventType type, EventCreator creator, const std::string& name);

// Registers an event class by its kEventType, Create and StaticName.
template <class EventClass> void RegisterEventType()
{
    RegisterEventType(EventClass::kEventType, &EventClass::Create, EventClass::StaticName());
}

// Null when the type is not registered.
EventCreator FindEventCreator(EventType type);
// Empty when the type is not registered.
std::string FindEventTypeName(EventType type);
// A default event of the type from its creator; null when the type is not registered.
IEventDataPtr CreateRegisteredEvent(EventType type);
