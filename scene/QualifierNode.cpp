/*
 * Sorts children into one group node per group id, so the root's own list holds only groups.
 * Adding goes through GroupOf, which finds the group by its position in that list, kept in
 * groupIndex. The positions stay valid because new groups go at the end and RemoveChild asks the
 * groups instead of erasing one.
 */
#include "scene/QualifierNode.h"

#include <utility>

QualifierNode::QualifierNode(std::string name) : SceneNode(std::move(name))
{
    groupIndex[0] = static_cast<uint32_t>(GetChildren().size());
    AppendDetachedChild(std::make_shared<SceneNode>(GroupName(0), 0));
}

bool QualifierNode::AddChild(std::shared_ptr<SceneNode> child)
{
    if (!child)
    {
        return false;
    }
    // The group is looked up before child is moved from: C++17 evaluates the part before the
    // call's parentheses ahead of its arguments.
    return GroupOf(*child)->AddChild(std::move(child));
}

bool QualifierNode::AddSharedChild(std::shared_ptr<SceneNode> child)
{
    if (!child)
    {
        return false;
    }
    return GroupOf(*child)->AddSharedChild(std::move(child));
}

const std::shared_ptr<SceneNode>& QualifierNode::GroupOf(const SceneNode& child)
{
    const int32_t groupId = child.GetGroupId();
    const uint32_t key = static_cast<uint32_t>(groupId);
    if (!groupIndex.contains(key))
    {
        // The size before the append is the new group's position: 1 for the first id other than 0.
        groupIndex[key] = static_cast<uint32_t>(GetChildren().size());
        AppendDetachedChild(std::make_shared<SceneNode>(GroupName(groupId), groupId));
    }
    return GetChildren()[groupIndex.at(key)];
}

bool QualifierNode::RemoveChild(std::shared_ptr<SceneNode> child)
{
    // Every group is asked, without stopping at the first that held the child.
    bool removed = false;
    for (const std::shared_ptr<SceneNode>& group : GetChildren())
    {
        removed = group->RemoveChild(child) || removed;
    }
    return removed;
}

std::shared_ptr<SceneNode> QualifierNode::GetDefaultGroup() const
{
    return GetGroup(0);
}

std::shared_ptr<SceneNode> QualifierNode::GetGroup(int32_t groupId) const
{
    const auto found = groupIndex.find(static_cast<uint32_t>(groupId));
    if (found == groupIndex.end())
    {
        return nullptr;
    }
    return GetChildren()[found->second];
}

std::string QualifierNode::GroupName(int32_t groupId)
{
    // Id -1 becomes "GroupID4294967295", matching the unsigned key.
    return "GroupID" + std::to_string(static_cast<uint32_t>(groupId));
}
