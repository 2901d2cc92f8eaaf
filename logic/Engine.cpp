/*
 * Drives the simulation from the frame tick. Init stores the options, subscribes OnUpdate and then
 * installs a newly built logic, both as the engine's own and as the current one that IEngineLogic
 * hands out. Each tick then updates the event manager, if there is one, before the logic.
 */
#include "logic/Engine.h"

#include "actors/IEngineLogic.h"
#include "events/ActorEvents.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "logic/BaseEngineLogic.h"

std::shared_ptr<Engine> GetEngine()
{
    static const std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    return engine;
}

Engine::~Engine()
{
    if (IEventManager* events = IEventManager::Get())
    {
        // The delegate is built anew from the same object and method as in RegisterListeners,
        // since that pair identifies the subscription.
        events->RemoveListener(MakeDelegate(this, &Engine::OnUpdate), EvtData_Update_Tick::sk_EventType);
    }
    // Members are destroyed in reverse order of declaration, so without this reset the window
    // reference would go before the logic.
    m_logic.reset();
}

std::shared_ptr<BaseEngineLogic> Engine::CreateLogic()
{
    auto logic = std::make_shared<BaseEngineLogic>();
    logic->SetActorFactory(logic->CreateActorFactory());
    logic->RegisterEventTypes();
    logic->RegisterListeners();
    IEngineLogic::SetCurrent(logic);
    return logic;
}

void Engine::RegisterListeners()
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->AddListener(MakeDelegate(this, &Engine::OnUpdate), EvtData_Update_Tick::sk_EventType);
    }
}

bool Engine::Init(const ApplicationOptions& options)
{
    m_options = options;
    RegisterEventTypes();
    RegisterListeners();
    SetLogic(CreateLogic());
    return m_logic != nullptr;
}

void Engine::SetLogic(std::shared_ptr<BaseEngineLogic> logic)
{
    m_logic = std::move(logic);
    if (m_logic)
    {
        IEngineLogic::SetCurrent(m_logic);
    }
}

void Engine::OnUpdate(IEventDataPtr event)
{
    // Without a logic the tick is dropped whole: the event manager is not updated either.
    if (!m_logic)
    {
        return;
    }
    if (IEventManager* events = IEventManager::Get())
    {
        events->Update();
    }
    // The tick carries the application timer's (delta, total) of this frame.
    const auto tick = std::static_pointer_cast<EvtData_Update_Tick>(event);
    // The update may end with the logic released (shutdown from inside a listener); keep it for the call.
    const std::shared_ptr<BaseEngineLogic> logic = m_logic;
    logic->OnUpdate(tick->GetDelta());
}

void Engine::Render() {}
