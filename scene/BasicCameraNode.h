#pragma once

#include <string>

#include "math/Bounding.h"
#include "scene/CameraNode.h"

// A perspective camera. Its near and far planes are the frustum's Near and Far; the frustum is kept in world
// space and follows the node whenever its transform or camera bit is set at OnUpdate.
class BasicCameraNode : public CameraNode
{
public:
    // aspect is the configured window width ÷ height; OnRestore brings the camera back to it. Values that
    // cannot form a perspective (see IsValidPerspective) are replaced: field of view π/2, aspect 1, and the
    // near/far pair 0.1/100.
    BasicCameraNode(std::string name, const Mat4& toWorld, float requestedFovY, float requestedAspect,
                    float nearZ, float farZ);

    int32_t OnRestore() override;
    void OnUpdate() override;

    // Takes projection as the camera's, rebuilds the frustum from it placed by world, and reads the field of
    // view and aspect back from it. False, with nothing changed, when the matrix has no positive finite x and
    // y scale to read them from.
    bool SetProjection(const Mat4& newWorld, const Mat4& newProjection);
    // The setters refuse (false, nothing changed) values that would break the perspective.
    bool SetFovY(float angle);
    // The picture's width ÷ height, when the target it is drawn into changes shape.
    bool SetAspect(float newAspect);
    // Near and far only rebuild the projection; the frustum's slopes follow at the next SetProjection.
    bool SetNear(float nearZ);
    bool SetFar(float farZ);

    float GetFovY() const { return fovY; }
    float GetAspect() const { return aspect; }
    float GetNear() const { return frustum.Near; }
    float GetFar() const { return frustum.Far; }
    const BoundingFrustum& GetFrustum() const { return frustum; }

    // Finite values with 0 < fovY < π, aspect > 0 and 0 < nearZ < farZ.
    static bool IsValidPerspective(float fovY, float aspect, float nearZ, float farZ);

private:
    Mat4 BuildPerspective() const;

    BoundingFrustum frustum;
    float fovY;
    float aspect;
    float configuredAspect;
};
