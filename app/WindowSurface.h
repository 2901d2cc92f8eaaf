#pragma once

#include "app/WindowDescription.h"
#include "events/InputEvents.h"
#include "platform/win32/IWindow.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The program's one native window: it registers the window class, creates the window, pumps the
// messages of the main loop and turns the window's messages into events on the global event manager.
class WindowSurface : public IWindow
{
public:
    WindowSurface() = default;
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;
    // Destroys the window and unregisters the window class.
    virtual ~WindowSurface();

    virtual void OnDpiChanged(float scale);
    virtual void OnClose(int32_t flag);
    // Raises EvtData_Resize_Window only when the window moves into or out of the minimised or
    // maximised state; a restored window changing size raises nothing.
    virtual void OnSize(int32_t newWidth, int32_t newHeight, int32_t sizeState);
    virtual void OnMinimizeWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState);
    virtual void OnMaximizeWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState);
    virtual void OnRestoreWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState);
    virtual void OnKeyPressed(const KeyEventArgs& args);
    virtual void OnKeyReleased(const KeyEventArgs& args);
    // Fills the relative motion from the previous position of this window.
    virtual void OnMouseMotion(MouseMotionEventArgs args);
    virtual void OnMouseButtonPressed(const MouseButtonEventArgs& args);
    virtual void OnMouseButtonReleased(const MouseButtonEventArgs& args);
    virtual void OnMouseWheel(const MouseWheelEventArgs& args);
    // False (after an error box) when the window cannot be created.
    virtual bool Create(const WindowDescription& description);
    virtual void RegisterEventTypes();
    virtual void OnOSMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Takes the next message off the thread's queue (this window's messages and the thread's quit
    // message) and dispatches it. False when the queue is empty or the message was the quit message:
    // the main loop then ends.
    virtual bool PumpMessage();
    // The exit code of the quit message when the latest pump took it; empty otherwise.
    std::optional<int> GetQuitCode() const { return m_quitCode; }

    HWND GetHwnd() const override { return m_hwnd; }
    HINSTANCE GetModuleInstance() const { return m_moduleInstance; }
    const std::wstring& GetWindowClassName() const { return m_windowClassName; }
    const std::wstring& GetTitle() const { return m_title; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    float GetDpiScale() const { return m_dpiScale; }
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsMinimized() const { return m_minimized; }
    bool IsMaximized() const { return m_maximized; }

private:
    HWND m_hwnd = 0;
    HINSTANCE m_moduleInstance = nullptr;
    std::wstring m_windowClassName;
    std::wstring m_title;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_lastMouseX = 0;
    int32_t m_lastMouseY = 0;
    float m_dpiScale = 1.0f;
    bool m_fullScreen = false;
    bool m_minimized = false;
    bool m_maximized = false;
    std::optional<int> m_quitCode;
};

// Creates the window and registers the surface in the window registry under its handle and title;
// empty when the window could not be created.
std::shared_ptr<WindowSurface> CreateWindowSurface(const WindowDescription& description);
