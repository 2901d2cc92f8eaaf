/*
 * Turns a Light element into a LightNode and writes it back out of that node. The parsed values
 * are gathered in a local LightParameters and live on only in the node, so WriteXmlElement asks
 * the node for them. The tick merely flags the node after its parent has moved.
 */
#include "render/components/LightComponent.h"

#include "actors/XmlValues.h"
#include "scene/LightNode.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{

// The match is exact and case-sensitive, so "pointlight" or a missing attribute gives a
// directional light.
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

const char* LightTypeText(LightType type)
{
    // The texts returned are those LightTypeFromText reads, so a written type loads as the same
    // type. Directional leaves the switch to share the final return, which also covers a value
    // outside the enum.
    switch (type)
    {
    case LightType::Point:
        return "PointLight";
    case LightType::Spot:
        return "SpotLight";
    case LightType::Directional:
        break;
    }
    return "DirectionalLight";
}

// The attribute's leading decimal number; 0 when it is missing, has no leading number or does not fit a
// float.
float AttributeNumber(pugi::xml_node element, const char* name)
{
    // For example "2.5m" gives 2.5, while "1e39" is beyond the float range and gives 0, as do
    // "inf" and "nan".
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
    // Parsing starts from the defaults, not from the current node, so a second Init inherits
    // nothing from the first.
    LightParameters parameters;
    parameters.lightType = LightTypeFromText(light.attribute("type").value());
    if (ReadXmlColour(light, "Strength", parameters.strength) == XmlValue::Malformed ||
        ReadXmlColour(light, "Ambient", parameters.ambient) == XmlValue::Malformed)
    {
        return false;
    }
    // A missing child is an empty pugixml node whose attributes read as empty text, so leaving out
    // Attenuation or Shape sets its numbers to 0 instead of failing.
    const pugi::xml_node attenuation = light.child("Attenuation");
    parameters.attenuationConst = AttributeNumber(attenuation, "const");
    parameters.attenuationLinear = AttributeNumber(attenuation, "linear");
    parameters.attenuationExp = AttributeNumber(attenuation, "exp");
    const pugi::xml_node shape = light.child("Shape");
    parameters.range = AttributeNumber(shape, "range");
    parameters.spot = AttributeNumber(shape, "spot");
    // Made only after every check has passed, so a failed Init leaves an earlier light node in
    // place.
    lightNode = std::make_shared<LightNode>("LightNode", Mat4::Identity(), parameters);
    return true;
}

pugi::xml_node LightComponent::WriteXmlElement(pugi::xml_node parent) const
{
    // Before a successful Init there is no node, and the default parameters are written.
    const LightParameters parameters = lightNode ? lightNode->GetLightParameters() : LightParameters{};
    pugi::xml_node element = parent.append_child(kName.c_str());
    pugi::xml_node light = element.append_child("Light");
    light.append_attribute("type").set_value(LightTypeText(parameters.lightType));
    WriteXmlColour(light, "Strength", parameters.strength);
    pugi::xml_node attenuation = light.append_child("Attenuation");
    attenuation.append_attribute("const").set_value(XmlFloatText(parameters.attenuationConst).c_str());
    attenuation.append_attribute("linear").set_value(XmlFloatText(parameters.attenuationLinear).c_str());
    attenuation.append_attribute("exp").set_value(XmlFloatText(parameters.attenuationExp).c_str());
    pugi::xml_node shape = light.append_child("Shape");
    shape.append_attribute("range").set_value(XmlFloatText(parameters.range).c_str());
    shape.append_attribute("spot").set_value(XmlFloatText(parameters.spot).c_str());
    WriteXmlColour(light, "Ambient", parameters.ambient);
    return element;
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
