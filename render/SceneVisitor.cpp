#include "render/SceneVisitor.h"

#include "render/InstanceRecords.h"
#include "render/MeshDraw.h"
#include "render/effects/EffectPSO.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"
#include "scene/CameraNode.h"
#include "scene/MeshNode.h"

#include <utility>

SceneVisitor::SceneVisitor(CommandList& commandList, std::shared_ptr<CameraNode> camera, EffectPSO& effect,
                           bool transparentPass, std::shared_ptr<Texture> shadowMap)
    : commandList(commandList), camera(std::move(camera)), effect(effect), transparentPass(transparentPass),
      shadowMap(std::move(shadowMap))
{
}

void SceneVisitor::Visit(const std::shared_ptr<SceneNode>& node)
{
    const auto meshNode = std::dynamic_pointer_cast<MeshNode>(node);
    if (!meshNode || meshNode->IsInstanced())
    {
        return;
    }
    effect.SetModelMatrix(InstanceModelMatrix(*meshNode));
    for (const std::shared_ptr<Mesh>& mesh : meshNode->GetMeshes())
    {
        const std::shared_ptr<Material>& material = mesh->GetMaterial();
        // Nothing to shade without a material.
        if (!material || IsTransparent(*material) != transparentPass)
        {
            continue;
        }
        effect.SetMaterial(material);
        // Also when there is none: a material keeps its slot between frames, and a copy from a shadow
        // camera that is gone must not be sampled.
        effect.SetShadowMap(shadowMap);
        effect.Apply(commandList);
        DrawMesh(commandList, *mesh, 1);
    }
}
