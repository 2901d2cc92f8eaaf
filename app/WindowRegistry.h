#pragma once

#include "platform/win32/WinTypes.h"

#include <memory>
#include <string>

class WindowSurface;

// The process-wide registry of window surfaces, keyed by native window handle (the one the window
// procedure consults) and by title. It holds weak references: the renderer owns the surface.
// Taking a window out of the handle-keyed map is what ends the program's message loop.
void RegisterWindowSurface(const std::shared_ptr<WindowSurface>& surface, HWND handle,
                           const std::wstring& title);
std::shared_ptr<WindowSurface> FindWindowSurface(HWND handle);
void UnregisterWindowSurface(HWND handle);
void ClearWindowRegistry();
