/*
 * Provides Win32 window classes, windows, focus, paint state and display modes on top of SDL.
 * Creation looks up a registered class, converts the outer size to SDL's client size, and stores
 * the SDL window with its procedure in the WindowTable; later calls resolve the handle there and
 * fail if it is unknown. Focus, the full-screen mode and the class list are plain globals without
 * a lock. A full-screen mode has to be chosen before the window that uses it is created.
 */
#include "platform/win32/Window.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/SdlVideo.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>

namespace
{
struct WindowClass
{
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
};

std::map<std::wstring, WindowClass> g_classes;
ATOM g_nextAtom = 0xC000;
HWND g_focus = 0;
// Set by ChangeDisplaySettingsW and read when a pop-up is created; empty means no full-screen mode
// was asked for.
std::optional<SDL_DisplayMode> g_fullScreenMode;
DPI_AWARENESS_CONTEXT g_dpiAwareness = nullptr;

// The frame Win32 draws around an overlapped window at 96 DPI.
constexpr int kFrameBorder = 8;
constexpr int kCaptionHeight = 31;

// WS_POPUP overrides the caption and frame bits. CreateWindowExW and AdjustWindowRect both decide
// by this test, which keeps their sizes consistent.
bool HasFrame(DWORD style)
{
    return (style & WS_POPUP) == 0 && (style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

// Callers add the frame in long long and clamp afterwards, so a coordinate near INT_MAX or INT_MIN
// saturates instead of overflowing.
int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

SDL_Window* CreateSdlWindow(const std::string& title, int x, int y, int width, int height, Uint32 flags)
{
    // The swap chain needs a Vulkan-capable window; drivers without Vulkan (offscreen) still get
    // a window, and the swap chain then takes its path without a surface.
    if (SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_VULKAN))
        return window;
    return SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
}

// The window losing focus hears first, and each side is told the other's handle. A zero handle
// stands for no window and gets no message.
void SendFocusChange(HWND from, HWND to)
{
    if (from != 0)
        SendMessageW(from, WM_KILLFOCUS, static_cast<WPARAM>(to), 0);
    if (to != 0)
        SendMessageW(to, WM_SETFOCUS, static_cast<WPARAM>(from), 0);
}
} // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // Refuses a structure whose cbSize differs from this layout, as well as a class without a name
    // or procedure.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpszClassName ||
        !windowClass->lpfnWndProc)
        return 0;
    const std::wstring name = windowClass->lpszClassName;
    if (name.empty() || g_classes.contains(name))
        return 0;
    WindowClass entry;
    entry.procedure = windowClass->lpfnWndProc;
    entry.instance = windowClass->hInstance;
    entry.atom = g_nextAtom++;
    g_classes.emplace(name, entry);
    return entry.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    if (!className)
        return FALSE;
    const auto it = g_classes.find(className);
    // The instance must be the one given at registration, so one module cannot remove another's
    // class.
    if (it == g_classes.end() || it->second.instance != instance)
        return FALSE;
    if (WindowTable::Get().HasWindowOfClass(className))
        return FALSE;
    g_classes.erase(it);
    return TRUE;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name)
{
    // The executable carries no icon resources.
    (void)name;
    return nullptr;
}

// Only system cursors exist here, and those are requested with a null instance.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    return instance == nullptr ? LoadSystemCursor(name) : nullptr;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (!className)
        return 0;
    const auto classIt = g_classes.find(className);
    if (classIt == g_classes.end() || !SdlVideo::Ensure())
        return 0;

    int clientX = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    int clientY = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    long long clientWidth = width == CW_USEDEFAULT ? 640 : width;
    long long clientHeight = height == CW_USEDEFAULT ? 480 : height;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // SDL is given the client area, so the frame is taken off. An outer window of 816 by 639 at
    // (100, 100) becomes a client area of 800 by 600 at (108, 131). Default sizes shrink too: 640
    // by 480 leaves 624 by 441, while a default position is passed on unshifted.
    if (HasFrame(style))
    {
        if (x != CW_USEDEFAULT)
            clientX = ClampToInt(static_cast<long long>(x) + kFrameBorder);
        if (y != CW_USEDEFAULT)
            clientY = ClampToInt(static_cast<long long>(y) + kCaptionHeight);
        clientWidth -= 2 * kFrameBorder;
        clientHeight -= kCaptionHeight + kFrameBorder;
        if (style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
    }
    if (style & WS_POPUP)
    {
        flags |= SDL_WINDOW_BORDERLESS;
        // Full screen needs an exact match with the remembered size; a pop-up of another size is
        // merely borderless.
        if (g_fullScreenMode && g_fullScreenMode->w == width && g_fullScreenMode->h == height)
            flags |= SDL_WINDOW_FULLSCREEN;
    }
    // Win32 makes a window at least one pixel wide and high whatever it is asked for.
    const int sdlWidth = ClampToInt(std::max(clientWidth, 1LL));
    const int sdlHeight = ClampToInt(std::max(clientHeight, 1LL));

    const std::wstring caption = windowName ? windowName : L"";
    SDL_Window* sdlWindow =
        CreateSdlWindow(NarrowFromWide(caption), clientX, clientY, sdlWidth, sdlHeight, flags);
    if (!sdlWindow)
        return 0;
    if ((flags & SDL_WINDOW_FULLSCREEN) && g_fullScreenMode)
        SDL_SetWindowDisplayMode(sdlWindow, &*g_fullScreenMode);

    WindowRecord record;
    record.sdlWindow = sdlWindow;
    record.procedure = classIt->second.procedure;
    record.className = classIt->first;
    // The record must be in the table before WM_CREATE is sent, so that the window procedure can
    // already use the handle in calls such as GetClientRect.
    const HWND handle = WindowTable::Get().Add(std::move(record));

    // A refused creation goes through DestroyWindow, so the procedure also receives WM_DESTROY.
    if (SendMessageW(handle, WM_CREATE, 0, 0) == -1)
    {
        DestroyWindow(handle);
        return 0;
    }
    // The SDL window starts hidden and appears only once WM_CREATE has succeeded.
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* record = WindowTable::Get().Find(window);
    // A procedure that calls DestroyWindow again while handling WM_DESTROY gets FALSE here instead
    // of recursing.
    if (!record || record->destroying)
        return FALSE;
    record->destroying = true;
    // Sent while the record and SDL window still exist, so the procedure can use the window during
    // its cleanup.
    SendMessageW(window, WM_DESTROY, 0, 0);

    if (GetCapture() == window)
        ReleaseCapture();
    // Focus is dropped directly; no WM_KILLFOCUS is sent from here.
    if (g_focus == window)
        g_focus = 0;
    // Looked up afresh because the procedure may have created or destroyed windows meanwhile, and
    // the earlier pointer may no longer hold.
    record = WindowTable::Get().Find(window);
    if (record)
        SDL_DestroyWindow(record->sdlWindow);
    WindowTable::Get().Remove(window);
    // Comes last so that messages posted during WM_DESTROY are discarded too.
    MessageQueue::Get().RemoveWindowMessages(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return WindowTable::Get().Find(window) ? TRUE : FALSE;
}

// The inverse of the frame arithmetic in CreateWindowExW: (0, 0, 800, 600) becomes (-8, -31, 808,
// 608), which is 816 by 639. A style without a frame leaves the rectangle as it is; menus are
// refused.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    if (!rect || menu)
        return FALSE;
    if (!HasFrame(style))
        return TRUE;
    rect->left = ClampToInt(static_cast<long long>(rect->left) - kFrameBorder);
    rect->top = ClampToInt(static_cast<long long>(rect->top) - kCaptionHeight);
    rect->right = ClampToInt(static_cast<long long>(rect->right) + kFrameBorder);
    rect->bottom = ClampToInt(static_cast<long long>(rect->bottom) + kFrameBorder);
    return TRUE;
}

// Returns whether the window was visible before, not whether the command worked. Commands other
// than SW_HIDE end by showing the window and marking it for painting, even if it was visible
// already.
BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* record = WindowTable::Get().Find(window);
    if (!record)
        return FALSE;
    const BOOL wasVisible = record->visible ? TRUE : FALSE;
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(record->sdlWindow);
        record->visible = false;
        return wasVisible;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(record->sdlWindow);
        break;
    case SW_MAXIMIZE:
        SDL_MaximizeWindow(record->sdlWindow);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(record->sdlWindow);
        break;
    default:
        break;
    }
    if (!record->visible)
        SDL_ShowWindow(record->sdlWindow);
    record->visible = true;
    record->needsPaint = true;
    return wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    return record && record->visible ? TRUE : FALSE;
}

// Reads the recorded size state, which ShowWindow does not itself change.
BOOL IsIconic(HWND window)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    return record && record->sizeState == SIZE_MINIMIZED ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record)
        return FALSE;
    SDL_RaiseWindow(record->sdlWindow);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    if (window != 0 && !WindowTable::Get().Find(window))
        return 0;
    const HWND previous = g_focus;
    if (previous == window)
        return previous;
    // Updated before the messages go out, so GetFocus called from either handler already names the
    // new window. Zero is accepted and leaves no window focused.
    g_focus = window;
    SendFocusChange(previous, window);
    return previous;
}

HWND GetFocus()
{
    return g_focus;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record || !rect)
        return FALSE;
    int width = 0;
    int height = 0;
    if (record->sizeState != SIZE_MINIMIZED)
        SDL_GetWindowSize(record->sdlWindow, &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record || !point)
        return FALSE;
    int x = 0;
    int y = 0;
    // SDL's position is taken as the client area's origin: with the window at (108, 131), screen
    // point (118, 151) becomes (10, 20).
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record || !point)
        return FALSE;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    // Only the size of the first display is known; other indices give 0.
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !SdlVideo::Ensure())
        return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

// Changes no display by itself: it finds a supported mode and remembers it for CreateWindowExW. A
// null mode forgets it, which does not affect windows already created.
LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags)
{
    if (!mode)
    {
        g_fullScreenMode.reset();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!SdlVideo::Ensure())
        return DISP_CHANGE_FAILED;
    SDL_DisplayMode wanted{};
    // Starting from the desktop mode means a width or height not flagged in dmFields keeps its
    // desktop value.
    if (SDL_GetDesktopDisplayMode(0, &wanted) != 0)
        return DISP_CHANGE_FAILED;
    if (mode->dmFields & DM_PELSWIDTH)
        wanted.w = static_cast<int>(std::min<DWORD>(mode->dmPelsWidth, INT_MAX));
    if (mode->dmFields & DM_PELSHEIGHT)
        wanted.h = static_cast<int>(std::min<DWORD>(mode->dmPelsHeight, INT_MAX));
    SDL_DisplayMode closest{};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest))
        return DISP_CHANGE_BADMODE;
    // The window is created at the size asked for; SDL scales it to the closest mode it has.
    closest.w = wanted.w;
    closest.h = wanted.h;
    // Without CDS_FULLSCREEN the call only tests whether a mode can be found, and the remembered
    // one stays.
    if (flags & CDS_FULLSCREEN)
        g_fullScreenMode = closest;
    return DISP_CHANGE_SUCCESSFUL;
}

// Painting is tracked as one flag for the whole window, so the rectangle is ignored.
BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    WindowRecord* record = WindowTable::Get().Find(window);
    if (!record)
        return FALSE;
    record->needsPaint = true;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    WindowRecord* record = WindowTable::Get().Find(window);
    if (!record)
        return FALSE;
    record->needsPaint = false;
    return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message)
    {
    // Clears needsPaint. A procedure that handles WM_PAINT itself must call ValidateRect, or the
    // flag stays set.
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// Returns the previous value so that a caller can restore it afterwards.
DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context)
{
    const DPI_AWARENESS_CONTEXT previous = g_dpiAwareness;
    g_dpiAwareness = context;
    return previous;
}

UINT GetDpiForWindow(HWND window)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record)
        return 0;
    const int display = SDL_GetWindowDisplayIndex(record->sdlWindow);
    float horizontalDpi = 0.0f;
    // Written as a negated comparison so that NaN also falls back to 96, along with zero and
    // negative values.
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &horizontalDpi, nullptr) != 0 ||
        !(horizontalDpi >= 1.0f))
        return USER_DEFAULT_SCREEN_DPI;
    // Rounds to the nearest whole number: 143.6 gives 144.
    return static_cast<UINT>(horizontalDpi + 0.5f);
}

SDL_Window* GetSdlWindow(HWND window)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    return record ? record->sdlWindow : nullptr;
}
