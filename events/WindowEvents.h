/*
 * Defines the events for frame ticks, painting and window changes, each with a fixed numeric id
 * and a name given to EventBase. Any data goes in through the constructor, is read through
 * getters, and is gathered by Payload as a tuple of copies in constructor order. The four size
 * events share one payload class, while the others that carry data hold their own fields.
 */
#pragma once

#include "events/EventBase.h"
#include "events/GameTimerDelta.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <tuple>

// The application's frame events and the window's notifications.

class EvtData_Update_Tick : public EventBase<EvtData_Update_Tick, 0xF0F5D183, "EvtData_Update_Tick">
{
public:
    explicit EvtData_Update_Tick(const GameTimerDelta& delta = {});

    const GameTimerDelta& GetDelta() const { return delta; }

private:
    // Payload is private, so the base template needs friendship to reach it.
    friend EventBase;
    auto Payload() const { return std::tuple(delta); }

    GameTimerDelta delta;
};

class EvtData_Paint : public EventBase<EvtData_Paint, 0xE5DB9F0E, "EvtData_Paint">
{
    friend EventBase;
    // No payload: a copy is a default event.
    std::tuple<> Payload() const { return {}; }
};

class EvtData_Window_Close : public EventBase<EvtData_Window_Close, 0x81ACB28C, "EvtData_Window_Close">
{
public:
    // flag is 1 when the close message raised the event.
    explicit EvtData_Window_Close(int32_t flag = 1, HWND hwnd = 0);

    int32_t GetFlag() const { return flag; }
    HWND GetHwnd() const { return hwnd; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(flag, hwnd); }

    int32_t flag;
    HWND hwnd;
};

// Size states of the window-size events.
constexpr int32_t kSizeStateRestored = 0;
// This and the maximized value equal Win32's SIZE_MINIMIZED and SIZE_MAXIMIZED, the codes WM_SIZE
// carries in wParam.
constexpr int32_t kSizeStateMinimized = 1;
constexpr int32_t kSizeStateMaximized = 2;

// The payload of the four window-size events: the client size in pixels and the size state. Its
// constructor is theirs.
class WindowSizeEventData : public BaseEventData
{
public:
    // The 1 by 1 default keeps a default-made event from reporting an empty client area.
    explicit WindowSizeEventData(int32_t width = 1, int32_t height = 1,
                                 int32_t sizeState = kSizeStateRestored);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetSizeState() const { return sizeState; }

protected:
    // Protected rather than private, so that classes built on this payload can reach it without a
    // friend declaration.
    auto Payload() const { return std::tuple(width, height, sizeState); }

private:
    int32_t width;
    int32_t height;
    int32_t sizeState;
};

// The four size events differ only in id and name. The class does not fix the size state, so a
// listener that needs it reads GetSizeState.
class EvtData_Resize_Window
    : public EventBase<EvtData_Resize_Window, 0x9316B852, "EvtData_Resize_Window", WindowSizeEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_Minimize_Window
    : public EventBase<EvtData_Minimize_Window, 0x7B75BE06, "EvtData_Minimize_Window", WindowSizeEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_Maximize_Window
    : public EventBase<EvtData_Maximize_Window, 0xE811911B, "EvtData_Maximize_Window", WindowSizeEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_Restore_Window
    : public EventBase<EvtData_Restore_Window, 0x0A6229AA, "EvtData_Restore_Window", WindowSizeEventData>
{
public:
    using EventBase::EventBase;
};

class EvtData_DPI_Scale : public EventBase<EvtData_DPI_Scale, 0x46E618C7, "EvtData_DPI_Scale">
{
public:
    // Dots per inch ÷ 96.
    explicit EvtData_DPI_Scale(float scale = 1.0f);

    // 96 dots per inch gives 1.0 and 144 gives 1.5.
    float GetScale() const { return scale; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(scale); }

    float scale;
};

class EvtData_OS_Message : public EventBase<EvtData_OS_Message, 0xD158C6EE, "EvtData_OS_Message">
{
public:
    explicit EvtData_OS_Message(HWND hwnd = 0, uint32_t message = 0, WPARAM wParam = 0, LPARAM lParam = 0);

    // "<message number> "; reading takes nothing back.
    void Serialize(std::ostream& out) const override;

    HWND GetHwnd() const { return hwnd; }
    uint32_t GetMessageNumber() const { return message; }
    WPARAM GetWParam() const { return wParam; }
    LPARAM GetLParam() const { return lParam; }

private:
    friend EventBase;
    // Carries all four values, unlike Serialize, which writes the message number alone: the window
    // handle and both parameters do not survive the text form.
    auto Payload() const { return std::tuple(hwnd, message, wParam, lParam); }

    HWND hwnd;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};
