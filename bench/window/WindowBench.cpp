// What the application shell costs per frame and per input message, before any rendering: the
// message pump, the window procedure, the events it raises and the application's tick.
#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Shell
{
    Shell()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        application.Init(ApplicationOptions{});
        surface = CreateWindowSurface(
            MakeWindowDescription(nullptr, ApplicationOptions{}, "Skyvale", "MyTestWindowsClass"));
        ShowWindow(surface->GetHwnd(), SW_SHOW);
    }

    Application application;
    std::shared_ptr<WindowSurface> surface;
};

// One paint message: generated, dispatched, EvtData_Paint, the tick and EvtData_Update_Tick.
void BM_PaintFrame(benchmark::State& state)
{
    Shell shell;
    for (auto _ : state)
        benchmark::DoNotOptimize(shell.surface->PumpMessage());
}
BENCHMARK(BM_PaintFrame);

// One key press from SDL's queue: translated, its character queued, dispatched with the key event.
void BM_KeyMessage(benchmark::State& state)
{
    Shell shell;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(GetSdlWindow(shell.surface->GetHwnd()));
    key.key.keysym.scancode = SDL_SCANCODE_A;
    for (auto _ : state)
    {
        SDL_PushEvent(&key);
        shell.surface->PumpMessage(); // the key
        shell.surface->PumpMessage(); // its character
    }
}
BENCHMARK(BM_KeyMessage);

// The same paint for a window no longer in the registry: the default handling alone.
void BM_PaintUnregistered(benchmark::State& state)
{
    Shell shell;
    const HWND window = shell.surface->GetHwnd();
    UnregisterWindowSurface(window);
    for (auto _ : state)
    {
        InvalidateRect(window, nullptr, FALSE);
        benchmark::DoNotOptimize(shell.surface->PumpMessage());
    }
}
BENCHMARK(BM_PaintUnregistered);
} // namespace
