/*
 * Fits an orthographic projection around the bounding sphere of a scene group and combines it with
 * the node's view into one matrix from world space to shadow-map texture space. The constructor
 * sanitises the settings and fits once; later OnUpdate refits depending on the transform and
 * camera flags. The last usable sphere and box extents are kept between fits, so an expired or
 * empty group does not collapse the projection.
 */
#include "scene/ShadowCameraNode.h"

#include <cmath>
#include <utility>

#include "math/Quaternion.h"

namespace
{
// Clip space (x, y in [−1, 1], y up) to texture space (u, v in [0, 1], v down); depth unchanged.
Mat4 ClipToTexture()
{
    // Row vectors: row 3 holds the offset. The corner x = -1, y = 1 goes to u = -0.5 + 0.5 = 0 and
    // v = -0.5 + 0.5 = 0.
    Mat4 m = Mat4::Identity();
    m(0, 0) = 0.5f;
    m(1, 1) = -0.5f;
    m(3, 0) = 0.5f;
    m(3, 1) = 0.5f;
    return m;
}

bool IsUsableSphere(const BoundingSphere& sphere)
{
    // The radius needs the finite test as well, because infinity would pass the comparison with
    // zero.
    return std::isfinite(sphere.Center.x) && std::isfinite(sphere.Center.y) &&
           std::isfinite(sphere.Center.z) && std::isfinite(sphere.Radius) && sphere.Radius > 0.0f;
}

bool IsUsableMapSize(int32_t size)
{
    return size >= 1 && size <= ShadowCameraNode::kMaxShadowMapSize;
}

ShadowCameraParameters Sanitized(ShadowCameraParameters parameters)
{
    // Each bad field falls back on its own, so a valid height survives a bad width. The integer
    // depthBias passes through unchecked.
    const ShadowCameraParameters defaults;
    if (!IsUsableMapSize(parameters.width))
    {
        parameters.width = defaults.width;
    }
    if (!IsUsableMapSize(parameters.height))
    {
        parameters.height = defaults.height;
    }
    if (!std::isfinite(parameters.depthBiasClamp))
    {
        parameters.depthBiasClamp = defaults.depthBiasClamp;
    }
    if (!std::isfinite(parameters.slopeScaledDepthBias))
    {
        parameters.slopeScaledDepthBias = defaults.slopeScaledDepthBias;
    }
    return parameters;
}
} // namespace

ShadowCameraNode::ShadowCameraNode(std::string name, const Mat4& toWorld, std::weak_ptr<SceneNode> sceneGroup,
                                   std::weak_ptr<LightNode> lightNode,
                                   const ShadowCameraParameters& parameters)
    : CameraNode(std::move(name), toWorld), sceneGroup(std::move(sceneGroup)),
      lightNode(std::move(lightNode)), parameters(Sanitized(parameters))
{
    UpdateShadowTransform();
}

void ShadowCameraNode::OnUpdate()
{
    if (HasFlag(SceneNodeFlag::kTransform | SceneNodeFlag::kCamera))
    {
        UpdateShadowTransform();
    }
    SceneNode::OnUpdate();
}

void ShadowCameraNode::UpdateShadowTransform()
{
    if (const std::shared_ptr<SceneNode> group = sceneGroup.lock())
    {
        if (IsUsableSphere(group->GetSubtreeSphere()))
        {
            lastGroupBounds = GroupBounds{group->GetSubtreeSphere(), group->GetSubtreeBox().Extents};
        }
    }
    if (lastGroupBounds)
    {
        // The sphere is centred in view space because the projection is applied after the view.
        // With c = (0, 0, 50) and r = 10 the volume spans -10 to 10 in x and y and 40 to 60 in
        // depth.
        const Vec3 c = TransformCoord(lastGroupBounds->sphere.Center, GetWorldInverse());
        const float r = lastGroupBounds->sphere.Radius;
        StoreProjection(MatrixOrthographicOffCenterLH(c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r));
        boundingBox.Center = lastGroupBounds->sphere.Center;
        boundingBox.Extents = lastGroupBounds->extents;
    }
    // The shadow pass renders with the current view, so the transform is rebuilt from it in every case.
    shadowTransform = GetView() * GetProjection() * ClipToTexture();

    Vec3 decomposedScale;
    Quat rotation;
    Vec3 translation;
    boundingBox.Orientation = Decompose(GetWorld(), decomposedScale, rotation, translation)
                                  ? QuaternionNormalize(rotation)
                                  : Quat::Identity();
}
