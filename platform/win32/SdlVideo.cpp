#include "platform/win32/SdlVideo.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace
{
bool IsHeadlessDriverName(const char* name)
{
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}
} // namespace

bool SdlVideo::Ensure()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Ctrl+C should end the program as it would any other; SDL would turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing the window is the window procedure's business, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool SdlVideo::IsHeadless()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return IsHeadlessDriverName(SDL_GetCurrentVideoDriver());
    return IsHeadlessDriverName(std::getenv("SDL_VIDEODRIVER"));
}

void SdlVideo::UseHeadlessDriver()
{
    // The variable rather than a hint: IsHeadless reads it before video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
