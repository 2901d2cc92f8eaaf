#pragma once

#include "app/ApplicationOptions.h"
#include "events/EventData.h"

#include <memory>

class BaseEngineLogic;
class Engine;

// The process-wide engine, created on the first call.
std::shared_ptr<Engine> GetEngine();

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
    // Listener of EvtData_Update_Tick: queued events first, then the logic with the tick's time.
    void OnUpdate(IEventDataPtr event);
    // Records and presents the views' frame once the renderer exists; until then there is nothing to draw.
    void Render();

    const ApplicationOptions& GetOptions() const { return m_options; }
    const std::shared_ptr<BaseEngineLogic>& GetLogic() const { return m_logic; }
    // Shutdown clears the logic with an empty reference before the engine goes.
    void SetLogic(std::shared_ptr<BaseEngineLogic> logic);

private:
    ApplicationOptions m_options;
    std::shared_ptr<BaseEngineLogic> m_logic;
};
