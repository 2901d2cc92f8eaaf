#pragma once

#include "app/ApplicationOptions.h"
#include "app/WindowDescription.h"
#include "events/EventData.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <string>

class BaseEngineLogic;
class Engine;
class FrameCapture;
class HumanView;
class IRenderer;
class WindowSurface;

// The process-wide engine, created on the first call.
std::shared_ptr<Engine> GetEngine();
// Drops the process-wide reference (shutdown); the engine goes with the last reference to it.
void ReleaseEngine();

// Ties the simulation side (the engine logic) to the frame: every update tick becomes one event-manager
// update and one logic update.
class Engine
{
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Releases the logic first: it must go while everything it draws with still exists.
    virtual ~Engine();
    // A logic with its actor factory, event types and subscriptions; it also becomes the logic the
    // components talk to. With the Direct3D 12 renderer its human views draw the scene through it.
    virtual std::shared_ptr<BaseEngineLogic> CreateLogic();
    virtual void RegisterEventTypes() {}
    // Subscribes OnUpdate to EvtData_Update_Tick.
    virtual void RegisterListeners();

    // False when no logic could be created.
    bool Init(const ApplicationOptions& newOptions);
    // The program's start-up: the processor check (an error box and false without SSE and SSE2), the
    // options, the window (false without one), the renderer (false, with an error box carrying the
    // platform's message, when it cannot start), the logic (false without one) and the music, which
    // is silence when its file or a sound device is missing.
    bool Init(const WindowDescription& description);
    // Listener of EvtData_Update_Tick: queued events first, then the logic with the tick's time.
    void OnUpdate(IEventDataPtr event);
    // One frame: a command list from the renderer's direct queue, recorded by every view in attach
    // order, executed and presented. Nothing without a logic or a renderer. A frame capture, when set,
    // takes the presented picture at its times. While the logic's world is paused the views draw it with
    // the world's delta (none, or one step) at the timer's total.
    void Render();
    // The world the logic loads on entering its main menu state; the demo's main_menu.xml unless another is
    // set before the logic is created.
    void SetMainWorldFile(std::string file) { mainWorldFile = std::move(file); }
    void SetFrameCapture(std::unique_ptr<FrameCapture> capture);
    // Whether the run ends by itself after 34 s of the world's time (time held paused does not count); on
    // by default.
    void SetTimedClose(bool enabled) { timedClose = enabled; }
    // Whether start-up starts the music; on by default (a video takes the music from its file instead).
    void SetMusicEnabled(bool enabled) { musicEnabled = enabled; }
    // Ends the run as the timed close does: the window leaves the registry and the main loop ends.
    void EndRun();
    FrameCapture* GetFrameCapture() const { return frameCapture.get(); }
    // The first attached human view; the scene and camera the rendering half is given come from it.
    std::shared_ptr<HumanView> GetFirstHumanView() const;

    const ApplicationOptions& GetOptions() const { return options; }
    const std::shared_ptr<BaseEngineLogic>& GetLogic() const { return logic; }
    const std::shared_ptr<IRenderer>& GetRenderer() const { return renderer; }
    // The window the main loop pumps (the renderer holds it as well once it exists).
    const std::shared_ptr<WindowSurface>& GetWindow() const { return window; }
    // Shutdown clears the logic with an empty reference before the engine goes.
    void SetLogic(std::shared_ptr<BaseEngineLogic> newLogic);

protected:
    // The renderer start-up creates; always a D3DRenderer12 in the program. Tests without a GPU
    // provide their own.
    virtual std::shared_ptr<IRenderer> CreateRenderer();

private:
    // Input offered to the views, most recently attached first; nonzero when one consumed it. A key no view
    // took may be one of the program's own (ProgramKeys).
    LRESULT OfferToViews(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The rendering half's slots: this renderer, the first human view's scene and camera.
    void InstallRenderContext();

    ApplicationOptions options;
    std::shared_ptr<IRenderer> renderer;
    std::shared_ptr<BaseEngineLogic> logic;
    std::shared_ptr<WindowSurface> window;
    bool timedCloseDone = false;
    std::string mainWorldFile;
    bool timedClose = true;
    bool musicEnabled = true;
    std::unique_ptr<FrameCapture> frameCapture;
};
