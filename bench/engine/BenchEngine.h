#pragma once

#include "engine/Engine.h"

class FrameProbe;

// The program's engine with the benchmark's probes fitted: the update tick (event manager and logic) timed on
// the main thread's CPU clock, the renderer's Present timed, the human view made with a timed
// scene element, and the logic's actor factory
// behind one that times the model imports. Everything else is the program's own.
class BenchEngine : public Engine
{
public:
    explicit BenchEngine(FrameProbe& probe);
    ~BenchEngine() override;

    std::shared_ptr<BaseEngineLogic> CreateLogic() override;
    void RegisterListeners() override;

protected:
    std::shared_ptr<IRenderer> CreateRenderer() override;

private:
    void OnTimedUpdate(IEventDataPtr event);

    FrameProbe& probe;
};
