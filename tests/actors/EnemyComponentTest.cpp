/*
 * Checks how an enemy component chases the target it knows by name. Without a particle an update
 * moves the actor's transform; with one it pushes and integrates the particle and leaves the
 * transform alone. The fixture puts the target at (10, 0, 0) under the name "prey" and the enemy
 * at the origin, and sets the fake logic to the running state. The tests then vary state, target
 * or components and call Update with fixed time steps.
 */
#include "actors/EnemyComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"

#include "ActorTestSupport.h"
#include "FakeEngineLogic.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// A millisecond is 1,000,000 units here, so the steps are given in nanoseconds.
constexpr GameTimerDelta kSixteenMilliseconds{16000000, 16000000};
constexpr GameTimerDelta kOneMillisecond{1000000, 1000000};

class EnemyComponentTest : public testing::Test
{
protected:
    EnemyComponentTest()
    {
        fake.logic->state = IEngineLogic::kRunningState;
        fake.logic->physics = std::make_shared<FakeParticleSystem>();
        fake.logic->actors["prey"] = target;
        targetTransform =
            AddInitialisedComponent<TransformComponent>(target, "<T><Position x='10' y='0' z='0'/></T>");
        // Initialising counts as one change, so a transform that no update has touched reports a
        // change count of 1 in the tests below.
        transform = AddInitialisedComponent<TransformComponent>(actor, "<T/>");
        enemy = AddInitialisedComponent<EnemyComponent>(actor, "<E><EnemyTarget>prey</EnemyTarget></E>");
    }

    ScopedFakeLogic fake;
    std::shared_ptr<Actor> target = std::make_shared<Actor>(1);
    std::shared_ptr<Actor> actor = std::make_shared<Actor>(2);
    std::shared_ptr<TransformComponent> targetTransform;
    std::shared_ptr<TransformComponent> transform;
    std::shared_ptr<EnemyComponent> enemy;
};

// The step is not cut short at the target: 16 ms carry the enemy from 0 past 10 to 16, and the
// next millisecond turns it back to 15. With the initialisation that makes three changes.
TEST_F(EnemyComponentTest, WithoutParticleMovesOneUnitPerMillisecondAndOvershoots)
{
    enemy->Update(kSixteenMilliseconds);
    ExpectVec3Near(transform->GetPosition(), {16, 0, 0});
    enemy->Update(kOneMillisecond);
    ExpectVec3Near(transform->GetPosition(), {15, 0, 0});
    EXPECT_EQ(transform->GetChangeCount(), 3u);
}

TEST_F(EnemyComponentTest, WithParticlePushesAndIntegratesTheParticleOnly)
{
    auto particle = AddInitialisedComponent<ParticleComponent>(actor, "<P><CanSleep>0</CanSleep></P>");
    enemy->Update(kOneMillisecond);
    const ParticleState& state = *particle->GetParticle();
    ExpectVec3Near(state.velocity, {90, 0, 0}, 1e-4f);
    // The particle moves with the velocity it had before the push, which was zero, so the first
    // step changes only the velocity.
    ExpectVec3Near(state.position, {0, 0, 0});
    ExpectVec3Near(transform->GetPosition(), {0, 0, 0});
    EXPECT_EQ(transform->GetChangeCount(), 1u);
}

// The new element names no target, and "prey" stays: Init changes only what the element contains.
// With damping 1 nothing is lost, so a force of 10 gives a velocity of 10 after one millisecond.
TEST_F(EnemyComponentTest, ForceComesFromTheElement)
{
    pugi::xml_document document;
    ASSERT_TRUE(enemy->Init(ParseElement(document, "<E><EnemyForce>10</EnemyForce></E>")));
    EXPECT_EQ(enemy->GetTargetName(), "prey");
    EXPECT_FLOAT_EQ(enemy->GetForce(), 10.0f);
    auto particle = AddInitialisedComponent<ParticleComponent>(actor, "<P><Damping>1</Damping></P>");
    enemy->Update(kOneMillisecond);
    ExpectVec3Near(particle->GetParticle()->velocity, {10, 0, 0}, 1e-4f);
}

// At the target's own position there is no direction to move in, so the transform must stay put.
// The particle is still integrated: its velocity of 1 drops to 0.5 through the damping alone.
TEST_F(EnemyComponentTest, SamePositionStillIntegratesWithZeroForce)
{
    transform->SetPosition({10, 0, 0});
    enemy->Update(kSixteenMilliseconds);
    ExpectVec3Near(transform->GetPosition(), {10, 0, 0});

    auto particle = AddInitialisedComponent<ParticleComponent>(
        actor, "<P><Velocity x='0' y='1' z='0'/><Damping>0.5</Damping><CanSleep>0</CanSleep></P>");
    enemy->Update(kOneMillisecond);
    ExpectVec3Near(particle->GetParticle()->velocity, {0, 0.5f, 0});
}

TEST_F(EnemyComponentTest, NothingChangesOutsideTheRunningStateOrWithoutTarget)
{
    struct Case
    {
        int32_t state;
        const char* targetName;
    };
    // The first three cases keep a valid target and vary the state; the last uses the state in
    // which updates act, so there only the unknown target can stop the move.
    const Case cases[] = {{1, "prey"}, {2, "prey"}, {3, "prey"}, {4, "nobody"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        fake.logic->state = c.state;
        pugi::xml_document document;
        enemy->Init(
            ParseElement(document, std::string("<E><EnemyTarget>") + c.targetName + "</EnemyTarget></E>"));
        enemy->Update(kSixteenMilliseconds);
        ExpectVec3Near(transform->GetPosition(), {0, 0, 0});
        EXPECT_EQ(transform->GetChangeCount(), 1u);
    }
}

TEST_F(EnemyComponentTest, SaysAheadWhetherItsUpdateIntegratesTheParticle)
{
    EXPECT_FALSE(enemy->IntegratesParticle()) << "without a particle the transform moves instead";
    auto particle = AddInitialisedComponent<ParticleComponent>(actor, "<P><CanSleep>0</CanSleep></P>");
    struct Case
    {
        int32_t state;
        const char* targetName;
        bool integrates;
    };
    // The first case leaves the particle moving, so in the other two an unwanted integration would
    // show as a changed velocity.
    const Case cases[] = {{4, "prey", true}, {2, "prey", false}, {4, "nobody", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.targetName);
        fake.logic->state = c.state;
        pugi::xml_document document;
        enemy->Init(
            ParseElement(document, std::string("<E><EnemyTarget>") + c.targetName + "</EnemyTarget></E>"));
        const Vec3 velocityBefore = particle->GetParticle()->velocity;
        EXPECT_EQ(enemy->IntegratesParticle(), c.integrates);
        enemy->Update(kOneMillisecond);
        // Ties the prediction to what Update really did, so the two conditions cannot drift apart
        // unnoticed.
        EXPECT_EQ(!(particle->GetParticle()->velocity == velocityBefore), c.integrates)
            << "the answer and the update agree";
    }
}

// First the enemy's own actor lacks a transform, then the target's does: putting the bare actor
// under "prey" swaps the target without touching the enemy.
TEST_F(EnemyComponentTest, MissingTransformOnEitherSideDoesNothing)
{
    auto bare = std::make_shared<Actor>(3);
    auto bareEnemy = AddInitialisedComponent<EnemyComponent>(bare, "<E><EnemyTarget>prey</EnemyTarget></E>");
    bareEnemy->Update(kSixteenMilliseconds);
    ExpectVec3Near(targetTransform->GetPosition(), {10, 0, 0});

    fake.logic->actors["prey"] = bare;
    enemy->Update(kSixteenMilliseconds);
    ExpectVec3Near(transform->GetPosition(), {0, 0, 0});
    EXPECT_EQ(transform->GetChangeCount(), 1u);
}

TEST_F(EnemyComponentTest, WrittenElementReadsBackTargetAndForce)
{
    pugi::xml_document changed;
    ASSERT_TRUE(enemy->Init(ParseElement(changed, "<E><EnemyForce>0.1</EnemyForce></E>")));
    pugi::xml_document document;
    const std::shared_ptr<EnemyComponent> copy = ReadBackWritten(*enemy, document);
    EXPECT_EQ(copy->GetTargetName(), "prey");
    // Compared exactly, because 0.1 has no exact float form and the written text needs enough
    // digits to read back as the same value.
    EXPECT_EQ(copy->GetForce(), 0.1f);
}

} // namespace
