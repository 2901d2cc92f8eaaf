#pragma once

#include "render/ScreenElementScene.h"

class FrameProbe;

// The program's scene element, its OnRender timed on the main thread's CPU clock. It also notes whether the
// frame had a world to draw and which list it recorded into.
class ProbedSceneElement : public ScreenElementScene
{
public:
    ProbedSceneElement(std::shared_ptr<D3DRenderer12> renderer, FrameProbe& probe);

    int32_t OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) override;

private:
    FrameProbe& probe;
};
