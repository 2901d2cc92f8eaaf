#include "events/InputEvents.h"

// EvtData_Key_Pressed_Event

const std::string& EvtData_Key_Pressed_Event::StaticName()
{
    static const std::string name = "EvtData_Key_Pressed_Event";
    return name;
}

IEventDataPtr EvtData_Key_Pressed_Event::Create()
{
    return std::make_shared<EvtData_Key_Pressed_Event>();
}

EvtData_Key_Pressed_Event::EvtData_Key_Pressed_Event(const KeyEventArgs& args) : m_args(args) {}

IEventDataPtr EvtData_Key_Pressed_Event::Copy() const
{
    return std::make_shared<EvtData_Key_Pressed_Event>(m_args);
}

// EvtData_Key_Released_Event

const std::string& EvtData_Key_Released_Event::StaticName()
{
    static const std::string name = "EvtData_Key_Released_Event";
    return name;
}

IEventDataPtr EvtData_Key_Released_Event::Create()
{
    return std::make_shared<EvtData_Key_Released_Event>();
}

EvtData_Key_Released_Event::EvtData_Key_Released_Event(const KeyEventArgs& args) : m_args(args) {}

IEventDataPtr EvtData_Key_Released_Event::Copy() const
{
    return std::make_shared<EvtData_Key_Released_Event>(m_args);
}

// EvtData_Mouse_Motion

const std::string& EvtData_Mouse_Motion::StaticName()
{
    static const std::string name = "EvtData_Mouse_Motion";
    return name;
}

IEventDataPtr EvtData_Mouse_Motion::Create()
{
    return std::make_shared<EvtData_Mouse_Motion>();
}

EvtData_Mouse_Motion::EvtData_Mouse_Motion(const MouseMotionEventArgs& args) : m_args(args) {}

IEventDataPtr EvtData_Mouse_Motion::Copy() const
{
    return std::make_shared<EvtData_Mouse_Motion>(m_args);
}

// EvtData_Mouse_Button_Pressed

const std::string& EvtData_Mouse_Button_Pressed::StaticName()
{
    static const std::string name = "EvtData_Mouse_Button_Pressed";
    return name;
}

IEventDataPtr EvtData_Mouse_Button_Pressed::Create()
{
    return std::make_shared<EvtData_Mouse_Button_Pressed>();
}

EvtData_Mouse_Button_Pressed::EvtData_Mouse_Button_Pressed(const MouseButtonEventArgs& args) : m_args(args) {}

IEventDataPtr EvtData_Mouse_Button_Pressed::Copy() const
{
    return std::make_shared<EvtData_Mouse_Button_Pressed>(m_args);
}

// EvtData_Mouse_Button_Released

const std::string& EvtData_Mouse_Button_Released::StaticName()
{
    static const std::string name = "EvtData_Mouse_Button_Released";
    return name;
}

IEventDataPtr EvtData_Mouse_Button_Released::Create()
{
    return std::make_shared<EvtData_Mouse_Button_Released>();
}

EvtData_Mouse_Button_Released::EvtData_Mouse_Button_Released(const MouseButtonEventArgs& args) : m_args(args)
{
}

IEventDataPtr EvtData_Mouse_Button_Released::Copy() const
{
    return std::make_shared<EvtData_Mouse_Button_Released>(m_args);
}

// EvtData_Mouse_Wheel

const std::string& EvtData_Mouse_Wheel::StaticName()
{
    static const std::string name = "EvtData_Mouse_Wheel";
    return name;
}

IEventDataPtr EvtData_Mouse_Wheel::Create()
{
    return std::make_shared<EvtData_Mouse_Wheel>();
}

EvtData_Mouse_Wheel::EvtData_Mouse_Wheel(const MouseWheelEventArgs& args) : m_args(args) {}

IEventDataPtr EvtData_Mouse_Wheel::Copy() const
{
    return std::make_shared<EvtData_Mouse_Wheel>(m_args);
}
