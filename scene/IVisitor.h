#pragma once

#include <memory>

class SceneNode;

// A walk over the scene tree: SceneNode::Accept calls Visit once per node, parents before children.
class IVisitor
{
public:
    virtual ~IVisitor() = default;
    virtual void Visit(const std::shared_ptr<SceneNode>& node) = 0;
};
