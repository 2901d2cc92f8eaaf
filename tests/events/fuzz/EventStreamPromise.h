#pragma once

// What reading an event's stream form promises on any input, checked after each fuzzed read and on
// each kept input the unit tests replay. A kept input is one byte that picks the event class, then
// the stream.

#include "events/ActorEvents.h"
#include "events/EventTypeRegistry.h"
#include "events/InputEvents.h"
#include "events/SceneEvents.h"
#include "events/WindowEvents.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// Every event class of the program, by the creator its registration uses.
inline constexpr std::array<EventCreator, 25> kStreamEventCreators = {
    &EvtData_New_Actor::Create,
    &EvtData_Destroy_Actor::Create,
    &EvtData_Request_New_Actor::Create,
    &EvtData_Request_Destroy_Actor::Create,
    &EvtData_Move_Actor::Create,
    &EvtData_Environment_Loaded::Create,
    &EvtData_New_Particle_Component::Create,
    &EvtData_Key_Pressed_Event::Create,
    &EvtData_Key_Released_Event::Create,
    &EvtData_Mouse_Motion::Create,
    &EvtData_Mouse_Button_Pressed::Create,
    &EvtData_Mouse_Button_Released::Create,
    &EvtData_Mouse_Wheel::Create,
    &EvtData_New_Scene_Component::Create,
    &EvtData_Modified_Scene_Component::Create,
    &EvtData_Destroy_Scene_Component::Create,
    &EvtData_Update_Tick::Create,
    &EvtData_Paint::Create,
    &EvtData_Window_Close::Create,
    &EvtData_Resize_Window::Create,
    &EvtData_Minimize_Window::Create,
    &EvtData_Maximize_Window::Create,
    &EvtData_Restore_Window::Create,
    &EvtData_DPI_Scale::Create,
    &EvtData_OS_Message::Create,
};

inline std::string StreamForm(const IEventData& event)
{
    std::ostringstream out;
    event.Serialize(out);
    return out.str();
}

// The promise a read broke, in words, or nullptr when it kept it: a read that fails leaves the event's
// payload as it was; one that succeeds gives an event whose own stream form reads back to the same event.
inline const char* BrokenStreamPromise(const uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return nullptr;
    }
    const IEventDataPtr event = kStreamEventCreators[data[0] % kStreamEventCreators.size()]();
    const std::string before = StreamForm(*event);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    event->Deserialize(in);
    const std::string after = StreamForm(*event);
    if (in.fail())
    {
        return after == before ? nullptr : "a failed read changed the event";
    }
    const IEventDataPtr again = event->Copy();
    std::istringstream back(after);
    again->Deserialize(back);
    if (back.fail())
    {
        return "the stream form of a read event does not read back";
    }
    if (StreamForm(*again) != after)
    {
        return "the stream form of a read event reads back as another event";
    }
    return nullptr;
}

// For the fuzzer: stops at the first broken promise, saying which.
inline void AbortOnBrokenStreamPromise(const uint8_t* data, std::size_t size)
{
    if (const char* broken = BrokenStreamPromise(data, size))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}
