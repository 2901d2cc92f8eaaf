/*
 * Writes the message to stderr first and then, where a display is available, shows it in an SDL
 * box. The wide version converts its strings and goes through the narrow one, so both log alike.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/SdlVideo.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Headless mode wins over the environment, and a display variable that is set but empty counts as
// absent.
bool HasScreen()
{
    if (SdlVideo::IsHeadless())
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Uint32 SdlBoxFlags(UINT type)
{
    // The icon is held in bits 4 to 7; information and no icon at all share the default.
    switch (type & 0xF0)
    {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}
} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : "Error";
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    // Flushed before the box opens, since the box blocks until it is dismissed.
    std::fflush(stderr);
    if (HasScreen())
        SDL_ShowSimpleMessageBox(SdlBoxFlags(type), title.c_str(), body.c_str(), GetSdlWindow(owner));
    return IDOK;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::string body = NarrowFromWide(text ? text : L"");
    const std::string title = NarrowFromWide(caption ? caption : L"Error");
    return MessageBoxA(owner, body.c_str(), title.c_str(), type);
}
