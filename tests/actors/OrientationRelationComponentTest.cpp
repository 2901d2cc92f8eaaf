/*
 * Checks how a component keeps an actor's axes square to the line from a related body to the
 * actor. The body lies at the origin and the actor at (0, 10, 0), so up is (0, 1, 0) and the other
 * axes can be worked out by hand. The component finds the body by name through the current logic,
 * draws a random heading on its first update, then rebuilds the axes from the previous right axis
 * and writes them into the actor's transform. A moving enemy's heading comes from its particle
 * instead.
 */
#include "actors/EnemyComponent.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"

#include "ActorTestSupport.h"
#include "FakeEngineLogic.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr GameTimerDelta kOneMillisecondStep{1000000, 1000000};

class OrientationRelationTest : public testing::Test
{
protected:
    OrientationRelationTest()
    {
        // ParticleComponent's Init fails when the logic offers no particle system, so this has to
        // be in place before AddMovingEnemy runs.
        fake.logic->physics = std::make_shared<FakeParticleSystem>();
        fake.logic->actors["body"] = body;
        AddInitialisedComponent<TransformComponent>(body, "<T/>");
        transform =
            AddInitialisedComponent<TransformComponent>(actor, "<T><Position x='0' y='10' z='0'/></T>");
        relation = AddInitialisedComponent<OrientationRelationComponent>(
            actor, "<OrientationRelationComponent><RelateTo>body</RelateTo></OrientationRelationComponent>");
    }

    // Runs the first update, then sets the previous right axis the later updates start from.
    void FirstUpdateWithRight(const Vec4& right)
    {
        // With nothing scripted the fake returns 0.5 for each draw, which stands for 0 in a
        // direction, so the random heading is of no use here. Later updates take forward as right
        // × up, so a known right axis fixes the heading.
        relation->Update(kOneMillisecondStep);
        *relation->GetRightPtr() = right;
    }

    // IsSleep holds 1 for an awake particle and 0 for a sleeping one.
    void AddMovingEnemy(const std::string& velocity, const char* awake = "1")
    {
        AddInitialisedComponent<EnemyComponent>(actor, "<E/>");
        particle = AddInitialisedComponent<ParticleComponent>(
            actor, "<P><Velocity " + velocity + "/><IsSleep>" + awake + "</IsSleep></P>");
    }

    // Declared first and so destroyed last: the fixture's own pointers to actors and components
    // are released while the fake logic is still the current one.
    ScopedFakeLogic fake;
    std::shared_ptr<Actor> body = std::make_shared<Actor>(1);
    std::shared_ptr<Actor> actor = std::make_shared<Actor>(2);
    std::shared_ptr<TransformComponent> transform;
    std::shared_ptr<OrientationRelationComponent> relation;
    std::shared_ptr<ParticleComponent> particle;
};

TEST_F(OrientationRelationTest, FirstUpdateDrawsThreeRandomsAndBuildsAxesAroundUp)
{
    // Random direction (1, 1, 0) normalised; up (0, 1, 0): the angle between them is 45 degrees.
    fake.logic->randoms = {1.0f, 1.0f, 0.5f};
    // Draws from 0 to 1 become components from -1 to 1, so 1 gives 1 and 0.5 gives 0. Right is up
    // × direction = (0, 0, -s) and forward is right × up = (s, 0, 0). Neither is normalised, so
    // their length is sin 45° = 0.707.
    relation->Update(kOneMillisecondStep);
    EXPECT_EQ(fake.logic->randomDraws, 3);
    const float s = std::sqrt(0.5f);
    ExpectVec4Near(relation->GetUp(), {0, 1, 0, 0});
    ExpectVec4Near(relation->GetRight(), {0, 0, -s, 0});
    ExpectVec4Near(relation->GetForward(), {s, 0, 0, 0});
    EXPECT_NEAR(Length3(relation->GetRight()), std::sin(0.25f * 3.14159265f), 1e-5f);
    EXPECT_EQ(transform->GetChangeCount(), 2u);

    relation->Update(kOneMillisecondStep);
    EXPECT_EQ(fake.logic->randomDraws, 3);
}

TEST_F(OrientationRelationTest, LaterUpdateKeepsTheHeadingUpright)
{
    FirstUpdateWithRight({1, 0, 0, 0});
    // From right (1, 0, 0) and up (0, 1, 0), forward is (0, 0, 1). The matrix rows are right, up,
    // forward and position.
    relation->Update(kOneMillisecondStep);
    ExpectVec4Near(relation->GetUp(), {0, 1, 0, 0});
    ExpectVec4Near(relation->GetForward(), {0, 0, 1, 0});
    ExpectVec4Near(relation->GetRight(), {1, 0, 0, 0});
    const Mat4& m = transform->GetTransform();
    ExpectVec4Near(m.r[0], {1, 0, 0, 0});
    ExpectVec4Near(m.r[1], {0, 1, 0, 0});
    ExpectVec4Near(m.r[2], {0, 0, 1, 0});
    ExpectVec4Near(m.r[3], {0, 10, 0, 1});
}

TEST_F(OrientationRelationTest, MovingEnemyTurnsToFaceItsMotion)
{
    struct Case
    {
        const char* velocity;
        const char* awake;
        Vec4 right;
        Vec4 forward;
    };
    // Forward points against the motion, with the part along up dropped: velocity (1, 5, 0) leaves
    // (1, 0, 0), so forward is (-1, 0, 0) and right, up × forward, is (0, 0, 1).
    const Case cases[] = {
        {"x='0' y='0' z='1'", "1", {-1, 0, 0, 0}, {0, 0, -1, 0}},
        {"x='1' y='5' z='0'", "1", {0, 0, 1, 0}, {-1, 0, 0, 0}},
        // Too little travel, or asleep: the upright axes stand.
        {"x='0' y='0' z='0.0001'", "1", {1, 0, 0, 0}, {0, 0, 1, 0}},
        {"x='0' y='0' z='1'", "0", {1, 0, 0, 0}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.velocity);
        // The fixture's pointer keeps the relation alive through ClearComponents, so one relation
        // serves each case. The right axis set after its first update in a case gives the cases
        // the same start.
        actor->ClearComponents();
        transform =
            AddInitialisedComponent<TransformComponent>(actor, "<T><Position x='0' y='10' z='0'/></T>");
        actor->AddComponent(relation);
        AddMovingEnemy(c.velocity, c.awake);
        FirstUpdateWithRight({1, 0, 0, 0});
        relation->Update(kOneMillisecondStep);
        ExpectVec4Near(relation->GetRight(), c.right);
        ExpectVec4Near(relation->GetForward(), c.forward);
    }
}

TEST_F(OrientationRelationTest, ScaleAppliesAlongWorldAxesAfterRotation)
{
    actor->ClearComponents();
    transform = AddInitialisedComponent<TransformComponent>(
        actor, "<T><Position x='0' y='10' z='0'/><Scale x='2' y='1' z='1'/></T>");
    actor->AddComponent(relation);
    FirstUpdateWithRight(Normalize3(Vec4{1, 0, 1, 0}));
    relation->Update(kOneMillisecondStep);
    const float s = std::sqrt(0.5f);
    ExpectVec4Near(relation->GetRight(), {s, 0, s, 0});
    ExpectVec4Near(relation->GetForward(), {-s, 0, s, 0});
    // Rows are the axes with their x doubled, not the axes times 2.
    ExpectVec4Near(transform->GetTransform().r[0], {2 * s, 0, s, 0});
    ExpectVec4Near(transform->GetTransform().r[2], {-2 * s, 0, s, 0});
    ExpectVec4Near(transform->GetTransform().r[3], {0, 10, 0, 1});
}

TEST_F(OrientationRelationTest, MissingTransformOrRelatedActorSkipsTheTick)
{
    fake.logic->actors.erase("body");
    relation->Update(kOneMillisecondStep);
    EXPECT_EQ(fake.logic->randomDraws, 0);
    EXPECT_EQ(transform->GetChangeCount(), 1u);

    // This actor is found by name but has no transform, so there is no position to measure up
    // from.
    fake.logic->actors["body"] = std::make_shared<Actor>(5);
    relation->Update(kOneMillisecondStep);
    EXPECT_EQ(transform->GetChangeCount(), 1u);

    fake.logic->actors["body"] = body;
    // The opposite gap: the body is complete, but the relation's own actor has no transform.
    auto lonely = std::make_shared<Actor>(6);
    auto lonelyRelation =
        AddInitialisedComponent<OrientationRelationComponent>(lonely, "<O><RelateTo>body</RelateTo></O>");
    lonelyRelation->Update(kOneMillisecondStep);
    EXPECT_EQ(fake.logic->randomDraws, 0);

    // Once everything is there the pending first update runs.
    relation->Update(kOneMillisecondStep);
    EXPECT_EQ(fake.logic->randomDraws, 3);
    EXPECT_EQ(transform->GetChangeCount(), 2u);
}

TEST_F(OrientationRelationTest, RotateTurnsRightAndForwardAboutUp)
{
    *relation->GetUpPtr() = {0, 2, 0, 0};
    *relation->GetRightPtr() = {1, 0, 0, 0};
    *relation->GetForwardPtr() = {0, 0, 1, 0};
    // Up has length 2 yet the turned axes keep length 1, so up serves only as a direction and is
    // itself left alone. A positive angle takes +x to -z and +z to +x.
    relation->Rotate(90.0f);
    ExpectVec4Near(relation->GetRight(), {0, 0, -1, 0});
    ExpectVec4Near(relation->GetForward(), {1, 0, 0, 0});
    ExpectVec4Near(relation->GetUp(), {0, 2, 0, 0});
    const Mat4 orientation = relation->GetOrientation();
    ExpectVec4Near(orientation.r[0], {0, 0, -1, 0});
    ExpectVec4Near(orientation.r[3], {0, 0, 0, 1});
}

TEST_F(OrientationRelationTest, InitChangesOnlyTheRelatedName)
{
    EXPECT_EQ(*relation->GetRelatedName(), "body");
    pugi::xml_document document;
    // An element without RelateTo is accepted and leaves the name as it was.
    EXPECT_TRUE(relation->Init(ParseElement(document, "<O/>")));
    EXPECT_EQ(*relation->GetRelatedName(), "body");
    EXPECT_EQ(*OrientationRelationComponent().GetRelatedName(), "NoRelation");
    EXPECT_EQ(relation->GetRelatedActor().lock(), body);
}

TEST_F(OrientationRelationTest, WrittenElementReadsBackTheRelatedName)
{
    pugi::xml_document document;
    EXPECT_EQ(*ReadBackWritten(*relation, document)->GetRelatedName(), "body");
}

} // namespace
