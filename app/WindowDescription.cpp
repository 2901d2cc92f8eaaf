/*
 * Gathers the options, title and class name into one record for creating the window.
 */
#include "app/WindowDescription.h"

#include "platform/win32/WideText.h"

WindowDescription MakeWindowDescription(HINSTANCE moduleInstance, const ApplicationOptions& options,
                                        const std::string& title, const std::string& windowClassName)
{
    WindowDescription description;
    description.moduleInstance = moduleInstance;
    description.title = title;
    // Both wide strings are converted here once, because window creation passes them to the wide
    // Win32 functions, while the narrow ones stay available beside them.
    description.wideTitle = WideFromNarrow(title);
    description.windowClassName = windowClassName;
    description.wideWindowClassName = WideFromNarrow(windowClassName);
    description.width = options.Width;
    description.height = options.Height;
    description.windowed = !options.FullScreen;
    description.options = options;
    return description;
}
