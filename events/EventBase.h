#pragma once

#include "events/EventData.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

// An event class's name text as a template argument, so that the class states its id and its name once,
// side by side.
template <std::size_t N> struct EventName
{
    constexpr EventName(const char (&text)[N]) { std::copy_n(text, N, value); }

    char value[N];
};

// The members every event class has in common: its type id, its one name text, the registry creator and
// Copy. Base is the class the payload lives in; BaseEventData when Derived holds its own fields. Base's
// constructors are the event's, unless Derived declares its own.
//
// Derived (or Base) returns from Payload() the constructor arguments that rebuild its payload. Copy passes
// them to Derived's constructor, so the copy is a new event with its own time stamp.
template <class Derived, EventType Type, EventName Name, class Base = BaseEventData>
class EventBase : public Base
{
public:
    static constexpr EventType kEventType = Type;

    static const std::string& StaticName()
    {
        static const std::string name(Name.value);
        return name;
    }

    // The registry's creator: a default event of the class.
    static IEventDataPtr Create() { return std::make_shared<Derived>(); }

    using Base::Base;

    EventType GetEventType() const override { return kEventType; }
    const std::string& GetName() const override { return StaticName(); }

    IEventDataPtr Copy() const override
    {
        return std::apply([](auto&&... fields)
                          { return std::make_shared<Derived>(std::forward<decltype(fields)>(fields)...); },
                          static_cast<const Derived&>(*this).Payload());
    }
};

// The payload of an event that carries one argument record.
template <class Args> class ArgsEventData : public BaseEventData
{
public:
    explicit ArgsEventData(const Args& args = {}) : args(args) {}

    const Args& GetArgs() const { return args; }

protected:
    std::tuple<Args> Payload() const { return {args}; }

private:
    Args args;
};
