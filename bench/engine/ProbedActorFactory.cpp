/*
 * Passes each node on to the wrapped factory and reports the time taken by mesh components to the
 * probe.
 */
#include "ProbedActorFactory.h"

#include "FrameProbe.h"

#include "render/components/MeshComponent.h"

ProbedActorFactory::ProbedActorFactory(std::unique_ptr<ActorFactory> factory, FrameProbe& probe)
    : factory(std::move(factory)), probe(probe)
{
}

std::shared_ptr<ActorComponent> ProbedActorFactory::CreateComponent(pugi::xml_node node)
{
    if (MeshComponent::kName != node.name())
        return factory->CreateComponent(node);
    const int64_t start = FrameProbe::WallNow();
    std::shared_ptr<ActorComponent> component = factory->CreateComponent(node);
    const int64_t elapsed = FrameProbe::WallNow() - start;
    const auto mesh = std::dynamic_pointer_cast<MeshComponent>(component);
    // When no mesh component came back, the path is taken from the node, so the time spent is
    // still recorded.
    probe.AddMeshComponent(mesh ? mesh->GetMeshPath() : node.child_value("Mesh"), elapsed);
    return component;
}
