#pragma once

#include "events/EventData.h"
#include "events/GameTimerDelta.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>

// The application's frame events and the window's notifications.

class EvtData_Update_Tick : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xF0F5D183;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Update_Tick(const GameTimerDelta& delta = {});

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    const GameTimerDelta& GetDelta() const { return m_delta; }

private:
    GameTimerDelta m_delta;
};

class EvtData_Paint : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xE5DB9F0E;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Window_Close : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x81ACB28C;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    // flag is 1 when the close message raised the event.
    explicit EvtData_Window_Close(int32_t flag = 1, HWND hwnd = 0);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    int32_t GetFlag() const { return m_flag; }
    HWND GetHwnd() const { return m_hwnd; }

private:
    int32_t m_flag;
    HWND m_hwnd;
};

// Size states of the window-size events.
constexpr int32_t SIZE_STATE_RESTORED = 0;
constexpr int32_t SIZE_STATE_MINIMIZED = 1;
constexpr int32_t SIZE_STATE_MAXIMIZED = 2;

// The payload of the four window-size events: the client size in pixels and the size state.
class WindowSizeEventData : public BaseEventData
{
public:
    WindowSizeEventData(int32_t width, int32_t height, int32_t sizeState);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetSizeState() const { return m_sizeState; }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_sizeState;
};

class EvtData_Resize_Window : public WindowSizeEventData
{
public:
    static constexpr EventType sk_EventType = 0x9316B852;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Resize_Window(int32_t width = 1, int32_t height = 1,
                                   int32_t sizeState = SIZE_STATE_RESTORED);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Minimize_Window : public WindowSizeEventData
{
public:
    static constexpr EventType sk_EventType = 0x7B75BE06;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Minimize_Window(int32_t width = 1, int32_t height = 1,
                                     int32_t sizeState = SIZE_STATE_RESTORED);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Maximize_Window : public WindowSizeEventData
{
public:
    static constexpr EventType sk_EventType = 0xE811911B;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Maximize_Window(int32_t width = 1, int32_t height = 1,
                                     int32_t sizeState = SIZE_STATE_RESTORED);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_Restore_Window : public WindowSizeEventData
{
public:
    static constexpr EventType sk_EventType = 0x0A6229AA;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_Restore_Window(int32_t width = 1, int32_t height = 1,
                                    int32_t sizeState = SIZE_STATE_RESTORED);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
};

class EvtData_DPI_Scale : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0x46E618C7;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    // Dots per inch ÷ 96.
    explicit EvtData_DPI_Scale(float scale = 1.0f);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;

    float GetScale() const { return m_scale; }

private:
    float m_scale;
};

class EvtData_OS_Message : public BaseEventData
{
public:
    static constexpr EventType sk_EventType = 0xD158C6EE;
    static const std::string& StaticName();
    static IEventDataPtr Create();

    explicit EvtData_OS_Message(HWND hwnd = 0, uint32_t message = 0, WPARAM wParam = 0, LPARAM lParam = 0);

    EventType GetEventType() const override { return sk_EventType; }
    const std::string& GetName() const override { return StaticName(); }
    IEventDataPtr Copy() const override;
    // "<message number> "; reading takes nothing back.
    void Serialize(std::ostream& out) const override;

    HWND GetHwnd() const { return m_hwnd; }
    uint32_t GetMessageNumber() const { return m_message; }
    WPARAM GetWParam() const { return m_wParam; }
    LPARAM GetLParam() const { return m_lParam; }

private:
    HWND m_hwnd;
    uint32_t m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};
