/*
 * Builds actors through the factory from XML files, with and without overrides, and checks the
 * ids, components, error texts and events that result. The fixture registers a probe component and
 * a listener for new-actor events, and the tests create their actors through Create or
 * CreateFromText, which both end in factory.CreateActor. Queued events reach the listener only
 * when events.Update runs, so a test that counts them has to call it first. The fake logic stands
 * in for the engine and can be given a particle system.
 */
#include "actors/ActorFactory.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/ParticleComponent.h"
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

std::string ActorFile(const std::string& name)
{
    return std::string(SKYVALE_TEST_DATA_DIR) + "/actors_logic/actors/" + name;
}

// A component that records its life: how often it was initialised and changed, and the actor's position
// when its post-initialisation ran.
class ProbeComponent : public ActorComponent
{
public:
    inline static const std::string kName{"ProbeComponent"};
    static constexpr ComponentId kId = ComponentIdFromName("ProbeComponent");

    void RegisterEventTypes() override {}
    bool Init(pugi::xml_node element) override
    {
        // Counted before the result is known, so a failed initialisation raises the count too.
        // Without a fail attribute as_bool gives false and Init succeeds.
        ++inits;
        return !element.attribute("fail").as_bool();
    }
    void PostInit() override
    {
        ++postInits;
        // An actor without a transform leaves the recorded position at zero.
        if (auto transform = LockComponent<TransformComponent>(GetOwner().lock()))
        {
            positionAtPostInit = transform->GetPosition();
        }
    }
    void OnChanged() override { ++changes; }
    pugi::xml_node ToXmlElement() override { return {}; }
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override
    {
        return parent.append_child(kName.c_str());
    }
    const std::string& GetName() const override { return kName; }

    int inits = 0;
    int postInits = 0;
    int changes = 0;
    Vec3 positionAtPostInit{0, 0, 0};
};

class NewActorListener
{
public:
    void OnEvent(IEventDataPtr event)
    {
        // The cast is unchecked; it holds because the fixture registers this listener for the
        // new-actor event type alone.
        events.push_back(std::static_pointer_cast<EvtData_New_Actor>(event));
    }
    std::vector<std::shared_ptr<EvtData_New_Actor>> events;
};

class ActorFactoryTest : public testing::Test
{
protected:
    ActorFactoryTest()
    {
        factory.RegisterComponent(ProbeComponent::kName, [] { return std::make_unique<ProbeComponent>(); });
        events.AddListener(MakeDelegate(&listener, &NewActorListener::OnEvent),
                           EvtData_New_Actor::kEventType);
    }

    // An empty overrideXml becomes a null node, which stands for no override, and id 0 lets the
    // factory hand out its next number. The document is a local that lives until CreateActor has
    // returned, since the override node points into it.
    std::shared_ptr<Actor> Create(const std::string& file, const std::string& overrideXml = "",
                                  const Mat4* transform = nullptr, ActorId id = 0)
    {
        pugi::xml_document document;
        const pugi::xml_node overrides =
            overrideXml.empty() ? pugi::xml_node() : ParseElement(document, overrideXml);
        return factory.CreateActor(file, overrides, transform, id);
    }

    // The factory reads actors from files, so the text is saved first. Calls within one test share
    // a path: each overwrites the file of the one before and reads it at once.
    std::shared_ptr<Actor> CreateFromText(const std::string& xml)
    {
        // One file per test, so that tests run in parallel processes do not share it.
        const std::string path = testing::TempDir() + "actor_factory_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(xml.c_str()));
        EXPECT_TRUE(document.save_file(path.c_str()));
        return Create(path);
    }

    EventManager events{"Test", true};
    NewActorListener listener;
    ScopedFakeLogic fake;
    // Declared last, so it is built after the event manager and the fake logic and destroyed
    // before them.
    ActorFactory factory;
};

// The fixture never registers TransformComponent, so the first refusal shows that the factory
// brings it along itself. The key is the name and not the class: ProbeComponent is refused under
// its own name a second time but accepted as OtherComponent.
TEST_F(ActorFactoryTest, RegistersEachClassOnce)
{
    EXPECT_FALSE(factory.RegisterComponent("TransformComponent",
                                           [] { return std::make_unique<TransformComponent>(); }));
    EXPECT_FALSE(
        factory.RegisterComponent(ProbeComponent::kName, [] { return std::make_unique<ProbeComponent>(); }));
    EXPECT_TRUE(
        factory.RegisterComponent("OtherComponent", [] { return std::make_unique<ProbeComponent>(); }));
}

// Type and resource come out empty here, while an Actor built directly starts with "Unknown" in
// both, so the factory overwrites them even when the element has no such attributes.
TEST_F(ActorFactoryTest, EmptyActorElementGivesAnActorWithoutComponents)
{
    const std::shared_ptr<Actor> actor = Create(ActorFile("empty.xml"));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetId(), 1u);
    EXPECT_EQ(actor->GetName(), "NoName");
    EXPECT_EQ(actor->GetType(), "");
    EXPECT_EQ(actor->GetResource(), "");
    EXPECT_TRUE(actor->GetComponentsMap().empty());
}

TEST_F(ActorFactoryTest, ReadsTypeResourceAndComponents)
{
    const std::shared_ptr<Actor> actor = Create(ActorFile("walker.xml"));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetType(), "Walker");
    EXPECT_EQ(actor->GetResource(), "actors/walker.xml");
    EXPECT_EQ(actor->GetComponentsMap().size(), 2u);
    const auto transform = LockComponent<TransformComponent>(actor);
    ASSERT_NE(transform, nullptr);
    ExpectVec3Near(transform->GetPosition(), {0, 10, 0});
    // The factory has to set the owner link itself; components find their siblings through it, as
    // the probe's PostInit does.
    EXPECT_EQ(transform->GetOwner().lock(), actor);
    const auto relation = LockComponent<OrientationRelationComponent>(actor);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(*relation->GetRelatedName(), "planet");
}

// An id is spent once the file has parsed and has an Actor element, even if a component then
// fails. The expected last id therefore stays 0 over the first four cases and climbs to 4 over the
// other four, and the next good actor gets 5.
TEST_F(ActorFactoryTest, BrokenFilesGiveNoActorButUseUpTheirIdOnlyOnceParsed)
{
    struct Case
    {
        const char* file;
        bool usesId;
        // What the reason the factory gives has to say.
        const char* reason;
    };
    const Case cases[] = {
        {"does_not_exist.xml", false, "there is no such file"},
        {"", false, "not a file that can be read"}, // the folder itself
        {"malformed.xml", false, "Start-end tags mismatch at offset "},
        {"no_actor.xml", false, "no Actor element"},
        {"unknown_component.xml", true, "no component class is named WobbleComponent"},
        {"text_in_actor.xml", true, "the text \"stray words\" where a component element belongs"},
        {"malformed_vector.xml", true, "the TransformComponent element cannot be read"},
        {"missing_coordinate.xml", true, "the TransformComponent element cannot be read"},
    };
    ActorId expectedLast = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Create(ActorFile(c.file)), nullptr);
        // Only a part of the text is compared, so the factory may add details such as a path
        // around it; the full text is printed on failure.
        EXPECT_NE(factory.GetCreateError().find(c.reason), std::string::npos) << factory.GetCreateError();
        expectedLast += c.usesId ? 1 : 0;
        EXPECT_EQ(factory.GetLastActorId(), expectedLast);
    }
    const std::shared_ptr<Actor> next = Create(ActorFile("empty.xml"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetId(), expectedLast + 1);
    // One event for nine creations: the eight failed ones must not have queued any.
    events.Update();
    EXPECT_EQ(listener.events.size(), 1u);
}

// The same file is loaded twice and only the particle system changes in between, so the first
// failure can come from nothing else in the file.
TEST_F(ActorFactoryTest, ParticleComponentNeedsTheLogicsParticleSystem)
{
    EXPECT_EQ(Create(ActorFile("ball.xml")), nullptr);
    fake.logic->physics = std::make_shared<FakeParticleSystem>();
    const std::shared_ptr<Actor> ball = Create(ActorFile("ball.xml"));
    ASSERT_NE(ball, nullptr);
    const auto particle = LockComponent<ParticleComponent>(ball);
    ASSERT_NE(particle, nullptr);
    ExpectVec3Near(particle->GetParticle()->position, {1, 2, 3});
    EXPECT_FLOAT_EQ(particle->GetParticle()->damping, 0.5f);
}

// An explicit id leaves the counter alone: after 1, 2 and the explicit 77 the next automatic id is
// 3, not 78.
TEST_F(ActorFactoryTest, ConsecutiveAndExplicitIds)
{
    EXPECT_EQ(Create(ActorFile("empty.xml"))->GetId(), 1u);
    EXPECT_EQ(Create(ActorFile("empty.xml"))->GetId(), 2u);
    EXPECT_EQ(Create(ActorFile("empty.xml"), "", nullptr, 77)->GetId(), 77u);
    EXPECT_EQ(Create(ActorFile("empty.xml"))->GetId(), 3u);
}

// The second text shows that component names are case-sensitive, and the third has a CDATA child,
// which has no element name. The last text succeeds with the same probe class, so the failures
// before it come from the children and not from the registration.
TEST_F(ActorFactoryTest, FailingInitOrNamelessChildFailsTheActor)
{
    EXPECT_EQ(CreateFromText("<Actor><ProbeComponent fail='true'/></Actor>"), nullptr);
    EXPECT_EQ(CreateFromText("<Actor><transformcomponent/></Actor>"), nullptr);
    EXPECT_EQ(CreateFromText("<Actor><![CDATA[x]]></Actor>"), nullptr);
    EXPECT_NE(CreateFromText("<Actor type='a'><ProbeComponent/></Actor>"), nullptr);
}

TEST_F(ActorFactoryTest, OverrideRenamesReinitialisesAndAddsComponents)
{
    const std::string overrideXml = "<Walker name='bob'>"
                                    "<TransformComponent><Position x='4' y='5' z='6'/></TransformComponent>"
                                    "<ProbeComponent/></Walker>";
    const std::shared_ptr<Actor> actor =
        CreateFromText("<Actor><TransformComponent><YawPitchRoll x='90' y='0' z='0'/><Scale x='2' y='2' "
                       "z='2'/></TransformComponent>"
                       "</Actor>");
    ASSERT_NE(actor, nullptr);
    // Holds the two override trees in turn. Parsing the second one discards the nodes of the
    // first, which is fine because ModifyActor has finished with them by then.
    pugi::xml_document document;
    factory.ModifyActor(actor, ParseElement(document, overrideXml));
    EXPECT_EQ(actor->GetName(), "bob");
    const auto transform = LockComponent<TransformComponent>(actor);
    // The override element names only a position. The 90 degree yaw from the file stays, so the x
    // axis still points to (0, 0, -1), but the scale goes from 2 back to 1 instead of being kept.
    ExpectVec4Near(transform->GetTransform().r[0], {0, 0, -1, 0});
    ExpectVec3Near(transform->GetPosition(), {4, 5, 6});
    ExpectVec3Near(transform->GetScale(), {1, 1, 1});
    const auto probe = LockComponent<ProbeComponent>(actor);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetOwner().lock(), actor);
    // A component added by ModifyActor is initialised and owned but gets no PostInit; one added by
    // overrides during creation does get it.
    EXPECT_EQ(probe->postInits, 0);

    // A second override re-initialises the probe and tells it of the change.
    factory.ModifyActor(actor, ParseElement(document, "<W><ProbeComponent/><Unknown/></W>"));
    // One initialisation came from adding the probe and one from the second override. Only the
    // latter counts as a change, since OnChanged is for components that were already there.
    EXPECT_EQ(probe->inits, 2);
    EXPECT_EQ(probe->changes, 1);
    // The second override has no name attribute, so the earlier name stays; its Unknown element
    // adds nothing to the two components.
    EXPECT_EQ(actor->GetName(), "bob");
    EXPECT_EQ(actor->GetComponentsMap().size(), 2u);
}

// The actor stands with what its file made; each part of an override that changes nothing is named, once.
TEST_F(ActorFactoryTest, WhatAnOverrideCannotChangeIsNamed)
{
    const std::shared_ptr<Actor> actor =
        CreateFromText("<Actor resource='data/actors/probe.xml'><ProbeComponent/></Actor>");
    ASSERT_NE(actor, nullptr);
    pugi::xml_document document;
    // Capturing starts after the creation, so that only messages about the override are compared.
    // They are expected in document order, and they already carry the new name "p", so the name is
    // applied before the children are read.
    testing::internal::CaptureStderr();
    factory.ModifyActor(actor, ParseElement(document, "<W name='p'>stray words<ProbeComponent fail='true'/>"
                                                      "<Unknown/><ProbeComponent/></W>"));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Actor \"p\" (data/actors/probe.xml): in the overrides, the text \"stray words\" where a "
        "component element belongs; it is ignored\n"
        "Actor \"p\" (data/actors/probe.xml): in the overrides, the ProbeComponent element cannot be "
        "read; the component keeps what it took of it\n"
        "Actor \"p\" (data/actors/probe.xml): in the overrides, no component class is named Unknown; it "
        "is ignored\n");
    EXPECT_EQ(actor->GetComponentsMap().size(), 1u);
    // One initialisation at creation, then the failing element and the good one after it: a
    // failure does not stop the rest of the override.
    EXPECT_EQ(LockComponent<ProbeComponent>(actor)->inits, 3);
}

// The position lacks y and z, so it cannot be read and (0, 10, 0) from the file stays. An
// unreadable TransformComponent in the actor's own file gives no actor at all, but in an override
// it costs only that element, and the new name is still applied.
TEST_F(ActorFactoryTest, FailedOverrideInitOnAnExistingComponentIsIgnored)
{
    const std::shared_ptr<Actor> actor =
        Create(ActorFile("walker.xml"),
               "<W name='w'><TransformComponent><Position x='1'/></TransformComponent></W>");
    ASSERT_NE(actor, nullptr);
    ExpectVec3Near(LockComponent<TransformComponent>(actor)->GetPosition(), {0, 10, 0});
    EXPECT_EQ(actor->GetName(), "w");
}

TEST_F(ActorFactoryTest, InitialTransformPlacesTheActorBeforePostInit)
{
    // The rotation is there to be ignored. If the whole matrix were taken, the x axis would start
    // with cos(1), about 0.54, instead of 1.
    Mat4 placement = MatrixRotationY(1.0f);
    placement.r[3] = {1, 2, 3, 1};
    const std::shared_ptr<Actor> actor =
        Create(ActorFile("walker.xml"), "<W><ProbeComponent/></W>", &placement);
    ASSERT_NE(actor, nullptr);
    const auto probe = LockComponent<ProbeComponent>(actor);
    EXPECT_EQ(probe->postInits, 1);
    // The probe reads the transform during its PostInit, so this fails if the placement comes any
    // later.
    ExpectVec3Near(probe->positionAtPostInit, {1, 2, 3});
    const auto transform = LockComponent<TransformComponent>(actor);
    // Only the fourth row is taken; the rotation stays the file's.
    ExpectVec4Near(transform->GetTransform().r[0], {1, 0, 0, 0});
    // One change from reading the element and one from the placement.
    EXPECT_EQ(transform->GetChangeCount(), 2u);
}

TEST_F(ActorFactoryTest, EachCreationQueuesOneNewActorEvent)
{
    const std::shared_ptr<Actor> first = Create(ActorFile("empty.xml"));
    const std::shared_ptr<Actor> second = Create(ActorFile("planet.xml"));
    // Creation only queues; nothing may be delivered before Update, which then has to keep the
    // order of creation.
    EXPECT_TRUE(listener.events.empty());
    events.Update();
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0]->GetActorId(), first->GetId());
    EXPECT_EQ(listener.events[1]->GetActorId(), second->GetId());
    EXPECT_EQ(listener.events[0]->GetViewId(), 0xFFFFFFFFu);
}

} // namespace
