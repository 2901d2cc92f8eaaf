#pragma once

#include "events/GameTimerDelta.h"
#include "math/Vector.h"
#include "view/IKeyboardHandler.h"
#include "view/IPointerHandler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class BasicCameraNode;
class CameraNode;

// The free camera: a camera node of its own, flown through the world by the keys and the pointer the human
// view hands it as its keyboard and pointer handler. C switches it on and off; switched on, it starts where
// the world's camera is and looks where it looks. W and S move it along its view, A and D sideways, Q and E
// down and up the world's y axis, all four times faster with Shift held; the right button held and dragged
// turns it (yaw about the world's y axis, pitch short of straight up or down); the wheel changes its speed.
class MovementController : public IKeyboardHandler, public IPointerHandler
{
public:
    using CameraSource = std::function<std::shared_ptr<CameraNode>()>;

    static constexpr uint8_t kToggleKey = 'C';
    static constexpr uint8_t kShiftKey = 0x10; // VK_SHIFT
    // World units per second, and the factor Shift gives.
    static constexpr float kDefaultSpeed = 5.0f;
    static constexpr float kFastFactor = 4.0f;
    // Each wheel notch multiplies the speed by this, within the bounds.
    static constexpr float kWheelFactor = 1.25f;
    static constexpr float kSlowestSpeed = 0.05f;
    static constexpr float kFastestSpeed = 500.0f;
    static constexpr float kRadiansPerPixel = 0.005f;
    static constexpr float kPitchLimit = 1.55f;

    // worldCamera gives the camera the free camera starts from each time it is switched on; without one it
    // starts at the origin looking along +z.
    explicit MovementController(CameraSource worldCamera);

    void OnKeyDown(uint8_t key) override;
    void OnKeyUp(uint8_t key) override;
    void OnPointerMove(uint32_t x, uint32_t y, int radius) override;
    void OnPointerButtonDown(uint32_t x, uint32_t y, int radius, const std::string& buttonName) override;
    void OnPointerButtonUp(uint32_t x, uint32_t y, int radius, const std::string& buttonName) override;
    void OnPointerWheel(float notches) override;

    // Moves the free camera by the keys held over the frame's delta (real time: it flies in a paused world).
    void OnUpdate(const GameTimerDelta& delta);

    // Switching on places the free camera at the world camera.
    void SetActive(bool value);
    bool IsActive() const { return active; }
    const std::shared_ptr<BasicCameraNode>& GetCamera() const { return camera; }
    float GetSpeed() const { return speed; }
    const Vec3& GetPosition() const { return position; }
    float GetYaw() const { return yaw; }
    float GetPitch() const { return pitch; }

private:
    void StartFromWorldCamera();
    // The camera node takes position, yaw and pitch; its frustum follows.
    void PlaceCamera();
    bool IsDown(uint8_t key) const { return keys[key]; }

    CameraSource worldCamera;
    std::shared_ptr<BasicCameraNode> camera;
    std::array<bool, 256> keys{};
    bool active = false;
    bool turning = false;
    int lastX = 0;
    int lastY = 0;
    Vec3 position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float speed = kDefaultSpeed;
};
