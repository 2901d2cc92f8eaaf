/*
 * Checks the application's life cycle and its reaction to window events. Init makes the global
 * event manager available; after that the tests drive the application only by triggering events,
 * as the window would. A paint event advances the timer, sends a tick to the listeners and then
 * calls the frame renderer, in that order. A close event ends in a quit message on the thread's
 * queue.
 */
#include "app/Application.h"

#include "events/EventManager.h"
#include "events/EventTypeRegistry.h"
#include "events/WindowEvents.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TickRecorder
{
    std::vector<GameTimerDelta> ticks;
    void OnTick(IEventDataPtr event)
    {
        // The cast is unchecked, so this may only be registered for the tick event type.
        ticks.push_back(static_cast<EvtData_Update_Tick&>(*event).GetDelta());
    }
};
} // namespace

TEST(Application, InitPublishesTheNamedGlobalManagerAndRegistersTheTickType)
{
    {
        // The inner scope destroys the application before the last two checks, which expect both
        // global pointers to be null again.
        Application app;
        EXPECT_EQ(Application::Get(), &app);
        ApplicationOptions options;
        options.Width = 1024;
        ASSERT_TRUE(app.Init(options));
        EXPECT_EQ(app.GetOptions().Width, 1024);

        auto* manager = dynamic_cast<EventManager*>(IEventManager::Get());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetName(), "Tessarine Event Mgr");
        EXPECT_EQ(FindEventTypeName(EvtData_Update_Tick::kEventType), "EvtData_Update_Tick");
    }
    EXPECT_EQ(Application::Get(), nullptr);
    EXPECT_EQ(IEventManager::Get(), nullptr) << "the event manager goes with the application";
}

TEST(Application, EachPaintGivesOneTickThenOneFrame)
{
    Application app;
    ASSERT_TRUE(app.Init(ApplicationOptions{}));
    TickRecorder recorder;
    IEventManager::Get()->AddListener(MakeDelegate(&recorder, &TickRecorder::OnTick),
                                      EvtData_Update_Tick::kEventType);
    std::vector<size_t> ticksSeenByRender;
    // Stores how many ticks had arrived when rendering began; 1, 2, 3 proves that each tick came
    // before its frame.
    app.SetFrameRenderer([&] { ticksSeenByRender.push_back(recorder.ticks.size()); });

    int64_t sum = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        IEventManager::Get()->TriggerEvent(std::make_shared<EvtData_Paint>());
        ASSERT_EQ(recorder.ticks.size(), static_cast<size_t>(frame + 1));
        EXPECT_EQ(recorder.ticks.back().delta, app.GetTimer().delta);
        EXPECT_GE(recorder.ticks.back().delta, 0);
        sum += recorder.ticks.back().delta;
        EXPECT_EQ(recorder.ticks.back().total, sum) << "the total is the sum of deltas since Init";
    }
    EXPECT_EQ(ticksSeenByRender, (std::vector<size_t>{1, 2, 3})) << "one render per paint, after its tick";
}

TEST(Application, WindowCloseEventPostsQuit)
{
    Application app;
    ASSERT_TRUE(app.Init(ApplicationOptions{}));
    MSG msg{};
    // Empties the queue first, so the message found later must come from the close event.
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
    {
    }
    IEventManager::Get()->TriggerEvent(std::make_shared<EvtData_Window_Close>(1, 0));
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // For WM_QUIT this is the exit code.
    EXPECT_EQ(msg.wParam, 0u);
}
