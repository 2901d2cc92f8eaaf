/*
 * Records the shadow casters node by node: the cast in Visit picks out the mesh nodes, the effect
 * takes each one's model matrix, and its meshes are then drawn one by one into the command list.
 */
#include "render/ShadowSceneVisitor.h"

#include "render/InstanceRecords.h"
#include "render/MeshDraw.h"
#include "render/effects/EffectShadowPSO.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"
#include "scene/ShadowCameraNode.h"

#include <utility>

ShadowSceneVisitor::ShadowSceneVisitor(CommandList& commandList,
                                       std::shared_ptr<ShadowCameraNode> shadowCamera,
                                       EffectShadowPSO& effect)
    : commandList(commandList), shadowCamera(std::move(shadowCamera)), effect(effect)
{
}

void ShadowSceneVisitor::Visit(const std::shared_ptr<SceneNode>& node)
{
    const auto meshNode = std::dynamic_pointer_cast<MeshNode>(node);
    if (!meshNode || meshNode->IsInstanced())
    {
        return;
    }
    // All meshes of a node share this matrix, so it is set once, before the first Apply.
    effect.SetModelMatrix(InstanceModelMatrix(*meshNode));
    // Transparent meshes cast shadows too: no material is looked at.
    for (const std::shared_ptr<Mesh>& mesh : meshNode->GetMeshes())
    {
        effect.Apply(commandList);
        DrawMesh(commandList, *mesh, 1);
    }
}
