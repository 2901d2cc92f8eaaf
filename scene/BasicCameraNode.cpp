/*
 * Keeps three descriptions of one perspective in step: the projection matrix, the world-space
 * frustum, and the field of view with the aspect. SetProjection is the centre and derives the
 * others from a matrix; the field-of-view and aspect setters change their field, build a matrix
 * through BuildPerspective and feed it back in. The near and far setters write into the frustum
 * directly and only store a new matrix.
 */
#include "scene/BasicCameraNode.h"

#include <cmath>
#include <utility>

#include "math/MathUtil.h"

namespace
{
constexpr float kFallbackFovY = kPiOver2;
constexpr float kFallbackAspect = 1.0f;
constexpr float kFallbackNear = 0.1f;
constexpr float kFallbackFar = 100.0f;

bool IsValidFovY(float fovY)
{
    return std::isfinite(fovY) && fovY > 0.0f && fovY < kPi;
}

bool IsValidAspect(float aspect)
{
    return std::isfinite(aspect) && aspect > 0.0f;
}

bool IsValidDepthRange(float nearZ, float farZ)
{
    return std::isfinite(nearZ) && std::isfinite(farZ) && nearZ > 0.0f && nearZ < farZ;
}
} // namespace

BasicCameraNode::BasicCameraNode(std::string name, const Mat4& toWorld, float requestedFovY,
                                 float requestedAspect, float nearZ, float farZ)
    : CameraNode(std::move(name), toWorld), fovY(IsValidFovY(requestedFovY) ? requestedFovY : kFallbackFovY),
      aspect(IsValidAspect(requestedAspect) ? requestedAspect : kFallbackAspect), configuredAspect(aspect)
{
    // Near and far are replaced as a pair, since one valid bound beside a fallback could still be
    // out of order: a near of 200 with a far of 100.
    if (!IsValidDepthRange(nearZ, farZ))
    {
        nearZ = kFallbackNear;
        farZ = kFallbackFar;
    }
    SetProjection(GetWorld(), MatrixPerspectiveFovLH(fovY, aspect, nearZ, farZ));
}

int32_t BasicCameraNode::OnRestore()
{
    if (configuredAspect != aspect)
    {
        aspect = configuredAspect;
        SetProjection(GetWorld(), BuildPerspective());
    }
    SceneNode::OnRestore();
    return 0;
}

void BasicCameraNode::OnUpdate()
{
    // Must run before SceneNode::OnUpdate, which clears the bits tested here.
    if (HasFlag(SceneNodeFlag::kTransform | SceneNodeFlag::kCamera))
    {
        SetProjection(GetWorld(), GetProjection());
    }
    SceneNode::OnUpdate();
}

bool BasicCameraNode::SetProjection(const Mat4& newWorld, const Mat4& newProjection)
{
    const float xScale = newProjection(0, 0);
    const float yScale = newProjection(1, 1);
    if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale <= 0.0f || yScale <= 0.0f)
    {
        return false;
    }
    StoreProjection(newProjection);
    frustum = BoundingFrustum::CreateFromMatrix(newProjection).Transform(newWorld);
    // A perspective matrix has y scale 1/tan(fovY/2) and x scale equal to y scale/aspect; an x
    // scale of 0.5 and a y scale of 1 give π/2 and 2.
    fovY = 2.0f * std::atan(1.0f / yScale);
    aspect = yScale / xScale;
    return true;
}

bool BasicCameraNode::SetFovY(float angle)
{
    if (angle == fovY)
    {
        return true;
    }
    if (!IsValidFovY(angle))
    {
        return false;
    }
    fovY = angle;
    SetProjection(GetWorld(), BuildPerspective());
    return true;
}

bool BasicCameraNode::SetAspect(float newAspect)
{
    if (newAspect == aspect)
    {
        return true;
    }
    if (!IsValidAspect(newAspect))
    {
        return false;
    }
    aspect = newAspect;
    SetProjection(GetWorld(), BuildPerspective());
    return true;
}

bool BasicCameraNode::SetNear(float nearZ)
{
    if (nearZ == frustum.Near)
    {
        return true;
    }
    // Checked against the current far plane, so going from 0.1/100 to 200/500 needs SetFar first.
    if (!IsValidDepthRange(nearZ, frustum.Far))
    {
        return false;
    }
    frustum.Near = nearZ;
    StoreProjection(BuildPerspective());
    return true;
}

bool BasicCameraNode::SetFar(float farZ)
{
    if (farZ == frustum.Far)
    {
        return true;
    }
    if (!IsValidDepthRange(frustum.Near, farZ))
    {
        return false;
    }
    frustum.Far = farZ;
    StoreProjection(BuildPerspective());
    return true;
}

bool BasicCameraNode::IsValidPerspective(float fovY, float aspect, float nearZ, float farZ)
{
    return IsValidFovY(fovY) && IsValidAspect(aspect) && IsValidDepthRange(nearZ, farZ);
}

Mat4 BasicCameraNode::BuildPerspective() const
{
    // Reads the current fields, so a setter must write its new value before calling this.
    return MatrixPerspectiveFovLH(fovY, aspect, frustum.Near, frustum.Far);
}
