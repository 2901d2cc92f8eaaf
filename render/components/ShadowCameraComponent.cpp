/*
 * Gives a light's actor its shadow camera in two steps. InitDerived only collects the parameters;
 * AttachNode, called from PostInit, builds the node from them, the actor's light node and the
 * scene's default group. The LightComponent must therefore have been through its own Init by then.
 */
#include "render/components/ShadowCameraComponent.h"

#include "actors/Actor.h"
#include "actors/XmlValues.h"
#include "render/RenderContext.h"
#include "render/Scene.h"
#include "render/components/LightComponent.h"
#include "scene/QualifierNode.h"

#include <iostream>

namespace
{

// The weak pointer lets the caller refer to the group without owning it; it is empty while there
// is no scene or root.
std::weak_ptr<SceneNode> DefaultSceneGroup()
{
    const std::shared_ptr<Scene> scene = RenderContext::GetScene();
    if (!scene || !scene->GetRoot())
    {
        return {};
    }
    return scene->GetRoot()->GetDefaultGroup();
}

} // namespace

ShadowCameraComponent::~ShadowCameraComponent()
{
    QueueDestroyEvent();
}

bool ShadowCameraComponent::InitDerived(pugi::xml_node element)
{
    // One number sets both sides, so 2048 asks for a 2048 by 2048 map; without the element neither
    // side is touched.
    int32_t mapSize = 0;
    if (ReadXmlInteger(element, "ShadowMapSize", mapSize))
    {
        parameters.width = mapSize;
        parameters.height = mapSize;
    }
    // These read straight into the member, so a second Init starts from the current values,
    // including those taken back from a node.
    ReadXmlInteger(element, "DepthBias", parameters.depthBias);
    ReadXmlNumber(element, "DepthBiasClamp", parameters.depthBiasClamp);
    ReadXmlNumber(element, "SlopeScaledDepthBias", parameters.slopeScaledDepthBias);
    return true;
}

pugi::xml_node ShadowCameraComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    // The width stands for both sides, since InitDerived sets them together.
    WriteXmlInteger(element, "ShadowMapSize", parameters.width);
    WriteXmlInteger(element, "DepthBias", parameters.depthBias);
    WriteXmlNumber(element, "DepthBiasClamp", parameters.depthBiasClamp);
    WriteXmlNumber(element, "SlopeScaledDepthBias", parameters.slopeScaledDepthBias);
    return element;
}

void ShadowCameraComponent::AttachNode()
{
    const std::shared_ptr<Actor> owner = GetOwner().lock();
    const std::shared_ptr<LightComponent> light = LockComponent<LightComponent>(owner);
    if (!light)
    {
        std::cerr << "ShadowCameraComponent: the actor '" << (owner ? owner->GetName() : std::string())
                  << "' has no LightComponent; it casts no shadow\n";
        return;
    }
    shadowCameraNode = std::make_shared<ShadowCameraNode>(
        "ShadowCameraComponent", Mat4::Identity(), DefaultSceneGroup(), light->GetLightNode(), parameters);
    // The node replaces a map size or bias it cannot use; the component reports (and writes) what is drawn.
    parameters = shadowCameraNode->GetParameters();
    GetSceneNode()->AddChild(shadowCameraNode);
}

void ShadowCameraComponent::OnTick(const GameTimerDelta& delta)
{
    (void)delta;
    // The node stays empty on an actor without a light, so it is tested before the flag is set.
    if (IsModified() && shadowCameraNode)
    {
        shadowCameraNode->SetFlag(SceneNodeFlag::kCamera);
    }
}
