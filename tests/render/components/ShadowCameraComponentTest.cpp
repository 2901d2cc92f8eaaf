/*
 * Follows shadow camera settings from XML text to the scene node that uses them. The parameterized
 * tests call Init on a bare component, which yields parameters but no node. The actor tests write
 * an actor file, let the factory build the actor and then inspect the node PostInit made, its link
 * to the actor's light and the events sent. The scene provider in RenderContext is shared by the
 * whole process, so a test that installs one has to take it out again.
 */
#include "actors/TransformComponent.h"
#include "render/RenderContext.h"
#include "render/Scene.h"
#include "scene/QualifierNode.h"
#include "scene/LightNode.h"

#include "SceneComponentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace
{

// One element and the full set of parameters it must give, including those it leaves at their
// defaults. The title becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the suite.
struct ShadowCase
{
    const char* title;
    std::string xml;
    ShadowCameraParameters expected;
};

// GoogleTest prints a parameter with this operator when a test fails; without it the struct would
// be shown as raw bytes. It has to stay in the struct's namespace to be found.
std::ostream& operator<<(std::ostream& out, const ShadowCase& each)
{
    return out << each.title;
}

// Only the two sides differ from the defaults, so a case using this also checks that reading a
// size leaves the bias values alone.
ShadowCameraParameters MapSize(int32_t size)
{
    ShadowCameraParameters parameters;
    parameters.width = size;
    parameters.height = size;
    return parameters;
}

// These numbers mirror the "EveryValue" element below, so the two have to be changed together.
ShadowCameraParameters Sun()
{
    ShadowCameraParameters parameters = MapSize(4096);
    parameters.depthBias = 20000;
    parameters.depthBiasClamp = 0.01f;
    parameters.slopeScaledDepthBias = 1.5f;
    return parameters;
}

class ShadowCameraParametersTest : public ::testing::TestWithParam<ShadowCase>
{
};

TEST_P(ShadowCameraParametersTest, ReadsTheElementAndMakesNoNodeYet)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(GetParam().xml.c_str()));
    ShadowCameraComponent shadow;
    ASSERT_TRUE(shadow.Init(document.first_child()));
    EXPECT_EQ(shadow.GetShadowCameraNode(), nullptr) << "the node waits for PostInit";
    const ShadowCameraParameters& actual = shadow.GetParameters();
    const ShadowCameraParameters& expected = GetParam().expected;
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.depthBias, expected.depthBias);
    EXPECT_FLOAT_EQ(actual.depthBiasClamp, expected.depthBiasClamp);
    EXPECT_FLOAT_EQ(actual.slopeScaledDepthBias, expected.slopeScaledDepthBias);
}

TEST_P(ShadowCameraParametersTest, WrittenElementReadsBackTheSameParameters)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(GetParam().xml.c_str()));
    ShadowCameraComponent shadow;
    ASSERT_TRUE(shadow.Init(document.first_child()));
    pugi::xml_document written;
    ShadowCameraComponent copy;
    ASSERT_TRUE(copy.Init(shadow.WriteXmlElement(written)));
    EXPECT_EQ(copy.GetParameters().width, shadow.GetParameters().width);
    EXPECT_EQ(copy.GetParameters().height, shadow.GetParameters().height);
    EXPECT_EQ(copy.GetParameters().depthBias, shadow.GetParameters().depthBias);
    // The floats are compared exactly here, unlike in the test above: the written text must keep
    // enough digits for 0.01 to read back as the very same float.
    EXPECT_EQ(copy.GetParameters().depthBiasClamp, shadow.GetParameters().depthBiasClamp);
    EXPECT_EQ(copy.GetParameters().slopeScaledDepthBias, shadow.GetParameters().slopeScaledDepthBias);
}

// Each case runs through both tests above. The hexadecimal one shows that the size may carry a 0x
// prefix: 0x200 is 2 * 256 = 512.
INSTANTIATE_TEST_SUITE_P(
    Elements, ShadowCameraParametersTest,
    ::testing::Values(
        ShadowCase{"Defaults", "<ShadowCameraComponent/>", ShadowCameraParameters{}},
        ShadowCase{"ShadowMapSizeGivesBothSides",
                   "<ShadowCameraComponent><ShadowMapSize>1024</ShadowMapSize></ShadowCameraComponent>",
                   MapSize(1024)},
        ShadowCase{"HexadecimalSize",
                   "<ShadowCameraComponent><ShadowMapSize>0x200</ShadowMapSize></ShadowCameraComponent>",
                   MapSize(512)},
        ShadowCase{"EveryValue",
                   "<ShadowCameraComponent><ShadowMapSize>4096</ShadowMapSize><DepthBias>20000"
                   "</DepthBias><DepthBiasClamp>0.01</DepthBiasClamp><SlopeScaledDepthBias>1.5"
                   "</SlopeScaledDepthBias></ShadowCameraComponent>",
                   Sun()}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.title); });

// A second Init works on top of the first, so it has to start from the current values and not from
// the defaults: the size stays 1024 while the depth bias becomes 7.
TEST(ShadowCameraComponent, AnOverrideChangesOnlyWhatItNames)
{
    pugi::xml_document first;
    first.load_string("<ShadowCameraComponent><ShadowMapSize>1024</ShadowMapSize></ShadowCameraComponent>");
    pugi::xml_document second;
    second.load_string("<ShadowCameraComponent><DepthBias>7</DepthBias></ShadowCameraComponent>");
    ShadowCameraComponent shadow;
    ASSERT_TRUE(shadow.Init(first.first_child()));
    ASSERT_TRUE(shadow.Init(second.first_child()));
    EXPECT_EQ(shadow.GetParameters().width, 1024);
    EXPECT_EQ(shadow.GetParameters().height, 1024);
    EXPECT_EQ(shadow.GetParameters().depthBias, 7);
}

// GoogleTest builds a new fixture for each test, so the event records start empty. The event log
// is declared first and therefore outlives the files and the factory, and actors held in a test's
// body are gone before it.
class ShadowCameraActorTest : public ::testing::Test
{
protected:
    SceneEventLog events;
    ActorFiles files;
    std::unique_ptr<ActorFactory> factory = MakeSceneComponentFactory();
};

TEST_F(ShadowCameraActorTest, PostInitHangsTheShadowCameraOfTheActorsLightUnderItsNode)
{
    const std::string file = files.Write(
        "sun", "<LightComponent><Light/></LightComponent>"
               "<ShadowCameraComponent><ShadowMapSize>1024</ShadowMapSize></ShadowCameraComponent>");
    const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "sun");
    ASSERT_NE(actor, nullptr);
    const auto shadow = LockComponent<ShadowCameraComponent>(*actor);
    const auto light = LockComponent<LightComponent>(*actor);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(light, nullptr);

    const std::shared_ptr<ShadowCameraNode> node = shadow->GetShadowCameraNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "ShadowCameraComponent");
    // The node hangs under the shadow component's own scene node; the light is linked by pointer
    // and is not its parent.
    EXPECT_EQ(node->GetParent(), shadow->GetSceneNode());
    EXPECT_EQ(node->GetLightNode(), light->GetLightNode());
    EXPECT_EQ(node->GetWidth(), 1024);
    EXPECT_EQ(node->GetHeight(), 1024);
    // The element names no depth bias, so this is the default passed on to the node.
    EXPECT_EQ(node->GetDepthBias(), 100000);
    EXPECT_EQ(node->GetSceneGroup(), nullptr) << "no scene is installed";
}

TEST_F(ShadowCameraActorTest, TheShadowCameraCoversTheDefaultGroupOfTheInstalledScene)
{
    const auto scene = std::make_shared<Scene>(nullptr);
    // The rock has to be in the scene before the actor is made, because the projection is read
    // below without any update in between.
    ASSERT_TRUE(scene->AddChild(std::make_shared<SceneNode>("rock", MatrixTranslation(0.0f, 0.0f, 10.0f))));
    RenderContext::SetSceneProvider([scene] { return scene; });
    const std::string file =
        files.Write("sun", "<LightComponent><Light/></LightComponent><ShadowCameraComponent/>");
    const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "sun");
    // The provider's lambda holds the scene alive, and later tests would see that scene. It is
    // removed before the next ASSERT, which could leave the test early.
    RenderContext::SetSceneProvider(nullptr);
    ASSERT_NE(actor, nullptr);

    const std::shared_ptr<ShadowCameraNode> node =
        LockComponent<ShadowCameraComponent>(*actor)->GetShadowCameraNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSceneGroup(), scene->GetRoot()->GetDefaultGroup());
    EXPECT_NE(node->GetProjection(), Mat4::Identity()) << "fitted around the group";
}

TEST_F(ShadowCameraActorTest, WithoutALightTheActorIsCreatedWithoutAShadowCamera)
{
    const std::string file = files.Write("lonely", "<TransformComponent/><ShadowCameraComponent/>");
    // The capture has to be ended by GetCapturedStderr before the first ASSERT, or a failure there
    // would leave stderr captured for the tests that follow.
    testing::internal::CaptureStderr();
    const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "lonely_shadow");
    const std::string message = testing::internal::GetCapturedStderr();
    ASSERT_NE(actor, nullptr);
    const auto shadow = LockComponent<ShadowCameraComponent>(*actor);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetShadowCameraNode(), nullptr);
    // The component still has its own scene node; only the shadow camera that would hang under it
    // is absent.
    EXPECT_TRUE(shadow->GetSceneNode()->GetChildren().empty());
    EXPECT_NE(message.find("lonely_shadow"), std::string::npos) << message;
    EXPECT_NE(message.find("LightComponent"), std::string::npos) << message;

    // It still moves with the actor without a node to mark.
    LockComponent<TransformComponent>(*actor)->SetPosition({1.0f, 0.0f, 0.0f});
    shadow->Update(GameTimerDelta{1, 1});
    // Dispatch is not called, so only triggered events are counted. Exactly one means that the
    // move sent it and that creating the actor sent none of this type.
    EXPECT_EQ(events.Of(EvtData_Modified_Scene_Component::kEventType, ShadowCameraComponent::kId).size(), 1u);
}

TEST_F(ShadowCameraActorTest, MovingALightActorMarksItsLightAndItsShadowCamera)
{
    const std::string file = files.Write(
        "lamp", "<TransformComponent/><LightComponent><Light type=\"SpotLight\"/></LightComponent>"
                "<ShadowCameraComponent/>");
    const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "lamp");
    ASSERT_NE(actor, nullptr);
    const std::shared_ptr<LightNode> lightNode = LockComponent<LightComponent>(*actor)->GetLightNode();
    const std::shared_ptr<ShadowCameraNode> shadowNode =
        LockComponent<ShadowCameraComponent>(*actor)->GetShadowCameraNode();
    ASSERT_NE(shadowNode, nullptr);
    const auto updateActor = [&]
    {
        for (const auto& [id, component] : actor->GetComponentsMap())
        {
            component->Update(GameTimerDelta{1, 1});
        }
    };
    // This first round settles whatever creation left to be noticed, so that the loop starts from
    // an actor that has not moved since its last update.
    updateActor();

    // The order matters: the still round comes after the move and finds the new position in place.
    // A component that did not remember the transform it last saw would mark its node again.
    for (const bool moved : {true, false})
    {
        SCOPED_TRACE(moved ? "moved" : "still");
        lightNode->ClearFlag(SceneNodeFlag::kAll);
        shadowNode->ClearFlag(SceneNodeFlag::kAll);
        if (moved)
        {
            LockComponent<TransformComponent>(*actor)->SetPosition({0.0f, 5.0f, 0.0f});
        }
        updateActor();
        // The flags are compared as a whole, so a move must set this one flag and no other: light
        // data on the light, camera on the shadow camera.
        EXPECT_EQ(lightNode->GetFlags(), moved ? SceneNodeFlag::kLightData : 0u);
        EXPECT_EQ(shadowNode->GetFlags(), moved ? SceneNodeFlag::kCamera : 0u);
    }
    // Row 3 of a world matrix holds the translation, so the node has followed the actor to y = 5
    // and kept that place through the still round.
    EXPECT_EQ(shadowNode->GetWorld().r[3].y, 5.0f);
}

// Zero, too large and negative sizes all end as the default size. The component must report what
// the node settled on and not the text it read, while the usable depth bias of 7 is kept.
TEST_F(ShadowCameraActorTest, ReportsTheParametersTheNodeReplacedAnUnusableOneWith)
{
    for (const char* size : {"0", "100000", "-5"})
    {
        SCOPED_TRACE(size);
        const std::string file =
            files.Write("sun", std::string("<LightComponent><Light/></LightComponent><ShadowCameraComponent>"
                                           "<ShadowMapSize>") +
                                   size + "</ShadowMapSize><DepthBias>7</DepthBias></ShadowCameraComponent>");
        const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "sun");
        ASSERT_NE(actor, nullptr);
        const auto shadow = LockComponent<ShadowCameraComponent>(*actor);
        ASSERT_NE(shadow->GetShadowCameraNode(), nullptr);
        const ShadowCameraNode& node = *shadow->GetShadowCameraNode();
        EXPECT_EQ(node.GetWidth(), ShadowCameraParameters{}.width);
        EXPECT_EQ(shadow->GetParameters().width, node.GetWidth());
        EXPECT_EQ(shadow->GetParameters().height, node.GetHeight());
        EXPECT_EQ(shadow->GetParameters().depthBias, 7) << "a usable value stays as read";
    }
}

} // namespace
