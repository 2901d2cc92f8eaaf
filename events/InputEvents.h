#pragma once

#include "events/EventBase.h"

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
constexpr int32_t kMouseButtonOther = 0;
constexpr int32_t kMouseButtonLeft = 1;
constexpr int32_t kMouseButtonRight = 2;
constexpr int32_t kMouseButtonMiddle = 3;

struct MouseButtonEventArgs
{
    int32_t button = kMouseButtonOther;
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

class EvtData_Key_Pressed_Event : public EventBase<EvtData_Key_Pressed_Event, 0x57DBE096,
                                                   "EvtData_Key_Pressed_Event", ArgsEventData<KeyEventArgs>>
{
public:
    using EventBase::EventBase;
};

class EvtData_Key_Released_Event : public EventBase<EvtData_Key_Released_Event, 0x200335AF,
                                                    "EvtData_Key_Released_Event", ArgsEventData<KeyEventArgs>>
{
public:
    using EventBase::EventBase;
};

class EvtData_Mouse_Motion : public EventBase<EvtData_Mouse_Motion, 0xF612A105, "EvtData_Mouse_Motion",
                                              ArgsEventData<MouseMotionEventArgs>>
{
public:
    using EventBase::EventBase;
};

class EvtData_Mouse_Button_Pressed
    : public EventBase<EvtData_Mouse_Button_Pressed, 0x69466EDF, "EvtData_Mouse_Button_Pressed",
                       ArgsEventData<MouseButtonEventArgs>>
{
public:
    using EventBase::EventBase;
};

class EvtData_Mouse_Button_Released
    : public EventBase<EvtData_Mouse_Button_Released, 0x90E19BFD, "EvtData_Mouse_Button_Released",
                       ArgsEventData<MouseButtonEventArgs>>
{
public:
    using EventBase::EventBase;
};

class EvtData_Mouse_Wheel : public EventBase<EvtData_Mouse_Wheel, 0xC368F0FD, "EvtData_Mouse_Wheel",
                                             ArgsEventData<MouseWheelEventArgs>>
{
public:
    using EventBase::EventBase;
};
