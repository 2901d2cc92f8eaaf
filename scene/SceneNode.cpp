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
    m_groupId = newGroupId;
}

SceneNode::SceneNode(std::string name, const Mat4& toWorld, const std::optional<Mat4>& fromWorld)
    : m_name(std::move(name)), m_toWorld(toWorld), m_fromWorld(fromWorld ? *fromWorld : Inverse(toWorld))
{
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::Accept(IVisitor& visitor)
{
    const std::shared_ptr<SceneNode> self = shared_from_this();
    visitor.Visit(self);
    m_flags = 0;
    // By index: a visitor may change the tree while it walks it. Each child keeps itself alive in its Accept.
    for (std::size_t i = 0; i < m_children.size(); ++i)
    {
        m_children[i]->Accept(visitor);
    }
}

int32_t SceneNode::OnRestore()
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
    {
        const std::shared_ptr<SceneNode> child = m_children[i];
        child->OnRestore();
    }
    return 0;
}

void SceneNode::OnUpdate()
{
    if (HasFlag(SceneNodeFlag::Transform))
    {
        UpdateWorldTransform();
        UpdateBounds();
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
    {
        const std::shared_ptr<SceneNode> child = m_children[i];
        child->OnUpdate();
    }
    m_flags = 0;
}

int32_t SceneNode::OnLostDevice()
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
    {
        const std::shared_ptr<SceneNode> child = m_children[i];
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
    if (child->IsInSubtree(this))
    {
        return false;
    }
    if (const std::shared_ptr<SceneNode> oldParent = child->m_parent.lock())
    {
        oldParent->RemoveChild(child);
    }
    child->m_parent = self;
    child->UpdateWorldTransform();
    m_children.push_back(std::move(child));
    UpdateBounds();
    return true;
}

bool SceneNode::RemoveChild(std::shared_ptr<SceneNode> child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (!child || it == m_children.end())
    {
        return false;
    }
    child->m_parent.reset();
    child->UpdateWorldTransform();
    m_children.erase(it);
    UpdateBounds();
    return true;
}

void SceneNode::SetTransform(const Mat4& newToWorld, const std::optional<Mat4>& newFromWorld)
{
    m_toWorld = newToWorld;
    m_fromWorld = newFromWorld ? *newFromWorld : Inverse(newToWorld);
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::SetParent(const std::shared_ptr<SceneNode>& newParent)
{
    if (const std::shared_ptr<SceneNode> oldParent = m_parent.lock())
    {
        oldParent->RemoveChild(shared_from_this());
        m_parent.reset();
    }
    if (newParent)
    {
        newParent->AddChild(shared_from_this());
    }
    UpdateWorldTransform();
    UpdateBounds();
}

void SceneNode::SetModelBox(const BoundingBox& box)
{
    m_modelBox = box;
    UpdateWorldBox();
    UpdateBounds();
}

void SceneNode::UpdateWorldTransform()
{
    if (const std::shared_ptr<SceneNode> parentNode = m_parent.lock())
    {
        m_world = parentNode->m_world * m_toWorld;
        m_worldInverse = Inverse(m_world);
        m_worldScale = Multiply(m_scale, parentNode->m_worldScale);
    }
    else
    {
        m_world = m_toWorld;
        m_worldInverse = m_fromWorld;
        m_worldScale = m_scale;
    }
    UpdateWorldBox();
    BoundingBox running = m_worldBox;
    for (const std::shared_ptr<SceneNode>& child : m_children)
    {
        child->UpdateWorldTransform();
        running = BoundingBox::CreateMerged(running, child->m_worldBox);
    }
    SetSubtreeBox(running);
}

void SceneNode::UpdateWorldScaleAndBounds()
{
    const std::shared_ptr<SceneNode> parentNode = m_parent.lock();
    m_worldScale = parentNode ? Multiply(m_scale, parentNode->m_worldScale) : m_scale;
    UpdateWorldBox();
    BoundingBox running = m_worldBox;
    for (const std::shared_ptr<SceneNode>& child : m_children)
    {
        child->UpdateWorldScaleAndBounds();
        running = BoundingBox::CreateMerged(running, child->m_worldBox);
    }
    SetSubtreeBox(running);
}

void SceneNode::UpdateBounds()
{
    BoundingBox running = m_worldBox;
    for (const std::shared_ptr<SceneNode>& child : m_children)
    {
        running = BoundingBox::CreateMerged(running, child->m_worldBox);
    }
    SetSubtreeBox(running);
    // Ancestors only grow here; they shrink again with their own next UpdateWorldTransform.
    for (std::shared_ptr<SceneNode> ancestor = m_parent.lock(); ancestor;
         ancestor = ancestor->m_parent.lock())
    {
        ancestor->SetSubtreeBox(BoundingBox::CreateMerged(ancestor->m_subtreeBox, running));
        running = ancestor->m_subtreeBox;
    }
}

void SceneNode::AppendDetachedChild(std::shared_ptr<SceneNode> child)
{
    if (child)
    {
        m_children.push_back(std::move(child));
    }
}

bool SceneNode::IsDirectChild(const std::shared_ptr<SceneNode>& node) const
{
    return std::find(m_children.begin(), m_children.end(), node) != m_children.end();
}

bool SceneNode::IsInSubtree(const SceneNode* node) const
{
    // Walks the children lists rather than the parent references, so that children listed without a parent
    // link count as well. Iterative, as trees can be deeper than the stack is comfortable with.
    std::vector<const SceneNode*> pending{this};
    while (!pending.empty())
    {
        const SceneNode* current = pending.back();
        pending.pop_back();
        if (current == node)
        {
            return true;
        }
        for (const std::shared_ptr<SceneNode>& child : current->m_children)
        {
            pending.push_back(child.get());
        }
    }
    return false;
}

void SceneNode::UpdateWorldBox()
{
    m_worldBox = m_modelBox.Transform(ScaledWorld(m_world, m_worldScale));
}

void SceneNode::SetSubtreeBox(const BoundingBox& box)
{
    m_subtreeBox = box;
    m_subtreeSphere = BoundingSphere::CreateFromBoundingBox(box);
}
