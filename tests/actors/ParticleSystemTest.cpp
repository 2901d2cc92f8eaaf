/*
 * Runs a real particle system, with real particle and transform components, against a fake logic
 * and checks the motion against hand-worked numbers. Adding a particle actor announces its state
 * to the system. A tick first integrates the particles and resolves contacts with the configured
 * bodies, then sends a move event for the actors to be moved. The fixture hears these events, logs
 * the actor id, runs the test's hook and writes the transform. Tests therefore look in three
 * places: the particle state, the log of moves and the actor's position.
 */
#include "actors/ParticleSystem.h"

#include "actors/EnemyComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/ParticleState.h"
#include "actors/TransformComponent.h"
#include "events/ActorEvents.h"
#include "events/EventManager.h"

#include "ActorTestSupport.h"
#include "FakeEngineLogic.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Both fields of the delta get the same span in nanoseconds: 16 ms gives 16000000. Rounding keeps
// a fractional input from being cut down to the nanosecond below.
GameTimerDelta Milliseconds(float milliseconds)
{
    const auto nanoseconds = static_cast<int64_t>(std::llround(milliseconds * 1.0e6));
    return {nanoseconds, nanoseconds};
}

// A world of named actors with a particle system that the fake logic hands to particle components. Moves are
// applied as the logic's MoveActor applies them, after whatever the test wants done on a move.
class ParticleSystemTest : public testing::Test
{
protected:
    ParticleSystemTest()
    {
        fake.logic->physics = system;
        // The fake starts in state 2, which is not the running state, and an enemy drives its own
        // particle only while the logic is running.
        fake.logic->state = IEngineLogic::kRunningState;
        events.AddListener(MakeDelegate(this, &ParticleSystemTest::OnMove), EvtData_Move_Actor::kEventType);
    }

    void OnMove(IEventDataPtr event)
    {
        const auto move = std::static_pointer_cast<EvtData_Move_Actor>(event);
        moves.push_back(move->GetActorId());
        if (onMove)
        {
            onMove(move->GetActorId());
        }
        // Looked up only after the hook has run, since the hook may have destroyed this very
        // actor. A pointer fetched earlier would keep it alive and hide that.
        const std::shared_ptr<Actor> actor = fake.logic->GetActor(move->GetActorId()).lock();
        if (const auto transform = LockComponent<TransformComponent>(actor))
        {
            transform->SetTransform(move->GetTransform());
        }
    }

    std::shared_ptr<Actor> AddActor(ActorId id, const std::string& name, const Vec3& position)
    {
        auto actor = std::make_shared<Actor>(id);
        actor->SetName(name);
        AddInitialisedComponent<TransformComponent>(
            actor, "<T><Position x='" + std::to_string(position.x) + "' y='" + std::to_string(position.y) +
                       "' z='" + std::to_string(position.z) + "'/></T>");
        // The name is the key by which the system's bodies and an enemy's target are found. A
        // second actor of the same name would take the first one's place.
        fake.logic->actors[name] = actor;
        return actor;
    }

    // An actor whose particle starts at its position and is announced to the system, as the factory's
    // PostInit does.
    ParticleState& AddParticleActor(ActorId id, const std::string& name, const Vec3& position,
                                    const std::string& particleChildren)
    {
        const std::shared_ptr<Actor> actor = AddActor(id, name, position);
        pugi::xml_document document;
        auto particle = std::make_shared<ParticleComponent>();
        EXPECT_TRUE(particle->Init(ParseElement(document, "<P>" + particleChildren + "</P>")));
        // The particle needs its owner before PostInit, which takes the start position from the
        // owner's transform and announces the state. The returned reference points into the
        // component, so it is good only until DestroyActor.
        actor->AddComponent(particle);
        particle->SetOwner(actor);
        particle->PostInit();
        return *particle->GetParticle();
    }

    void DestroyActor(const std::string& name)
    {
        const auto found = fake.logic->actors.find(name);
        ASSERT_NE(found, fake.logic->actors.end());
        // This pointer holds the actor while it leaves the map. Clearing its components then
        // releases the particle component, whose destruction takes the particle out of the system.
        const std::shared_ptr<Actor> actor = found->second;
        fake.logic->actors.erase(found);
        actor->ClearComponents();
    }

    Vec3 ActorPosition(const std::string& name)
    {
        return LockComponent<TransformComponent>(fake.logic->actors.at(name))->GetPosition();
    }

    void Tick(float milliseconds)
    {
        // Update changes the particle states; PostUpdate then hands the new positions to the
        // actors. In the other order the actors would lag a tick behind.
        system->Update(Milliseconds(milliseconds));
        system->PostUpdate();
    }

    // Declared before the logic and the system so that it outlives both, as they are released
    // first when the fixture is torn down.
    EventManager events{"Test", true};
    ScopedFakeLogic fake;
    std::shared_ptr<ParticleSystem> system = std::make_shared<ParticleSystem>(ParticleSystem::Settings{});
    std::vector<ActorId> moves;
    std::function<void(ActorId)> onMove;
};

TEST_F(ParticleSystemTest, FreeFallFollowsTheClosedFormToWithinOneStepsLag)
{
    constexpr float kGravity = 1.0e-5f; // units per ms²
    constexpr float kFallTime = 800.0f; // ms
    AddActor(1, "planet", {0, 0, 0});
    // Settings are the restitution, the resting speed and the bodies, each with name, radius and
    // gravity. Over 800 ms the closed form gives a fall of 0.5 * 1e-5 * 800² = 3.2, from 10 to
    // 6.8, so the stone stays clear of the surface at 1. The lag comes to 0.064, 0.016 and 0.004
    // for steps of 16, 4 and 1 ms.
    system->SetSettings({0.5f, 0.0005f, {{"planet", 1.0f, kGravity}}});
    float previousLag = 0.0f;
    // Integrate moves a particle with the velocity it had before the step, so a fall of n steps of d is short
    // of ½gt² by exactly ½g·d·t: the lag shrinks with the step.
    for (const float step : {16.0f, 4.0f, 1.0f})
    {
        SCOPED_TRACE(step);
        const std::string name = "stone" + std::to_string(static_cast<int>(step));
        // The default sleep level would stop a particle at the slow start of its fall; the system lets no
        // falling particle settle.
        ParticleState& stone = AddParticleActor(2, name, {0, 10, 0}, "<Damping>1</Damping>");
        for (int i = 0; i < static_cast<int>(kFallTime / step); ++i)
        {
            Tick(step);
        }
        const float closedForm = 0.5f * kGravity * kFallTime * kFallTime;
        const float lag = closedForm - (10.0f - stone.position.y);
        // The small negative margin allows for float rounding over as many as 800 steps.
        EXPECT_GE(lag, -1e-3f);
        EXPECT_NEAR(lag, 0.5f * kGravity * step * kFallTime, 1e-3f);
        // With constant gravity and no damping the summed velocity has no lag: 1e-5 * 800 = 0.008
        // whatever the step.
        EXPECT_NEAR(stone.velocity.y, -kGravity * kFallTime, 1e-6f);
        EXPECT_EQ(stone.position.x, 0.0f);
        EXPECT_EQ(stone.position.z, 0.0f);
        EXPECT_TRUE(stone.awake);
        EXPECT_EQ(ActorPosition(name), stone.position) << "each tick hands the position to the actor";
        if (previousLag > 0.0f)
        {
            EXPECT_LT(lag, previousLag);
        }
        previousLag = lag;
        // Gone before the next round, which reuses actor id 2.
        DestroyActor(name);
    }
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, AFallingStoneBouncesThenRestsOnTheSurfaceAndSleeps)
{
    AddActor(1, "planet", {0, 0, 0});
    system->SetSettings({0.5f, 0.0005f, {{"planet", 10.0f, 1.0e-5f}}});
    ParticleState& stone = AddParticleActor(
        2, "stone", {0, 12, 0}, "<Damping>1</Damping><Radius>0.25</Radius><SleepEpsilon>1e-8</SleepEpsilon>");
    // The surfaces meet at 10 + 0.25 = 10.25, so the stone falls 1.75 and lands at about sqrt(2 *
    // 1e-5 * 1.75) = 0.0059. Halved at each bounce, it leaves at roughly 0.0030, 0.0015, 0.0007
    // and then 0.0004, which is under the resting speed of 0.0005 and so becomes 0. Squared speeds
    // are this small throughout, hence the tiny SleepEpsilon.
    bool bounced = false;
    int asleepAfter = -1;
    // A negative asleepAfter means still awake, so the loop ends at the first tick that finds the
    // stone asleep, or after 6400 ms.
    for (int i = 0; i < 400 && asleepAfter < 0; ++i)
    {
        Tick(16.0f);
        bounced |= stone.velocity.y > 0.0f;
        if (!stone.awake)
        {
            asleepAfter = i;
        }
    }
    EXPECT_TRUE(bounced);
    ASSERT_GE(asleepAfter, 0) << "never fell asleep";
    EXPECT_NEAR(stone.position.y, 10.25f, 1e-4f) << "on the surface, at its own radius";
    EXPECT_EQ(ActorPosition("stone"), stone.position);

    // Asleep on the body that holds it, it stays there and the actor is not moved again.
    moves.clear();
    const Vec3 resting = stone.position;
    for (int i = 0; i < 100; ++i)
    {
        Tick(16.0f);
    }
    EXPECT_FALSE(stone.awake);
    EXPECT_EQ(stone.position, resting);
    EXPECT_TRUE(moves.empty());

    // Lifted off the surface (as the inspector does), it wakes and falls back.
    stone.position = {0, 11, 0};
    // Falling 0.75 takes about sqrt(2 * 0.75 / 1e-5) = 387 ms, so these 3200 ms also cover the
    // smaller bounces and the decay of motion that leads to sleep.
    for (int i = 0; i < 200; ++i)
    {
        Tick(16.0f);
    }
    EXPECT_NEAR(stone.position.y, 10.25f, 1e-4f);
    EXPECT_FALSE(stone.awake);
}

TEST_F(ParticleSystemTest, ContactsBounceWithTheRestitutionOrComeToRest)
{
    AddActor(1, "ball", {0, 0, 0});
    // Speeds are along the vertical, in units per ms. The leaving speed is restitution times
    // closing speed: 0.8 * 0.01 = 0.008, while 0.5 * 0.0008 = 0.0004 is below 0.0005 and gives 0.
    struct Case
    {
        float restitution;
        float closingSpeed;
        float leavingSpeed;
    };
    // Resting speed 0.0005: a bounce that would leave slower comes to rest.
    const Case cases[] = {
        {0.5f, 0.01f, 0.005f}, {0.8f, 0.01f, 0.008f}, {0.5f, 0.0008f, 0.0f}, {0.0f, 0.01f, 0.0f}};
    ActorId id = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.restitution) + " " + std::to_string(c.closingSpeed));
        system->SetSettings({c.restitution, 0.0005f, {{"ball", 1.0f, 0.0f}}});
        const std::string name = "p" + std::to_string(id);
        // Just above the surface, so that one step of 16 ms takes it in, right above the centre.
        ParticleState& particle =
            AddParticleActor(id++, name, {-0.032f, 1.5f + 0.5f * c.closingSpeed * 16.0f, 0},
                             "<Damping>1</Damping><Radius>0.5</Radius><CanSleep>0</CanSleep>");
        // In 16 ms x goes from -0.032 to 0, so the contact normal is straight up and y alone
        // bounces. A closing speed of 0.01 takes y from 1.58 to 1.42, inside the 1.5 where the
        // surfaces meet. The ball has no gravity, so nothing else changes the speed.
        particle.velocity = {0.002f, -c.closingSpeed, 0};
        Tick(16.0f);
        EXPECT_NEAR(particle.position.y, 1.5f, 1e-5f) << "pushed out to where the surfaces meet";
        EXPECT_NEAR(particle.velocity.y, c.leavingSpeed, 1e-7f);
        EXPECT_FLOAT_EQ(particle.velocity.x, 0.002f)
            << "sliding along the surface is not a contact's business";
        DestroyActor(name);
    }
}

TEST_F(ParticleSystemTest, AParticleRemovedOrAddedDuringItsOwnUpdateIsSafe)
{
    // Each tick moves every particle, so each has its actor moved in PostUpdate.
    const char* moving = "<Velocity x='0.001' y='0' z='0'/><Damping>1</Damping><CanSleep>0</CanSleep>";
    AddParticleActor(1, "a", {0, 0, 0}, moving);
    AddParticleActor(2, "b", {0, 5, 0}, moving);
    ParticleState& c = AddParticleActor(3, "c", {0, 10, 0}, moving);
    ParticleState* added = nullptr;
    // Runs inside the system's PostUpdate, while it is still walking its particles. The test on
    // added lets the change happen once only.
    onMove = [&](ActorId id)
    {
        if (id != 1 || added != nullptr)
        {
            return;
        }
        // Whoever hears of a's move destroys a itself and b, which comes later in the same walk, and makes d.
        DestroyActor("a");
        DestroyActor("b");
        added = &AddParticleActor(4, "d", {0, 20, 0}, moving);
    };
    Tick(16.0f);
    ASSERT_NE(added, nullptr);
    // Three particles less two plus one. The new one came after this tick's Update, so it has not
    // been integrated and still stands at its start.
    EXPECT_EQ(system->GetParticleCount(), 2u);
    EXPECT_EQ(moves, (std::vector<ActorId>{1, 3})) << "b gone before its turn; d waits for the next tick";
    EXPECT_EQ(ActorPosition("c"), c.position);
    ExpectVec3Near(added->position, {0, 20, 0});

    moves.clear();
    Tick(16.0f);
    EXPECT_EQ(moves, (std::vector<ActorId>{3, 4}));
    // Its first full tick: 0.001 * 16 = 0.016 along x.
    ExpectVec3Near(ActorPosition("d"), {0.016f, 20, 0});
}

TEST_F(ParticleSystemTest, AnEnemysParticleIsIntegratedOnceATick)
{
    AddActor(1, "satellite", {10, 0, 0});
    ParticleState& particle =
        AddParticleActor(2, "drone", {0, 0, 0},
                         "<Velocity x='0' y='0' z='0.001'/><Damping>0.999</Damping><CanSleep>0</CanSleep>");
    const std::shared_ptr<Actor> drone = fake.logic->actors.at("drone");
    const auto enemy = AddInitialisedComponent<EnemyComponent>(
        drone, "<E><EnemyTarget>satellite</EnemyTarget><EnemyForce>0.0001</EnemyForce></E>");
    struct Case
    {
        const char* what;
        int32_t state;
        const char* target;
        bool enemyIntegrates;
    };
    // The chase has to come first: the drone is then still at the origin and the satellite at (10,
    // 0, 0), which makes the direction of the force exactly (1, 0, 0). Later cases carry on from
    // wherever the particle has got to.
    const Case cases[] = {
        {"the enemy chases", IEngineLogic::kRunningState, "satellite", true},
        {"no such target: the system moves it", IEngineLogic::kRunningState, "nobody", false},
        {"not running: the system moves it", 2, "satellite", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fake.logic->state = c.state;
        pugi::xml_document document;
        enemy->Init(
            ParseElement(document, std::string("<E><EnemyTarget>") + c.target + "</EnemyTarget></E>"));
        // Copied before the tick, then integrated exactly once as the reference. One step moves z
        // by about 0.016, so a second or a missing integration would be far outside the tolerance
        // of 1e-7.
        ParticleState expected = particle;
        if (c.enemyIntegrates)
        {
            // Taken from the component, so the reference holds for whatever force it has after the
            // Init above.
            expected.forceAccumulator = Vec3{1, 0, 0} * enemy->GetForce();
        }
        expected.Integrate(16.0f);

        // The logic's order: the system first, then every component.
        Tick(16.0f);
        enemy->Update(Milliseconds(16.0f));
        ExpectVec3Near(particle.position, expected.position, 1e-7f);
        ExpectVec3Near(particle.velocity, expected.velocity, 1e-9f);
    }
}

TEST(ParticleSystemSettingsTest, PhysicsElementsAreReadOrRefusedWithTheReason)
{
    pugi::xml_document document;
    std::string error;
    const std::optional<ParticleSystem::Settings> read = ParticleSystem::ReadSettings(
        ParseElement(document,
                     "<Physics><Restitution>0.4</Restitution><RestingSpeed>0.0005</RestingSpeed>"
                     "<Body><ActorName>planet</ActorName><Radius>10</Radius><Gravity>1e-5</Gravity></Body>"
                     "<Body><ActorName>satellite</ActorName><Radius>1.5</Radius></Body></Physics>"),
        error);
    // The checks below dereference the result, so a refusal has to end the test here.
    ASSERT_TRUE(read) << error;
    EXPECT_FLOAT_EQ(read->restitution, 0.4f);
    EXPECT_FLOAT_EQ(read->restingSpeed, 0.0005f);
    ASSERT_EQ(read->bodies.size(), 2u);
    EXPECT_EQ(read->bodies[0].actorName, "planet");
    EXPECT_FLOAT_EQ(read->bodies[0].radius, 10.0f);
    EXPECT_FLOAT_EQ(read->bodies[0].gravity, 1e-5f);
    EXPECT_EQ(read->bodies[1].actorName, "satellite");
    EXPECT_FLOAT_EQ(read->bodies[1].gravity, 0.0f) << "a body without Gravity pulls nothing";

    // Messages count bodies from 1 and add the name once it is known. One bad body refuses the
    // whole element, even after a good one, and so does an element name the reader does not know.
    const std::pair<const char*, const char*> refused[] = {
        {"<Physics><Restitution>1.5</Restitution></Physics>",
         "Restitution \"1.5\" is not a number from 0 to 1"},
        {"<Physics><RestingSpeed>slow</RestingSpeed></Physics>",
         "RestingSpeed \"slow\" is not a number of 0 or more"},
        {"<Physics><Gravity>1</Gravity></Physics>", "unknown element Gravity"},
        {"<Physics><Body><Radius>2</Radius></Body></Physics>", "Body 1 has no ActorName"},
        {"<Physics><Body><ActorName>moon</ActorName></Body></Physics>", "Body 1 (moon): has no Radius"},
        {"<Physics><Body><ActorName>a</ActorName><Radius>1</Radius></Body>"
         "<Body><ActorName>b</ActorName><Radius>-1</Radius></Body></Physics>",
         "Body 2 (b): Radius \"-1\" is not a number above 0"},
        {"<Physics><Body><ActorName>a</ActorName><Radius>1</Radius><Gravity>-2</Gravity></Body></Physics>",
         "Body 1 (a): Gravity \"-2\" is not a number of 0 or more"},
        {"<Physics><Body><ActorName>a</ActorName><Radius>1</Radius><Mass>5</Mass></Body></Physics>",
         "Body 1 (a): unknown element Mass"},
    };
    for (const auto& [xml, reason] : refused)
    {
        SCOPED_TRACE(xml);
        pugi::xml_document bad;
        // Emptied so that a message left from the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(ParticleSystem::ReadSettings(ParseElement(bad, xml), error));
        EXPECT_EQ(error, reason);
    }
}

} // namespace
