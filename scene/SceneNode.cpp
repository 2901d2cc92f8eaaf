/*
 * Keeps a tree of nodes with cached world matrices, scales and boxes, and carries visits, updates
 * and device events down it. Changes to placement or parentage refresh the caches at once:
 * UpdateWorldTransform works downward from the changed node, and UpdateBounds then widens the
 * boxes of its ancestors. A node may be listed by several others but has at most one parent link,
 * and it takes its world transform through that link. The flags are separate change marks, which
 * Accept and OnUpdate clear.
 */
#include "scene/SceneNode.h"

#include <algorithm>
#include <utility>

#include "scene/IVisitor.h"

namespace
{
// world × diag(scale, 1): the world matrix first, then the scale, so the translation is scaled too. This is
// the placement the renderer gives the node's meshes, and the bounds have to cover what is drawn.
Mat4 ScaledWorld(const Mat4& world, const Vec3& scale)
{
    Mat4 m = world;
    // The fourth row holds the translation, so a scale of 2 takes a node from x = 10 to x = 20.
    for (Vec4& row : m.r)
    {
        row.x *= scale.x;
        row.y *= scale.y;
        row.z *= scale.z;
    }
    return m;
}
} // namespace

SceneNode::SceneNode(std::string name) : SceneNode(std::move(name), Mat4::Identity(), Mat4::Identity()) {}

SceneNode::SceneNode(std::string name, int32_t newGroupId) : SceneNode(std::move(name))
{
    groupId = newGroupId;
}

SceneNode::SceneNode(std::string name, const Mat4& toWorld, const std::optional<Mat4>& fromWorld)
    : name(std::move(name)), toWorld(toWorld), fromWorld(fromWorld ? *fromWorld : Inverse(toWorld))
{
    // Runs before a shared_ptr owns the node, so nothing reached from here may call
    // shared_from_this.
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::Accept(IVisitor& visitor)
{
    // Keeps this node alive if the visitor drops the tree's last reference to it.
    const std::shared_ptr<SceneNode> self = shared_from_this();
    visitor.Visit(self);
    // Cleared after Visit so the visitor can still read the bits; bits it sets on this node are
    // lost.
    flags = 0;
    // By index: a visitor may change the tree while it walks it. Each child keeps itself alive in its Accept.
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        children[i]->Accept(visitor);
    }
}

int32_t SceneNode::OnRestore()
{
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        // The copy holds the child through its call even if the call takes it off the list.
        const std::shared_ptr<SceneNode> child = children[i];
        child->OnRestore();
    }
    return 0;
}

void SceneNode::OnUpdate()
{
    if (HasFlag(SceneNodeFlag::kTransform))
    {
        UpdateWorldTransform();
        UpdateBounds();
    }
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const std::shared_ptr<SceneNode> child = children[i];
        child->OnUpdate();
    }
    // Cleared last, so an override that tests the bits must do so before calling this one.
    flags = 0;
}

int32_t SceneNode::OnLostDevice()
{
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const std::shared_ptr<SceneNode> child = children[i];
        child->OnLostDevice();
    }
    return 0;
}

bool SceneNode::AddChild(std::shared_ptr<SceneNode> child)
{
    if (!child || IsDirectChild(child))
    {
        return false;
    }
    const std::shared_ptr<SceneNode> self = shared_from_this();
    // Refused before the old parent is touched, so a rejected child stays where it was; a node
    // added to itself is caught here too.
    if (child->IsInSubtree(this))
    {
        return false;
    }
    if (const std::shared_ptr<SceneNode> oldParent = child->parent.lock())
    {
        oldParent->RemoveChild(child);
    }
    // The link comes before UpdateWorldTransform, which reads the parent's world and scale through
    // it.
    child->parent = self;
    child->UpdateWorldTransform();
    children.push_back(std::move(child));
    UpdateBounds();
    return true;
}

bool SceneNode::AddSharedChild(std::shared_ptr<SceneNode> child)
{
    if (!child || !child->parent.lock())
    {
        return AddChild(std::move(child));
    }
    if (IsDirectChild(child) || child->IsInSubtree(this))
    {
        return false;
    }
    // The parent link stays as it is, so the child's later bounds updates climb to its parent and
    // not to this node.
    children.push_back(std::move(child));
    UpdateBounds();
    return true;
}

bool SceneNode::RemoveChild(std::shared_ptr<SceneNode> child)
{
    const auto it = std::find(children.begin(), children.end(), child);
    if (!child || it == children.end())
    {
        return false;
    }
    if (child->parent.lock().get() == this)
    {
        child->parent.reset();
        child->UpdateWorldTransform();
    }
    children.erase(it);
    UpdateBounds();
    return true;
}

void SceneNode::SetTransform(const Mat4& newToWorld, const std::optional<Mat4>& newFromWorld)
{
    toWorld = newToWorld;
    fromWorld = newFromWorld ? *newFromWorld : Inverse(newToWorld);
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::SetParent(const std::shared_ptr<SceneNode>& newParent)
{
    if (const std::shared_ptr<SceneNode> oldParent = parent.lock())
    {
        oldParent->RemoveChild(shared_from_this());
        parent.reset();
    }
    if (newParent)
    {
        // If AddChild refuses, the node stays without a parent, having already left the old one.
        newParent->AddChild(shared_from_this());
    }
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::SetModelBox(const BoundingBox& box)
{
    modelBox = box;
    UpdateWorldBox();
    UpdateBounds();
}

void SceneNode::UpdateWorldTransform()
{
    if (const std::shared_ptr<SceneNode> parentNode = parent.lock())
    {
        world = parentNode->world * toWorld;
        worldInverse = Inverse(world);
        worldScale = Multiply(scale, parentNode->worldScale);
    }
    else
    {
        world = toWorld;
        // Without a parent the given fromWorld serves as the world inverse as it is, so a caller
        // passing its own must make it match toWorld.
        worldInverse = fromWorld;
        worldScale = scale;
    }
    UpdateWorldBox();
    BoundingBox running = worldBox;
    for (const std::shared_ptr<SceneNode>& child : children)
    {
        child->UpdateWorldTransform();
        running = BoundingBox::CreateMerged(running, child->worldBox);
    }
    SetSubtreeBox(running);
}

void SceneNode::UpdateWorldScaleAndBounds()
{
    const std::shared_ptr<SceneNode> parentNode = parent.lock();
    // Reads the parent's cached scale, so after scaling several levels start at the topmost one.
    worldScale = parentNode ? Multiply(scale, parentNode->worldScale) : scale;
    UpdateWorldBox();
    BoundingBox running = worldBox;
    for (const std::shared_ptr<SceneNode>& child : children)
    {
        child->UpdateWorldScaleAndBounds();
        running = BoundingBox::CreateMerged(running, child->worldBox);
    }
    SetSubtreeBox(running);
}

void SceneNode::UpdateBounds()
{
    BoundingBox running = worldBox;
    for (const std::shared_ptr<SceneNode>& child : children)
    {
        running = BoundingBox::CreateMerged(running, child->worldBox);
    }
    SetSubtreeBox(running);
    // Ancestors only grow here; they shrink again with their own next UpdateWorldTransform.
    for (std::shared_ptr<SceneNode> ancestor = parent.lock(); ancestor; ancestor = ancestor->parent.lock())
    {
        ancestor->SetSubtreeBox(BoundingBox::CreateMerged(ancestor->subtreeBox, running));
        running = ancestor->subtreeBox;
    }
}

void SceneNode::AppendDetachedChild(std::shared_ptr<SceneNode> child)
{
    if (child)
    {
        children.push_back(std::move(child));
    }
}

bool SceneNode::IsDirectChild(const std::shared_ptr<SceneNode>& node) const
{
    return std::find(children.begin(), children.end(), node) != children.end();
}

bool SceneNode::IsInSubtree(const SceneNode* node) const
{
    // Walks the children lists rather than the parent references, so that children listed without a parent
    // link count as well. Iterative, as trees can be deeper than the stack is comfortable with.
    std::vector<const SceneNode*> pending{this};
    // Ends only because the lists hold no loop, which AddChild and AddSharedChild refuse; a node
    // shared along two paths is looked at twice.
    while (!pending.empty())
    {
        const SceneNode* current = pending.back();
        pending.pop_back();
        if (current == node)
        {
            return true;
        }
        for (const std::shared_ptr<SceneNode>& child : current->children)
        {
            pending.push_back(child.get());
        }
    }
    return false;
}

void SceneNode::UpdateWorldBox()
{
    // Uses the cached world and worldScale, so a caller that changes them must do so first.
    worldBox = modelBox.Transform(ScaledWorld(world, worldScale));
}

void SceneNode::SetSubtreeBox(const BoundingBox& box)
{
    subtreeBox = box;
    subtreeSphere = BoundingSphere::CreateFromBoundingBox(box);
}
