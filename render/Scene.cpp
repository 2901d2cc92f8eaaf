/*
 * Keeps the scene tree and the light, shadow and mesh managers in step. Adding a node walks its
 * subtree and files lights, shadow cameras and instanced meshes with their managers before the
 * root receives the node. Removal walks the subtree again to undo that filing and then asks the
 * root to drop the node. A node is filed by dynamic cast, under the first type that matches.
 */
#include "render/Scene.h"

#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/ShadowManager.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <algorithm>

namespace
{
// Each node of the subtree, the node first, then its children in order.
template <class Visit> void ForEachInSubtree(const std::shared_ptr<SceneNode>& node, const Visit& visit)
{
    visit(node);
    for (const std::shared_ptr<SceneNode>& child : node->GetChildren())
    {
        ForEachInSubtree(child, visit);
    }
}
} // namespace

Scene::Scene(std::shared_ptr<Device> device)
    : root(std::make_shared<QualifierNode>("Root Node")), lightManager(std::make_shared<LightManager>()),
      shadowManager(std::make_shared<ShadowManager>(device)),
      meshManager(std::make_shared<MeshManager>(device))
{
}

// The members go in reverse order: mesh manager, shadow manager, light manager, root.
Scene::~Scene() = default;

bool Scene::AddChild(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return false;
    }
    // The null test has to come first, since the walk dereferences the node.
    RegisterNode(node);
    const std::shared_ptr<SceneNode> parent = node->GetParent();
    // A node without a parent, or one whose chain already ends in this tree, takes the ordinary
    // path. Only a parent outside this tree leads to the shared listing.
    if (parent && !IsInTree(*parent))
    {
        return root->AddSharedChild(node);
    }
    return root->AddChild(node);
}

bool Scene::IsInTree(const SceneNode& node) const
{
    // Group nodes are listed by the root without a parent link, so the chain ends at a group.
    const SceneNode* top = &node;
    // For a mesh under component C under group G, top moves from the mesh to C to G, and G is then
    // found among the root's children. A node without a parent stays top itself, so it counts as
    // in the tree only if it is a group.
    for (std::shared_ptr<SceneNode> up = node.GetParent(); up; up = up->GetParent())
    {
        top = up.get();
    }
    const auto& groups = root->GetChildren();
    return std::any_of(groups.begin(), groups.end(),
                       [top](const std::shared_ptr<SceneNode>& group) { return group.get() == top; });
}

void Scene::RemoveChild(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    UnregisterNode(node);
    // UnregisterNode leaves shadow cameras registered, so full removal needs this second walk.
    ForEachInSubtree(node, [this](const std::shared_ptr<SceneNode>& each)
                     { shadowManager->RemoveShadowCamera(each); });
    root->RemoveChild(node);
}

void Scene::UnregisterNode(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
    {
        return;
    }
    ForEachInSubtree(node,
                     [this](const std::shared_ptr<SceneNode>& each)
                     {
                         if (auto light = std::dynamic_pointer_cast<LightNode>(each))
                         {
                             lightManager->RemoveLight(light);
                         }
                         else if (std::dynamic_pointer_cast<MeshNode>(each))
                         {
                             // Asked whether or not the mesh is instanced, so removal does not
                             // depend on the flag that RegisterNode tested.
                             meshManager->RemoveInstances(each);
                         }
                     });
}

void Scene::RegisterNode(const std::shared_ptr<SceneNode>& node)
{
    ForEachInSubtree(node,
                     [this](const std::shared_ptr<SceneNode>& each)
                     {
                         if (auto light = std::dynamic_pointer_cast<LightNode>(each))
                         {
                             lightManager->AddLight(light);
                         }
                         else if (std::dynamic_pointer_cast<ShadowCameraNode>(each))
                         {
                             shadowManager->AddShadowCamera(each);
                         }
                         else if (auto mesh = std::dynamic_pointer_cast<MeshNode>(each);
                                  mesh && mesh->IsInstanced())
                         {
                             meshManager->AddInstances(each);
                         }
                     });
}
