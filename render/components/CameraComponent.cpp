#include "render/components/CameraComponent.h"

#include "actors/XmlValues.h"
#include "app/Application.h"
#include "scene/BasicCameraNode.h"

#include <cmath>
#include <limits>

namespace
{

// Width ÷ height of the window the settings ask for; the settings' defaults before the application exists.
float ConfiguredAspect(float current)
{
    const Application* application = Application::Get();
    const ApplicationOptions options =
        application != nullptr ? application->GetOptions() : ApplicationOptions{};
    if (options.Width <= 0 || options.Height <= 0)
    {
        return current;
    }
    return static_cast<float>(options.Width) / static_cast<float>(options.Height);
}

} // namespace

CameraComponent::~CameraComponent()
{
    QueueDestroyEvent();
}

bool CameraComponent::InitDerived(pugi::xml_node element)
{
    // NaN stays when the text holds a number too large for a float, which keeps the current value.
    float degrees = std::numeric_limits<float>::quiet_NaN();
    if (ReadXmlNumber(element, "Fov", degrees) && std::isfinite(degrees))
    {
        fov = DegreesToRadians(degrees);
    }
    ReadXmlNumber(element, "Near", nearZ);
    ReadXmlNumber(element, "Far", farZ);
    aspect = ConfiguredAspect(aspect);
    cameraNode =
        std::make_shared<BasicCameraNode>("CameraComponent", Mat4::Identity(), fov, aspect, nearZ, farZ);
    return true;
}

pugi::xml_node CameraComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlNumber(element, "Fov", DegreesReadingBackAs(fov));
    WriteXmlNumber(element, "Near", nearZ);
    WriteXmlNumber(element, "Far", farZ);
    return element;
}

void CameraComponent::SetFov(float radians)
{
    fov = radians;
    if (cameraNode)
    {
        cameraNode->SetFovY(radians);
    }
}

void CameraComponent::SetNear(float value)
{
    nearZ = value;
    if (cameraNode)
    {
        cameraNode->SetNear(value);
    }
}

void CameraComponent::SetFar(float value)
{
    farZ = value;
    if (cameraNode)
    {
        cameraNode->SetFar(value);
    }
}

void CameraComponent::AttachNode()
{
    GetSceneNode()->AddChild(cameraNode);
}

void CameraComponent::OnTick(const GameTimerDelta& delta)
{
    (void)delta;
    if (IsModified())
    {
        cameraNode->SetFlag(SceneNodeFlag::kCamera);
    }
}
