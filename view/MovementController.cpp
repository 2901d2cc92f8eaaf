#include "view/MovementController.h"

#include "math/Matrix.h"
#include "math/MathUtil.h"
#include "scene/BasicCameraNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr const char* kTurnButton = "PointerRight";
// The free camera's shape until it copies the world camera's.
constexpr float kFallbackFovY = kPi / 4.0f;
constexpr float kFallbackAspect = 4.0f / 3.0f;
constexpr float kFallbackNear = 0.1f;
constexpr float kFallbackFar = 1000.0f;

// The message's 16-bit coordinate as the signed value it stands for (left of or above the window while the
// pointer is captured).
int SignedCoordinate(uint32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Along the view and to the right of it, for yaw and pitch as MatrixRotationRollPitchYaw turns +z and +x.
Vec3 Forward(float yaw, float pitch)
{
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

Vec3 Right(float yaw)
{
    return {std::cos(yaw), 0.0f, -std::sin(yaw)};
}
} // namespace

MovementController::MovementController(CameraSource worldCamera)
    : worldCamera(std::move(worldCamera)),
      camera(std::make_shared<BasicCameraNode>("free camera", Mat4::Identity(), kFallbackFovY,
                                               kFallbackAspect, kFallbackNear, kFallbackFar))
{
}

void MovementController::OnKeyDown(uint8_t key)
{
    // A held key repeats its key-down; only the first one switches.
    if (key == kToggleKey && !keys[key])
        SetActive(!active);
    keys[key] = true;
}

void MovementController::OnKeyUp(uint8_t key)
{
    keys[key] = false;
}

void MovementController::OnPointerMove(uint32_t x, uint32_t y, int)
{
    const int newX = SignedCoordinate(x);
    const int newY = SignedCoordinate(y);
    if (turning && active)
    {
        yaw += static_cast<float>(newX - lastX) * kRadiansPerPixel;
        pitch = std::clamp(pitch + static_cast<float>(newY - lastY) * kRadiansPerPixel, -kPitchLimit,
                           kPitchLimit);
        PlaceCamera();
    }
    lastX = newX;
    lastY = newY;
}

void MovementController::OnPointerButtonDown(uint32_t x, uint32_t y, int, const std::string& buttonName)
{
    if (buttonName != kTurnButton)
        return;
    turning = true;
    lastX = SignedCoordinate(x);
    lastY = SignedCoordinate(y);
}

void MovementController::OnPointerButtonUp(uint32_t, uint32_t, int, const std::string& buttonName)
{
    if (buttonName == kTurnButton)
        turning = false;
}

void MovementController::OnPointerWheel(float notches)
{
    if (!std::isfinite(notches))
        return;
    speed = std::clamp(speed * std::pow(kWheelFactor, notches), kSlowestSpeed, kFastestSpeed);
}

void MovementController::OnUpdate(const GameTimerDelta& delta)
{
    if (!active || delta.delta <= 0)
        return;
    const auto axis = [this](uint8_t positive, uint8_t negative)
    { return (IsDown(positive) ? 1.0f : 0.0f) - (IsDown(negative) ? 1.0f : 0.0f); };
    const Vec3 direction = Forward(yaw, pitch) * axis('W', 'S') + Right(yaw) * axis('D', 'A') +
                           Vec3{0.0f, 1.0f, 0.0f} * axis('E', 'Q');
    if (direction == Vec3{0.0f, 0.0f, 0.0f})
        return;
    const float seconds = static_cast<float>(static_cast<double>(delta.delta) / 1e9);
    const float distance = speed * (IsDown(kShiftKey) ? kFastFactor : 1.0f) * seconds;
    position = position + direction * distance;
    PlaceCamera();
}

void MovementController::SetActive(bool value)
{
    if (value && !active)
        StartFromWorldCamera();
    active = value;
}

void MovementController::StartFromWorldCamera()
{
    const std::shared_ptr<CameraNode> source = worldCamera ? worldCamera() : nullptr;
    if (!source)
    {
        PlaceCamera();
        return;
    }
    // The world camera's rows: its z axis is where it looks, its fourth row where it stands.
    const Mat4& world = source->GetWorld();
    position = {world(3, 0), world(3, 1), world(3, 2)};
    Vec3 forward{world(2, 0), world(2, 1), world(2, 2)};
    const float length = Length3(forward);
    forward = length > 0.0f ? forward / length : Vec3{0.0f, 0.0f, 1.0f};
    yaw = std::atan2(forward.x, forward.z);
    pitch = std::clamp(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)), -kPitchLimit, kPitchLimit);
    PlaceCamera();
    // Its shape too: field of view, aspect, near and far come with its projection.
    camera->SetProjection(camera->GetWorld(), source->GetProjection());
}

void MovementController::PlaceCamera()
{
    camera->SetTransform(MatrixRotationRollPitchYaw(pitch, yaw, 0.0f) * MatrixTranslation(position));
    camera->SetProjection(camera->GetWorld(), camera->GetProjection());
}
