#pragma once

#include <string>

#include "scene/SceneNode.h"

// A node that looks at the scene: its view matrix is its world inverse, its projection its own.
class CameraNode : public SceneNode
{
public:
    CameraNode(std::string name, const Mat4& toWorld);

    const Mat4& GetProjection() const { return projection; }
    const Mat4& GetView() const { return GetWorldInverse(); }

protected:
    void StoreProjection(const Mat4& newProjection) { projection = newProjection; }

private:
    Mat4 projection = Mat4::Identity();
};
