/*
 * Tells the probe whether the scene has nodes and which command list is used, then times the base
 * class's rendering.
 */
#include "ProbedSceneElement.h"

#include "FrameProbe.h"

#include "scene/QualifierNode.h"

ProbedSceneElement::ProbedSceneElement(std::shared_ptr<D3DRenderer12> renderer, FrameProbe& probe)
    : ScreenElementScene(std::move(renderer)), probe(probe)
{
}

int32_t ProbedSceneElement::OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList)
{
    // Group 0 always exists; the world is there once the view has added the components' nodes to it.
    const std::shared_ptr<SceneNode> group = GetRoot() ? GetRoot()->GetDefaultGroup() : nullptr;
    if (group && !group->GetChildren().empty())
        probe.NoteWorldDrawn();
    // Has to come before the render call below, which moves the pointer away and leaves
    // commandList empty.
    probe.NoteCommandList(commandList);

    const int64_t cpu = FrameProbe::ThreadCpuNow();
    const int64_t wall = FrameProbe::WallNow();
    const int32_t result = ScreenElementScene::OnRender(delta, std::move(commandList));
    probe.AddScene(FrameProbe::ThreadCpuNow() - cpu, FrameProbe::WallNow() - wall);
    return result;
}
