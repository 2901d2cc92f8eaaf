/*
 * Builds a node whose projection stays identity until a derived class stores one.
 */
#include "scene/CameraNode.h"

#include <utility>

CameraNode::CameraNode(std::string name, const Mat4& toWorld) : SceneNode(std::move(name), toWorld) {}
