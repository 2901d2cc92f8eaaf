/*
 * Tracks which window holds the mouse capture, switches SDL's capture to match and tells the
 * window that loses it.
 */
#include "platform/win32/Mouse.h"

#include "platform/win32/MessageQueue.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

namespace
{
HWND g_capture = 0;
}

HWND SetCapture(HWND window)
{
    if (!WindowTable::Get().Find(window))
        return 0;
    const HWND previous = g_capture;
    g_capture = window;
    // Drivers without a pointer (offscreen) cannot capture; the window still owns the capture here.
    SDL_CaptureMouse(SDL_TRUE);
    // Taking the capture again for the same window sends nothing.
    if (previous != 0 && previous != window)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture()
{
    const HWND previous = g_capture;
    if (previous == 0)
        return TRUE;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again returns
    // early instead of recursing.
    g_capture = 0;
    SDL_CaptureMouse(SDL_FALSE);
    SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return g_capture;
}
