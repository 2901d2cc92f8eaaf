/*
 * Collects the meshes a node draws, each pointer once, and keeps the model box covering them all.
 */
#include "scene/MeshNode.h"

#include <algorithm>
#include <utility>

MeshNode::MeshNode(std::string name, const Mat4& toWorld, const std::optional<Mat4>& fromWorld)
    : SceneNode(std::move(name), toWorld, fromWorld)
{
}

int32_t MeshNode::OnRestore()
{
    return 0;
}

bool MeshNode::AddMeshWithBox(std::shared_ptr<Mesh> mesh, const BoundingBox& box)
{
    if (std::find(meshes.begin(), meshes.end(), mesh) != meshes.end())
    {
        return false;
    }
    SetFlag(SceneNodeFlag::kMeshData);
    meshes.push_back(std::move(mesh));
    meshBoxes.push_back(box);
    // Starting from a mesh's box, not the current model box, keeps SceneNode's default 0.1 box out
    // of the result.
    BoundingBox merged = meshBoxes.front();
    for (const BoundingBox& each : meshBoxes)
    {
        merged = BoundingBox::CreateMerged(merged, each);
    }
    SetModelBox(merged);
    SetFlag(SceneNodeFlag::kMeshData);
    return true;
}
