#pragma once

#include "scene/IVisitor.h"

#include <memory>

class CameraNode;
class CommandList;
class EffectPSO;
class Texture;

// The main pass's walk: every mesh of every non-instanced MeshNode whose transparency equals the pass's is
// drawn with the lit effect, one draw per mesh.
class SceneVisitor : public IVisitor
{
public:
    SceneVisitor(CommandList& commandList, std::shared_ptr<CameraNode> camera, EffectPSO& effect,
                 bool transparentPass, std::shared_ptr<Texture> shadowMap);
    void Visit(const std::shared_ptr<SceneNode>& node) override;

private:
    CommandList& commandList;
    std::shared_ptr<CameraNode> camera;
    EffectPSO& effect;
    bool transparentPass;
    std::shared_ptr<Texture> shadowMap;
};
