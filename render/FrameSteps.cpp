#include "render/FrameSteps.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/TransformComponent.h"
#include "math/Bounding.h"
#include "math/FrustumCuller.h"
#include "render/MeshManager.h"
#include "scene/MeshNode.h"

namespace FrameSteps
{
float DriftX(float x, int64_t deltaNanoseconds)
{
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

void CullInstances(MeshManager& meshManager, const BoundingFrustum& worldFrustum)
{
    const FrustumCuller culler(worldFrustum);
    auto& visibleLists = meshManager.GetVisibleInstances();
    for (const auto& [name, nodes] : meshManager.GetGroups())
    {
        std::vector<InstanceIndex>& visible = visibleLists[name];
        visible.clear();
        for (uint32_t i = 0; i < nodes.size(); ++i)
        {
            if (culler.Contains(nodes[i]->GetSubtreeBox()) != ContainmentType::Disjoint)
                visible.push_back(InstanceIndex{i});
        }
    }
}
} // namespace FrameSteps
