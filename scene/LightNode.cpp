/*
 * Keeps a light's parameters and reads its position and direction from the cached world matrix, so
 * both follow the node.
 */
#include "scene/LightNode.h"

#include <utility>

LightNode::LightNode(std::string name, const Mat4& toWorld, const LightParameters& parameters)
    : SceneNode(std::move(name), toWorld), parameters(parameters)
{
}

Vec3 LightNode::GetPosition() const
{
    return ToVec3(GetWorld().r[3]);
}

Vec3 LightNode::GetDirection() const
{
    return ToVec3(GetWorld().r[2]);
}
