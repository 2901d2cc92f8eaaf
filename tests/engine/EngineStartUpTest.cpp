#include "tests/platform/win32/OffscreenVideo.h"

#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "d3d12/IRenderer.h"
#include "engine/DemoChoices.h"
#include "engine/Engine.h"
#include "engine/FrameCapture.h"
#include "events/WindowEvents.h"
#include "logic/BaseEngineLogic.h"
#include "logic/IEngineView.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// A view that answers input with a fixed result and notes, in a shared list, that it was asked.
class InputView : public IEngineView
{
public:
    // The list is owned by the test and shared by its views, so the names in it stand in the order
    // of asking. An answer of 0 passes the input on; 1 takes it.
    InputView(std::string name, LRESULT answer, std::vector<std::string>& asked)
        : name(std::move(name)), answer(answer), asked(asked)
    {
    }
    int32_t OnRestore() override { return 0; }
    int32_t OnLostDevice() override { return 0; }
    void OnRender(const GameTimerDelta&, std::shared_ptr<CommandList>) override {}
    void OnUpdate(const GameTimerDelta&) override {}
    int32_t GetType() const override { return 1; }
    const std::string& GetTypeName() const override { return name; }
    int32_t GetViewId() const override { return 0; }
    void OnAttach(int32_t, ActorId) override {}
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override
    {
        asked.push_back(name);
        return answer;
    }
    void SetSceneFlag(int32_t) override {}
    void SetRenderingEnabled(bool) override {}
    bool LoadGameDelegate(pugi::xml_node) override { return true; }

private:
    std::string name;
    LRESULT answer;
    std::vector<std::string>& asked;
};

// Start-up without a GPU: a renderer that only keeps the window it is given, as the real one does.
class WindowKeepingRenderer final : public IRenderer
{
public:
    // Shares ownership of the window, so GetWindow can hand back the very object the engine
    // created.
    bool Initialize(std::shared_ptr<IWindow> newWindow) override
    {
        window = std::move(newWindow);
        return true;
    }
    void SetBackgroundColor(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void SetBackgroundColorF(float, float, float, float) override {}
    RendererColor GetBackgroundColor() const override { return {}; }
    int PostInitialize() override { return 0; }
    void Reserved() override {}
    bool PreRender(std::shared_ptr<CommandList>) override { return true; }
    bool Present() override { return true; }
    bool PostRender() override { return true; }
    std::shared_ptr<IWindow> GetWindow() const override { return window; }
    RenderTarget* GetRenderTarget() override { return nullptr; }
    uint32_t GetWidth() const override { return 0; }
    uint32_t GetHeight() const override { return 0; }

private:
    std::shared_ptr<IWindow> window;
};

// Replaces only the creation of the renderer; the rest of the start-up is the engine's own code.
class EngineWithoutGpu : public Engine
{
protected:
    std::shared_ptr<IRenderer> CreateRenderer() override { return std::make_shared<WindowKeepingRenderer>(); }
};

class EngineStartUp : public ::testing::Test
{
protected:
    // Each test gets a new application and engine, so a window closed or a logic removed in one
    // does not affect the next.
    void SetUp() override
    {
        ASSERT_TRUE(application.Init(ApplicationOptions{}));
        engine = std::make_shared<EngineWithoutGpu>();
        ApplicationOptions options;
        options.Width = 200;
        options.Height = 100;
        ASSERT_TRUE(engine->Init(
            MakeWindowDescription(nullptr, options, demo::kWindowTitle, demo::kWindowClassName)));
    }

    void TearDown() override
    {
        // The engine goes before the queues are emptied, so that messages caused by destroying its
        // window are cleared as well.
        engine.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
    }

    // The logic holds no world here; the timed close runs before the logic is asked anything.
    void Tick(int64_t total, int64_t delta = 0)
    {
        // Both values are in nanoseconds and independent of each other: delta is not added to
        // total, so a caller that wants elapsed time has to give a total that already includes it.
        application.GetTimer().total = total;
        application.GetTimer().delta = delta;
        engine->OnUpdate(std::make_shared<EvtData_Update_Tick>(application.GetTimer()));
    }

    // Needs a live engine, so a test that destroys the engine has to fetch the handle beforehand.
    HWND Window() const { return engine->GetWindow()->GetHwnd(); }

    Application application;
    std::shared_ptr<Engine> engine;
};

TEST_F(EngineStartUp, CreatesTheRegisteredWindowAndTheLogic)
{
    ASSERT_TRUE(engine->GetWindow());
    // The registry must lead from the handle back to the same object the engine holds.
    EXPECT_EQ(FindWindowSurface(Window()), engine->GetWindow());
    EXPECT_TRUE(engine->GetLogic());
    EXPECT_EQ(engine->GetOptions().Width, 200);
    ASSERT_TRUE(engine->GetRenderer());
    EXPECT_EQ(engine->GetRenderer()->GetWindow(), engine->GetWindow()) << "the renderer holds the window";
}

TEST_F(EngineStartUp, TimedCloseComesOnceTheTotalPassesThirtyFourSeconds)
{
    struct Case
    {
        int64_t total;
        bool registered;
    };
    // The rows run in order on one engine, so the closing row has to be the last.
    const Case cases[] = {
        {0, true},
        {33'999'000'000, true},
        {34'000'000'000, true}, // exactly 34 s is not yet past it
        {34'016'000'000, false},
    };
    for (const Case& c : cases)
    {
        Tick(c.total);
        EXPECT_EQ(FindWindowSurface(Window()) != nullptr, c.registered) << c.total;
    }
    // Only once: a window registered again afterwards stays.
    RegisterWindowSurface(engine->GetWindow(), Window(), L"Skyvale");
    // 40 s is past the limit as well, so a close that fired a second time would remove the new
    // entry.
    Tick(40'000'000'000);
    EXPECT_NE(FindWindowSurface(Window()), nullptr);
}

TEST_F(EngineStartUp, TheTimedCloseCountsTheWorldsTimeAndCanBeLeftOut)
{
    const std::shared_ptr<BaseEngineLogic> logic = engine->GetLogic();
    // A state that loads nothing, so that updates only tick the world.
    logic->ChangeState(0);
    // Ten seconds held paused move the close ten seconds later.
    logic->SetPaused(true);
    // The total stands at 20 s, of which this tick's delta of 10 s passed while paused, leaving 10
    // s of world time.
    Tick(20'000'000'000, 10'000'000'000);
    logic->SetPaused(false);
    struct Case
    {
        int64_t total;
        bool registered;
    };
    // With 10 s held, the limit moves from 34 s to 44 s of total time. 40 s therefore keeps the
    // window, exactly 44 s is not yet past the limit, and 44.016 s closes it.
    const Case cases[] = {{40'000'000'000, true}, {44'000'000'000, true}, {44'016'000'000, false}};
    for (const Case& c : cases)
    {
        Tick(c.total);
        EXPECT_EQ(FindWindowSurface(Window()) != nullptr, c.registered) << c.total;
    }
}

TEST_F(EngineStartUp, WithoutTheTimedCloseTheRunGoesOnUntilItIsEnded)
{
    engine->SetTimedClose(false);
    // 3'600 s, far beyond the limit that would otherwise end the run.
    Tick(3'600'000'000'000);
    EXPECT_NE(FindWindowSurface(Window()), nullptr) << "an hour passes";
    engine->EndRun();
    EXPECT_EQ(FindWindowSurface(Window()), nullptr) << "ended as the timed close ends it";
}

TEST_F(EngineStartUp, TheProgramsKeysActOnlyOnKeysTheViewsLeft)
{
    std::vector<std::string> asked;
    // Answers 0, so the keys sent below go on to the program.
    const auto view = std::make_shared<InputView>("view", 0, asked);
    engine->GetLogic()->AddView(view, 0);
    // F12 adds a picture to this capture's list, so it has to be set before the key is sent.
    engine->SetFrameCapture(std::make_unique<FrameCapture>(FrameCaptureRequest{}));

    SendMessageW(Window(), WM_KEYDOWN, 'P', 0);
    EXPECT_TRUE(engine->GetLogic()->IsPaused());
    SendMessageW(Window(), WM_KEYDOWN, VK_F12, 0);
    EXPECT_EQ(engine->GetFrameCapture()->GetRequestedPictures().size(), 1u);

    // A view that takes the key (the debug GUI while text is typed into it) keeps it from the program.
    engine->GetLogic()->RemoveView(view);
    engine->GetLogic()->AddView(std::make_shared<InputView>("typing", 1, asked), 0);
    SendMessageW(Window(), WM_KEYDOWN, 'P', 0);
    SendMessageW(Window(), WM_KEYDOWN, VK_F12, 0);
    EXPECT_TRUE(engine->GetLogic()->IsPaused());
    // Still the one picture of the first F12, so the second did not reach the program.
    EXPECT_EQ(engine->GetFrameCapture()->GetRequestedPictures().size(), 1u);
}

TEST_F(EngineStartUp, InputGoesToTheMostRecentlyAttachedViewFirst)
{
    std::vector<std::string> asked;
    engine->GetLogic()->AddView(std::make_shared<InputView>("first", 1, asked), 0);
    engine->GetLogic()->AddView(std::make_shared<InputView>("second", 0, asked), 0);

    // "second" was attached last and is asked first. Its 0 passes the key on to "first", whose 1
    // becomes the result of the message.
    EXPECT_EQ(SendMessageW(Window(), WM_KEYDOWN, 'A', 0), 1);
    const std::vector<std::string> expected = {"second", "first"};
    EXPECT_EQ(asked, expected);

    // Cleared so that the check below sees only what the size message causes.
    asked.clear();
    SendMessageW(Window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
    EXPECT_TRUE(asked.empty()) << "only input is offered";

    engine->SetLogic(nullptr);
    EXPECT_EQ(SendMessageW(Window(), WM_KEYDOWN, 'A', 0), 0) << "without a logic nobody is asked";
    EXPECT_TRUE(asked.empty());
}

TEST_F(EngineStartUp, DestroyingTheEngineDestroysItsWindow)
{
    // Fetched first, because the handle can no longer be asked for once the engine is gone.
    const HWND window = Window();
    engine.reset();
    // The window itself and its registry entry are checked separately, since either could outlive
    // the other.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindWindowSurface(window), nullptr);
}
} // namespace
