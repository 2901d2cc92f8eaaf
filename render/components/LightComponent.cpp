#include "render/components/LightComponent.h"

#include "actors/XmlValues.h"
#include "scene/LightNode.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{

LightType LightTypeFromText(std::string_view text)
{
    if (text == "PointLight")
    {
        return LightType::Point;
    }
    if (text == "SpotLight")
    {
        return LightType::Spot;
    }
    return LightType::Directional;
}

// The attribute's leading decimal number; 0 when it is missing, has no leading number or does not fit a
// float.
float AttributeNumber(pugi::xml_node element, const char* name)
{
    const float value = static_cast<float>(std::strtod(element.attribute(name).value(), nullptr));
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

LightComponent::~LightComponent()
{
    QueueDestroyEvent();
}

bool LightComponent::InitDerived(pugi::xml_node element)
{
    const pugi::xml_node light = element.child("Light");
    if (!light)
    {
        return false;
    }
    LightParameters parameters;
    parameters.lightType = LightTypeFromText(light.attribute("type").value());
    if (ReadXmlColour(light, "Strength", parameters.strength) == XmlValue::Malformed ||
        ReadXmlColour(light, "Ambient", parameters.ambient) == XmlValue::Malformed)
    {
        return false;
    }
    const pugi::xml_node attenuation = light.child("Attenuation");
    parameters.attenuationConst = AttributeNumber(attenuation, "const");
    parameters.attenuationLinear = AttributeNumber(attenuation, "linear");
    parameters.attenuationExp = AttributeNumber(attenuation, "exp");
    const pugi::xml_node shape = light.child("Shape");
    parameters.range = AttributeNumber(shape, "range");
    parameters.spot = AttributeNumber(shape, "spot");
    lightNode = std::make_shared<LightNode>("LightNode", Mat4::Identity(), parameters);
    return true;
}

void LightComponent::AttachNode()
{
    GetSceneNode()->AddChild(lightNode);
}

void LightComponent::OnTick(const GameTimerDelta& delta)
{
    (void)delta;
    if (IsModified())
    {
        lightNode->SetFlag(SceneNodeFlag::kLightData);
    }
}
