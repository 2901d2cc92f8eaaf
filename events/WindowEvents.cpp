#include "events/WindowEvents.h"

#include <ostream>

// EvtData_Update_Tick

const std::string& EvtData_Update_Tick::StaticName()
{
    static const std::string name = "EvtData_Update_Tick";
    return name;
}

IEventDataPtr EvtData_Update_Tick::Create()
{
    return std::make_shared<EvtData_Update_Tick>();
}

EvtData_Update_Tick::EvtData_Update_Tick(const GameTimerDelta& delta) : m_delta(delta) {}

IEventDataPtr EvtData_Update_Tick::Copy() const
{
    return std::make_shared<EvtData_Update_Tick>(m_delta);
}

// EvtData_Paint

const std::string& EvtData_Paint::StaticName()
{
    static const std::string name = "EvtData_Paint";
    return name;
}

IEventDataPtr EvtData_Paint::Create()
{
    return std::make_shared<EvtData_Paint>();
}

IEventDataPtr EvtData_Paint::Copy() const
{
    return std::make_shared<EvtData_Paint>();
}

// EvtData_Window_Close

const std::string& EvtData_Window_Close::StaticName()
{
    static const std::string name = "EvtData_Window_Close";
    return name;
}

IEventDataPtr EvtData_Window_Close::Create()
{
    return std::make_shared<EvtData_Window_Close>();
}

EvtData_Window_Close::EvtData_Window_Close(int32_t flag, HWND hwnd) : m_flag(flag), m_hwnd(hwnd) {}

IEventDataPtr EvtData_Window_Close::Copy() const
{
    return std::make_shared<EvtData_Window_Close>(m_flag, m_hwnd);
}

WindowSizeEventData::WindowSizeEventData(int32_t width, int32_t height, int32_t sizeState)
    : m_width(width), m_height(height), m_sizeState(sizeState)
{
}

// EvtData_Resize_Window

const std::string& EvtData_Resize_Window::StaticName()
{
    static const std::string name = "EvtData_Resize_Window";
    return name;
}

IEventDataPtr EvtData_Resize_Window::Create()
{
    return std::make_shared<EvtData_Resize_Window>();
}

EvtData_Resize_Window::EvtData_Resize_Window(int32_t width, int32_t height, int32_t sizeState)
    : WindowSizeEventData(width, height, sizeState)
{
}

IEventDataPtr EvtData_Resize_Window::Copy() const
{
    return std::make_shared<EvtData_Resize_Window>(GetWidth(), GetHeight(), GetSizeState());
}

// EvtData_Minimize_Window

const std::string& EvtData_Minimize_Window::StaticName()
{
    static const std::string name = "EvtData_Minimize_Window";
    return name;
}

IEventDataPtr EvtData_Minimize_Window::Create()
{
    return std::make_shared<EvtData_Minimize_Window>();
}

EvtData_Minimize_Window::EvtData_Minimize_Window(int32_t width, int32_t height, int32_t sizeState)
    : WindowSizeEventData(width, height, sizeState)
{
}

IEventDataPtr EvtData_Minimize_Window::Copy() const
{
    return std::make_shared<EvtData_Minimize_Window>(GetWidth(), GetHeight(), GetSizeState());
}

// EvtData_Maximize_Window

const std::string& EvtData_Maximize_Window::StaticName()
{
    static const std::string name = "EvtData_Maximize_Window";
    return name;
}

IEventDataPtr EvtData_Maximize_Window::Create()
{
    return std::make_shared<EvtData_Maximize_Window>();
}

EvtData_Maximize_Window::EvtData_Maximize_Window(int32_t width, int32_t height, int32_t sizeState)
    : WindowSizeEventData(width, height, sizeState)
{
}

IEventDataPtr EvtData_Maximize_Window::Copy() const
{
    return std::make_shared<EvtData_Maximize_Window>(GetWidth(), GetHeight(), GetSizeState());
}

// EvtData_Restore_Window

const std::string& EvtData_Restore_Window::StaticName()
{
    static const std::string name = "EvtData_Restore_Window";
    return name;
}

IEventDataPtr EvtData_Restore_Window::Create()
{
    return std::make_shared<EvtData_Restore_Window>();
}

EvtData_Restore_Window::EvtData_Restore_Window(int32_t width, int32_t height, int32_t sizeState)
    : WindowSizeEventData(width, height, sizeState)
{
}

IEventDataPtr EvtData_Restore_Window::Copy() const
{
    return std::make_shared<EvtData_Restore_Window>(GetWidth(), GetHeight(), GetSizeState());
}

// EvtData_DPI_Scale

const std::string& EvtData_DPI_Scale::StaticName()
{
    static const std::string name = "EvtData_DPI_Scale";
    return name;
}

IEventDataPtr EvtData_DPI_Scale::Create()
{
    return std::make_shared<EvtData_DPI_Scale>();
}

EvtData_DPI_Scale::EvtData_DPI_Scale(float scale) : m_scale(scale) {}

IEventDataPtr EvtData_DPI_Scale::Copy() const
{
    return std::make_shared<EvtData_DPI_Scale>(m_scale);
}

// EvtData_OS_Message

const std::string& EvtData_OS_Message::StaticName()
{
    static const std::string name = "EvtData_OS_Message";
    return name;
}

IEventDataPtr EvtData_OS_Message::Create()
{
    return std::make_shared<EvtData_OS_Message>();
}

EvtData_OS_Message::EvtData_OS_Message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam)
    : m_hwnd(hwnd), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

IEventDataPtr EvtData_OS_Message::Copy() const
{
    return std::make_shared<EvtData_OS_Message>(m_hwnd, m_message, m_wParam, m_lParam);
}

void EvtData_OS_Message::Serialize(std::ostream& out) const
{
    out << m_message << ' ';
}
