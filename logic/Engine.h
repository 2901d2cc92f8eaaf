#pragma once

#include "app/ApplicationOptions.h"
#include "app/WindowDescription.h"
#include "events/EventData.h"
#include "platform/win32/WinTypes.h"

#include <memory>

class BaseEngineLogic;
class Engine;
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
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Releases the logic first: it must go while everything it draws with still exists.
    virtual ~Engine();
    // A logic with its actor factory, event types and subscriptions; it also becomes the logic the
    // components talk to.
    virtual std::shared_ptr<BaseEngineLogic> CreateLogic();
    virtual void RegisterEventTypes() {}
    // Subscribes OnUpdate to EvtData_Update_Tick.
    virtual void RegisterListeners();

    // False when no logic could be created.
    bool Init(const ApplicationOptions& options);
    // The program's start-up: the processor check (an error box and false without SSE and SSE2), the
    // options, the window (false without one), the logic (false without one) and the music, which
    // is silence when its file or a sound device is missing.
    bool Init(const WindowDescription& description);
    // Listener of EvtData_Update_Tick: queued events first, then the logic with the tick's time.
    void OnUpdate(IEventDataPtr event);
    // Records and presents the views' frame once the renderer exists; until then there is nothing to draw.
    void Render();

    const ApplicationOptions& GetOptions() const { return m_options; }
    const std::shared_ptr<BaseEngineLogic>& GetLogic() const { return m_logic; }
    // The window the main loop pumps; the engine holds it until the renderer does.
    const std::shared_ptr<WindowSurface>& GetWindow() const { return m_window; }
    // Shutdown clears the logic with an empty reference before the engine goes.
    void SetLogic(std::shared_ptr<BaseEngineLogic> logic);

private:
    // Input offered to the views, most recently attached first; nonzero when one consumed it.
    LRESULT OfferToViews(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;

    ApplicationOptions m_options;
    std::shared_ptr<BaseEngineLogic> m_logic;
    std::shared_ptr<WindowSurface> m_window;
    bool m_timedCloseDone = false;
};
