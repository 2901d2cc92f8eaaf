/*
 * Turns XML position and angles into one matrix and reads them back out of it for writing. Scale
 * is stored beside the matrix and is not multiplied in. The code that writes the matrix also
 * raises changeCount.
 */
#include "actors/TransformComponent.h"

#include "actors/XmlValues.h"

#include <algorithm>
#include <cmath>

bool TransformComponent::Init(pugi::xml_node element)
{
    Vec3 position = GetPosition();
    Vec3 angles = GetYawPitchRoll();
    Vec3 xmlScale{1.0f, 1.0f, 1.0f};
    // All three vectors go into locals first, so a bad Scale cannot leave a new position behind.
    if (ReadXmlVector(element, "Position", position) == XmlValue::Malformed ||
        ReadXmlAngleVector(element, "YawPitchRoll", angles) == XmlValue::Malformed ||
        ReadXmlVector(element, "Scale", xmlScale) == XmlValue::Malformed)
    {
        return false;
    }
    scale = ToVec4(xmlScale, 1.0f);
    // The vector holds yaw, pitch, roll in x, y, z, while the function takes pitch first.
    const Quat rotation = QuaternionRotationRollPitchYaw(angles.y, angles.x, angles.z);
    transform = MatrixRotationQuaternion(rotation) * MatrixTranslation(position);
    ++changeCount;
    return true;
}

pugi::xml_node TransformComponent::WriteXmlElement(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(kName.c_str());
    WriteXmlVector(element, "Position", GetPosition());
    WriteXmlAngleVector(element, "YawPitchRoll", GetYawPitchRoll());
    WriteXmlVector(element, "Scale", GetScale());
    return element;
}

void TransformComponent::SetTransform(const Mat4& newTransform)
{
    transform = newTransform;
    ++changeCount;
}

void TransformComponent::SetPosition(const Vec3& position)
{
    transform.r[3] = ToVec4(position, 1.0f);
    ++changeCount;
}

Vec3 TransformComponent::GetYawPitchRoll() const
{
    const Mat4& m = transform;
    // Rounding can push the element just past 1, where asin would give NaN.
    const float sinPitch = std::clamp(-m(2, 1), -1.0f, 1.0f);
    const float pitch = std::asin(sinPitch);
    const float yaw = std::atan2(m(2, 0), m(2, 2));
    const float roll = std::atan2(m(0, 1), m(1, 1));
    return {yaw, pitch, roll};
}
