#pragma once

#include "platform/win32/WinTypes.h"

// A window known by its native handle. The renderer presents into one without knowing who owns the window
// or how its messages are handled; it holds the window by this interface to keep it alive while it does.
class IWindow
{
public:
    virtual HWND GetHwnd() const = 0;

protected:
    // Owners destroy the window through its own type.
    ~IWindow() = default;
};
