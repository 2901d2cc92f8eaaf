/*
 * Prepares a frame on the CPU: it drifts the demonstration camera, fits the projection to the
 * picture and lists the instances in view. Culling reads the mesh manager's groups and writes only
 * its visible lists.
 */
#include "render/FrameSteps.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/TransformComponent.h"
#include "math/Bounding.h"
#include "math/FrustumCuller.h"
#include "render/MeshManager.h"
#include "scene/BasicCameraNode.h"
#include "scene/MeshNode.h"

#include <cmath>

namespace FrameSteps
{
float DriftX(float x, int64_t deltaNanoseconds)
{
    // Divided as a double to keep short deltas exact. From -0.001, 16000000 ns adds 0.0016 to give
    // 0.0006, which wraps to -1.9994. One subtraction is enough while x starts at or below 0 and a
    // frame lasts under 20 s.
    float moved = x + static_cast<float>(static_cast<double>(deltaNanoseconds) / 1e9 * kDriftSpeed);
    if (moved > 0.0f)
        moved -= kDriftSpan;
    return moved;
}

void DriftCamera(IEngineLogic& logic, const GameTimerDelta& timer)
{
    const std::shared_ptr<Actor> actor = logic.GetActorByName(kDriftingActorName).lock();
    const auto transform = LockComponent<TransformComponent>(actor);
    if (!transform)
        return;
    const Vec3 position = transform->GetPosition();
    transform->SetPosition({DriftX(position.x, timer.delta), position.y, position.z});
}

bool FitCameraAspect(BasicCameraNode& camera, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return false;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The camera reads its aspect back from its projection, which moves it by a rounding step or two.
    constexpr float kRounding = 1e-5f;
    // The tolerance scales with the aspect: at 1920 x 1080 it is about 0.000018.
    if (std::abs(camera.GetAspect() - aspect) <= kRounding * aspect)
        return false;
    return camera.SetAspect(aspect);
}

void CullInstances(MeshManager& meshManager, const BoundingFrustum& worldFrustum)
{
    const FrustumCuller culler(worldFrustum);
    auto& visibleLists = meshManager.GetVisibleInstances();
    for (const auto& [name, nodes] : meshManager.GetGroups())
    {
        // Creates the list on a group's first cull; clearing also empties the list of a group that
        // has lost its nodes.
        std::vector<InstanceIndex>& visible = visibleLists[name];
        visible.clear();
        for (uint32_t i = 0; i < nodes.size(); ++i)
        {
            // A box that merely touches or crosses the frustum is kept. The index i also selects
            // the node's InstanceData record.
            if (culler.Contains(nodes[i]->GetSubtreeBox()) != ContainmentType::Disjoint)
                visible.push_back(InstanceIndex{i});
        }
    }
}
} // namespace FrameSteps
