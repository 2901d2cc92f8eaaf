#pragma once

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/IParticleSystem.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A logic the components can talk to: actors by name, a chosen state, scripted random numbers and an
// optional particle system.
class FakeEngineLogic : public IEngineLogic
{
public:
    std::weak_ptr<Actor> GetActor(ActorId id) override
    {
        for (const auto& [name, actor] : actors)
        {
            if (actor->GetId() == id)
            {
                return actor;
            }
        }
        return {};
    }
    std::weak_ptr<Actor> GetActorByName(const std::string& name) override
    {
        const auto found = actors.find(name);
        return found == actors.end() ? std::weak_ptr<Actor>() : found->second;
    }
    int32_t GetState() const override { return state; }
    float GetRandomFloat() override
    {
        const float value = randoms.empty() ? 0.5f : randoms.front();
        if (!randoms.empty())
        {
            randoms.pop_front();
        }
        ++randomDraws;
        return value;
    }
    std::shared_ptr<IParticleSystem> GetPhysics() override { return physics; }

    std::unordered_map<std::string, std::shared_ptr<Actor>> actors;
    int32_t state = 2;
    std::deque<float> randoms;
    int randomDraws = 0;
    std::shared_ptr<IParticleSystem> physics;
};

// Records what the particle components tell it.
class FakeParticleSystem : public IParticleSystem
{
public:
    void RemoveParticle(ParticleState* particle) override { removed.push_back(particle); }
    void Update(const GameTimerDelta& delta) override { updates.push_back(delta); }
    void PostUpdate() override { ++postUpdates; }

    std::vector<ParticleState*> removed;
    std::vector<GameTimerDelta> updates;
    int postUpdates = 0;
};

// Installs a fake logic as the current one for the life of a test.
class ScopedFakeLogic
{
public:
    ScopedFakeLogic() : logic(std::make_shared<FakeEngineLogic>()) { IEngineLogic::SetCurrent(logic); }
    ~ScopedFakeLogic() { IEngineLogic::SetCurrent({}); }

    std::shared_ptr<FakeEngineLogic> logic;
};
