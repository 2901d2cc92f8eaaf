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
    std::optional<int> GetQuitCode() const { return quitCode; }

    HWND GetHwnd() const override { return hwnd; }
    HINSTANCE GetModuleInstance() const { return moduleInstance; }
    const std::wstring& GetWindowClassName() const { return windowClassName; }
    const std::wstring& GetTitle() const { return title; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    float GetDpiScale() const { return dpiScale; }
    bool IsFullScreen() const { return fullScreen; }
    bool IsMinimized() const { return minimized; }
    bool IsMaximized() const { return maximized; }

private:
    HWND hwnd = 0;
    HINSTANCE moduleInstance = nullptr;
    std::wstring windowClassName;
    std::wstring title;
    int32_t width = 1;
    int32_t height = 1;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    float dpiScale = 1.0f;
    bool fullScreen = false;
    bool minimized = false;
    bool maximized = false;
    std::optional<int> quitCode;
};

// Creates the window and registers the surface in the window registry under its handle and title;
// empty when the window could not be created.
std::shared_ptr<WindowSurface> CreateWindowSurface(const WindowDescription& description);
