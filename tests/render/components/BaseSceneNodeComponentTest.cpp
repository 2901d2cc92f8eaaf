/*
 * Runs the same four tests over the mesh, camera, light and shadow camera components, each built
 * from an actor file written by the test. A component has a base node that follows its actor's
 * transform and, below it, a node of its own kind. News of creation and destruction is queued and
 * reaches the log only after Dispatch, while a modification is logged during Update itself. Two
 * closing tests call Init on a light component that has no actor.
 */
#include "actors/TransformComponent.h"
#include "events/EventTypeRegistry.h"
#include "render/components/BaseSceneNodeComponent.h"
#include "scene/BasicCameraNode.h"
#include "scene/LightNode.h"

#include "SceneComponentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace
{

// The tolerance absorbs the rounding that the rotation brings in. EXPECT is used so that one run
// reports every differing element.
void ExpectMatrixNear(const Mat4& actual, const Mat4& expected)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(actual(row, column), expected(row, column), 1e-5f)
                << "row " << row << " column " << column;
        }
    }
}

// One scene-node component class: the elements an actor needs for it, where its own node is, and the
// change bit it sets there when its actor moved.
struct ComponentCase
{
    // Serves both as the source of the component id and as the test's suffix, so it must be the
    // component's registered name.
    std::string name;
    std::string elements;
    // Each function casts without a check, so it may only be given the component named in the same
    // case. It returns null for a mesh component that has no renderer.
    std::function<std::shared_ptr<SceneNode>(const ActorComponent&)> ownNode;
    uint32_t changeBit;
};

std::ostream& operator<<(std::ostream& out, const ComponentCase& each)
{
    return out << each.name;
}

const ComponentCase kCases[] = {
    {"MeshComponent", "<MeshComponent><Mesh>models/absent.obj</Mesh></MeshComponent>",
     [](const ActorComponent& c) { return static_cast<const MeshComponent&>(c).GetMeshNode(); },
     SceneNodeFlag::kMeshData},
    {"CameraComponent", "<CameraComponent/>",
     [](const ActorComponent& c) -> std::shared_ptr<SceneNode>
     { return static_cast<const CameraComponent&>(c).GetCameraNode(); },
     SceneNodeFlag::kCamera},
    {"LightComponent", "<LightComponent><Light/></LightComponent>",
     [](const ActorComponent& c) -> std::shared_ptr<SceneNode>
     { return static_cast<const LightComponent&>(c).GetLightNode(); },
     SceneNodeFlag::kLightData},
    {"ShadowCameraComponent", "<LightComponent><Light/></LightComponent><ShadowCameraComponent/>",
     [](const ActorComponent& c) -> std::shared_ptr<SceneNode>
     { return static_cast<const ShadowCameraComponent&>(c).GetShadowCameraNode(); },
     SceneNodeFlag::kCamera},
};

// The three coordinates differ so that swapped axes show up, and the scale of 2 differs from a new
// node's 1, which reveals when the scale is copied.
const char* const kPlacedTransform =
    "<TransformComponent><Position x=\"1\" y=\"2\" z=\"3\"/>"
    "<YawPitchRoll x=\"90\" y=\"0\" z=\"0\"/><Scale x=\"2\" y=\"2\" z=\"2\"/>"
    "</TransformComponent>";

class SceneNodeComponentTest : public ::testing::TestWithParam<ComponentCase>
{
protected:
    std::shared_ptr<Actor> Create(const std::string& name, bool withTransform = true)
    {
        const std::string file = files.Write(
            name, (withTransform ? std::string(kPlacedTransform) : std::string()) + GetParam().elements);
        std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, name);
        // ASSERT cannot be used in a function that returns a value, so callers check for null
        // themselves before going on.
        EXPECT_NE(actor, nullptr);
        return actor;
    }

    ComponentId Id() const { return ComponentIdFromName(GetParam().name); }

    std::shared_ptr<BaseSceneNodeComponent> Component(const Actor& actor) const
    {
        // A missing component comes back as null. The result owns a reference, so a caller that
        // keeps it also keeps the component alive after its actor is gone.
        return std::static_pointer_cast<BaseSceneNodeComponent>(actor.GetComponent(Id()).lock());
    }

    // Declared first and so destroyed last, after the files and the factory. Actors are locals of
    // the test bodies and are gone before that.
    SceneEventLog events;
    ActorFiles files;
    std::unique_ptr<ActorFactory> factory = MakeSceneComponentFactory();
    GameTimerDelta delta{16000000, 16000000};
};

TEST_P(SceneNodeComponentTest, PostInitQueuesTheBaseNodeNamedAndPlacedLikeItsActor)
{
    const std::shared_ptr<Actor> actor = Create("lamp");
    ASSERT_NE(actor, nullptr);
    const auto component = Component(*actor);
    ASSERT_NE(component, nullptr);
    const auto transform = LockComponent<TransformComponent>(*actor);
    const std::shared_ptr<SceneNode> base = component->GetSceneNode();
    ASSERT_NE(base, nullptr);

    EXPECT_EQ(base->GetName(), "lamp");
    ExpectMatrixNear(base->GetWorld(), transform->GetTransform());
    EXPECT_EQ(base->GetScale().x, 1.0f) << "PostInit copies the transform, not the scale";

    const std::shared_ptr<SceneNode> own = GetParam().ownNode(*component);
    if (own)
    {
        EXPECT_EQ(own->GetParent(), base);
        // The own node adds no offset, so its world matrix must equal that of the base node.
        ExpectMatrixNear(own->GetToWorld(), Mat4::Identity());
        ExpectMatrixNear(own->GetWorld(), transform->GetTransform());
    }
    else
    {
        EXPECT_EQ(GetParam().name, "MeshComponent") << "only a mesh without a renderer has no node";
        EXPECT_TRUE(base->GetChildren().empty());
    }

    EXPECT_TRUE(events.Of(EvtData_New_Scene_Component::kEventType, Id()).empty()) << "queued, not triggered";
    events.Dispatch();
    const auto announced = events.Of(EvtData_New_Scene_Component::kEventType, Id());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].actorId, actor->GetId());
    EXPECT_EQ(announced[0].node.lock(), base);
}

TEST_P(SceneNodeComponentTest, OneModifiedEventPerUpdateThatCopiedANewTransform)
{
    const std::shared_ptr<Actor> actor = Create("mover");
    ASSERT_NE(actor, nullptr);
    const auto component = Component(*actor);
    const auto transform = LockComponent<TransformComponent>(*actor);
    const std::shared_ptr<SceneNode> base = component->GetSceneNode();
    const std::shared_ptr<SceneNode> own = GetParam().ownNode(*component);
    // Counts without calling Dispatch first, so the test passes only if Update triggers the event
    // at once.
    const auto modifiedCount = [&]
    { return events.Of(EvtData_Modified_Scene_Component::kEventType, Id()).size(); };
    const auto clearOwnFlags = [&]
    {
        // Wiping the flags before an update means that a bit found afterwards was set by that
        // update.
        if (own)
        {
            own->ClearFlag(SceneNodeFlag::kAll);
        }
    };

    // The placement itself has not been copied yet.
    clearOwnFlags();
    component->Update(delta);
    EXPECT_EQ(modifiedCount(), 1u);
    // The scale arrives with the first Update; after PostInit alone it is still 1.
    EXPECT_EQ(base->GetScale().x, 2.0f);
    EXPECT_EQ(base->GetWorldScale().z, 2.0f);

    clearOwnFlags();
    component->Update(delta);
    EXPECT_EQ(modifiedCount(), 1u) << "no write, no event";
    if (own)
    {
        EXPECT_EQ(own->GetFlags(), 0u) << "no write, no change bit";
    }

    transform->SetPosition({4.0f, 5.0f, 6.0f});
    // Only the last write may show: the node ends at (7, 8, 9), and the position in between raises
    // no event of its own.
    transform->SetPosition({7.0f, 8.0f, 9.0f});
    component->Update(delta);
    ASSERT_EQ(modifiedCount(), 2u) << "two writes, one event";
    const SceneEventRecord last = events.Of(EvtData_Modified_Scene_Component::kEventType, Id()).back();
    EXPECT_EQ(last.actorId, actor->GetId());
    EXPECT_EQ(last.node.lock(), base);
    // Row 3 of the matrix holds the translation.
    EXPECT_EQ(base->GetWorld().r[3].x, 7.0f);
    EXPECT_EQ(base->GetWorld().r[3].z, 9.0f);
    if (own)
    {
        EXPECT_TRUE(own->HasFlag(GetParam().changeBit));
        EXPECT_EQ(own->GetWorld().r[3].y, 8.0f);
    }

    clearOwnFlags();
    component->Update(delta);
    EXPECT_EQ(modifiedCount(), 2u);
    if (own)
    {
        EXPECT_FALSE(own->HasFlag(GetParam().changeBit));
    }
}

TEST_P(SceneNodeComponentTest, WithoutATransformTheNodeStaysAtTheOriginAndNothingIsModified)
{
    const std::shared_ptr<Actor> actor = Create("fixed", false);
    ASSERT_NE(actor, nullptr);
    const auto component = Component(*actor);
    const std::shared_ptr<SceneNode> own = GetParam().ownNode(*component);
    ExpectMatrixNear(component->GetSceneNode()->GetWorld(), Mat4::Identity());
    if (own)
    {
        own->ClearFlag(SceneNodeFlag::kAll);
    }

    // With a transform the first Update would report the initial placement. Here neither the first
    // nor a later one may report anything.
    component->Update(delta);
    component->Update(delta);
    EXPECT_TRUE(events.Of(EvtData_Modified_Scene_Component::kEventType, Id()).empty());
    if (own)
    {
        EXPECT_EQ(own->GetFlags(), 0u);
    }
    // The creation event has been waiting since the actor was built, so a missing transform does
    // not hold it back.
    events.Dispatch();
    EXPECT_EQ(events.Of(EvtData_New_Scene_Component::kEventType, Id()).size(), 1u);
}

TEST_P(SceneNodeComponentTest, DestructionQueuesTheDestroyEventWithTheActorAndTheBaseNode)
{
    // The engine logic clears the components of a live actor; an actor can also go with its last reference.
    for (const bool releaseActor : {false, true})
    {
        SCOPED_TRACE(releaseActor ? "actor released" : "components cleared");
        // Both rounds share one log, and without this the second would find the first round's
        // destroy event as well as its own.
        events.records.clear();
        std::shared_ptr<Actor> actor = Create("doomed");
        ASSERT_NE(actor, nullptr);
        // Read now because the actor pointer is null once the actor has been released.
        const ActorId id = actor->GetId();
        // Holding the base node lets the weak pointer in the event still be locked after the
        // component has gone. The component itself is used only as a temporary, since a kept
        // reference would delay its destruction.
        const std::shared_ptr<SceneNode> base = Component(*actor)->GetSceneNode();
        // Delivers the creation event first, so that the later Dispatch is left with the
        // destruction.
        events.Dispatch();

        if (releaseActor)
        {
            actor.reset();
        }
        else
        {
            actor->ClearComponents();
        }
        EXPECT_TRUE(events.Of(EvtData_Destroy_Scene_Component::kEventType, Id()).empty()) << "queued";
        events.Dispatch();
        const auto destroyed = events.Of(EvtData_Destroy_Scene_Component::kEventType, Id());
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].actorId, id);
        EXPECT_EQ(destroyed[0].node.lock(), base);
    }
}

INSTANTIATE_TEST_SUITE_P(EachClass, SceneNodeComponentTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ComponentCase>& info) { return info.param.name; });

TEST(SceneNodeComponentEventTypes, InitRegistersTheNewSceneComponentEvent)
{
    pugi::xml_document document;
    document.load_string("<LightComponent><Light/></LightComponent>");
    // Init is called directly, without a factory or an actor, so the registration checked below
    // has to come from Init.
    LightComponent light;
    ASSERT_TRUE(light.Init(document.first_child()));
    EXPECT_EQ(FindEventTypeName(EvtData_New_Scene_Component::kEventType), "EvtData_New_Scene_Component");
    EXPECT_NE(CreateRegisteredEvent(EvtData_New_Scene_Component::kEventType), nullptr);
}

TEST(SceneNodeComponentInit, ASecondInitReplacesBothNodes)
{
    pugi::xml_document document;
    document.load_string("<LightComponent><Light/></LightComponent>");
    LightComponent light;
    ASSERT_TRUE(light.Init(document.first_child()));
    // Keeping the old nodes alive ensures that the new ones cannot reuse their addresses, so the
    // comparisons below are sound.
    const std::shared_ptr<SceneNode> firstBase = light.GetSceneNode();
    const std::shared_ptr<LightNode> firstLight = light.GetLightNode();
    // With no actor to take a name from, the base node gets this fallback.
    EXPECT_EQ(firstBase->GetName(), "NoName");
    ASSERT_TRUE(light.Init(document.first_child()));
    EXPECT_NE(light.GetSceneNode(), firstBase);
    EXPECT_NE(light.GetLightNode(), firstLight);
}

} // namespace
