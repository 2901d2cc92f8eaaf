#pragma once

#include "events/EventData.h"

#include <cstdint>
#include <string>

// Keyboard and mouse events the window raises for input no view consumed. Their payloads are the argument
// records below, which the window fills from the message.

struct KeyEventArgs
{
    int32_t keyCode = 0;   // virtual key code
    int32_t character = 0; // one UTF-16 code unit, 0 when the key gives none
    int32_t pressed = 1;   // 1 pressed, 0 released
    bool control = false;
    bool shift = false;
    bool alt = false;
};

struct MouseMotionEventArgs
{
    bool left = false;
    bool middle = false;
    bool right = false;
    bool control = false;
    bool shift = false;
    int32_t x = 0; // client pixels
    int32_t y = 0;
    int32_t relativeX = 0; // change since the previous motion event of the same window
    int32_t relativeY = 0;
};

// Values of MouseButtonEventArgs::button.
constexpr int32_t MOUSE_BUTTON_OTHER = 0;
constexpr int32_t MOUSE_BUTTON_LEFT = 1;
constexpr int32_t MOUSE_BUTTON_RIGHT = 2;
constexpr int32_t MOUSE_BUTTON_MIDDLE = 3;

struct MouseButtonEventArgs
{
    int32_t button = MOUSE_BUTTON_OTHER;
    int32_t pressed = 1; // 1 pressed, 0 released
    // State of the buttons and keys at the time of the message.
    bool left = false;
    bool middle = false;
    bool right = false;
    bool control = false;
    bool shift = false;
    int32_t x = 0;
    int32_t y = 0;
};

struct MouseWheelEventArgs
{
    float wheelDelta = 0.0f; // in notches: raw wheel delta ÷ 120
    bool left = false;
    bool middle = false;
    bool right = false;
    bool control = false;
    bool shift = false;
    int32_t x = 0;
    int32_t y = 0;
};

class EvtData_Key_Pressed_Event : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x57DBE096;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Key_Pressed_Event(const KeyEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const KeyEventArgs& GetArgs() const { return m_args; }

private:
    KeyEventArgs m_args;
};

class EvtData_Key_Released_Event : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x200335AF;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Key_Released_Event(const KeyEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const KeyEventArgs& GetArgs() const { return m_args; }

private:
    KeyEventArgs m_args;
};

class EvtData_Mouse_Motion : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xF612A105;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Mouse_Motion(const MouseMotionEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const MouseMotionEventArgs& GetArgs() const { return m_args; }

private:
    MouseMotionEventArgs m_args;
};

class EvtData_Mouse_Button_Pressed : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x69466EDF;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Mouse_Button_Pressed(const MouseButtonEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const MouseButtonEventArgs& GetArgs() const { return m_args; }

private:
    MouseButtonEventArgs m_args;
};

class EvtData_Mouse_Button_Released : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x90E19BFD;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Mouse_Button_Released(const MouseButtonEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const MouseButtonEventArgs& GetArgs() const { return m_args; }

private:
    MouseButtonEventArgs m_args;
};

class EvtData_Mouse_Wheel : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xC368F0FD;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Mouse_Wheel(const MouseWheelEventArgs& args = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const MouseWheelEventArgs& GetArgs() const { return m_args; }

private:
    MouseWheelEventArgs m_args;
};
