#pragma once

#include "math/MathUtil.h"
#include "render/components/BaseSceneNodeComponent.h"

#include <memory>
#include <string>

class BasicCameraNode;

// A perspective camera at the actor's transform. The human view picks the scene's camera among these.
class CameraComponent final : public BaseSceneNodeComponent
{
public:
    inline static const std::string kName{"CameraComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("CameraComponent");

    CameraComponent() = default;
    // Queues EvtData_Destroy_Scene_Component.
    ~CameraComponent() override;

    const std::string& GetName() const override { return kName; }
    // Fov (in degrees), Near and Far.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;

    const std::shared_ptr<BasicCameraNode>& GetCameraNode() const { return cameraNode; }
    // The values the node draws with: those it replaced when the element's could not form a perspective, and
    // those it kept when a setter's could not (the setter then changes nothing).
    // Vertical field of view in radians; the setter passes it to the node.
    float GetFov() const { return fov; }
    void SetFov(float radians);
    // Near and far rebuild only the node's projection; its frustum, field of view and aspect stay.
    float GetNear() const { return nearZ; }
    void SetNear(float value);
    float GetFar() const { return farZ; }
    void SetFar(float value);
    float GetAspect() const { return aspect; }

protected:
    // Fov (degrees), Near and Far keep their current values when absent; the aspect is the configured
    // window's. A new camera node replaces the old one.
    bool InitDerived(pugi::xml_node element) override;
    void AttachNode() override;
    void OnTick(const GameTimerDelta& delta) override;

private:
    std::shared_ptr<BasicCameraNode> cameraNode;
    float fov = kPiOver2;
    float nearZ = 0.1f;
    float farZ = 100.0f;
    float aspect = 1.0f;
};
