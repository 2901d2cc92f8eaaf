#pragma once

#include "platform/win32/MessageQueue.h"

#include <map>
#include <string>

struct SDL_Window;

// What the platform layer knows about one of its windows.
struct WindowRecord
{
    HWND handle = 0;
    SDL_Window* sdlWindow = nullptr;
    WNDPROC procedure = nullptr;
    std::wstring className;
    bool visible = false;
    // Win32's non-empty update region: a paint message is due while the window is visible.
    bool needsPaint = false;
    // Set while WM_DESTROY is being sent, so that the window procedure cannot destroy it twice.
    bool destroying = false;
    // WM_SIZE state reported with size changes (SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED).
    WPARAM sizeState = SIZE_RESTORED;
};

// Handles of the windows alive in this process and their records. Handles are small integers of
// our own, never reused while the process runs, so a stale handle never names a newer window.
class WindowTable
{
public:
    static WindowTable& Get();

    HWND Add(WindowRecord record);
    void Remove(HWND window);
    WindowRecord* Find(HWND window);
    WindowRecord* FindBySdlId(uint32_t sdlWindowId);
    // The first window that matches the filter (0: any) and is due a paint message: visible, not validated
    // and not minimised (a minimised window has no client area to paint).
    WindowRecord* FindPaintDue(HWND filter);
    bool Empty() const { return windows.empty(); }
    bool HasWindowOfClass(const std::wstring& className) const;

private:
    std::map<HWND, WindowRecord> windows;
    HWND nextHandle = 0x100;
};
