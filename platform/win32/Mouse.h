#pragma once

#include "platform/win32/WinTypes.h"

// Mouse capture: while a window holds it, SDL keeps reporting the mouse to it outside its area.
// Releasing sends WM_CAPTURECHANGED to the window that held it.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
