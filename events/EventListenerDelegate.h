#pragma once

#include "events/EventData.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <utility>

// A listener: an object and one of its member functions taking the event. Two delegates are equal when
// they name the same object and the same member function, which is what lets a subscriber remove exactly
// the delegate it added by building it again.
class EventListenerDelegate
{
public:
    template <class T, class C>
    requires std::derived_from<T, C> EventListenerDelegate(T* target, void (C::*handler)(IEventDataPtr))
        : object(static_cast<C*>(target)), methodType(&typeid(handler)), invoke(&Invoke<C>)
    {
        // Member function pointers have no common type across classes; their bytes, together with the
        // pointer's type, identify the function.
        static_assert(sizeof(handler) <= sizeof(MethodBytes));
        std::memcpy(method.data(), &handler, sizeof(handler));
    }

    void operator()(IEventDataPtr event) const { invoke(object, method, std::move(event)); }

    // False for a delegate built on a null object; such a delegate is never added to a manager.
    bool IsBound() const { return object != nullptr; }

    friend bool operator==(const EventListenerDelegate& a, const EventListenerDelegate& b)
    {
        return a.object == b.object && *a.methodType == *b.methodType && a.method == b.method;
    }

private:
    using MethodBytes = std::array<std::byte, 2 * sizeof(void*)>;
    using InvokeFunction = void (*)(void* object, const MethodBytes& method, IEventDataPtr event);

    template <class C> static void Invoke(void* target, const MethodBytes& bytes, IEventDataPtr event)
    {
        void (C::*handler)(IEventDataPtr);
        std::memcpy(&handler, bytes.data(), sizeof(handler));
        (static_cast<C*>(target)->*handler)(std::move(event));
    }

    void* object;
    MethodBytes method{};
    const std::type_info* methodType;
    InvokeFunction invoke;
};

// MakeDelegate(this, &MyView::OnResize)
template <class T, class C>
requires std::derived_from<T, C> EventListenerDelegate MakeDelegate(T* object,
                                                                    void (C::*method)(IEventDataPtr))
{
    return EventListenerDelegate(object, method);
}
