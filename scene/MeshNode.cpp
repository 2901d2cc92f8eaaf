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
    if (std::find(m_meshes.begin(), m_meshes.end(), mesh) != m_meshes.end())
    {
        return false;
    }
    SetFlag(SceneNodeFlag::MeshData);
    m_meshes.push_back(std::move(mesh));
    m_meshBoxes.push_back(box);
    BoundingBox merged = m_meshBoxes.front();
    for (const BoundingBox& each : m_meshBoxes)
    {
        merged = BoundingBox::CreateMerged(merged, each);
    }
    SetModelBox(merged);
    SetFlag(SceneNodeFlag::MeshData);
    return true;
}
