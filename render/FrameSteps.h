#pragma once

#include "events/GameTimerDelta.h"

#include <cstdint>

class BasicCameraNode;
class IEngineLogic;
class MeshManager;
struct BoundingFrustum;

// The parts of the scene element's frame that need no GPU: the demonstration drift of "camera1", the
// camera's shape and the culling of instances against the camera.
namespace FrameSteps
{
// The actor the frame drifts along +x.
inline constexpr const char* kDriftingActorName = "camera1";
// Units per second along +x.
inline constexpr double kDriftSpeed = 0.1;
// The drift stays within (-kDriftSpan, 0]: crossing 0 jumps back by the span.
inline constexpr float kDriftSpan = 2.0f;

// x moved by deltaNanoseconds of drift, wrapped back by the span once it passes 0.
float DriftX(float x, int64_t deltaNanoseconds);
// Moves the logic's "camera1" by the frame's delta; nothing without the actor or its transform.
void DriftCamera(IEngineLogic& logic, const GameTimerDelta& timer);

// Gives the camera the aspect of a width × height picture, so that a resized window shows the scene
// unstretched; a camera already within rounding of it keeps its matrices. True when the aspect changed.
// Nothing for an empty picture (a minimised window).
bool FitCameraAspect(BasicCameraNode& camera, uint32_t width, uint32_t height);

// Refills the visible list of every instancing group: instance i is listed ({i, 0, 0, 0}) unless the subtree
// box of its node lies entirely outside worldFrustum.
void CullInstances(MeshManager& meshManager, const BoundingFrustum& worldFrustum);
} // namespace FrameSteps
