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
    // The node replaces what cannot form a perspective; the component reports (and writes) what is drawn.
    // Each value is judged with usable stand-ins for the others, as the node judges it.
    if (!BasicCameraNode::IsValidPerspective(fov, kPiOver2, 0.1f, 100.0f))
    {
        fov = cameraNode->GetFovY();
    }
    if (!BasicCameraNode::IsValidPerspective(kPiOver2, aspect, 0.1f, 100.0f))
    {
        aspect = cameraNode->GetAspect();
    }
    if (!BasicCameraNode::IsValidPerspective(kPiOver2, 1.0f, nearZ, farZ))
    {
        nearZ = cameraNode->GetNear();
        farZ = cameraNode->GetFar();
    }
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

// A value the node refuses leaves the node as it was, and the component with it.
void CameraComponent::SetFov(float radians)
{
    if (cameraNode && !cameraNode->SetFovY(radians))
    {
        return;
    }
    fov = radians;
}

void CameraComponent::SetNear(float value)
{
    if (cameraNode && !cameraNode->SetNear(value))
    {
        return;
    }
    nearZ = value;
}

void CameraComponent::SetFar(float value)
{
    if (cameraNode && !cameraNode->SetFar(value))
    {
        return;
    }
    farZ = value;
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
