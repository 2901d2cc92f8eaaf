/*
 * Stores the constructor arguments of the frame and window events unchanged, and writes the text
 * form of the OS message event.
 */
#include "events/WindowEvents.h"

#include <ostream>

EvtData_Update_Tick::EvtData_Update_Tick(const GameTimerDelta& delta) : delta(delta) {}

EvtData_Window_Close::EvtData_Window_Close(int32_t flag, HWND hwnd) : flag(flag), hwnd(hwnd) {}

WindowSizeEventData::WindowSizeEventData(int32_t width, int32_t height, int32_t sizeState)
    : width(width), height(height), sizeState(sizeState)
{
}

EvtData_DPI_Scale::EvtData_DPI_Scale(float scale) : scale(scale) {}

EvtData_OS_Message::EvtData_OS_Message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam)
    : hwnd(hwnd), message(message), wParam(wParam), lParam(lParam)
{
}

void EvtData_OS_Message::Serialize(std::ostream& out) const
{
    // The space ends the number, so whatever is streamed next does not run into its digits.
    out << message << ' ';
}
