/*
 * Creates and owns the native window, pumps the thread's messages and turns window and input
 * notifications into events for the event manager. PumpMessage takes a message from the queue and
 * dispatches it to WindowProcedure, which finds this surface in the registry and calls the
 * matching On method. Those methods pass their data on as an event, and the size and mouse
 * handlers also keep state between calls. CreateWindowSurface is the way in: it creates the window
 * first and registers the surface only when that succeeds.
 */
#include "app/WindowSurface.h"

#include "app/WindowProcedure.h"
#include "app/WindowRegistry.h"
#include "events/EventTypeRegistry.h"
#include "events/IEventManager.h"
#include "events/InputEvents.h"
#include "events/WindowEvents.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <cstdint>

namespace
{
static_assert(sizeof(WNDCLASSEXW) == 80, "the class structure has Win32's 64-bit size");

// The class is registered by the first window and unregistered with it; a later window registers it again.
bool g_classRegistered = false;

// Without a global event manager the event is simply dropped, so messages may still arrive when
// none exists.
void Trigger(const IEventDataPtr& event)
{
    if (IEventManager* manager = IEventManager::Get())
        manager->TriggerEvent(event);
}

// Gives the left or top position that centres the window: a screen of 1920 and a window of 816
// give 552. A window larger than the screen, say 2000 on 1920, would give -40 and is placed at 0
// so that its title bar stays reachable.
int Centre(int screen, int window)
{
    const int64_t position = (static_cast<int64_t>(screen) - window) / 2;
    return position < 1 ? 0 : static_cast<int>(position);
}
} // namespace

WindowSurface::~WindowSurface()
{
    // The window must go before its class, because Windows refuses to unregister a class that
    // still has windows. For the same reason the flag is cleared only when unregistering succeeds;
    // while another window uses the class, it stays registered.
    if (hwnd != 0)
        DestroyWindow(hwnd);
    if (UnregisterClassW(windowClassName.c_str(), moduleInstance))
        g_classRegistered = false;
}

void WindowSurface::OnDpiChanged(float scale)
{
    Trigger(std::make_shared<EvtData_DPI_Scale>(scale));
}

void WindowSurface::OnClose(int32_t flag)
{
    Trigger(std::make_shared<EvtData_Window_Close>(flag, hwnd));
}

// The size is stored on every call, but an event is raised only when the window changes between
// restored, minimised and maximised, and at most one per call. Dragging a restored window from 800
// to 1000 wide therefore updates width alone, while maximising it sends one resize event.
void WindowSurface::OnSize(int32_t newWidth, int32_t newHeight, int32_t sizeState)
{
    width = newWidth;
    height = newHeight;
    if ((minimized || maximized) && sizeState == kSizeStateRestored)
    {
        minimized = false;
        maximized = false;
        Trigger(std::make_shared<EvtData_Resize_Window>(newWidth, newHeight, kSizeStateRestored));
    }
    if (!minimized && sizeState == kSizeStateMinimized)
    {
        minimized = true;
        maximized = false;
        Trigger(std::make_shared<EvtData_Resize_Window>(newWidth, newHeight, kSizeStateMinimized));
    }
    if (!maximized && sizeState == kSizeStateMaximized)
    {
        minimized = false;
        maximized = true;
        Trigger(std::make_shared<EvtData_Resize_Window>(newWidth, newHeight, kSizeStateMaximized));
    }
}

void WindowSurface::OnMinimizeWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState)
{
    Trigger(std::make_shared<EvtData_Minimize_Window>(newWidth, newHeight, sizeState));
}

void WindowSurface::OnMaximizeWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState)
{
    Trigger(std::make_shared<EvtData_Maximize_Window>(newWidth, newHeight, sizeState));
}

void WindowSurface::OnRestoreWindow(int32_t newWidth, int32_t newHeight, int32_t sizeState)
{
    Trigger(std::make_shared<EvtData_Restore_Window>(newWidth, newHeight, sizeState));
}

void WindowSurface::OnKeyPressed(const KeyEventArgs& args)
{
    Trigger(std::make_shared<EvtData_Key_Pressed_Event>(args));
}

void WindowSurface::OnKeyReleased(const KeyEventArgs& args)
{
    Trigger(std::make_shared<EvtData_Key_Released_Event>(args));
}

// The argument is a copy, so the relative motion can be filled in here: after a move to x 100, a
// move to x 130 reports 30. The last position must be updated after the subtraction, or the motion
// would be 0 each time.
void WindowSurface::OnMouseMotion(MouseMotionEventArgs args)
{
    args.relativeX = args.x - lastMouseX;
    args.relativeY = args.y - lastMouseY;
    lastMouseX = args.x;
    lastMouseY = args.y;
    Trigger(std::make_shared<EvtData_Mouse_Motion>(args));
}

void WindowSurface::OnMouseButtonPressed(const MouseButtonEventArgs& args)
{
    Trigger(std::make_shared<EvtData_Mouse_Button_Pressed>(args));
}

void WindowSurface::OnMouseButtonReleased(const MouseButtonEventArgs& args)
{
    Trigger(std::make_shared<EvtData_Mouse_Button_Released>(args));
}

void WindowSurface::OnMouseWheel(const MouseWheelEventArgs& args)
{
    Trigger(std::make_shared<EvtData_Mouse_Wheel>(args));
}

bool WindowSurface::Create(const WindowDescription& description)
{
    moduleInstance = description.moduleInstance;
    windowClassName = description.wideWindowClassName;
    title = description.wideTitle;
    width = description.width;
    height = description.height;
    fullScreen = description.options.FullScreen;

    // The class belongs to the process and is shared by its windows, so a second window skips
    // registration.
    if (!g_classRegistered)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXW);
        windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = moduleInstance;
        windowClass.hIcon = LoadIconW(moduleInstance, nullptr);
        windowClass.hIconSm = LoadIconW(moduleInstance, nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Win32 expects a system colour index plus one here, so that index 0 can be told from a
        // null brush.
        windowClass.hbrBackground = BrushFromColorIndex(COLOR_WINDOW + 1);
        windowClass.lpszClassName = windowClassName.c_str();
        g_classRegistered = RegisterClassExW(&windowClass) != 0;
    }

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    if (description.windowed)
    {
        // The options give the client size, whereas CreateWindowExW wants the outer size.
        // AdjustWindowRect moves the left and top edges below zero, so the size is a difference:
        // edges at -8 and 808 make 816 for a client width of 800.
        RECT rect{0, 0, width, height};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        const int windowWidth = rect.right - rect.left;
        const int windowHeight = rect.bottom - rect.top;
        hwnd = CreateWindowExW(0, windowClassName.c_str(), windowClassName.c_str(), WS_OVERLAPPEDWINDOW,
                               Centre(screenWidth, windowWidth), Centre(screenHeight, windowHeight),
                               windowWidth, windowHeight, 0, nullptr, moduleInstance, nullptr);
    }
    else
    {
        DEVMODEW mode{};
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = 32;
        // Only the members named in dmFields are taken into account; the refresh rate is not among
        // them and is left to the system.
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
        hwnd = CreateWindowExW(WS_EX_APPWINDOW, windowClassName.c_str(), windowClassName.c_str(),
                               WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height, 0, nullptr,
                               moduleInstance, nullptr);
    }
    // A full-screen window that could not be created is as fatal as a windowed one: without a
    // window there is nothing to render into.
    if (hwnd == 0)
    {
        MessageBoxW(0, L"Could not create the render window.", L"Error", MB_OK | MB_ICONERROR);
        return false;
    }

    // A window on a 120 DPI monitor gets 1.25; later changes are reported through OnDpiChanged.
    dpiScale = static_cast<float>(GetDpiForWindow(hwnd)) / 96.0f;
    RegisterEventTypes();
    return true;
}

void WindowSurface::RegisterEventTypes()
{
    RegisterEventType<EvtData_Window_Close>();
    RegisterEventType<EvtData_Paint>();
    RegisterEventType<EvtData_Resize_Window>();
    RegisterEventType<EvtData_Minimize_Window>();
    RegisterEventType<EvtData_Maximize_Window>();
    RegisterEventType<EvtData_Restore_Window>();
    RegisterEventType<EvtData_DPI_Scale>();
    RegisterEventType<EvtData_Key_Pressed_Event>();
    RegisterEventType<EvtData_Key_Released_Event>();
    RegisterEventType<EvtData_Mouse_Motion>();
    RegisterEventType<EvtData_Mouse_Button_Pressed>();
    RegisterEventType<EvtData_Mouse_Button_Released>();
    RegisterEventType<EvtData_Mouse_Wheel>();
    RegisterEventType<EvtData_OS_Message>();
}

void WindowSurface::OnOSMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Trigger(std::make_shared<EvtData_OS_Message>(window, message, wParam, lParam));
}

// False means either an empty queue or the quit message. The quit code tells them apart: it is
// cleared on each call and set only for WM_QUIT, so the caller must read it before pumping again.
bool WindowSurface::PumpMessage()
{
    quitCode.reset();
    MSG msg{};
    // No window filter: the quit message belongs to the thread, and a filtered peek never sees it.
    if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT)
    {
        quitCode = static_cast<int>(msg.wParam);
        return false;
    }
    // Translating comes first because it queues the WM_CHAR that the key-down handler looks for
    // during dispatch.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

std::shared_ptr<WindowSurface> CreateWindowSurface(const WindowDescription& description)
{
    auto surface = std::make_shared<WindowSurface>();
    if (!surface->Create(description))
        return nullptr;
    // The registry keeps only a weak reference, so the caller must hold the returned pointer;
    // dropping it destroys the window.
    RegisterWindowSurface(surface, surface->GetHwnd(), surface->GetTitle());
    return surface;
}
