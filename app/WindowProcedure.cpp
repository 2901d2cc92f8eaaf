/*
 * Turns Win32 messages into calls on the WindowSurface registered for the window. A message is
 * first announced as an OS message event, then, if it is input, offered to the installed view
 * function, and last handled through the dispatch table or by the default procedure. The handlers
 * unpack wParam and lParam into event arguments, and the surface raises the matching event.
 * Removing a window from the registry cuts it off from this path, which is how destruction and the
 * Escape key stop its frames.
 */
#include "app/WindowProcedure.h"

#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <iterator>

namespace
{
// Empty until SetViewMessageOffer installs a function; while it is empty, input goes straight to
// the dispatch table.
ViewMessageOffer g_viewOffer;

using MessageHandler = LRESULT (*)(WindowSurface& surface, HWND window, WPARAM wParam, LPARAM lParam);

struct DispatchEntry
{
    UINT message;
    MessageHandler handler;
};

bool IsDown(int virtualKey)
{
    // The high bit tells whether the key is down at this moment, independent of which message is
    // being handled.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// The system key messages, sent while Alt is held, are not in this list, so they skip the views
// and go directly to the table.
bool IsViewInput(UINT message)
{
    static constexpr UINT kViewInput[] = {
        WM_KEYDOWN,        WM_KEYUP,          WM_CHAR,         WM_MOUSEMOVE,    WM_LBUTTONDOWN,
        WM_LBUTTONUP,      WM_RBUTTONDOWN,    WM_RBUTTONUP,    WM_MBUTTONDOWN,  WM_MBUTTONUP,
        WM_MOUSEWHEEL,     MM_JOY1MOVE,       MM_JOY2MOVE,     MM_JOY1ZMOVE,    MM_JOY2ZMOVE,
        MM_JOY1BUTTONDOWN, MM_JOY2BUTTONDOWN, MM_JOY1BUTTONUP, MM_JOY2BUTTONUP,
    };
    return std::find(std::begin(kViewInput), std::end(kViewInput), message) != std::end(kViewInput);
}

template <class Args> void FillMouseFlags(Args& args, WPARAM flags)
{
    args.left = (flags & MK_LBUTTON) != 0;
    args.right = (flags & MK_RBUTTON) != 0;
    args.shift = (flags & MK_SHIFT) != 0;
    args.control = (flags & MK_CONTROL) != 0;
    args.middle = (flags & MK_MBUTTON) != 0;
}

int32_t ButtonOf(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return kMouseButtonLeft;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return kMouseButtonRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return kMouseButtonMiddle;
    default:
        return kMouseButtonOther;
    }
}

MouseButtonEventArgs ButtonArgs(UINT message, int32_t pressed, WPARAM wParam, LPARAM lParam)
{
    MouseButtonEventArgs args;
    args.button = ButtonOf(message);
    args.pressed = pressed;
    FillMouseFlags(args, wParam);
    args.x = GET_X_LPARAM(lParam);
    args.y = GET_Y_LPARAM(lParam);
    return args;
}

// Answering 0 from the table keeps the message from DefWindowProcW. For WM_SYSCHAR, for example,
// this suppresses the default menu lookup for Alt combinations.
LRESULT Ignore(WindowSurface&, HWND, WPARAM, LPARAM)
{
    return 0;
}

LRESULT OnDestroy(WindowSurface&, HWND window, WPARAM, LPARAM)
{
    // The surface outlives this call even if its owner lets go of it, since WindowProcedure holds
    // a shared pointer until the handler returns.
    UnregisterWindowSurface(window);
    return 0;
}

LRESULT OnSize(WindowSurface& surface, HWND, WPARAM wParam, LPARAM lParam)
{
    int32_t state = kSizeStateRestored;
    if (wParam == SIZE_MINIMIZED)
        state = kSizeStateMinimized;
    else if (wParam == SIZE_MAXIMIZED)
        state = kSizeStateMaximized;
    // For WM_SIZE the low word of lParam is the client width and the high word the client height,
    // so the coordinate macros fetch the size here.
    surface.OnSize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), state);
    return 0;
}

// The window is deliberately left invalid, so that paint messages, and with them frames, keep coming.
LRESULT OnPaint(WindowSurface&, HWND, WPARAM, LPARAM)
{
    // Application listens for this event and answers it with a timer tick, an update event and a
    // rendered frame.
    if (IEventManager* manager = IEventManager::Get())
        manager->TriggerEvent(std::make_shared<EvtData_Paint>());
    return 0;
}

LRESULT OnClose(WindowSurface& surface, HWND window, WPARAM, LPARAM)
{
    // The close event leads Application to post the quit message. The window is then hidden but
    // not destroyed, because the default handling, which would destroy it, is not reached; the
    // surface's destructor does that.
    surface.OnClose(1);
    ShowWindow(window, SW_HIDE);
    return 0;
}

LRESULT OnKeyDown(WindowSurface& surface, HWND window, WPARAM wParam, LPARAM)
{
    KeyEventArgs args;
    MSG next{};
    // PumpMessage calls TranslateMessage before dispatching, so the character for this key press
    // is already queued as WM_CHAR. It is read without being removed and still arrives as a
    // message of its own. Keys that produce no character leave args.character at its default.
    if (PeekMessageW(&next, window, 0, 0, PM_NOREMOVE) && next.message == WM_CHAR)
        args.character = static_cast<int32_t>(next.wParam);
    // Escape ends the program: without its registry entry the window stops getting frames.
    if (IsDown(VK_ESCAPE))
        UnregisterWindowSurface(window);
    args.keyCode = static_cast<int32_t>(wParam);
    args.pressed = 1;
    args.control = IsDown(VK_CONTROL);
    args.shift = IsDown(VK_SHIFT);
    args.alt = IsDown(VK_MENU);
    surface.OnKeyPressed(args);
    return 0;
}

LRESULT OnKeyUp(WindowSurface& surface, HWND, WPARAM wParam, LPARAM lParam)
{
    KeyEventArgs args;
    args.keyCode = static_cast<int32_t>(wParam);
    args.pressed = 0;
    args.control = IsDown(VK_CONTROL);
    args.shift = IsDown(VK_SHIFT);
    args.alt = IsDown(VK_MENU);
    BYTE keyState[256] = {};
    GetKeyboardState(keyState);
    wchar_t buffer[4] = {};
    // No WM_CHAR accompanies a key release, so the character is worked out from the keyboard state
    // and layout. Bits 16 to 23 of lParam hold the scan code that ToUnicodeEx needs; a result
    // below 1 means no character or a dead key.
    const UINT scanCode = static_cast<UINT>((lParam >> 16) & 0xFF);
    if (ToUnicodeEx(static_cast<UINT>(wParam), scanCode, keyState, buffer, 4, 0, GetKeyboardLayout(0)) >= 1)
        args.character = static_cast<int32_t>(buffer[0]);
    surface.OnKeyReleased(args);
    return 0;
}

LRESULT OnMouseMove(WindowSurface& surface, HWND, WPARAM wParam, LPARAM lParam)
{
    MouseMotionEventArgs args;
    FillMouseFlags(args, wParam);
    args.x = GET_X_LPARAM(lParam);
    args.y = GET_Y_LPARAM(lParam);
    surface.OnMouseMotion(args);
    return 0;
}

template <UINT Message>
LRESULT OnButtonDown(WindowSurface& surface, HWND window, WPARAM wParam, LPARAM lParam)
{
    // With the mouse captured, moves and the release still reach this window when the pointer is
    // dragged outside it. Coordinates may then be negative, which the signed macros preserve.
    SetCapture(window);
    surface.OnMouseButtonPressed(ButtonArgs(Message, 1, wParam, lParam));
    return 0;
}

template <UINT Message> LRESULT OnButtonUp(WindowSurface& surface, HWND, WPARAM wParam, LPARAM lParam)
{
    ReleaseCapture();
    surface.OnMouseButtonReleased(ButtonArgs(Message, 0, wParam, lParam));
    return 0;
}

LRESULT OnMouseWheel(WindowSurface& surface, HWND window, WPARAM wParam, LPARAM lParam)
{
    MouseWheelEventArgs args;
    // One notch is WHEEL_DELTA, 120, so a delta of 120 becomes 1.0, -120 becomes -1.0, and a
    // fine-grained wheel sending 60 gives 0.5.
    args.wheelDelta = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA));
    FillMouseFlags(args, GET_KEYSTATE_WPARAM(wParam));
    // The wheel message carries screen coordinates; the event reports client ones like the others.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &point);
    args.x = point.x;
    args.y = point.y;
    surface.OnMouseWheel(args);
    return 0;
}

LRESULT OnDpiChanged(WindowSurface& surface, HWND, WPARAM wParam, LPARAM)
{
    // 96 DPI is a scale of 1, so 144 DPI gives 1.5.
    surface.OnDpiChanged(static_cast<float>(HIWORD(wParam) / 96.0));
    return 0;
}

// The entries are searched in order and the first match wins, so each message should appear once.
// A message without an entry falls through to DefWindowProcW.
constexpr DispatchEntry kDispatchTable[] = {
    {WM_DESTROY, OnDestroy},
    {WM_SIZE, OnSize},
    {WM_SETFOCUS, Ignore},
    {WM_KILLFOCUS, Ignore},
    {WM_QUIT, Ignore},
    {WM_MOUSEACTIVATE, Ignore},
    {WM_SYSCHAR, Ignore},
    {WM_CAPTURECHANGED, Ignore},
    {WM_MOUSELEAVE, Ignore},
    {WM_PAINT, OnPaint},
    {WM_CLOSE, OnClose},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SYSKEYDOWN, OnKeyDown},
    {WM_KEYUP, OnKeyUp},
    {WM_SYSKEYUP, OnKeyUp},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONDOWN, OnButtonDown<WM_LBUTTONDOWN>},
    {WM_RBUTTONDOWN, OnButtonDown<WM_RBUTTONDOWN>},
    {WM_MBUTTONDOWN, OnButtonDown<WM_MBUTTONDOWN>},
    {WM_LBUTTONUP, OnButtonUp<WM_LBUTTONUP>},
    {WM_RBUTTONUP, OnButtonUp<WM_RBUTTONUP>},
    {WM_MBUTTONUP, OnButtonUp<WM_MBUTTONUP>},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_DPICHANGED, OnDpiChanged},
};
} // namespace

void SetViewMessageOffer(ViewMessageOffer offer)
{
    g_viewOffer = std::move(offer);
}

LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<WindowSurface> surface = FindWindowSurface(window);
    // CreateWindowExW sends messages before it returns, while the surface is registered only
    // afterwards, so creation messages take this branch. Answering 0 to WM_CREATE lets creation go
    // on.
    if (!surface)
        return message == WM_CREATE ? 0 : DefWindowProcW(window, message, wParam, lParam);

    surface->OnOSMessage(window, message, wParam, lParam);

    // A view that consumes the input ends the handling here: the surface raises no key or mouse
    // event for it, though the OS message event has already gone out.
    if (g_viewOffer && IsViewInput(message) && g_viewOffer(window, message, wParam, lParam) != 0)
        return 1;

    for (const DispatchEntry& entry : kDispatchTable)
    {
        if (entry.message == message)
            return entry.handler(*surface, window, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
