/*
 * Renders frames through the engine with its Direct3D 12 renderer into a window of 64 by 48 and
 * watches them from two sides. Views attached to the logic note the command list and the time they
 * are handed, while the swap chain's back buffer index shows whether a frame was presented. The
 * fixture initialises the application before the engine and then fetches the renderer. When a test
 * ends it lets go of all three references in turn and checks that no graphics objects are left and
 * no validation errors were added.
 */
#include "tests/platform/win32/OffscreenVideo.h"

#include "app/Application.h"
#include "app/WindowSurface.h"
#include "d3d12/CommandList.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/SwapChain.h"
#include "engine/DemoChoices.h"
#include "engine/Engine.h"
#include "events/GameTimerDelta.h"
#include "logic/BaseEngineLogic.h"
#include "logic/IEngineView.h"
#include "platform/d3d12vk/LiveObjects.h"
#include "platform/d3d12vk/VulkanInstance.h"
#include "platform/win32/MessageQueue.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// A view that clears the frame through the renderer, as the human view does, and notes each list.
class ClearingView : public IEngineView
{
public:
    // The vector belongs to the test body and is held by reference, so no frame may be rendered
    // with this view once that body has returned.
    explicit ClearingView(std::vector<CommandList*>& lists) : lists(lists) {}
    int32_t OnRestore() override { return 0; }
    int32_t OnLostDevice() override { return 0; }
    void OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) override
    {
        // The raw pointer serves only for comparison and a null check. It is noted before the test
        // for null, so that a frame without a list shows up in the vector too.
        lists.push_back(commandList.get());
        times.push_back(delta);
        if (commandList)
            GetEngine()->GetRenderer()->PreRender(commandList);
    }
    void OnUpdate(const GameTimerDelta&) override {}
    int32_t GetType() const override { return 1; }
    const std::string& GetTypeName() const override { return name; }
    int32_t GetViewId() const override { return 0; }
    void OnAttach(int32_t, ActorId) override {}
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override { return 0; }
    void SetSceneFlag(int32_t) override {}
    void SetRenderingEnabled(bool) override {}
    bool LoadGameDelegate(pugi::xml_node) override { return true; }

    // One entry per rendered frame, the latest at the back.
    std::vector<GameTimerDelta> times;

private:
    std::vector<CommandList*>& lists;
    std::string name = "ClearingView";
};

class EngineRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the engine starts its renderer below, so that validation is on for
        // the whole test.
        setenv("SKYVALE_VK_VALIDATION", "1", 1);
        // The count belongs to the process and not to one engine, so the teardown compares with
        // this value and not with 0.
        validationErrorsBefore = d3d12vk::VulkanInstance::ValidationErrorCount();
        ASSERT_TRUE(application.Init(ApplicationOptions{}));
        ApplicationOptions options;
        options.Width = 64;
        options.Height = 48;
        ASSERT_TRUE(GetEngine()->Init(
            MakeWindowDescription(nullptr, options, demo::kWindowTitle, demo::kWindowClassName)));
        // Kept as the concrete type because the tests need its swap chain. The cast gives null for
        // any other renderer.
        renderer = std::dynamic_pointer_cast<D3DRenderer12>(GetEngine()->GetRenderer());
        ASSERT_TRUE(renderer) << "the engine always renders with Direct3D 12";
    }

    void TearDown() override
    {
        // The fixture's own reference has to go first. Otherwise it would keep the renderer alive
        // past ReleaseEngine, and the count of live objects below could not reach 0.
        renderer.reset();
        GetEngine()->SetLogic(nullptr);
        ReleaseEngine();
        // Both queues outlive the engine, so events left in them would reach the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
        EXPECT_EQ(d3d12vk::VulkanInstance::ValidationErrorCount(), validationErrorsBefore)
            << "the Vulkan validation layer reported errors (see stderr)";
    }

    // Runs from 0 to 2 and wraps round, which is why the tests compare modulo 3.
    uint32_t BackBufferIndex() const { return renderer->GetSwapChain()->GetCurrentBackBufferIndex(); }

    Application application;
    std::shared_ptr<D3DRenderer12> renderer;
    uint64_t validationErrorsBefore = 0;
};

TEST_F(EngineRender, EachRenderRecordsTheViewsInOrderAndPresentsOnce)
{
    std::vector<CommandList*> first;
    std::vector<CommandList*> second;
    GetEngine()->GetLogic()->AddView(std::make_shared<ClearingView>(first), 0);
    GetEngine()->GetLogic()->AddView(std::make_shared<ClearingView>(second), 0);

    const uint32_t start = BackBufferIndex();
    // Three frames bring the index back to where it began: from 1 it goes to 2, 0 and 1. Checking
    // after each frame catches a missing or a doubled present at once.
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        GetEngine()->Render();
        EXPECT_EQ(BackBufferIndex(), (start + frame) % 3) << "one present per frame";
    }
    ASSERT_EQ(first.size(), 3u);
    // The loop below indexes both vectors by the size of the first, so both sizes must be certain.
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_NE(first[i], nullptr);
        EXPECT_EQ(first[i], second[i]) << "all views record into the frame's one list";
    }
}

TEST_F(EngineRender, APausedWorldIsDrawnWithTheWorldsDeltaAtTheTimersTotal)
{
    std::vector<CommandList*> lists;
    const auto view = std::make_shared<ClearingView>(lists);
    const std::shared_ptr<BaseEngineLogic> logic = GetEngine()->GetLogic();
    logic->AddView(view, 0);
    // A state that loads nothing, so that updates only tick the world.
    logic->ChangeState(0);
    constexpr int64_t kStep = BaseEngineLogic::kStepNanoseconds;
    // timer is what the clock reports for a frame, and drawn is what the view must receive for it.
    struct Frame
    {
        bool paused;
        bool step;
        GameTimerDelta timer;
        GameTimerDelta drawn;
    };
    // Each total is the one before plus the new delta: 10, 22, 33 and 42 ms. While paused the view
    // gets a delta of 0, and a single step gives kStep whatever the clock's 11 ms say. After
    // resuming, the delta is just the new 9 ms, so paused time is not caught up.
    const Frame frames[] = {
        {false, false, {10'000'000, 10'000'000}, {10'000'000, 10'000'000}},
        {true, false, {12'000'000, 22'000'000}, {0, 22'000'000}},
        {true, true, {11'000'000, 33'000'000}, {kStep, 33'000'000}},
        {false, false, {9'000'000, 42'000'000}, {9'000'000, 42'000'000}},
    };
    for (const Frame& frame : frames)
    {
        logic->SetPaused(frame.paused);
        if (frame.step)
            logic->StepOnce();
        // Render takes no time argument, so the application's timer has to hold the same values
        // that OnUpdate is given. The cast assigns only the delta and total of the base part.
        static_cast<GameTimerDelta&>(application.GetTimer()) = frame.timer;
        logic->OnUpdate(frame.timer);
        GetEngine()->Render();
        ASSERT_FALSE(view->times.empty());
        EXPECT_EQ(view->times.back().delta, frame.drawn.delta) << frame.timer.total;
        EXPECT_EQ(view->times.back().total, frame.drawn.total) << frame.timer.total;
    }
}

TEST_F(EngineRender, WithoutViewsAFrameIsStillPresentedAndWithoutALogicNothingIs)
{
    // The first render presents without any view, moving the index by one. The second has no logic
    // and must leave it there, so both checks expect start + 1.
    const uint32_t start = BackBufferIndex();
    GetEngine()->Render();
    EXPECT_EQ(BackBufferIndex(), (start + 1) % 3);

    GetEngine()->SetLogic(nullptr);
    GetEngine()->Render();
    EXPECT_EQ(BackBufferIndex(), (start + 1) % 3);
}
} // namespace
