#pragma once

#include "scene/SceneNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// The scene's root. It holds no content itself: every child it is given goes under the group node of the
// child's group id ("GroupID" + the id as unsigned decimal), made on first use and kept for the root's life.
// Group nodes are listed without a parent, so their world is their own and bounds stop growing at them.
class QualifierNode : public SceneNode
{
public:
    explicit QualifierNode(std::string name);

    bool AddChild(std::shared_ptr<SceneNode> child) override;
    // Into the child's group node as well, leaving the child under the parent it has.
    bool AddSharedChild(std::shared_ptr<SceneNode> child) override;
    // Asks every group node; true when any of them held the child.
    bool RemoveChild(std::shared_ptr<SceneNode> child) override;
    // The group node of id 0, "GroupID0": the subtree the frame draws and shadow cameras cover.
    std::shared_ptr<SceneNode> GetDefaultGroup() const;
    // Empty when no child of that group id was ever added.
    std::shared_ptr<SceneNode> GetGroup(int32_t groupId) const;

    static std::string GroupName(int32_t groupId);

private:
    // The group node of child's group id, made on first use.
    const std::shared_ptr<SceneNode>& GroupOf(const SceneNode& child);

    std::unordered_map<uint32_t, uint32_t> groupIndex;
};
