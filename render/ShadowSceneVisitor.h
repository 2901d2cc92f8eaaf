#pragma once

#include "scene/IVisitor.h"

#include <memory>

class CommandList;
class EffectShadowPSO;
class ShadowCameraNode;

// The shadow pass's walk: every mesh of every non-instanced MeshNode is drawn into the shadow map,
// transparent or not.
class ShadowSceneVisitor : public IVisitor
{
public:
    ShadowSceneVisitor(CommandList& commandList, std::shared_ptr<ShadowCameraNode> shadowCamera,
                       EffectShadowPSO& effect);
    void Visit(const std::shared_ptr<SceneNode>& node) override;

private:
    CommandList& commandList;
    std::shared_ptr<ShadowCameraNode> shadowCamera;
    EffectShadowPSO& effect;
};
