/*
 * Drives an engine through the global event manager and checks the effect on its logic, actors and
 * views. The fixture's Application supplies that manager and the frame timer, so it is initialised
 * before the engine is made and is still there when the engine goes. A triggered event is handled
 * before the call returns, while a queued one waits for the update tick. The loading test instead
 * steps the logic by hand with its own nanosecond times, so that the length of the wait can be
 * checked exactly.
 */
#include "engine/Engine.h"

#include "actors/TransformComponent.h"
#include "app/Application.h"
#include "events/ActorEvents.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "logic/BaseEngineLogic.h"

#include "tests/logic/LogicTestSupport.h"
#include "tests/logic/TestView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

class EnvironmentListener
{
public:
    // The event's content is ignored: the count alone tells a missing announcement from a repeated
    // one.
    void OnEvent(IEventDataPtr) { ++count; }
    int count = 0;
};

// The application provides the global event manager and the timer; the engine is a local one so that each
// test starts fresh.
class EngineTest : public testing::Test
{
protected:
    EngineTest() : directory(FixtureDirectory())
    {
        // Init comes before the engine is made, because Events() dereferences the global manager
        // without a check.
        application.Init(ApplicationOptions{});
        engine = std::make_shared<Engine>();
    }
    ~EngineTest() override
    {
        // Members are destroyed after this body, so the engine goes while the application still
        // lives. The current logic is static state and would otherwise carry over into the next
        // test.
        engine.reset();
        IEngineLogic::SetCurrent({});
    }

    IEventManager& Events() { return *IEventManager::Get(); }

    // Declared first, so it is set up before the application and undone after it.
    ScopedCurrentDirectory directory;
    Application application;
    std::shared_ptr<Engine> engine;
};

TEST(GetEngineTest, CreatesOneEngineOnFirstUse)
{
    // No Init is called here, so the options read below are the defaults.
    const std::shared_ptr<Engine> engine = GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(GetEngine(), engine);
    EXPECT_EQ(engine->GetOptions().Width, 800);
    EXPECT_TRUE(engine->GetOptions().DebugUI);
}

TEST_F(EngineTest, InitCreatesTheLogicWithFactoryAndSubscriptions)
{
    ApplicationOptions options;
    options.Width = 1024;
    ASSERT_TRUE(engine->Init(options));
    EXPECT_EQ(engine->GetOptions().Width, 1024);
    const std::shared_ptr<BaseEngineLogic> logic = engine->GetLogic();
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(IEngineLogic::GetCurrent(), logic);
    // The demo's worlds: the main menu at start, the outpost when the loading chain runs.
    EXPECT_EQ(logic->GetWorldFiles().mainMenu, "main_menu.xml");
    EXPECT_EQ(logic->GetWorldFiles().play, "World.xml");

    Mat4 placement = Mat4::Identity();
    // The last row holds the translation, so the actor is expected at (1, 2, 3).
    placement.r[3] = {1, 2, 3, 1};
    EXPECT_TRUE(Events().TriggerEvent(
        std::make_shared<EvtData_Request_New_Actor>("actors/planet.xml", placement, 0)));
    // Fatal on failure, since the next statement dereferences begin().
    ASSERT_EQ(logic->GetActors().size(), 1u);
    const std::shared_ptr<Actor> actor = logic->GetActors().begin()->second;
    const auto transform = LockComponent<TransformComponent>(actor);
    EXPECT_EQ(transform->GetPosition(), (Vec3{1, 2, 3}));

    // The move replaces the placement: adding it to (1, 2, 3) would give (5, 7, 9). The component
    // locked earlier is read again, so the change has to happen in place.
    EXPECT_TRUE(Events().TriggerEvent(
        std::make_shared<EvtData_Move_Actor>(actor->GetId(), MatrixTranslation(4, 5, 6))));
    EXPECT_EQ(transform->GetPosition(), (Vec3{4, 5, 6}));
    EXPECT_TRUE(Events().TriggerEvent(std::make_shared<EvtData_Environment_Loaded>()));
    // The local pointer still keeps the actor alive; what is checked is that the logic drops it
    // from its map.
    EXPECT_TRUE(Events().TriggerEvent(std::make_shared<EvtData_Request_Destroy_Actor>(actor->GetId())));
    EXPECT_TRUE(logic->GetActors().empty());
}

TEST_F(EngineTest, UpdateTickRunsQueuedEventsThenTheLogicWithTheTicksTime)
{
    ASSERT_TRUE(engine->Init(ApplicationOptions{}));
    const std::shared_ptr<BaseEngineLogic> logic = engine->GetLogic();
    // Leaves the initial state, whose first update would load the main menu; the queued actor then
    // stays the only one.
    logic->ChangeState(17);
    Events().QueueEvent(std::make_shared<EvtData_Request_New_Actor>("actors/empty.xml", std::nullopt, 0));
    auto view = std::make_shared<TestView>();
    size_t actorsSeenByView = 0;
    // Records the count at the moment the view is updated. A count taken after the tick would be 1
    // in either order and prove nothing about which ran first.
    view->onUpdate = [&] { actorsSeenByView = logic->GetActors().size(); };
    logic->AddView(view, 0);

    EXPECT_TRUE(Events().TriggerEvent(std::make_shared<EvtData_Update_Tick>(GameTimerDelta{250, 1000})));
    EXPECT_EQ(actorsSeenByView, 1u);
    // The lifetime grows by the tick's delta, 250, while the view is handed the total, 1000.
    EXPECT_EQ(logic->GetLifetime(), 250u);
    ASSERT_EQ(view->updates.size(), 1u);
    EXPECT_EQ(view->updates[0].total, 1000);
}

TEST_F(EngineTest, PaintDrivesTheLogicThroughTheApplicationTimer)
{
    ASSERT_TRUE(engine->Init(ApplicationOptions{}));
    // This event carries no time, so the delta has to come from the application's timer. After one
    // update the lifetime equals that single delta.
    Events().TriggerEvent(std::make_shared<EvtData_Paint>());
    // The first update of a new logic loads the main menu world.
    EXPECT_EQ(engine->GetLogic()->GetState(), BaseEngineLogic::kMainMenu);
    EXPECT_EQ(engine->GetLogic()->GetActors().size(), 4u);
    EXPECT_EQ(engine->GetLogic()->GetLifetime(), static_cast<uint64_t>(application.GetTimer().delta));
}

TEST_F(EngineTest, AWorldSetInPlaceOfTheMainMenuIsLoadedAndRunsItsPhysics)
{
    // Set before Init, because the logic made there takes the name over.
    engine->SetMainWorldFile("physics_world.xml");
    ASSERT_TRUE(engine->Init(ApplicationOptions{}));
    const std::shared_ptr<BaseEngineLogic> logic = engine->GetLogic();
    EXPECT_EQ(logic->GetWorldFiles().mainMenu, "physics_world.xml");
    EXPECT_EQ(logic->GetWorldFiles().play, "World.xml");
    // Ten steps of 16 ms, 160 ms in all; the first one also has to load the world.
    for (int64_t frame = 1; frame <= 10; ++frame)
    {
        Events().TriggerEvent(
            std::make_shared<EvtData_Update_Tick>(GameTimerDelta{16000000, frame * 16000000}));
    }
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kRunning);
    // The ball falls toward the planet, and the logic moves its actor with it.
    const auto ball = LockComponent<TransformComponent>(logic->GetActorByName("ball").lock());
    ASSERT_NE(ball, nullptr);
    EXPECT_LT(ball->GetPosition().y, 12.0f);
}

TEST_F(EngineTest, UpdateWithoutLogicDoesNothingAndReleasedObjectsUnsubscribe)
{
    // Subscribes the engine without making a logic, so the tick is taken although there is nothing
    // to update.
    engine->RegisterListeners();
    Events().QueueEvent(std::make_shared<EvtData_Request_New_Actor>());
    EXPECT_TRUE(Events().TriggerEvent(std::make_shared<EvtData_Update_Tick>(GameTimerDelta{1, 1})));
    EXPECT_EQ(engine->GetLogic(), nullptr);

    engine->SetLogic(engine->CreateLogic());
    // Releasing the logic ends its own subscriptions only: the destroy request finds no listener,
    // while the tick's listener stays until the engine itself is reset.
    engine->SetLogic(nullptr);
    EXPECT_EQ(IEngineLogic::GetCurrent(), nullptr);
    EXPECT_FALSE(Events().TriggerEvent(std::make_shared<EvtData_Request_Destroy_Actor>(1)));
    engine.reset();
    EXPECT_FALSE(Events().TriggerEvent(std::make_shared<EvtData_Update_Tick>(GameTimerDelta{1, 1})));
}

TEST_F(EngineTest, WorldLoadingChainWaitsTwoSecondsThenLoadsAndAnnounces)
{
    ASSERT_TRUE(engine->Init(ApplicationOptions{}));
    const std::shared_ptr<BaseEngineLogic> logic = engine->GetLogic();
    std::vector<std::shared_ptr<TestView>> created;
    logic->SetHumanViewCreator(
        [&created]
        {
            // Each view made is kept, so the test can look at it later and tell the menu's view
            // from the new world's.
            created.push_back(std::make_shared<TestView>());
            return created.back();
        });
    EnvironmentListener listener;
    Events().AddListener(MakeDelegate(&listener, &EnvironmentListener::OnEvent),
                         EvtData_Environment_Loaded::kEventType);

    logic->OnUpdate({16, 16});
    ASSERT_EQ(created.size(), 1u);
    const size_t menuActors = logic->GetActors().size();
    // Gives the timer a total above zero; otherwise its reset at the end of the chain could not be
    // seen.
    application.GetTimer().Tick();
    ASSERT_GT(application.GetTimer().total, 0);

    logic->ChangeState(BaseEngineLogic::kLoadingWorld);
    EXPECT_EQ(logic->GetState(), BaseEngineLogic::kLoadingWorld);
    constexpr int64_t kHalfSecond = 500000000;
    int64_t total = 0;
    auto tick = [&](int64_t delta)
    {
        total += delta;
        logic->OnUpdate({delta, total});
    };

    // The first pass hides the scene; the wait starts with the next pass.
    tick(kHalfSecond);
    EXPECT_EQ(created[0]->sceneFlags, std::vector<int32_t>{0});
    // Three passes make 1.5 s of waiting. The next one stops 1 ns short of two seconds, and the
    // pass of 1 ns after it completes them exactly.
    for (int i = 0; i < 3; ++i)
    {
        tick(kHalfSecond);
    }
    EXPECT_EQ(created.size(), 1u);
    tick(kHalfSecond - 1);
    EXPECT_EQ(created.size(), 1u);
    // The wait is over in this pass; the loading step runs in the next one.
    tick(1);
    EXPECT_EQ(created.size(), 1u);
    tick(kHalfSecond);
    ASSERT_EQ(created.size(), 2u);
    // The menu's actors stay and the new world adds two.
    EXPECT_EQ(logic->GetActors().size(), menuActors + 2);
    EXPECT_FALSE(logic->GetActorByName("moon").expired());
    EXPECT_EQ(created[1]->viewId, 1);
    EXPECT_FALSE(created[1]->renderingEnabled);
    EXPECT_EQ(created[1]->loadedNodeNames, std::vector<std::string>{"#document"});
    EXPECT_EQ(listener.count, 0);

    tick(kHalfSecond);
    EXPECT_EQ(listener.count, 1);
    // The ticks above never touch the application's timer, so these zeros show that the chain
    // itself restarts it.
    EXPECT_EQ(application.GetTimer().total, 0);
    EXPECT_EQ(application.GetTimer().delta, 0);

    // One more pass shows that the announcement is not repeated and that no process is left
    // behind.
    tick(kHalfSecond);
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(logic->GetProcessManager().GetProcessCount(), 0u);
}

} // namespace
