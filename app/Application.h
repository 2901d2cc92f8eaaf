#pragma once

#include "app/ApplicationOptions.h"
#include "app/FrameTimer.h"
#include "events/EventData.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>
#include <utility>

class EventManager;
class WindowSurface;

// The window the main loop pumps, asked for on every turn: whoever holds the window (the renderer)
// answers, and an empty answer ends the loop.
using WindowSource = std::function<std::shared_ptr<WindowSurface>()>;

// Records and presents one frame; the engine installs it (the application sits below the engine).
using FrameRenderer = std::function<void()>;

// The process's one application object: the frame timer, the global event manager and the options.
// Every paint message becomes one timer tick, one update-tick event and one rendered frame.
class Application
{
public:
    // The timer starts at the present time; the options are the defaults until Init.
    explicit Application(HINSTANCE moduleInstance = nullptr);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    // Empties the window registry, then destroys the event manager.
    virtual ~Application();

    // Starts the timer, copies the options and creates the global event manager "Tessarine Event Mgr".
    bool Init(const ApplicationOptions& newOptions);

    // Shows the window, brings it to the front with the keyboard focus, then pumps one message per
    // turn until the queue is empty or holds the quit message. While the window is minimised an empty
    // queue is waited on instead: no frames, no processor time. Always true.
    bool Run(const WindowSource& currentWindow);
    // The exit code of the quit message the loop ended on; 0 when the loop ended on an empty queue.
    int GetExitCode() const { return exitCode; }

    // The frame every paint message renders after the update tick.
    void SetFrameRenderer(FrameRenderer renderer) { frameRenderer = std::move(renderer); }

    virtual void RegisterEventTypes();
    virtual void RegisterListeners();

    void OnPaint(IEventDataPtr event);
    void OnWindowClose(IEventDataPtr event);

    HINSTANCE GetModuleInstance() const { return moduleInstance; }
    FrameTimer& GetTimer() { return timer; }
    const ApplicationOptions& GetOptions() const { return options; }

    // The published application; null before the entry point creates it and after it is destroyed.
    static Application* Get();

private:
    HINSTANCE moduleInstance;
    FrameTimer timer;
    std::unique_ptr<EventManager> eventManager;
    ApplicationOptions options;
    FrameRenderer frameRenderer;
    int exitCode = 0;
};
