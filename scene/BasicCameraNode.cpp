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

BasicCameraNode::BasicCameraNode(std::string name, const Mat4& toWorld, float fovY, float aspect, float nearZ,
                                 float farZ)
    : CameraNode(std::move(name), toWorld), m_fovY(IsValidFovY(fovY) ? fovY : kFallbackFovY),
      m_aspect(IsValidAspect(aspect) ? aspect : kFallbackAspect), m_configuredAspect(m_aspect)
{
    if (!IsValidDepthRange(nearZ, farZ))
    {
        nearZ = kFallbackNear;
        farZ = kFallbackFar;
    }
    SetProjection(GetWorld(), MatrixPerspectiveFovLH(m_fovY, m_aspect, nearZ, farZ));
}

int32_t BasicCameraNode::OnRestore()
{
    if (m_configuredAspect != m_aspect)
    {
        m_aspect = m_configuredAspect;
        SetProjection(GetWorld(), BuildPerspective());
    }
    SceneNode::OnRestore();
    return 0;
}

void BasicCameraNode::OnUpdate()
{
    if (HasFlag(SceneNodeFlag::Transform | SceneNodeFlag::Camera))
    {
        SetProjection(GetWorld(), GetProjection());
    }
    SceneNode::OnUpdate();
}

bool BasicCameraNode::SetProjection(const Mat4& world, const Mat4& projection)
{
    const float xScale = projection(0, 0);
    const float yScale = projection(1, 1);
    if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale <= 0.0f || yScale <= 0.0f)
    {
        return false;
    }
    StoreProjection(projection);
    m_frustum = BoundingFrustum::CreateFromMatrix(projection).Transform(world);
    m_fovY = 2.0f * std::atan(1.0f / yScale);
    m_aspect = yScale / xScale;
    return true;
}

bool BasicCameraNode::SetFovY(float angle)
{
    if (angle == m_fovY)
    {
        return true;
    }
    if (!IsValidFovY(angle))
    {
        return false;
    }
    m_fovY = angle;
    SetProjection(GetWorld(), BuildPerspective());
    return true;
}

bool BasicCameraNode::SetAspect(float aspect)
{
    if (aspect == m_aspect)
    {
        return true;
    }
    if (!IsValidAspect(aspect))
    {
        return false;
    }
    m_aspect = aspect;
    SetProjection(GetWorld(), BuildPerspective());
    return true;
}

bool BasicCameraNode::SetNear(float nearZ)
{
    if (nearZ == m_frustum.Near)
    {
        return true;
    }
    if (!IsValidDepthRange(nearZ, m_frustum.Far))
    {
        return false;
    }
    m_frustum.Near = nearZ;
    StoreProjection(BuildPerspective());
    return true;
}

bool BasicCameraNode::SetFar(float farZ)
{
    if (farZ == m_frustum.Far)
    {
        return true;
    }
    if (!IsValidDepthRange(m_frustum.Near, farZ))
    {
        return false;
    }
    m_frustum.Far = farZ;
    StoreProjection(BuildPerspective());
    return true;
}

bool BasicCameraNode::IsValidPerspective(float fovY, float aspect, float nearZ, float farZ)
{
    return IsValidFovY(fovY) && IsValidAspect(aspect) && IsValidDepthRange(nearZ, farZ);
}

Mat4 BasicCameraNode::BuildPerspective() const
{
    return MatrixPerspectiveFovLH(m_fovY, m_aspect, m_frustum.Near, m_frustum.Far);
}
