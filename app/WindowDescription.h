#pragma once

#include "app/ApplicationOptions.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>

// What the entry point asks of the window: built from the options, consumed by CreateWindowSurface
// and by the engine's start-up.
struct WindowDescription
{
    HINSTANCE moduleInstance = nullptr;
    std::string title;
    std::wstring wideTitle;
    std::string windowClassName;
    std::wstring wideWindowClassName;
    int32_t width = 0;
    int32_t height = 0;
    bool windowed = true;
    ApplicationOptions options;
};

// The description of a window of the options' size, windowed unless the options ask for full screen, with
// the given title and window class name (narrow and wide). The options travel with it unchanged.
WindowDescription MakeWindowDescription(HINSTANCE moduleInstance, const ApplicationOptions& options,
                                        const std::string& title, const std::string& windowClassName);
