// The shipped running world (data/running_world.xml) played by the logic without a window, at a fixed frame
// rate, for the program's 34 seconds: as a slow machine plays it (9 frames a second, about what lavapipe
// draws here) and a fast one (60). The particle system steps at most 16 ms a frame, so at 9 frames a second
// its time runs at a seventh of the clock's, while the enemies step with the whole frame delta.
#include "logic/BaseEngineLogic.h"

#include "actors/EnemyComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "events/EventManager.h"

#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace
{
constexpr int64_t kRunNanoseconds = 34'000'000'000;
// Rocks fall straight down onto the planet and drones fly straight at the satellite, so both rates end in the
// same places, whatever their steps: a thousandth of a unit is rounding's share (measured: 0 for the rocks,
// whose clamped steps are the same 16 ms at both rates, and 1e-5 for the drones).
constexpr float kRockTolerance = 1.0e-3f;
constexpr float kDroneTolerance = 1.0e-3f;

struct Ending
{
    int32_t state = 0;
    ParticleSystem::Settings physics;
    std::map<std::string, Vec3> bodies;         // where each body's actor stands
    std::map<std::string, ParticleState> rocks; // particles nothing chases with
    std::map<std::string, ParticleState> drones;
    std::map<std::string, std::string> targets; // drone → the actor it chases
};

Ending Play(int framesPerSecond)
{
    EventManager events("RunningWorld", true);
    ScopedCurrentDirectory sourceRoot(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / ".." / "..");
    auto logic = std::make_shared<BaseEngineLogic>();
    logic->SetActorFactory(logic->CreateActorFactory());
    logic->RegisterListeners();
    logic->SeedRandom(7);
    IEngineLogic::SetCurrent(logic);
    logic->SetWorldFiles({"data/running_world.xml", "World.xml", {}});
    logic->ChangeState(BaseEngineLogic::kMainMenu);

    Ending ending;
    ending.state = logic->GetState();
    const int64_t delta = 1'000'000'000 / framesPerSecond;
    for (int64_t total = delta; total <= kRunNanoseconds; total += delta)
    {
        events.Update();
        logic->OnUpdate({delta, total});
    }
    if (const auto physics = std::dynamic_pointer_cast<ParticleSystem>(logic->GetPhysics()))
    {
        ending.physics = physics->GetSettings();
    }
    for (const ParticleSystem::Body& body : ending.physics.bodies)
    {
        const auto transform =
            LockComponent<TransformComponent>(logic->GetActorByName(body.actorName).lock());
        ending.bodies[body.actorName] = transform ? transform->GetPosition() : Vec3{};
    }
    for (const auto& [id, actor] : logic->GetActors())
    {
        const auto particle = LockComponent<ParticleComponent>(actor);
        if (!particle)
        {
            continue;
        }
        if (const auto enemy = LockComponent<EnemyComponent>(actor))
        {
            ending.drones[actor->GetName()] = *particle->GetParticle();
            ending.targets[actor->GetName()] = enemy->GetTargetName();
        }
        else
        {
            ending.rocks[actor->GetName()] = *particle->GetParticle();
        }
    }
    IEngineLogic::SetCurrent({});
    logic.reset();
    return ending;
}

const ParticleSystem::Body* FindBody(const Ending& ending, const std::string& name)
{
    for (const ParticleSystem::Body& body : ending.physics.bodies)
    {
        if (body.actorName == name)
        {
            return &body;
        }
    }
    return nullptr;
}

// Every rock asleep on the surface of a body that pulls, every drone at rest against its target's sphere.
void ExpectSettled(const Ending& ending)
{
    EXPECT_EQ(ending.state, BaseEngineLogic::kRunning);
    ASSERT_FALSE(ending.rocks.empty());
    ASSERT_FALSE(ending.drones.empty());
    for (const auto& [name, rock] : ending.rocks)
    {
        SCOPED_TRACE(name);
        bool onSurface = false;
        for (const ParticleSystem::Body& body : ending.physics.bodies)
        {
            const float height = Length3(rock.position - ending.bodies.at(body.actorName)) - body.radius;
            onSurface |= body.gravity > 0.0f && std::abs(height) <= rock.radius + 1.0e-3f;
        }
        EXPECT_TRUE(onSurface) << "at " << rock.position.x << " " << rock.position.y << " "
                               << rock.position.z;
        EXPECT_FALSE(rock.awake);
    }
    for (const auto& [name, drone] : ending.drones)
    {
        SCOPED_TRACE(name);
        const ParticleSystem::Body* target = FindBody(ending, ending.targets.at(name));
        ASSERT_NE(target, nullptr) << "a drone's target is a body it comes to rest against";
        const float distance = Length3(drone.position - ending.bodies.at(target->actorName));
        EXPECT_NEAR(distance, target->radius + drone.radius, 0.05f);
    }
}

TEST(RunningWorldTest, RocksRestOnThePlanetAndDronesAtTheSatelliteAtNineAndSixtyFramesASecond)
{
    const Ending slow = Play(9);
    const Ending fast = Play(60);
    {
        SCOPED_TRACE("9 frames a second");
        ExpectSettled(slow);
    }
    {
        SCOPED_TRACE("60 frames a second");
        ExpectSettled(fast);
    }
    for (const auto& [name, rock] : slow.rocks)
    {
        ASSERT_TRUE(fast.rocks.contains(name));
        EXPECT_LE(Length3(rock.position - fast.rocks.at(name).position), kRockTolerance) << name;
    }
    for (const auto& [name, drone] : slow.drones)
    {
        ASSERT_TRUE(fast.drones.contains(name));
        EXPECT_LE(Length3(drone.position - fast.drones.at(name).position), kDroneTolerance) << name;
    }
}
} // namespace
