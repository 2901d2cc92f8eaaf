/*
 * Checks a particle's arithmetic, then the component that wraps it. The first tests call Integrate
 * and SetAwake directly on a state and compare it with hand-worked steps. The others give a
 * component XML under a fake logic with a recording particle system, following it from Init, which
 * refuses bad input, through PostInit, which takes the actor's position and announces the state,
 * to its destruction, which withdraws it, and also through a round trip of the written element.
 */
#include "actors/ParticleComponent.h"
#include "actors/ParticleState.h"
#include "actors/TransformComponent.h"
#include "events/ActorEvents.h"
#include "events/EventManager.h"

#include "ActorTestSupport.h"
#include "FakeEngineLogic.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Other fields keep their defaults, which the tests' numbers build on: inverse mass 1, damping
// 0.9, motion 1.6 and a sleep level of 0.8.
ParticleState FallingParticle()
{
    ParticleState state;
    state.acceleration = {0, -1, 0};
    state.canSleep = false;
    return state;
}

TEST(ParticleStateTest, IntegrateMovesWithTheOldVelocityAndDampsTheNewOne)
{
    ParticleState state = FallingParticle();
    state.canSleep = true;
    // The position uses the old velocity, 0, and so stays put. The velocity becomes (0 - 1) * 0.9
    // = -0.9. Motion is half its old value plus half the squared speed, 0.8 + 0.405 = 1.205, which
    // is above 0.8, so the particle stays awake.
    state.Integrate(1.0f);
    ExpectVec3Near(state.position, {0, 0, 0});
    ExpectVec3Near(state.velocity, {0, -0.9f, 0});
    EXPECT_NEAR(state.motion, 0.5f * 1.6f + 0.5f * 0.81f, 1e-6f);
    EXPECT_TRUE(state.awake);

    state.Integrate(1.0f);
    ExpectVec3Near(state.position, {0, -0.9f, 0});
    ExpectVec3Near(state.velocity, {0, (-0.9f - 1.0f) * 0.9f, 0});
}

TEST(ParticleStateTest, ForcesScaleWithInverseMassAndAreClearedByAStep)
{
    ParticleState state;
    state.inverseMass = 0.5f;
    state.damping = 1.0f;
    state.canSleep = false;
    state.forceAccumulator = {4, 0, 0};
    // The velocity gains force * inverse mass * time = 4 * 0.5 * 2 = 4. Clearing the accumulator
    // keeps a force from acting again in the next step.
    state.Integrate(2.0f);
    ExpectVec3Near(state.velocity, {4, 0, 0});
    ExpectVec3Near(state.forceAccumulator, {0, 0, 0});
}

TEST(ParticleStateTest, MotionHalvesEachStepUntilTheParticleSleeps)
{
    ParticleState state;
    // At zero speed motion only halves: 1.6, 0.8, 0.4. Reaching the level of 0.8 exactly is not
    // enough to sleep; motion has to fall below it.
    state.Integrate(1.0f);
    EXPECT_FLOAT_EQ(state.motion, 0.8f);
    EXPECT_TRUE(state.awake);
    state.Integrate(1.0f);
    EXPECT_FLOAT_EQ(state.motion, 0.4f);
    EXPECT_FALSE(state.awake);
    ExpectVec3Near(state.velocity, {0, 0, 0});

    // Asleep: nothing moves, and a force waits in the accumulator.
    state.forceAccumulator = {1, 2, 3};
    state.acceleration = {0, -10, 0};
    state.Integrate(1.0f);
    ExpectVec3Near(state.velocity, {0, 0, 0});
    ExpectVec3Near(state.forceAccumulator, {1, 2, 3});
}

TEST(ParticleStateTest, ImmovableParticleIgnoresForces)
{
    // Both values count as immovable. The step is skipped as a whole: the velocity is kept but
    // moves nothing, and the force stays in the accumulator.
    for (const float inverseMass : {0.0f, 1.1920929e-7f})
    {
        ParticleState state;
        state.inverseMass = inverseMass;
        state.velocity = {1, 0, 0};
        state.forceAccumulator = {5, 0, 0};
        state.Integrate(1.0f);
        ExpectVec3Near(state.position, {0, 0, 0});
        ExpectVec3Near(state.velocity, {1, 0, 0});
        ExpectVec3Near(state.forceAccumulator, {5, 0, 0});
    }
}

TEST(ParticleStateTest, MotionIsClampedToTenTimesTheSleepLevel)
{
    ParticleState state;
    state.damping = 1.0f;
    state.velocity = {100, 0, 0};
    // Unclamped, motion would be 0.5 * 1.6 + 0.5 * 10000 = 5000.8; the cap is 10 * 0.8 = 8. From
    // there a particle that stops dead needs only four steps to sleep: 4, 2, 1, 0.5.
    state.Integrate(1.0f);
    EXPECT_FLOAT_EQ(state.motion, 8.0f);
}

TEST(ParticleStateTest, WakingResetsMotionAndSleepingStops)
{
    ParticleState state;
    state.velocity = {1, 2, 3};
    state.motion = 0.1f;
    state.SetAwake(false);
    EXPECT_FALSE(state.awake);
    ExpectVec3Near(state.velocity, {0, 0, 0});
    EXPECT_FLOAT_EQ(state.motion, 0.1f);
    // Motion is set to twice the sleep level. Left at 0.1 it would be 0.05 after one step at rest,
    // and the particle would sleep again at once.
    state.SetAwake(true);
    EXPECT_TRUE(state.awake);
    EXPECT_FLOAT_EQ(state.motion, 1.6f);
}

class ParticleComponentTest : public testing::Test
{
protected:
    ParticleComponentTest() { fake.logic->physics = physics; }

    bool InitFrom(ParticleComponent& component, const std::string& xml)
    {
        // The document ends with this call, so later checks see only what Init copied out of the
        // element.
        pugi::xml_document document;
        return component.Init(ParseElement(document, xml));
    }

    ScopedFakeLogic fake;
    std::shared_ptr<FakeParticleSystem> physics = std::make_shared<FakeParticleSystem>();
};

TEST_F(ParticleComponentTest, InitFailsWithoutAParticleSystem)
{
    fake.logic->physics.reset();
    ParticleComponent component;
    EXPECT_FALSE(InitFrom(component, "<ParticleComponent><Damping>0.5</Damping></ParticleComponent>"));
    // Still the default, so the element's 0.5 was not applied before the refusal.
    EXPECT_FLOAT_EQ(component.GetParticle()->damping, 0.9f);

    IEngineLogic::SetCurrent({});
    EXPECT_FALSE(InitFrom(component, "<ParticleComponent/>"));
}

TEST_F(ParticleComponentTest, InitReadsTheElement)
{
    ParticleComponent component;
    ASSERT_TRUE(InitFrom(component, "<ParticleComponent><Velocity x='1' y='2' z='3'/>"
                                    "<Acceleration x='0' y='-9' z='0'/><Mass>4</Mass><Damping>0.5</Damping>"
                                    "<Radius>2</Radius><SleepEpsilon>1e-8</SleepEpsilon>"
                                    "<CanSleep>no</CanSleep></ParticleComponent>"));
    // The state keeps the inverse of the mass, 1 / 4 = 0.25. The sleep level has to be read before
    // the particle is woken, since waking derives motion from it.
    const ParticleState& state = *component.GetParticle();
    ExpectVec3Near(state.velocity, {1, 2, 3});
    ExpectVec3Near(state.acceleration, {0, -9, 0});
    EXPECT_FLOAT_EQ(state.inverseMass, 0.25f);
    EXPECT_FLOAT_EQ(state.damping, 0.5f);
    EXPECT_FLOAT_EQ(state.radius, 2.0f);
    EXPECT_FLOAT_EQ(state.sleepEpsilon, 1e-8f);
    EXPECT_FALSE(state.canSleep);
    EXPECT_TRUE(state.awake);
    EXPECT_FLOAT_EQ(state.motion, 2e-8f) << "woken at twice the level the element gives";
}

TEST_F(ParticleComponentTest, SleepAndWakeFlagsCombine)
{
    struct Case
    {
        const char* xml;
        bool awake;
        float motion;
        Vec3 velocity;
    };
    // IsSleep 0 puts the particle to sleep, which zeroes even a velocity given after it in the
    // element. CanSleep 0 overrules that and leaves it awake.
    const Case cases[] = {
        {"<P><IsSleep>0</IsSleep><Velocity x='5' y='0' z='0'/></P>", false, 1.6f, {0, 0, 0}},
        {"<P><IsSleep>0</IsSleep><CanSleep>0</CanSleep></P>", true, 1.6f, {0, 0, 0}},
        {"<P><IsSleep>1</IsSleep><Velocity x='5' y='0' z='0'/></P>", true, 1.6f, {5, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        ParticleComponent component;
        // A value that waking would replace: 1.6 afterwards shows that the particle was woken, 0.3
        // that it was only put to sleep. The table's motion is therefore used for awake cases
        // alone.
        component.GetParticle()->motion = 0.3f;
        ASSERT_TRUE(InitFrom(component, c.xml));
        EXPECT_EQ(component.GetParticle()->awake, c.awake);
        EXPECT_FLOAT_EQ(component.GetParticle()->motion, c.awake ? c.motion : 0.3f);
        ExpectVec3Near(component.GetParticle()->velocity, c.velocity);
    }
}

TEST_F(ParticleComponentTest, BadMassOrVectorFailsAndChangesNothing)
{
    // Each case puts a valid Damping ahead of the bad value. Finding 0.9 afterwards shows that
    // Init checks the whole element before it changes the state.
    const char* cases[] = {
        "<P><Damping>0.1</Damping><Mass>0</Mass></P>",
        "<P><Damping>0.1</Damping><Mass>-3</Mass></P>",
        "<P><Damping>0.1</Damping><Mass>heavy</Mass></P>",
        "<P><Damping>0.1</Damping><SleepEpsilon>0</SleepEpsilon></P>",
        "<P><Damping>0.1</Damping><SleepEpsilon>-1</SleepEpsilon></P>",
        "<P><Damping>0.1</Damping><Velocity x='1' z='2'/></P>",
    };
    for (const char* xml : cases)
    {
        SCOPED_TRACE(xml);
        ParticleComponent component;
        EXPECT_FALSE(InitFrom(component, xml));
        EXPECT_FLOAT_EQ(component.GetParticle()->damping, 0.9f);
        EXPECT_FLOAT_EQ(component.GetParticle()->inverseMass, 1.0f);
    }
}

class ParticleListener
{
public:
    void OnEvent(IEventDataPtr event)
    {
        // The cast relies on the listener being registered for this one event type.
        events.push_back(std::static_pointer_cast<EvtData_New_Particle_Component>(event));
    }
    std::vector<std::shared_ptr<EvtData_New_Particle_Component>> events;
};

TEST_F(ParticleComponentTest, PostInitTakesThePositionAndAnnouncesTheStateAndDestructionRemovesIt)
{
    EventManager events("Test", true);
    ParticleListener listener;
    events.AddListener(MakeDelegate(&listener, &ParticleListener::OnEvent),
                       EvtData_New_Particle_Component::kEventType);

    // Kept outside the block so that it can be compared after the component is gone. By then it is
    // only a value to match and must not be dereferenced.
    ParticleState* address = nullptr;
    {
        auto actor = std::make_shared<Actor>(9);
        AddInitialisedComponent<TransformComponent>(actor, "<T><Position x='1' y='2' z='3'/></T>");
        auto particle = AddInitialisedComponent<ParticleComponent>(actor, "<P/>");
        address = particle->GetParticle();
        particle->PostInit();
        ExpectVec3Near(particle->GetParticle()->position, {1, 2, 3});
        ASSERT_EQ(listener.events.size(), 1u);
        EXPECT_EQ(listener.events[0]->GetActorId(), 9u);
        EXPECT_EQ(listener.events[0]->GetParticleState(), address);
        EXPECT_TRUE(physics->removed.empty());
    }
    EXPECT_EQ(physics->removed, std::vector<ParticleState*>{address});
}

TEST_F(ParticleComponentTest, WrittenElementReadsBackTheState)
{
    // Values come back bit for bit, so they must be written with enough digits. A mass of 3 is the
    // harder case: it is held as 1/3, written as a mass and inverted again on reading. The
    // position is not compared, as PostInit takes it from the transform.
    const char* cases[] = {
        ("<P><Velocity x='1.25' y='-2' z='0.1'/><Acceleration x='0' y='-9.81' z='0'/><Mass>3</Mass>"
         "<Damping>0.75</Damping><Radius>0.3</Radius><CanSleep>0</CanSleep></P>"),
        "<P><IsSleep>0</IsSleep><Mass>0.001</Mass></P>",
        "<P><Mass>7</Mass><Damping>1</Damping><Velocity x='0' y='0' z='-1e-30'/></P>",
        "<P><SleepEpsilon>1e-08</SleepEpsilon><IsSleep>1</IsSleep></P>",
    };
    for (const char* xml : cases)
    {
        SCOPED_TRACE(xml);
        ParticleComponent component;
        ASSERT_TRUE(InitFrom(component, xml));
        pugi::xml_document document;
        const std::shared_ptr<ParticleComponent> copy = ReadBackWritten(component, document);
        const ParticleState& state = *component.GetParticle();
        const ParticleState& read = *copy->GetParticle();
        EXPECT_EQ(read.velocity, state.velocity);
        EXPECT_EQ(read.acceleration, state.acceleration);
        EXPECT_EQ(read.inverseMass, state.inverseMass);
        EXPECT_EQ(read.damping, state.damping);
        EXPECT_EQ(read.radius, state.radius);
        EXPECT_EQ(read.sleepEpsilon, state.sleepEpsilon);
        EXPECT_EQ(read.awake, state.awake);
        EXPECT_EQ(read.canSleep, state.canSleep);
    }
    // An immovable particle stays immovable.
    ParticleComponent immovable;
    // An inverse mass of 0 has no finite mass to write, so the test accepts whatever reads back
    // within the immovable limit instead of asking for exactly 0.
    immovable.GetParticle()->inverseMass = 0.0f;
    pugi::xml_document document;
    EXPECT_LE(ReadBackWritten(immovable, document)->GetParticle()->inverseMass,
              ParticleState::kImmovableInverseMass);
}

} // namespace
