#include "BenchEngine.h"

#include "FrameProbe.h"
#include "ProbedActorFactory.h"
#include "ProbedRenderer.h"
#include "ProbedSceneElement.h"

#include "d3d12/D3DRenderer12.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "logic/BaseEngineLogic.h"
#include "view/HumanView.h"

BenchEngine::BenchEngine(FrameProbe& probe) : probe(probe) {}

// The delegate has to be built from the same object and method as in RegisterListeners to match.
// The event manager may already be gone, hence the check.
BenchEngine::~BenchEngine()
{
    if (IEventManager* events = IEventManager::Get())
        events->RemoveListener(MakeDelegate(this, &BenchEngine::OnTimedUpdate),
                               EvtData_Update_Tick::kEventType);
}

std::shared_ptr<BaseEngineLogic> BenchEngine::CreateLogic()
{
    std::shared_ptr<BaseEngineLogic> logic = Engine::CreateLogic();
    if (!logic)
        return logic;
    // Wraps the factory the logic would have used, so actors are still made by it.
    logic->SetActorFactory(std::make_unique<ProbedActorFactory>(logic->CreateActorFactory(), probe));
    // The program's view creator with the timed scene element in place of the plain one.
    if (const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(GetRenderer()))
    {
        // The stored creator holds the renderer weakly, so it does not extend its life, and
        // returns null once it is gone.
        const std::weak_ptr<D3DRenderer12> weakRenderer = renderer;
        FrameProbe& frameProbe = probe;
        logic->SetHumanViewCreator(
            [weakRenderer, &frameProbe]() -> std::shared_ptr<IEngineView>
            {
                const std::shared_ptr<D3DRenderer12> viewRenderer = weakRenderer.lock();
                if (!viewRenderer)
                    return nullptr;
                return std::make_shared<HumanView>(
                    viewRenderer, std::make_shared<ProbedSceneElement>(viewRenderer, frameProbe));
            });
    }
    return logic;
}

void BenchEngine::RegisterListeners()
{
    if (IEventManager* events = IEventManager::Get())
        events->AddListener(MakeDelegate(this, &BenchEngine::OnTimedUpdate), EvtData_Update_Tick::kEventType);
}

std::shared_ptr<IRenderer> BenchEngine::CreateRenderer()
{
    return std::make_shared<ProbedRenderer>(probe);
}

// Both clocks are read around the inherited OnUpdate, so the probe gets CPU and wall time of the
// same tick.
void BenchEngine::OnTimedUpdate(IEventDataPtr event)
{
    const int64_t cpu = FrameProbe::ThreadCpuNow();
    const int64_t wall = FrameProbe::WallNow();
    OnUpdate(std::move(event));
    probe.AddUpdate(FrameProbe::ThreadCpuNow() - cpu, FrameProbe::WallNow() - wall);
}
