#pragma once

#include "render/components/BaseSceneNodeComponent.h"
#include "scene/ShadowCameraNode.h"

#include <memory>
#include <string>

// The shadow camera of a light actor: an orthographic camera at the light that covers the scene's default
// group. Its node is made in PostInit, once the actor's LightComponent exists.
class ShadowCameraComponent final : public BaseSceneNodeComponent
{
public:
    inline static const std::string kName{"ShadowCameraComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("ShadowCameraComponent");

    ShadowCameraComponent() = default;
    // Queues EvtData_Destroy_Scene_Component.
    ~ShadowCameraComponent() override;

    const std::string& GetName() const override { return kName; }
    // ShadowMapSize (the square map's side), DepthBias, DepthBiasClamp and SlopeScaledDepthBias.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;

    // Empty before PostInit, and on an actor without a LightComponent.
    const std::shared_ptr<ShadowCameraNode>& GetShadowCameraNode() const { return shadowCameraNode; }
    // As read until the node is made, then the node's: what the shadow pass uses.
    const ShadowCameraParameters& GetParameters() const { return parameters; }

protected:
    // ShadowMapSize (both sides of the square map), DepthBias, DepthBiasClamp and SlopeScaledDepthBias;
    // absent values stay. Makes no node.
    bool InitDerived(pugi::xml_node element) override;
    // Makes the node covering the scene's default group (none without a scene: the node then keeps an
    // identity projection until it has a group). An actor without a LightComponent gets no shadow camera
    // and a line on stderr naming it.
    void AttachNode() override;
    void OnTick(const GameTimerDelta& delta) override;

private:
    std::shared_ptr<ShadowCameraNode> shadowCameraNode;
    ShadowCameraParameters parameters;
};
