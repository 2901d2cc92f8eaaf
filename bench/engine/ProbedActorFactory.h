#pragma once

#include "actors/ActorFactory.h"

#include <memory>

class FrameProbe;

// The logic's own factory behind one that times every mesh component it makes: a mesh component's Init
// imports its model (or clones the one already imported), so their sum is the start-up's model import phase.
class ProbedActorFactory : public ActorFactory
{
public:
    ProbedActorFactory(std::unique_ptr<ActorFactory> factory, FrameProbe& probe);

    std::shared_ptr<ActorComponent> CreateComponent(pugi::xml_node node) override;

private:
    std::unique_ptr<ActorFactory> factory;
    FrameProbe& probe;
};
