/*
 * Drives BaseEngineLogic through its whole life: loading worlds, creating, indexing and destroying
 * actors, changing states, updating, pausing and shutting down. Most tests use the LogicTest
 * fixture, which works in the fixture directory with a logic whose factory also makes
 * UpdateProbeComponent. Results are read back from the logic, from TestView's records, from the
 * probe's static lists and from captured stderr. The current logic, the probe's lists, the working
 * directory and the message queue are shared by the process, so the fixture resets the first three
 * and the tests that look for a quit message drain the queue first. The tests of the running state
 * use PhysicsLogic without the fixture.
 */
#include "logic/BaseEngineLogic.h"

#include "actors/EnemyComponent.h"
#include "actors/IParticleSystem.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "events/ActorEvents.h"
#include "events/EventManager.h"
#include "events/Process.h"
#include "events/ProcessManager.h"
#include "platform/win32/MessageQueue.h"
#include "render/components/CameraComponent.h"
#include "render/components/LightComponent.h"
#include "render/components/MeshComponent.h"
#include "render/components/ShadowCameraComponent.h"

#include "LogicTestSupport.h"
#include "TestView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A state the logic attaches no action to, so that updates do nothing but tick.
constexpr int32_t kIdleState = 17;

// Counts its updates and may destroy or create actors from inside the logic's update, as a component that
// raises events synchronously could.
class UpdateProbeComponent : public ActorComponent
{
public:
    inline static const std::string kName{"UpdateProbeComponent"};
    // Static because the factory makes the probes, out of the tests' reach. All probes share these
    // lists, so the fixture's constructor has to empty them or one test would see another's
    // updates.
    inline static std::vector<ActorId> updated;
    inline static std::vector<ActorId> destroyOnUpdate;
    inline static int createOnUpdate = 0;
    inline static BaseEngineLogic* logic = nullptr;

    void RegisterEventTypes() override {}
    bool Init(pugi::xml_node) override { return true; }
    void Update(const GameTimerDelta&) override
    {
        // Recorded before anything is destroyed: the list below may name this probe's own actor,
        // and destroying an actor releases its components. From the loop on, the method touches
        // static members alone, so it does not depend on this object still being there.
        updated.push_back(GetOwner().lock()->GetId());
        for (const ActorId id : destroyOnUpdate)
        {
            logic->DestroyActor(id);
        }
        // Emptied so that the first probe ticked does all the destroying; a later one finds
        // nothing left to do.
        destroyOnUpdate.clear();
        for (; createOnUpdate > 0; --createOnUpdate)
        {
            logic->CreateActor("actors/planet.xml", {}, nullptr, 0);
        }
    }
    pugi::xml_node ToXmlElement() override { return {}; }
    pugi::xml_node WriteXmlElement(pugi::xml_node parent) const override
    {
        return parent.append_child(kName.c_str());
    }
    const std::string& GetName() const override { return kName; }
};

class LogicTest : public testing::Test
{
protected:
    // The factory comes from the logic itself and gains the probe on top, so the tests keep the
    // component classes the logic normally offers. The logic must be current and the probe's
    // pointer set before a test creates or updates actors.
    LogicTest() : directory(FixtureDirectory())
    {
        auto factory = logic->CreateActorFactory();
        factory->RegisterComponent(UpdateProbeComponent::kName,
                                   [] { return std::make_unique<UpdateProbeComponent>(); });
        logic->SetActorFactory(std::move(factory));
        IEngineLogic::SetCurrent(logic);
        UpdateProbeComponent::logic = logic.get();
        UpdateProbeComponent::updated.clear();
        UpdateProbeComponent::destroyOnUpdate.clear();
        UpdateProbeComponent::createOnUpdate = 0;
    }
    // The body runs before the members go, so the current logic is cleared while the event manager
    // and the directory are still in place.
    ~LogicTest() override { IEngineLogic::SetCurrent({}); }

    // Passes the name as an attribute of the overriding element, the way a world file does. Id 0
    // leaves the numbering to the logic. The document ends with this call, so the actor cannot
    // rely on the element afterwards.
    std::shared_ptr<Actor> CreateNamed(const std::string& file, const std::string& name)
    {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("A");
        element.append_attribute("name") = name.c_str();
        return logic->CreateActor(file, element, nullptr, 0);
    }

    // The probe is added by the overriding element, not by the actor file, so the same file serves
    // tests with and without it.
    std::shared_ptr<Actor> CreateWithProbe()
    {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("A");
        element.append_child(UpdateProbeComponent::kName.c_str());
        return logic->CreateActor("actors/empty.xml", element, nullptr, 0);
    }

    // Copied into an ordered set so that comparisons do not depend on the order in which the index
    // keeps its ids.
    static std::set<ActorId> Ids(const BaseEngineLogic::ActorIdSet& ids) { return {ids.begin(), ids.end()}; }

    // Members are destroyed in reverse order: the logic first, then the directory, then the event
    // manager. Keep the manager declared before the logic, so that it still exists when the logic
    // shuts down.
    EventManager events{"Test", true};
    ScopedCurrentDirectory directory;
    std::shared_ptr<BaseEngineLogic> logic = std::make_shared<BaseEngineLogic>();
};

TEST_F(LogicTest, LoadGameCreatesTheWorldsActorsAndSkipsBrokenOnes)
{
    auto human = std::make_shared<TestView>(IEngineView::kHumanView);
    // A view of another kind, attached to show that the world and its camera are handed to human
    // views alone.
    auto other = std::make_shared<TestView>(1);
    logic->AddView(human, 0);
    logic->AddView(other, 0);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    const std::string said = testing::internal::GetCapturedStderr();
    // Each actor that is not made is named with its file and the reason, one line each.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 5) << said;
    // The malformed.xml line is matched only up to its offset; the others are matched in full.
    // Together with the count of five newlines, this leaves no room for further messages.
    for (const char* line : {"Actor file actors/unknown_component.xml is refused: no component class is "
                             "named WobbleComponent; the "
                             "actor is not created\n",
                             "Actor file actors/malformed_vector.xml is refused: the TransformComponent "
                             "element cannot be read; the "
                             "actor is not created\n",
                             "Actor file actors/does_not_exist.xml is refused: there is no such file; the "
                             "actor is not created\n",
                             "Actor file actors/malformed.xml is refused: Start-end tags mismatch at offset ",
                             "Actor file actors/ball.xml is refused: the ParticleComponent element cannot be "
                             "read; the actor is not "
                             "created\n"})
    {
        EXPECT_NE(said.find(line), std::string::npos) << line << " missing in:\n" << said;
    }

    // Ids 5, 6 and 7 went to the actors whose components failed; the unreadable files took none.
    std::set<ActorId> ids;
    for (const auto& [id, actor] : logic->GetActors())
    {
        ids.insert(id);
    }
    // Four ids and no more: a refused actor leaves nothing in the map, even when it had already
    // used up an id.
    EXPECT_EQ(ids, (std::set<ActorId>{1, 2, 3, 4}));
    const struct
    {
        const char* name;
        ActorId id;
        const char* type;
    } named[] = {{"planet", 1, "Planet"}, {"walker", 2, "Walker"}, {"hunter", 3, "Hunter"}};
    for (const auto& entry : named)
    {
        SCOPED_TRACE(entry.name);
        const std::shared_ptr<Actor> actor = logic->GetActorByName(entry.name).lock();
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->GetId(), entry.id);
        EXPECT_EQ(actor->GetType(), entry.type);
    }
    for (const char* absent : {"broken1", "broken2", "missing", "malformed", "ball", "NoName"})
    {
        EXPECT_TRUE(logic->GetActorByName(absent).expired()) << absent;
    }
    // The actor without a name of its own reads "NoName", yet the loop above could not find it by
    // that: the default name does not enter the name index.
    EXPECT_EQ(logic->GetActor(4).lock()->GetName(), "NoName");

    // The refused actors must be missing from the component indices too. Actor 4 has no transform
    // and so is absent from the first set.
    EXPECT_EQ(Ids(logic->GetActorsWithComponent(TransformComponent::kId)), (std::set<ActorId>{1, 2, 3}));
    EXPECT_EQ(Ids(logic->GetActorsWithComponent(OrientationRelationComponent::kId)), (std::set<ActorId>{2}));
    EXPECT_EQ(Ids(logic->GetActorsWithComponent(EnemyComponent::kId)), (std::set<ActorId>{3}));
    // The ball was refused over its ParticleComponent, so no index was started for that id. An id
    // that was never indexed throws on lookup, unlike one whose actors have all been destroyed,
    // which gives an empty set.
    EXPECT_FALSE(logic->HasComponentIndex(ParticleComponent::kId));
    try
    {
        logic->GetActorsWithComponent(ParticleComponent::kId);
        ADD_FAILURE() << "no error for a component id that was never indexed";
    }
    catch (const std::out_of_range& error)
    {
        // Compared word for word. Standard libraries phrase their own out_of_range messages
        // differently, so a change to how the lookup fails can break this check.
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }

    // The world's element overrides the actor file's position.
    const auto walker = LockComponent<TransformComponent>(logic->GetActorByName("walker").lock());
    EXPECT_EQ(walker->GetPosition(), (Vec3{0, 12, 0}));

    EXPECT_EQ(human->loadedNodeNames, std::vector<std::string>{"World"});
    EXPECT_EQ(human->loadedCameraNames, std::vector<std::string>{"camera1"});
    EXPECT_TRUE(other->loadedNodeNames.empty());
}

TEST_F(LogicTest, TheFactoryMakesTheSceneNodeComponentsBesideItsOwnClasses)
{
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("skyvale_logic_scene_actor_" + std::to_string(::getpid()) + ".xml");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before CreateActor opens it.
    std::ofstream(file) << "<Actor type=\"Light\" resource=\"lamp\"><TransformComponent/>"
                           "<MeshComponent><Mesh>models/lamp.obj</Mesh></MeshComponent><CameraComponent/>"
                           "<LightComponent><Light/></LightComponent><ShadowCameraComponent/></Actor>";
    const std::shared_ptr<Actor> actor = logic->CreateActor(file.string(), {}, nullptr, 0);
    // Needs the file to exist still, otherwise the null would only prove that it is missing. The
    // removal therefore comes after this call, and before the first ASSERT, which could leave the
    // test early.
    EXPECT_EQ(ActorFactory().CreateActor(file.string(), {}, nullptr, 0), nullptr)
        << "the factory alone does not know the scene-node components";
    std::filesystem::remove(file);

    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetComponentsMap().size(), 5u);
    // The null pointer argument only carries the class to cast to and is not dereferenced. An
    // ASSERT in here returns from the lambda alone, so the classes after a failed one are still
    // checked.
    const auto expectClass = [&](const std::string& name, auto* typed)
    {
        using Component = std::remove_pointer_t<decltype(typed)>;
        const std::shared_ptr<ActorComponent> component = actor->GetComponent(name).lock();
        ASSERT_NE(component, nullptr) << name;
        EXPECT_NE(std::dynamic_pointer_cast<Component>(component), nullptr) << name;
        EXPECT_EQ(component->GetName(), name);
    };
    expectClass("MeshComponent", static_cast<MeshComponent*>(nullptr));
    expectClass("CameraComponent", static_cast<CameraComponent*>(nullptr));
    expectClass("LightComponent", static_cast<LightComponent*>(nullptr));
    expectClass("ShadowCameraComponent", static_cast<ShadowCameraComponent*>(nullptr));
    EXPECT_NE(LockComponent<ShadowCameraComponent>(actor)->GetShadowCameraNode(), nullptr);

    // Every one of the eight names is taken, so none can be registered again.
    auto factory = logic->CreateActorFactory();
    for (const char* name :
         {"TransformComponent", "MeshComponent", "ParticleComponent", "OrientationRelationComponent",
          "EnemyComponent", "CameraComponent", "ShadowCameraComponent", "LightComponent"})
    {
        // The refusal goes by name, so the creator can offer the same class for all eight; a
        // repeated registration must return false.
        EXPECT_FALSE(factory->RegisterComponent(name, [] { return std::make_unique<LightComponent>(); }))
            << name;
    }
}

TEST_F(LogicTest, UnreadableWorldFilesLoadNothingAndSayWhy)
{
    // Attached so that the loop can show that a failed load hands the view nothing.
    auto human = std::make_shared<TestView>();
    logic->AddView(human, 0);
    struct Case
    {
        const char* file;
        const char* reason;
    };
    // The last two files parse, but their root is not a World element, so they fail later than the
    // first two and with a reason of the logic's own.
    const Case cases[] = {
        {"no_such_world.xml", "File was not found"},
        {"malformed_world.xml", "Start-end tags mismatch at offset 109"},
        {"not_a_world.xml", "no World element at the top of the document"},
        {"actors/planet.xml", "no World element at the top of the document"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(logic->LoadGame(c.file));
        EXPECT_EQ(logic->GetLoadError(), c.reason);
        EXPECT_TRUE(logic->GetActors().empty());
        EXPECT_TRUE(human->loadedNodeNames.empty());
    }
    // The offset is the parser's: it points at the end tag that does not match.
    std::ifstream malformed("malformed_world.xml", std::ios::binary);
    // Read in binary so that positions in the string are byte offsets in the file, without any
    // line-end translation.
    const std::string text{std::istreambuf_iterator<char>(malformed), std::istreambuf_iterator<char>()};
    // Offset 109, counted from zero, falls on the tag's name, just after its "</". Editing
    // malformed_world.xml ahead of that tag moves the offset, and both the case above and this
    // line must follow.
    EXPECT_EQ(text.substr(109, 7), "Actors>");

    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    EXPECT_EQ(logic->GetLoadError(), "") << "a success clears the previous reason";
}

// Entries of a world's Actors element that make no actor, or one that cannot be found by its name, are each
// named in one line; the other entries load.
TEST_F(LogicTest, WorldEntriesThatMakeNoActorAreNamed)
{
    const std::string world =
        testing::TempDir() + "skyvale_world_entries_" + std::to_string(getpid()) + ".xml";
    // Five entries: loose text, a good actor, an element without a resource, an actor with an
    // unknown component and a second "p". Four of them cause a message, and the expected text
    // lists these in document order.
    std::ofstream(world) << R"(<World><Actors>
        stray words
        <Planet resource="actors/planet.xml" name="p"/>
        <NoFile name="x"/>
        <Rock resource="actors/unknown_component.xml"/>
        <Again resource="actors/planet.xml" name="p"/>
    </Actors></World>)";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(logic->LoadGame(world));
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::remove(world);
    EXPECT_EQ(said,
              "World file " + world +
                  ": the text \"stray words\" among the actors is not an actor; it is ignored\n"
                  "World file " +
                  world +
                  ": the NoFile element names no actor file (no resource attribute); the actor is not "
                  "created\n"
                  "Actor file actors/unknown_component.xml is refused: no component class is named "
                  "WobbleComponent; the actor is not created\n"
                  "Actor file actors/planet.xml: the name \"p\" is already another actor's; this one is not "
                  "found by it\n");
    // Both planets exist. The second "p" is created like any other actor and only loses the name,
    // so the count is 2 while the name still leads to id 1.
    EXPECT_EQ(logic->GetActors().size(), 2u);
    EXPECT_EQ(logic->GetActorByName("p").lock()->GetId(), 1u);
}

// An absent Actors element is no error, unlike an absent World element: the load succeeds with no
// actors and the view still receives the world.
TEST_F(LogicTest, WorldWithoutActorsStillReachesTheHumanViews)
{
    auto human = std::make_shared<TestView>();
    logic->AddView(human, 0);
    EXPECT_TRUE(logic->LoadGame("world_without_actors.xml"));
    EXPECT_TRUE(logic->GetActors().empty());
    EXPECT_EQ(human->loadedNodeNames, std::vector<std::string>{"World"});
}

TEST_F(LogicTest, LoadingAddsToTheActorsThatExist)
{
    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    // Each load makes four actors, and the second clears nothing: 4 + 4 = 8.
    EXPECT_EQ(logic->GetActors().size(), 8u);
    // Names stay with the first actor that took them.
    EXPECT_EQ(logic->GetActorByName("planet").lock()->GetId(), 1u);
}

// Unlike LoadGame, this expects Actors at the top of the document instead of inside World, and
// gives the view the document itself, which TestView records as "#document".
TEST_F(LogicTest, LoadActorsForViewReadsTopLevelActorsAndHandsTheDocumentToTheView)
{
    auto view = std::make_shared<TestView>();
    ASSERT_TRUE(logic->LoadActorsForView("World.xml", view));
    EXPECT_EQ(logic->GetActors().size(), 2u);
    const auto moon = LockComponent<TransformComponent>(logic->GetActorByName("moon").lock());
    ASSERT_NE(moon, nullptr);
    EXPECT_EQ(moon->GetPosition(), (Vec3{100, 0, 0}));
    const auto rover = LockComponent<OrientationRelationComponent>(logic->GetActorByName("rover").lock());
    ASSERT_NE(rover, nullptr);
    EXPECT_EQ(*rover->GetRelatedName(), "moon");
    EXPECT_EQ(view->loadedNodeNames, std::vector<std::string>{"#document"});
    EXPECT_EQ(view->loadedCameraNames, std::vector<std::string>{"rover"});

    // A file without a top-level Actors element still gives the view its document.
    auto second = std::make_shared<TestView>();
    EXPECT_TRUE(logic->LoadActorsForView("world_without_actors.xml", second));
    EXPECT_EQ(logic->GetActors().size(), 2u);
    EXPECT_EQ(second->loadedNodeNames, std::vector<std::string>{"#document"});
    EXPECT_FALSE(logic->LoadActorsForView("no_such_world.xml", second));
    // Still the one entry from the load before: a file that cannot be read does not reach the
    // view.
    EXPECT_EQ(second->loadedNodeNames.size(), 1u);
}

TEST_F(LogicTest, SameNameKeepsTheFirstActorUntilAnyOfThemIsDestroyed)
{
    const std::shared_ptr<Actor> first = CreateNamed("actors/planet.xml", "twin");
    const std::shared_ptr<Actor> second = CreateNamed("actors/planet.xml", "twin");
    EXPECT_EQ(logic->GetActorByName("twin").lock(), first);
    // Removes the name entry although it leads to the first actor. That actor stays alive and can
    // be reached by id, but no longer by name.
    logic->DestroyActor(second->GetId());
    EXPECT_TRUE(logic->GetActorByName("twin").expired());
    EXPECT_EQ(logic->GetActor(first->GetId()).lock(), first);
}

TEST_F(LogicTest, DestroyActorEmptiesItsEntriesAndReleasesItsComponents)
{
    const std::shared_ptr<Actor> planet = CreateNamed("actors/planet.xml", "planet");
    const std::shared_ptr<Actor> walker = CreateNamed("actors/walker.xml", "walker");
    // The test holds the actor itself but only a weak pointer to its transform, so the expiry
    // below proves that DestroyActor empties the actor instead of waiting for its last owner to
    // let go.
    const std::weak_ptr<ActorComponent> transform = planet->GetComponent(TransformComponent::kId);

    // An unknown id is ignored and leaves both actors in place.
    logic->DestroyActor(999);
    EXPECT_EQ(logic->GetActors().size(), 2u);

    logic->DestroyActor(planet->GetId());
    EXPECT_TRUE(logic->GetActor(planet->GetId()).expired());
    EXPECT_TRUE(logic->GetActorByName("planet").expired());
    EXPECT_EQ(Ids(logic->GetActorsWithComponent(TransformComponent::kId)),
              (std::set<ActorId>{walker->GetId()}));
    EXPECT_TRUE(planet->GetComponentsMap().empty());
    EXPECT_TRUE(transform.expired());

    logic->DestroyActor(walker->GetId());
    EXPECT_TRUE(logic->GetActorsWithComponent(TransformComponent::kId).empty());
    // Once created, an index outlives its last actor: lookups then return an empty set and do not
    // throw.
    EXPECT_TRUE(logic->HasComponentIndex(OrientationRelationComponent::kId));
}

TEST_F(LogicTest, UnnamedActorIsFoundByIdAndComponentOnly)
{
    const std::shared_ptr<Actor> actor = logic->CreateActor("actors/planet.xml", {}, nullptr, 0);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(logic->GetActor(actor->GetId()).lock(), actor);
    EXPECT_EQ(Ids(logic->GetActorsWithComponent(TransformComponent::kId)),
              (std::set<ActorId>{actor->GetId()}));
    EXPECT_TRUE(logic->GetActorByName("NoName").expired());
}

TEST_F(LogicTest, CreateActorPlacesWithTheMatrixItIsGiven)
{
    Mat4 placement = Mat4::Identity();
    // The translation sits in the fourth row, with 1 in the last place, so the expected position
    // is its first three numbers.
    placement.r[3] = {7, 8, 9, 1};
    const std::shared_ptr<Actor> actor = logic->CreateActor("actors/planet.xml", {}, placement, 50);
    ASSERT_NE(actor, nullptr);
    // A nonzero id is used as given, where 0 would have taken the next free one.
    EXPECT_EQ(actor->GetId(), 50u);
    EXPECT_EQ(LockComponent<TransformComponent>(actor)->GetPosition(), (Vec3{7, 8, 9}));
    EXPECT_EQ(logic->CreateActor("actors/does_not_exist.xml", {}, nullptr, 0), nullptr);
}

// The newcomer is still created and returned, so its caller cannot tell from the result that the
// logic does not hold it. The first actor has no transform, so a transform index could only have
// come from the second; its absence shows that the newcomer was kept out of the indices too.
TEST_F(LogicTest, TakenIdKeepsItsActorAndTheNewcomerStaysOutOfTheIndices)
{
    const std::shared_ptr<Actor> first = logic->CreateActor("actors/empty.xml", {}, nullptr, 9);
    pugi::xml_document document;
    document.load_string("<A name='second'/>");
    const std::shared_ptr<Actor> second =
        logic->CreateActor("actors/planet.xml", document.first_child(), nullptr, 9);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(logic->GetActor(9).lock(), first);
    EXPECT_TRUE(logic->GetActorByName("second").expired());
    EXPECT_FALSE(logic->HasComponentIndex(TransformComponent::kId));
}

TEST_F(LogicTest, ModifyAndMoveActorChangeKnownActorsOnly)
{
    const std::shared_ptr<Actor> actor = CreateNamed("actors/planet.xml", "planet");
    pugi::xml_document document;
    document.load_string(
        "<A name='renamed'><TransformComponent><Position x='1' y='1' z='1'/></TransformComponent></A>");
    // The element changes the living actor in place, both its name and its transform; the unknown
    // id on the next line must simply do nothing.
    logic->ModifyActor(actor->GetId(), document.first_child());
    logic->ModifyActor(999, document.first_child());
    EXPECT_EQ(actor->GetName(), "renamed");
    const auto transform = LockComponent<TransformComponent>(actor);
    EXPECT_EQ(transform->GetPosition(), (Vec3{1, 1, 1}));

    logic->MoveActor(actor->GetId(), MatrixTranslation(3, 2, 1));
    EXPECT_EQ(transform->GetTransform(), MatrixTranslation(3, 2, 1));
    // Counted after the real move, so that an equal count at the end shows that neither a null
    // matrix nor an unknown id touched the transform, not even by writing the same value again.
    const uint32_t changes = transform->GetChangeCount();
    logic->MoveActor(actor->GetId(), nullptr);
    logic->MoveActor(999, MatrixTranslation(5, 5, 5));
    EXPECT_EQ(transform->GetChangeCount(), changes);
}

TEST_F(LogicTest, ViewsAreNumberedInAttachOrderAndRemovedEverywhere)
{
    std::vector<std::string> log;
    auto first = std::make_shared<TestView>(IEngineView::kHumanView, &log);
    auto second = std::make_shared<TestView>(IEngineView::kHumanView, &log);
    logic->AddView(first, 0);
    logic->AddView(second, 12);
    // The number is the view's position at the time it is attached, and each view is restored
    // straight after its own attach, before the next one arrives.
    EXPECT_EQ(log, (std::vector<std::string>{"attach 0", "restore 0", "attach 1", "restore 1"}));
    EXPECT_EQ(second->actorId, 12u);

    // Puts the first view in the list twice. One RemoveView has to take out both entries, which is
    // why a single view is left.
    logic->AddView(first, 0);
    logic->RemoveView(first);
    ASSERT_EQ(logic->GetViews().size(), 1u);
    EXPECT_EQ(logic->GetViews().front(), second);
}

TEST_F(LogicTest, UpdateTicksEveryComponentThenTheViewsAndSumsTheLifetime)
{
    // In the starting state the first update would create a view and load the main menu; the idle
    // state keeps the actors to the two made here.
    logic->ChangeState(kIdleState);
    const ActorId a = CreateWithProbe()->GetId();
    const ActorId b = CreateWithProbe()->GetId();
    auto view = std::make_shared<TestView>();
    logic->AddView(view, 0);

    logic->OnUpdate({5, 5});
    logic->OnUpdate({7, 12});
    std::vector<ActorId> updated = UpdateProbeComponent::updated;
    // Sorted because the test does not fix the order in which actors are ticked, only that each
    // probe is ticked once per update.
    std::sort(updated.begin(), updated.end());
    EXPECT_EQ(updated, (std::vector<ActorId>{a, a, b, b}));
    ASSERT_EQ(view->updates.size(), 2u);
    EXPECT_EQ(view->updates[1].delta, 7);
    EXPECT_EQ(view->updates[1].total, 12);
    // The sum of the deltas, 5 + 7, which here equals the last frame's total.
    EXPECT_EQ(logic->GetLifetime(), 12u);
}

TEST_F(LogicTest, ComponentsMayDestroyAndCreateActorsDuringTheUpdate)
{
    logic->ChangeState(kIdleState);
    const ActorId a = CreateWithProbe()->GetId();
    const ActorId b = CreateWithProbe()->GetId();
    // Whichever probe is ticked first destroys both actors, its own included, so the other must
    // not be ticked although it existed when the update began. That leaves one recorded update.
    UpdateProbeComponent::destroyOnUpdate = {a, b};
    // Enough new actors to make a hash map grow while the logic is walking over its actors, which
    // would invalidate an iterator held across the tick. The planets carry no probe and so add
    // nothing to the recorded updates.
    UpdateProbeComponent::createOnUpdate = 40;

    logic->OnUpdate({1, 1});
    EXPECT_EQ(UpdateProbeComponent::updated.size(), 1u);
    EXPECT_TRUE(logic->GetActor(a).expired());
    EXPECT_TRUE(logic->GetActor(b).expired());
    EXPECT_EQ(logic->GetActors().size(), 40u);
}

TEST_F(LogicTest, FirstUpdateAttachesAHumanViewAndLoadsTheMainMenu)
{
    logic->SetWorldFiles({"main_menu.xml", "World.xml", "saved_worlds"});
    std::vector<std::shared_ptr<TestView>> created;
    logic->SetHumanViewCreator(
        [&created]
        {
            // The list keeps its own reference, so the test can inspect the view that the logic
            // asked for.
            created.push_back(std::make_shared<TestView>());
            return created.back();
        });
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kStarting);
    logic->OnUpdate({16, 16});
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kMainMenu);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->viewId, 0);
    EXPECT_EQ(created[0]->loadedNodeNames, std::vector<std::string>{"World"});
    EXPECT_EQ(logic->GetActors().size(), 4u);
    // The new view is ticked in the same update.
    EXPECT_EQ(created[0]->updates.size(), 1u);

    // The state has moved on, so a second update neither asks for another view nor loads the world
    // again.
    logic->OnUpdate({16, 32});
    EXPECT_EQ(created.size(), 1u);
    EXPECT_EQ(logic->GetActors().size(), 4u);
}

TEST_F(LogicTest, MissingMainMenuIsReportedAndPostsTheQuitMessageWithAFailureCode)
{
    struct Case
    {
        const char* what;
        BaseEngineLogic::WorldFiles files;
        std::filesystem::path directory;
        const char* error;
    };
    // The second case names a file that does exist, but runs from the actors directory, where the
    // relative path leads nowhere.
    const Case cases[] = {
        {"no main menu file installed",
         {},
         FixtureDirectory(),
         "Error: cannot load the world : File was not found\n"},
        {"the installed file is not there",
         {"main_menu.xml", "World.xml", "saved_worlds"},
         FixtureDirectory() / "actors",
         "Error: cannot load the world main_menu.xml: File was not found\n"},
    };
    ASSERT_NE(BaseEngineLogic::kExitWorldNotLoaded, 0) << "a failure, not a normal end";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MSG message{};
        // Empties the queue, so that the quit message found below can only come from this case.
        while (PeekMessageW(&message, HWND{}, 0, 0, PM_REMOVE))
        {
        }
        ScopedCurrentDirectory elsewhere(c.directory);
        logic->SetWorldFiles(c.files);
        testing::internal::CaptureStderr();
        // In the second case the logic is already in this state; entering it again must still
        // retry the load. The state is kept even when the load fails, and the failure shows in
        // stderr and the quit message.
        logic->ChangeState(BaseEngineLogic::kMainMenu);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(logic->GetState(), BaseEngineLogic::kMainMenu);
        EXPECT_TRUE(logic->GetActors().empty());
        ASSERT_TRUE(PeekMessageW(&message, HWND{}, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, WM_QUIT);
        // Win32 carries the exit code of a quit message in wParam.
        EXPECT_EQ(message.wParam, static_cast<WPARAM>(BaseEngineLogic::kExitWorldNotLoaded));
    }
}

TEST_F(LogicTest, LoadedMainMenuPostsNoQuitMessage)
{
    MSG message{};
    while (PeekMessageW(&message, HWND{}, 0, 0, PM_REMOVE))
    {
    }
    logic->SetWorldFiles({"main_menu.xml", "World.xml", "saved_worlds"});
    testing::internal::CaptureStderr();
    logic->ChangeState(BaseEngineLogic::kMainMenu);
    // Searches for the one phrase and does not expect silence, because this world's broken actors
    // still print their own lines.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("cannot load the world"), std::string::npos);
    EXPECT_FALSE(PeekMessageW(&message, HWND{}, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_FALSE(logic->GetActors().empty());
}

TEST_F(LogicTest, RunningStateNeedsAParticleSystem)
{
    logic->ChangeState(BaseEngineLogic::kRunning);
    // The request is refused because the plain logic has no particle system, and the old state
    // stays. The idle state needs none and is accepted.
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kStarting);
    logic->ChangeState(kIdleState);
    EXPECT_EQ(logic->GetState(), kIdleState);
    EXPECT_EQ(logic->GetPhysics(), nullptr);
}

TEST_F(LogicTest, AWorldThatAsksForPhysicsGetsAParticleSystemBeforeItsActorsAndRuns)
{
    logic->RegisterListeners();
    logic->SetWorldFiles({"physics_world.xml", "World.xml", {}});
    // Asks for the main menu, but a world with physics takes the logic on to the running state
    // within the same call.
    logic->ChangeState(BaseEngineLogic::kMainMenu);
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kRunning);
    const auto physics = std::dynamic_pointer_cast<ParticleSystem>(logic->GetPhysics());
    ASSERT_NE(physics, nullptr);
    EXPECT_FLOAT_EQ(physics->GetSettings().restitution, 0.3f);
    EXPECT_EQ(physics->GetParticleCount(), 1u) << "the ball's particle found the system";
    const std::shared_ptr<Actor> ball = logic->GetActorByName("ball").lock();
    ASSERT_NE(ball, nullptr);

    // The planet pulls the ball down onto its surface, and the ball's transform follows its particle.
    for (int i = 0; i < 120; ++i)
    {
        // Frames of 16 ms in nanoseconds, the longest the particle system accepts unclamped; 120
        // of them make 1.92 s. The product is computed as an int and peaks at 1920000000, so more
        // than 134 frames would overflow it.
        logic->OnUpdate({16000000, 16000000 * (i + 1)});
    }
    const ParticleState& particle = *LockComponent<ParticleComponent>(ball)->GetParticle();
    EXPECT_NEAR(particle.position.y, 11.0f, 1e-3f) << "the planet's radius plus the ball's";
    EXPECT_FALSE(particle.awake);
    // Compared exactly, without a tolerance: the transform takes over the particle's position and
    // does not compute its own.
    EXPECT_EQ(LockComponent<TransformComponent>(ball)->GetPosition(), particle.position);

    logic->DestroyActor(ball->GetId());
    EXPECT_EQ(physics->GetParticleCount(), 0u);
}

TEST_F(LogicTest, AMalformedPhysicsElementRefusesTheWorldBeforeAnyActorIsMade)
{
    const struct
    {
        const char* physics;
        const char* error;
    } cases[] = {
        {"<Restitution>2</Restitution>", "Physics: Restitution \"2\" is not a number from 0 to 1"},
        {"<Body><ActorName>planet</ActorName></Body>", "Physics: Body 1 (planet): has no Radius"},
        {"<Body><ActorName>moon</ActorName><Radius>3</Radius></Body>",
         "Physics: the body \"moon\" is not an actor of the world"},
    };
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("skyvale_logic_physics_" + std::to_string(::getpid()) + ".xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.physics);
        // Opening the stream truncates the file, so each case replaces the one before it.
        std::ofstream(file) << "<World><Physics>" << c.physics
                            << "</Physics><Actors><Planet resource=\"actors/planet.xml\" name=\"planet\"/>"
                               "</Actors></World>";
        EXPECT_FALSE(logic->LoadGame(file.string()));
        EXPECT_EQ(logic->GetLoadError(), c.error);
        EXPECT_TRUE(logic->GetActors().empty());
        // The element is judged as a whole before it takes effect, so a refused world does not
        // leave a particle system behind.
        EXPECT_EQ(logic->GetPhysics(), nullptr);
    }

    // A body may be an actor an earlier world made.
    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    std::ofstream(file) << "<World><Physics><Body><ActorName>walker</ActorName><Radius>1</Radius></Body>"
                           "</Physics></World>";
    EXPECT_TRUE(logic->LoadGame(file.string())) << logic->GetLoadError();
    EXPECT_NE(logic->GetPhysics(), nullptr);
    std::filesystem::remove(file);
}

// Reports, when the logic lets go of it, whether the actor still had its components.
class ShutdownWitnessView : public TestView
{
public:
    // The flag is held by reference and written in the destructor, so it has to outlive the view.
    ShutdownWitnessView(std::shared_ptr<Actor> actor, bool& componentsPresent)
        : actor(std::move(actor)), componentsPresent(componentsPresent)
    {
    }
    // The body runs before the members are released, so the actor is certain to exist here and
    // only its components are in question.
    ~ShutdownWitnessView() override { componentsPresent = !actor->GetComponentsMap().empty(); }

private:
    std::shared_ptr<Actor> actor;
    bool& componentsPresent;
};

TEST_F(LogicTest, DestructionReleasesViewsFirstThenEveryActorsComponents)
{
    const std::shared_ptr<Actor> walker = CreateNamed("actors/walker.xml", "walker");
    const std::weak_ptr<ActorComponent> transform = walker->GetComponent(TransformComponent::kId);
    bool componentsPresentWhenViewReleased = false;
    // The logic receives the only reference to the view, so the view's destructor runs at the
    // moment the logic drops it.
    logic->AddView(std::make_shared<ShutdownWitnessView>(walker, componentsPresentWhenViewReleased), 0);
    logic->RegisterListeners();

    // The fixture's pointer is the last owner, so this runs the logic's destructor at once. The
    // test keeps the walker alive itself, so an empty component map means that the logic cleared
    // it.
    logic.reset();
    EXPECT_TRUE(componentsPresentWhenViewReleased);
    EXPECT_TRUE(walker->GetComponentsMap().empty());
    EXPECT_TRUE(transform.expired());
    // False because nobody handles the event any more: the listeners registered above went with
    // the logic.
    EXPECT_FALSE(events.TriggerEvent(std::make_shared<EvtData_Request_Destroy_Actor>(walker->GetId())));
}

class RecordingParticleSystem : public IParticleSystem
{
public:
    // Has nothing to do, as this system holds no particles; it only notes its ticks.
    void RemoveParticle(ParticleState*) override {}
    void Update(const GameTimerDelta& delta) override { log.push_back(delta); }
    void PostUpdate() override { ++postUpdates; }

    std::vector<GameTimerDelta> log;
    int postUpdates = 0;
};

// A logic that holds a particle system, which the running state needs.
class PhysicsLogic : public BaseEngineLogic
{
public:
    std::shared_ptr<IParticleSystem> GetPhysics() override { return physics; }
    std::shared_ptr<RecordingParticleSystem> physics = std::make_shared<RecordingParticleSystem>();
};

// The frames last 10, 16 and 40 ms. The first two pass unchanged, 16 ms being the limit itself,
// and the third is cut down.
TEST(RunningLogicTest, TicksTheParticleSystemWithTheDeltaClampedToSixteenMilliseconds)
{
    auto logic = std::make_shared<PhysicsLogic>();
    logic->ChangeState(BaseEngineLogic::kRunning);
    ASSERT_EQ(logic->GetState(), BaseEngineLogic::kRunning);
    logic->OnUpdate({10000000, 10000000});
    logic->OnUpdate({16000000, 26000000});
    logic->OnUpdate({40000000, 66000000});
    ASSERT_EQ(logic->physics->log.size(), 3u);
    EXPECT_EQ(logic->physics->log[0].delta, 10000000);
    EXPECT_EQ(logic->physics->log[0].total, 10000000);
    EXPECT_EQ(logic->physics->log[1].delta, 16000000);
    EXPECT_EQ(logic->physics->log[1].total, 26000000);
    EXPECT_EQ(logic->physics->log[2].delta, 16000000);
    // A clamped delta has its total replaced as well, by the same 16 ms, so the particle system
    // does not see the real 66 ms here.
    EXPECT_EQ(logic->physics->log[2].total, 16000000);
    EXPECT_EQ(logic->physics->postUpdates, 3);
    // The logic's own lifetime is not clamped.
    EXPECT_EQ(logic->GetLifetime(), 66000000u);
}

// Notes the deltas of its ticks; it runs until the test ends.
class DeltaProbeProcess : public Process
{
public:
    std::vector<int64_t> deltas;

protected:
    void OnUpdate(const GameTimerDelta& delta) override { deltas.push_back(delta.delta); }
};

TEST_F(LogicTest, APausedWorldStandsStillWhileItsViewsRunAndAStepMovesItOneFrame)
{
    logic->ChangeState(kIdleState);
    CreateWithProbe();
    auto view = std::make_shared<TestView>();
    logic->AddView(view, 0);
    auto process = std::make_shared<DeltaProbeProcess>();
    // The test keeps a reference of its own, to read the deltas after each update.
    logic->GetProcessManager().AttachProcess(process);
    constexpr int64_t kStep = BaseEngineLogic::kStepNanoseconds;

    struct Step
    {
        const char* what;
        bool paused;
        bool stepOnce;
        GameTimerDelta frame;
        int64_t worldDelta; // what components and processes were given (none: not ticked)
        int64_t timeHeld;   // after the update
    };
    // Time held grows by each paused frame and shrinks by kStep when a step is taken: 7, then 7 +
    // 9 - kStep, then 4 more, which is 20 - kStep. Running frames leave it alone, and the last
    // paused one adds 1. It goes below zero when the step is longer than the time held. The rows
    // share one logic, so their order matters.
    const Step steps[] = {
        {"running", false, false, {5, 5}, 5, 0},
        {"paused", true, false, {7, 12}, 0, 7},
        {"a step", true, true, {9, 21}, kStep, 16 - kStep},
        {"the step is used up", true, false, {4, 25}, 0, 20 - kStep},
        {"resumed", false, false, {3, 28}, 3, 20 - kStep},
        {"a step asked while running is not kept", false, true, {2, 30}, 2, 20 - kStep},
        {"paused again", true, false, {1, 31}, 0, 21 - kStep},
    };
    uint64_t lifetime = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Cleared for each row, so the counts below belong to a single frame.
        UpdateProbeComponent::updated.clear();
        process->deltas.clear();
        view->updates.clear();
        // Must come before StepOnce, because a step requested while the world is running is
        // dropped.
        logic->SetPaused(step.paused);
        if (step.stepOnce)
            logic->StepOnce();
        logic->OnUpdate(step.frame);
        // The world's lifetime advances by what the world was given, not by the real frame, so
        // paused time does not count.
        lifetime += static_cast<uint64_t>(step.worldDelta);
        const bool moved = step.worldDelta != 0;
        EXPECT_EQ(logic->IsPaused(), step.paused);
        EXPECT_EQ(logic->GetWorldDelta(), step.worldDelta);
        EXPECT_EQ(logic->GetTimeHeld(), step.timeHeld);
        EXPECT_EQ(logic->GetLifetime(), lifetime);
        // A world standing still does not tick its components or processes at all, not even with a
        // delta of zero.
        EXPECT_EQ(UpdateProbeComponent::updated.size(), moved ? 1u : 0u);
        EXPECT_EQ(process->deltas, moved ? std::vector<int64_t>{step.worldDelta} : std::vector<int64_t>{});
        ASSERT_EQ(view->updates.size(), 1u) << "the views run on the real frame";
        EXPECT_EQ(view->updates[0].delta, step.frame.delta);
        EXPECT_EQ(view->updates[0].total, step.frame.total);
    }
}

TEST(RunningLogicTest, APausedWorldDoesNotTickTheParticleSystemUntilAStep)
{
    auto logic = std::make_shared<PhysicsLogic>();
    logic->ChangeState(BaseEngineLogic::kRunning);
    logic->SetPaused(true);
    logic->OnUpdate({10000000, 10000000});
    EXPECT_TRUE(logic->physics->log.empty());
    logic->StepOnce();
    logic->OnUpdate({10000000, 20000000});
    ASSERT_EQ(logic->physics->log.size(), 1u);
    // The step brings its own length, not the frame's 10 ms, and then passes the same clamp as a
    // running frame.
    EXPECT_EQ(logic->physics->log[0].delta, 16000000) << "one step, clamped as every step is";
}

TEST_F(LogicTest, RandomFloatsAreSingleDrawsOverTheHalfOpenUnitRange)
{
    logic->SeedRandom(1234);
    // Seeded alike, the two generators stay in step as long as the logic uses exactly one draw per
    // float; an extra draw would shift every later value.
    std::mt19937 reference(1234);
    for (int i = 0; i < 1000; ++i)
    {
        // Dividing the 32-bit draw by 2^32 is exact in double; the rounding happens in the
        // conversion to float.
        const float expected = static_cast<float>(static_cast<double>(reference()) / 4294967296.0);
        const float value = logic->GetRandomFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        // The highest 128 draws, from 4294967168 up, round to 1.0f, which lies outside the range.
        // For those the test asks only that the logic's value stays below one.
        if (expected < 1.0f)
        {
            ASSERT_EQ(value, expected);
        }
    }
}

} // namespace
