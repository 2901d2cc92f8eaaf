/*
 * Drives a real window on an offscreen video driver and checks which events the application raises
 * for it. Tests push SDL events or send window messages, then pump them by hand or through the
 * main loop, and an event recorder keeps what the event manager delivers. The frame tests steer
 * the loop from inside, with a hook that runs on update ticks and pushes the input that should end
 * it. The message queue and keyboard state are shared by the whole process, so the fixture empties
 * them before and after a test.
 */
#include "tests/platform/win32/OffscreenVideo.h"

#include "app/Application.h"
#include "app/WindowProcedure.h"
#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "events/IEventManager.h"
#include "events/InputEvents.h"
#include "events/WindowEvents.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// The recorder is attached to these types and to no others, so a test that looks for another event
// must add its type here or it will find nothing.
constexpr EventType kRecordedTypes[] = {
    EvtData_Paint::kEventType,
    EvtData_Update_Tick::kEventType,
    EvtData_Window_Close::kEventType,
    EvtData_Resize_Window::kEventType,
    EvtData_DPI_Scale::kEventType,
    EvtData_OS_Message::kEventType,
    EvtData_Key_Pressed_Event::kEventType,
    EvtData_Key_Released_Event::kEventType,
    EvtData_Mouse_Motion::kEventType,
    EvtData_Mouse_Button_Pressed::kEventType,
    EvtData_Mouse_Button_Released::kEventType,
    EvtData_Mouse_Wheel::kEventType,
};

// Keeps every event of the window and the frame, in order, and runs a hook on each update tick.
class EventRecorder
{
public:
    // The event is stored before the hook runs, so a hook already finds its own tick in the list.
    // The count is raised before the call, which makes the first tick number 1, and it stands
    // still while no hook is set.
    void OnEvent(IEventDataPtr event)
    {
        events.push_back(event);
        if (event->GetEventType() == EvtData_Update_Tick::kEventType && onTick)
            onTick(++ticks);
    }

    // Picks out one type and keeps the order of arrival. The static cast is sound because the type
    // tag is compared first, so T must be the class that belongs to its kEventType.
    template <class T> std::vector<std::shared_ptr<T>> Of() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (const IEventDataPtr& event : events)
        {
            if (event->GetEventType() == T::kEventType)
                found.push_back(std::static_pointer_cast<T>(event));
        }
        return found;
    }

    // Shared pointers keep the events readable after their dispatch has ended.
    std::vector<IEventDataPtr> events;
    std::function<void(int)> onTick;
    int ticks = 0;
};

// Gives a test a running application, an attached recorder and one visible 320x200 window with
// empty queues. A failed assertion in SetUp skips the test body, but TearDown still runs, and its
// resets accept pointers that were never filled.
class WindowSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application = std::make_unique<Application>(nullptr);
        ASSERT_TRUE(application->Init(ApplicationOptions{}));
        for (EventType type : kRecordedTypes)
            IEventManager::Get()->AddListener(MakeDelegate(&recorder, &EventRecorder::OnEvent), type);

        surface = CreateWindowSurface(Description(true));
        ASSERT_TRUE(surface);
        hwnd = surface->GetHwnd();
        ShowWindow(hwnd, SW_SHOW);
        // Showing the window makes SDL queue events of its own. They are pumped and thrown away
        // here, otherwise they would mix with the input a test pushes and upset its exact event
        // counts.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
        // Input tests pump without frames; the frame tests invalidate the window again.
        ValidateRect(hwnd, nullptr);
    }

    void TearDown() override
    {
        // The offer goes first: a test may have installed a lambda that refers to its own local
        // variables, which are gone by now, and destroying the window could still send messages to
        // it. The surface then goes before the application, while the recorder its listeners point
        // to still exists.
        SetViewMessageOffer(nullptr);
        surface.reset();
        application.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
    }

    // The title and the class name differ on purpose, so the caption test can tell which of the
    // two the window shows.
    static WindowDescription Description(bool windowed)
    {
        ApplicationOptions options;
        options.Width = 320;
        options.Height = 200;
        options.FullScreen = !windowed;
        return MakeWindowDescription(nullptr, options, "Skyvale", "MyTestWindowsClass");
    }

    Uint32 SdlId() const { return SDL_GetWindowID(GetSdlWindow(hwnd)); }

    // Only the scancode is filled in and the key symbol stays zero, so the virtual key has to come
    // from the scancode. SDL copies the event into its queue, which is why a local variable will
    // do here and in the other push helpers.
    void PushKey(Uint32 type, SDL_Scancode scancode, bool repeat = false) const
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SdlId();
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }

    // The relative fields xrel and yrel stay zero, so relative motion in the raised events must
    // have been worked out from successive positions.
    void PushMotion(int x, int y) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SdlId();
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    void PushButton(Uint32 type, Uint8 button, int x, int y) const
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SdlId();
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    // The notch count goes into both the whole and the precise field, so the two agree whichever
    // is read.
    void PushWheel(int notches, int x, int y) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SdlId();
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        event.wheel.mouseX = x;
        event.wheel.mouseY = y;
        SDL_PushEvent(&event);
    }

    // For a size change data1 and data2 are the new width and height; the other kinds used here
    // leave them at zero.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) const
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SdlId();
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        SDL_PushEvent(&event);
    }

    // Pumps the window's messages as the main loop does, but skips frames: a due paint is validated.
    void PumpInput()
    {
        // The limit turns a queue that refills itself into a test failure instead of a hang.
        for (int guard = 0; guard < 1000; ++guard)
        {
            MSG next{};
            if (!PeekMessageW(&next, hwnd, 0, 0, PM_NOREMOVE))
                return;
            // The message was only peeked at, so it is still pending. Validating the window
            // removes the reason for the paint, and the next peek moves on without a frame having
            // run.
            if (next.message == WM_PAINT)
            {
                ValidateRect(hwnd, nullptr);
                continue;
            }
            ASSERT_TRUE(surface->PumpMessage());
        }
        FAIL() << "the queue did not run empty";
    }

    // Runs the main loop; a loop that does not end by itself is cut off as a failure.
    bool Run()
    {
        // Makes a paint due, since SetUp left the window validated and the loop would otherwise
        // have no first frame.
        InvalidateRect(hwnd, nullptr, FALSE);
        // The callback holds its own reference, so the surface lives as long as the loop may ask
        // for it.
        const std::shared_ptr<WindowSurface> runSurface = surface;
        int turns = 0;
        // The first 9999 calls hand out the surface. Call 10000 returns null to stop the loop and
        // leaves turns at 10000, which the check below reports as a failure.
        const bool result = application->Run([runSurface, &turns]() -> std::shared_ptr<WindowSurface>
                                             { return ++turns < 10000 ? runSurface : nullptr; });
        EXPECT_LT(turns, 10000) << "the loop did not end by itself";
        return result;
    }

    std::unique_ptr<Application> application;
    EventRecorder recorder;
    std::shared_ptr<WindowSurface> surface;
    HWND hwnd = 0;
};

TEST_F(WindowSurfaceTest, WindowIsRegisteredCentredAndCaptionedWithTheClassName)
{
    EXPECT_EQ(FindWindowSurface(hwnd), surface);
    EXPECT_STREQ(SDL_GetWindowTitle(GetSdlWindow(hwnd)), "MyTestWindowsClass");
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(surface->GetWidth(), 320);
    EXPECT_EQ(surface->GetHeight(), 200);
    EXPECT_FLOAT_EQ(surface->GetDpiScale(), 1.0f);
    EXPECT_FALSE(surface->IsFullScreen());

    // The outer window (client plus frame) is centred on the screen.
    RECT outer{0, 0, 320, 200};
    // Starting from a client area at 0,0, the rectangle grows by the frame, so its left and top
    // become the offsets from the client origin to the outer corner. Adding them to the client's
    // screen position gives the outer position.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int left = origin.x + outer.left;
    const int top = origin.y + outer.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Centring means twice the left edge plus the width equals the screen width. Halving an odd
    // remainder loses one pixel: a width of 320 on a screen of 1025 gives left 352, and 704 + 320
    // - 1025 is -1, hence the tolerance of 1.
    EXPECT_LE(std::abs(2 * left + (outer.right - outer.left) - screenWidth), 1);
    EXPECT_LE(std::abs(2 * top + (outer.bottom - outer.top) - screenHeight), 1);
}

TEST_F(WindowSurfaceTest, FullScreenWindowIsAPopUpAtTheOriginInTheDisplayMode)
{
    const auto fullScreen = CreateWindowSurface(Description(false));
    ASSERT_TRUE(fullScreen);
    EXPECT_TRUE(fullScreen->IsFullScreen());
    SDL_Window* window = GetSdlWindow(fullScreen->GetHwnd());
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetWindowDisplayMode(window, &mode), 0);
    EXPECT_EQ(mode.w, 320);
    EXPECT_EQ(mode.h, 200);
    // Puts the display back to its default mode, so that tests running later in this process do
    // not start in 320x200.
    ChangeDisplaySettingsW(nullptr, 0);
}

TEST_F(WindowSurfaceTest, ASecondSurfaceAfterTheFirstIsGoneStillGetsItsWindow)
{
    // The registry holds weak references, so this drops the last owner and the window goes with
    // it.
    surface.reset();
    EXPECT_FALSE(IsWindow(hwnd)) << "the destructor destroys the window";
    surface = CreateWindowSurface(Description(true));
    ASSERT_TRUE(surface) << "the class was unregistered with the first window and must be registered again";
    hwnd = surface->GetHwnd();
}

TEST_F(WindowSurfaceTest, EachPaintGivesExactlyOneUpdateTickUntilEscapeEndsTheLoop)
{
    // The key is pushed during the fifth tick but handled only when the loop pumps again, so the
    // fifth frame still completes and a sixth must not start.
    recorder.onTick = [this](int tick)
    {
        if (tick == 5)
            PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(recorder.Of<EvtData_Paint>().size(), 5u);
    EXPECT_EQ(recorder.Of<EvtData_Update_Tick>().size(), 5u);
    EXPECT_EQ(FindWindowSurface(hwnd), nullptr) << "escape takes the window out of the registry";
    EXPECT_FALSE(surface->GetQuitCode()) << "the loop ends on the empty queue, not on a quit message";
    EXPECT_EQ(application->GetExitCode(), 0);
    const auto pressed = recorder.Of<EvtData_Key_Pressed_Event>();
    ASSERT_EQ(pressed.size(), 1u) << "escape still raises its own key event";
    EXPECT_EQ(pressed[0]->GetArgs().keyCode, VK_ESCAPE);
    // 0x1B is the escape control character, which shows that the key event got its character even
    // though the same key took the window out of the registry.
    EXPECT_EQ(pressed[0]->GetArgs().character, 0x1B);

    // The ticks carry the timer: totals grow and each is the sum of the deltas.
    int64_t sum = 0;
    for (const auto& tick : recorder.Of<EvtData_Update_Tick>())
    {
        sum += tick->GetDelta().delta;
        EXPECT_GE(tick->GetDelta().delta, 0);
    }
    EXPECT_EQ(recorder.Of<EvtData_Update_Tick>().back()->GetDelta().total, sum);
}

TEST_F(WindowSurfaceTest, CloseHidesTheWindowPostsQuitAndEndsTheLoop)
{
    // The close is queued during the third tick, so three ticks is the exact count: a fourth would
    // mean the loop kept painting after it.
    recorder.onTick = [this](int tick)
    {
        if (tick == 3)
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(recorder.Of<EvtData_Update_Tick>().size(), 3u);
    const auto closes = recorder.Of<EvtData_Window_Close>();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0]->GetFlag(), 1);
    EXPECT_EQ(closes[0]->GetHwnd(), hwnd);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(surface->GetQuitCode(), 0) << "the loop ends on the quit message the close posted";
    EXPECT_EQ(application->GetExitCode(), 0);
    MSG quit{};
    EXPECT_FALSE(PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the loop took the quit message";
}

TEST_F(WindowSurfaceTest, QuitMessageEndsTheLoopWhileTheWindowStillPaints)
{
    // The code is 1 rather than 0, so it cannot be confused with the exit code of an ordinary end.
    recorder.onTick = [](int tick)
    {
        if (tick == 3)
            PostQuitMessage(1);
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(recorder.Of<EvtData_Update_Tick>().size(), 3u);
    EXPECT_EQ(FindWindowSurface(hwnd), surface) << "the window is still registered and would paint on";
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(surface->GetQuitCode(), 1);
    EXPECT_EQ(application->GetExitCode(), 1) << "the quit message's code is the loop's exit code";
}

TEST_F(WindowSurfaceTest, AMinimisedWindowGetsNoFramesAndTheLoopWaitsForItsRestore)
{
    // Read before the loop starts, so the second thread works on a copied number and does not
    // touch the fixture.
    const Uint32 sdlId = SdlId();
    std::thread restorer;
    recorder.onTick = [&](int tick)
    {
        if (tick == 3)
        {
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            // The restore comes from elsewhere while the loop waits, as the window manager's would.
            restorer = std::thread(
                [sdlId]
                {
                    // The pause gives the loop time to handle the minimise and start waiting. With
                    // an immediate restore the test could pass without the loop ever having
                    // waited.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    SDL_Event event{};
                    event.type = SDL_WINDOWEVENT;
                    event.window.windowID = sdlId;
                    event.window.event = SDL_WINDOWEVENT_RESTORED;
                    SDL_PushEvent(&event);
                });
        }
        // Ticks 4 and 5 come after the restore, so reaching 5 proves that painting resumed and did
        // not stop after a single frame.
        if (tick == 5)
            PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    };
    EXPECT_TRUE(Run());
    if (restorer.joinable())
        restorer.join();

    // In order: three frames, minimised, no frame, restored, frames until escape.
    std::vector<std::string> sequence;
    // Only ticks and resizes enter the sequence. A frame drawn while minimised would show up as a
    // tick between the two resize entries.
    for (const IEventDataPtr& event : recorder.events)
    {
        if (event->GetEventType() == EvtData_Update_Tick::kEventType)
            sequence.push_back("tick");
        else if (const auto resize = std::dynamic_pointer_cast<EvtData_Resize_Window>(event))
            sequence.push_back(resize->GetSizeState() == kSizeStateMinimized ? "minimised" : "restored");
    }
    const std::vector<std::string> expected = {"tick",     "tick", "tick", "minimised",
                                               "restored", "tick", "tick"};
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(FindWindowSurface(hwnd), nullptr) << "the loop ended on escape, not while minimised";
}

TEST_F(WindowSurfaceTest, KeyEventsFollowTheCharacterRules)
{
    // Shift is held across the press, the repeat and the release of A, so all three carry the
    // capital letter. Z is released without having been pressed, after shift is up, and must still
    // report a small z.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, true);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F1);
    PushKey(SDL_KEYUP, SDL_SCANCODE_Z);
    PumpInput();

    struct Expected
    {
        int32_t key;
        int32_t character;
        int32_t pressed;
        bool shift;
    };
    // The shift flag is the state after the event: true for shift's own press and false for its
    // own release. The repeated A counts as a second press, and F1 has no character.
    const Expected expected[] = {
        {VK_SHIFT, 0, 1, true},  {'A', 'A', 1, true},  {'A', 'A', 1, true},  {'A', 'A', 0, true},
        {VK_SHIFT, 0, 0, false}, {VK_F1, 0, 1, false}, {'Z', 'z', 0, false},
    };
    // Presses and releases are gathered into one list because their order relative to each other
    // matters, which two separate calls to Of would lose.
    std::vector<KeyEventArgs> keys;
    for (const IEventDataPtr& event : recorder.events)
    {
        if (event->GetEventType() == EvtData_Key_Pressed_Event::kEventType)
            keys.push_back(std::static_pointer_cast<EvtData_Key_Pressed_Event>(event)->GetArgs());
        if (event->GetEventType() == EvtData_Key_Released_Event::kEventType)
            keys.push_back(std::static_pointer_cast<EvtData_Key_Released_Event>(event)->GetArgs());
    }
    ASSERT_EQ(keys.size(), std::size(expected));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].keyCode, expected[i].key);
        EXPECT_EQ(keys[i].character, expected[i].character);
        EXPECT_EQ(keys[i].pressed, expected[i].pressed);
        EXPECT_EQ(keys[i].shift, expected[i].shift);
        EXPECT_FALSE(keys[i].control);
        EXPECT_FALSE(keys[i].alt);
    }
}

TEST_F(WindowSurfaceTest, KeyDownWithoutAQueuedCharacterHasNone)
{
    // Sending goes straight to the window procedure and past the queue, so no character message
    // waits behind the key. The event must then report 0 and not make up a letter from the key
    // code.
    SendMessageW(hwnd, WM_KEYDOWN, 'A', 0);
    const auto pressed = recorder.Of<EvtData_Key_Pressed_Event>();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0]->GetArgs().character, 0);
}

TEST_F(WindowSurfaceTest, EscapeRemovesTheWindowAndLaterMessagesRaiseNothing)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    // One pump handles just the key press, so the count taken below includes its events and serves
    // as the baseline for everything that follows.
    ASSERT_TRUE(surface->PumpMessage());
    EXPECT_EQ(FindWindowSurface(hwnd), nullptr);
    const size_t raised = recorder.events.size();
    EXPECT_EQ(recorder.Of<EvtData_Key_Pressed_Event>().size(), 1u);

    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    PushMotion(3, 4);
    InvalidateRect(hwnd, nullptr, FALSE);
    // The invalidated window has a paint due, and Windows rules keep offering WM_PAINT until the
    // window is validated. If nobody did that for an unregistered window, this loop would reach
    // the limit.
    int pumped = 0;
    while (surface->PumpMessage())
        ASSERT_LT(++pumped, 100) << "an unregistered window must stop getting paints";
    EXPECT_EQ(recorder.events.size(), raised) << "no events, not even OS messages or paints";
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, 0, 0, PM_NOREMOVE)) << "the default handling validated the window";
}

TEST_F(WindowSurfaceTest, MouseEventsCarryClientPositionsCaptureAndNotches)
{
    // Relative motion is the step from the previous position, which starts at 0,0. The first event
    // therefore gives 10 and 20, the second 15 - 10 = 5 and 18 - 20 = -2.
    PushMotion(10, 20);
    PushMotion(15, 18);
    PumpInput();
    const auto motion = recorder.Of<EvtData_Mouse_Motion>();
    ASSERT_EQ(motion.size(), 2u);
    EXPECT_EQ(motion[0]->GetArgs().relativeX, 10);
    EXPECT_EQ(motion[0]->GetArgs().relativeY, 20);
    EXPECT_EQ(motion[1]->GetArgs().x, 15);
    EXPECT_EQ(motion[1]->GetArgs().relativeX, 5);
    EXPECT_EQ(motion[1]->GetArgs().relativeY, -2);

    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 15, 18);
    PumpInput();
    EXPECT_EQ(GetCapture(), hwnd) << "a pressed button captures the mouse";
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 16, 19);
    PumpInput();
    EXPECT_EQ(GetCapture(), 0);
    // The button flags describe the state after the event, so right is true in the press and
    // already false in the release, while the button field names the right button in both.
    const auto pressed = recorder.Of<EvtData_Mouse_Button_Pressed>();
    const auto released = recorder.Of<EvtData_Mouse_Button_Released>();
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(pressed[0]->GetArgs().button, kMouseButtonRight);
    EXPECT_EQ(pressed[0]->GetArgs().pressed, 1);
    EXPECT_TRUE(pressed[0]->GetArgs().right);
    EXPECT_FALSE(pressed[0]->GetArgs().left);
    EXPECT_EQ(pressed[0]->GetArgs().x, 15);
    EXPECT_EQ(released[0]->GetArgs().button, kMouseButtonRight);
    EXPECT_EQ(released[0]->GetArgs().pressed, 0);
    EXPECT_FALSE(released[0]->GetArgs().right);
    EXPECT_EQ(released[0]->GetArgs().y, 19);

    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, so getting
    // 30,40 back shows that the position was turned into client coordinates.
    PushWheel(1, 30, 40);
    PushWheel(-1, 31, 41);
    PumpInput();
    const auto wheel = recorder.Of<EvtData_Mouse_Wheel>();
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_FLOAT_EQ(wheel[0]->GetArgs().wheelDelta, 1.0f);
    EXPECT_EQ(wheel[0]->GetArgs().x, 30);
    EXPECT_EQ(wheel[0]->GetArgs().y, 40);
    EXPECT_FLOAT_EQ(wheel[1]->GetArgs().wheelDelta, -1.0f);
    EXPECT_EQ(wheel[1]->GetArgs().x, 31);
}

TEST_F(WindowSurfaceTest, SizeStateChangesRaiseResizeEvents)
{
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    // This changes the size but not the state, so five pushed events give only four resize events.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 150); // dragging a restored window's border
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PumpInput();
    const auto resizes = recorder.Of<EvtData_Resize_Window>();
    const int32_t expectedStates[] = {kSizeStateMaximized, kSizeStateRestored, kSizeStateMinimized,
                                      kSizeStateRestored};
    ASSERT_EQ(resizes.size(), std::size(expectedStates));
    for (size_t i = 0; i < resizes.size(); ++i)
        EXPECT_EQ(resizes[i]->GetSizeState(), expectedStates[i]) << i;
    EXPECT_EQ(resizes[2]->GetWidth(), 0) << "a minimised window has an empty client area";
    EXPECT_FALSE(surface->IsMinimized());
    EXPECT_FALSE(surface->IsMaximized());
}

TEST_F(WindowSurfaceTest, OnSizeRaisesOnlyOnStateTransitions)
{
    struct Case
    {
        std::vector<int32_t> states;
        std::vector<int32_t> raised;
    };
    // The states are 0 restored, 1 minimised and 2 maximised, and a surface starts as restored. So
    // 2, 2, 0, 0 raises 2 and then 0, with the repeats silent, and three zeros raise nothing. The
    // unknown values -5 and 7 raise nothing either.
    const Case cases[] = {
        {{0, 0, 0}, {}},  {{2, 0}, {2, 0}}, {{2, 2, 0, 0}, {2, 0}}, {{1, 2, 1, 0}, {1, 2, 1, 0}},
        {{1, 1, 1}, {1}}, {{-5, 7}, {}},
    };
    for (const Case& c : cases)
    {
        // A new surface without a window gives each row a fresh starting state. The recorder is
        // shared between rows, so events from index before onwards are the ones this row raised.
        WindowSurface plainSurface;
        const size_t before = recorder.events.size();
        for (int32_t state : c.states)
            plainSurface.OnSize(100, 50, state);
        std::vector<int32_t> raised;
        for (size_t i = before; i < recorder.events.size(); ++i)
        {
            if (recorder.events[i]->GetEventType() == EvtData_Resize_Window::kEventType)
                raised.push_back(
                    std::static_pointer_cast<EvtData_Resize_Window>(recorder.events[i])->GetSizeState());
        }
        EXPECT_EQ(raised, c.raised);
        // The size is taken over even when no event is raised, as in the rows of zeros and of
        // unknown states.
        EXPECT_EQ(plainSurface.GetWidth(), 100);
    }
}

TEST_F(WindowSurfaceTest, InputIsOfferedToTheViewsFirstAndAConsumedMessageStopsThere)
{
    // The views are played by a lambda that notes what it is offered and consumes key presses by
    // returning 1; 0 lets a message go on to the normal handling.
    std::vector<UINT> offered;
    SetViewMessageOffer(
        [&offered](HWND, UINT message, WPARAM, LPARAM) -> LRESULT
        {
            offered.push_back(message);
            return message == WM_KEYDOWN ? 1 : 0;
        });
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushMotion(1, 2);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 330, 210);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    PumpInput();

    // The character message is offered although the key press before it was consumed. The size
    // change and the alt press, which arrives as a system key, are missing here yet still count
    // among the six OS messages.
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_MOUSEMOVE};
    EXPECT_EQ(offered, expected) << "size and system keys are not view input";
    EXPECT_TRUE(recorder.Of<EvtData_Key_Pressed_Event>().size() == 1u)
        << "only the alt key, not the consumed A";
    EXPECT_EQ(recorder.Of<EvtData_Key_Released_Event>().size(), 1u);
    EXPECT_EQ(recorder.Of<EvtData_Mouse_Motion>().size(), 1u);
    // The OS-message event comes before the offer, so every message has one.
    EXPECT_EQ(recorder.Of<EvtData_OS_Message>().size(), 6u);
    // The value returned by the views travels back to the sender as the result of the message.
    EXPECT_EQ(SendMessageW(hwnd, WM_KEYDOWN, 'Q', 0), 1);
}

TEST_F(WindowSurfaceTest, DpiChangeRaisesTheNewScale)
{
    // 96 DPI is scale 1, so 144 / 96 gives 1.5.
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    const auto scales = recorder.Of<EvtData_DPI_Scale>();
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_FLOAT_EQ(scales[0]->GetScale(), 1.5f);
}
} // namespace
