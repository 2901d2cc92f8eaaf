#pragma once

#include "render/components/BaseSceneNodeComponent.h"

#include <memory>
#include <string>

class LightNode;

// A light at the actor's position, shining along the actor's local +z axis.
class LightComponent final : public BaseSceneNodeComponent
{
public:
    inline static const std::string kName{"LightComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("LightComponent");

    LightComponent() = default;
    // Queues EvtData_Destroy_Scene_Component.
    ~LightComponent() override;

    const std::string& GetName() const override { return kName; }
    // The Light child with the light node's type, Strength, Attenuation, Shape and Ambient.
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override;

    const std::shared_ptr<LightNode>& GetLightNode() const { return lightNode; }

protected:
    // Everything is read from the required Light child: its type attribute ("PointLight", "SpotLight",
    // anything else directional), Strength, Attenuation, Shape and Ambient. False without a Light child or
    // with a colour that is not a number.
    bool InitDerived(pugi::xml_node element) override;
    void AttachNode() override;
    void OnTick(const GameTimerDelta& delta) override;

private:
    std::shared_ptr<LightNode> lightNode;
};
