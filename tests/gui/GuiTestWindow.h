/*
 * Gives a test a real SDL window with no display behind it. Construction starts SDL video, creates
 * the window and adds a record of it to WindowTable; the handle that comes back names the window
 * in the Win32-style calls, and destruction undoes the steps in reverse.
 */
#pragma once

#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

// A window of the given client size on SDL's offscreen driver, known to platform/win32 by its handle.
class GuiTestWindow
{
public:
    GuiTestWindow(int width, int height)
    {
        // SDL reads the driver name from the environment while video starts, so it must be set
        // before that.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        EXPECT_TRUE(started) << SDL_GetError();
        sdlWindow = started ? SDL_CreateWindow("GUI test", 0, 0, width, height, 0) : nullptr;
        EXPECT_NE(sdlWindow, nullptr) << SDL_GetError();
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        record.visible = true;
        handle = WindowTable::Get().Add(record);
    }
    ~GuiTestWindow()
    {
        WindowTable::Get().Remove(handle);
        if (sdlWindow)
            SDL_DestroyWindow(sdlWindow);
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A copy would remove the same handle and destroy the same SDL window a second time.
    GuiTestWindow(const GuiTestWindow&) = delete;
    GuiTestWindow& operator=(const GuiTestWindow&) = delete;

    HWND Handle() const { return handle; }

private:
    bool started = false;
    SDL_Window* sdlWindow = nullptr;
    HWND handle = 0;
};
