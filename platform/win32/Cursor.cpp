/*
 * Maps Win32 system cursor numbers to SDL cursors and keeps track of the current one. A handle is
 * the address of an entry in a static array, and its index also selects the shape and the SDL
 * cursor.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/SdlVideo.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>

namespace
{
struct SystemCursor
{
    uintptr_t resource;
    SDL_SystemCursor shape;
};

// The three arrays share this order, and the arrow must stay first because it is the initial
// cursor.
constexpr std::array<SystemCursor, 11> kSystemCursors = {{
    {32512, SDL_SYSTEM_CURSOR_ARROW},
    {32513, SDL_SYSTEM_CURSOR_IBEAM},
    {32514, SDL_SYSTEM_CURSOR_WAIT},
    {32515, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
    {32643, SDL_SYSTEM_CURSOR_SIZENESW},
    {32644, SDL_SYSTEM_CURSOR_SIZEWE},
    {32645, SDL_SYSTEM_CURSOR_SIZENS},
    {32646, SDL_SYSTEM_CURSOR_SIZEALL},
    {32648, SDL_SYSTEM_CURSOR_NO},
    {32649, SDL_SYSTEM_CURSOR_HAND},
}};

// One handle per system cursor; the SDL cursor behind it is made the first time it is shown.
std::array<HICON__, kSystemCursors.size()> g_handles{};
std::array<SDL_Cursor*, kSystemCursors.size()> g_sdlCursors{};
HCURSOR g_current = &g_handles[0];

// Gives -1 for null and for handles that LoadSystemCursor did not hand out.
int IndexOf(HCURSOR cursor)
{
    for (size_t i = 0; i < g_handles.size(); ++i)
    {
        if (cursor == &g_handles[i])
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

HCURSOR LoadSystemCursor(LPCWSTR name)
{
    // The name is a number cast to a pointer, so it is compared and never read as text.
    const auto resource = reinterpret_cast<uintptr_t>(name);
    for (size_t i = 0; i < kSystemCursors.size(); ++i)
    {
        if (kSystemCursors[i].resource == resource)
            return &g_handles[i];
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const int index = IndexOf(cursor);
    // An unknown handle changes nothing.
    if (cursor && index < 0)
        return g_current;
    const HCURSOR previous = g_current;
    g_current = cursor;
    // Showing needs video already running on a screen; a cursor alone does not start it.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SdlVideo::IsHeadless())
        return previous;
    // Null has index -1, so it must leave here before the arrays are indexed.
    if (!cursor)
    {
        SDL_ShowCursor(SDL_DISABLE);
        return previous;
    }
    // If creation fails the entry stays null and the next call tries again.
    if (!g_sdlCursors[index])
        g_sdlCursors[index] = SDL_CreateSystemCursor(kSystemCursors[index].shape);
    if (g_sdlCursors[index])
        SDL_SetCursor(g_sdlCursors[index]);
    // Undoes an earlier hide by a null cursor.
    SDL_ShowCursor(SDL_ENABLE);
    return previous;
}

HCURSOR GetCursor()
{
    return g_current;
}
