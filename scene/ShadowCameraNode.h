#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "math/Bounding.h"
#include "scene/CameraNode.h"

class LightNode;

// Shadow-map settings the shadow manager and the shadow pass read through the node.
struct ShadowCameraParameters
{
    int32_t width = 2048;
    int32_t height = 2048;
    int32_t depthBias = 100000;
    float depthBiasClamp = 0.1f;
    float slopeScaledDepthBias = 1.0f;
};

// An orthographic camera fitted around the bounding sphere of one scene group, seen from this node. The
// shadow transform takes a world position to shadow-map texture coordinates and depth.
class ShadowCameraNode : public CameraNode
{
public:
    // A shadow-map width or height outside [1, kMaxShadowMapSize] and a depth-bias clamp or slope-scaled
    // depth bias that is not finite are replaced by the ShadowCameraParameters defaults: a texture of that
    // size cannot be created.
    ShadowCameraNode(std::string name, const Mat4& toWorld, std::weak_ptr<SceneNode> sceneGroup,
                     std::weak_ptr<LightNode> lightNode, const ShadowCameraParameters& parameters);

    void OnUpdate() override;

    // Refits the projection around the group's subtree sphere and rebuilds the shadow transform and the
    // bounding box. Without a group (expired) or with one whose sphere has no positive finite radius, the
    // last fitted sphere is used again, seen from where the node is now; before any fit the projection stays
    // the identity.
    void UpdateShadowTransform();

    const Mat4& GetShadowTransform() const { return shadowTransform; }
    const BoundingOrientedBox& GetBoundingBox() const { return boundingBox; }
    const ShadowCameraParameters& GetParameters() const { return parameters; }
    int32_t GetWidth() const { return parameters.width; }
    int32_t GetHeight() const { return parameters.height; }
    int32_t GetDepthBias() const { return parameters.depthBias; }
    float GetDepthBiasClamp() const { return parameters.depthBiasClamp; }
    float GetSlopeScaledDepthBias() const { return parameters.slopeScaledDepthBias; }
    std::shared_ptr<SceneNode> GetSceneGroup() const { return sceneGroup.lock(); }
    std::shared_ptr<LightNode> GetLightNode() const { return lightNode.lock(); }

    // The largest 2D texture side Direct3D 12 guarantees.
    static constexpr int32_t kMaxShadowMapSize = 16384;

private:
    struct GroupBounds
    {
        BoundingSphere sphere;
        Vec3 extents;
    };

    BoundingOrientedBox boundingBox;
    Mat4 shadowTransform = Mat4::Identity();
    std::weak_ptr<SceneNode> sceneGroup;
    std::weak_ptr<LightNode> lightNode;
    ShadowCameraParameters parameters;
    std::optional<GroupBounds> lastGroupBounds;
};
