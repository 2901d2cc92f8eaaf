#include "events/WindowEvents.h"

#include <ostream>

EvtData_Update_Tick::EvtData_Update_Tick(const GameTimerDelta& delta) : m_delta(delta) {}

EvtData_Window_Close::EvtData_Window_Close(int32_t flag, HWND hwnd) : m_flag(flag), m_hwnd(hwnd) {}

WindowSizeEventData::WindowSizeEventData(int32_t width, int32_t height, int32_t sizeState)
    : m_width(width), m_height(height), m_sizeState(sizeState)
{
}

EvtData_DPI_Scale::EvtData_DPI_Scale(float scale) : m_scale(scale) {}

EvtData_OS_Message::EvtData_OS_Message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam)
    : m_hwnd(hwnd), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

void EvtData_OS_Message::Serialize(std::ostream& out) const
{
    out << m_message << ' ';
}
