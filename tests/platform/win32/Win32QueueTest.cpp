/*
 * Tests the Win32 window and message calls built on SDL, with real windows on SDL's offscreen
 * video driver. Messages get in by posting, by sending or as SDL events, and come out through
 * PeekMessageW; the window procedures log what reaches them in g_received. The queue, the keyboard
 * state and the registered classes outlive a test, so the fixture resets them before and after
 * each one. SDL itself is started by a global environment, which gtest owns and which is
 * registered before any test runs.
 */
#include "OffscreenVideo.h"

#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
::testing::Environment* const g_queueVideo = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

struct Received
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by both procedures and filled in order of arrival. Creating a window already adds
// entries, so a test that counts messages clears it first.
std::vector<Received> g_received;
// The answer RecordingProc gives to WM_CREATE: 0 lets the window come into being, -1 makes
// CreateWindowExW return 0.
LRESULT g_createResult = 0;

// Logs first and handles afterwards, so a message that the default procedure sends in turn is
// logged behind the one that caused it.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back({window, message, wParam, lParam});
    if (message == WM_CREATE)
        return g_createResult;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The procedure of a window that paints without validating, as the program's own does.
LRESULT NeverValidatingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning 0 for everything also accepts WM_CREATE, so windows of this class can be created,
    // but nothing ever validates them on WM_PAINT.
    g_received.push_back({window, message, wParam, lParam});
    return 0;
}

class Win32Queue : public ::testing::Test
{
protected:
    // State is cleared before the classes are registered, so leftovers of an earlier test can't
    // show up as messages of this one.
    void SetUp() override
    {
        g_received.clear();
        g_createResult = 0;
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
        RegisterClass(L"QueueTestClass", RecordingProc);
        RegisterClass(L"NeverValidating", NeverValidatingProc);
    }

    void TearDown() override
    {
        // Windows go first, because a class can't be unregistered while it still has one. A test
        // may have destroyed a window itself; its handle is still listed, and the result of this
        // call is ignored.
        for (HWND window : windows)
            DestroyWindow(window);
        UnregisterClassW(L"QueueTestClass", nullptr);
        UnregisterClassW(L"NeverValidating", nullptr);
        // SDL events are dropped before the message queue is cleared, so that none is left to be
        // turned into a message for the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
    }

    static void RegisterClass(LPCWSTR name, WNDPROC procedure)
    {
        WNDCLASSEXW windowClass{};
        // RegisterClassExW refuses a structure whose cbSize is wrong, so this has to be set even
        // though the rest may stay zero.
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = name;
        RegisterClassExW(&windowClass);
    }

    // Creates a hidden window and remembers it for TearDown. Returns 0 when creation fails, and a
    // failed window is not listed.
    HWND MakeWindow(LPCWSTR className = L"QueueTestClass", int x = 100, int y = 50, int width = 320,
                    int height = 240)
    {
        const HWND window = CreateWindowExW(0, className, L"test", WS_OVERLAPPEDWINDOW, x, y, width, height,
                                            0, nullptr, nullptr, nullptr);
        if (window != 0)
            windows.push_back(window);
        return window;
    }

    static Uint32 SdlId(HWND window) { return SDL_GetWindowID(GetSdlWindow(window)); }

    std::vector<HWND> windows;
};

TEST_F(Win32Queue, PostedMessagesComeInOrderAndFiltersApply)
{
    const HWND a = MakeWindow();
    const HWND b = MakeWindow();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessageW(b, WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessageW(a, WM_USER + 3, 3, 0));
    ASSERT_TRUE(PostMessageW(0, WM_USER + 4, 4, 0));

    MSG msg{};
    // The queue holds a+1, b+2, a+3 and a thread message +4. Filtering on b takes +2 out of the
    // middle and leaves the order of the others as it was.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // Without removal the message stays first.
    ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // With equal bounds the range admits a single message number, so +3 is taken although +1 is
    // still ahead of it.
    ASSERT_TRUE(PeekMessageW(&msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // A window of -1 admits only messages posted to no window, so a's waiting +1 is passed over
    // and +4 comes out.
    ASSERT_TRUE(PeekMessageW(&msg, -1, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 4u);
    EXPECT_EQ(msg.hwnd, 0);
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(0x7FFFFFF, WM_USER, 0, 0)) << "no such window";
}

TEST_F(Win32Queue, QuitBelongsToTheThreadAndComesAfterPostedMessages)
{
    const HWND window = MakeWindow();
    // Quit is requested before the other message is posted, yet has to come out after it. The
    // argument 3 comes back as the wParam of WM_QUIT.
    PostQuitMessage(3);
    PostMessageW(window, WM_USER, 0, 0);

    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "a window filter never sees quit";
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) << "quit is taken once";
}

TEST_F(Win32Queue, PaintIsDueWhileVisibleAndUntilValidated)
{
    const HWND window = MakeWindow(L"NeverValidating");
    ASSERT_NE(window, 0);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) << "a hidden window gets no paint";

    ShowWindow(window, SW_SHOW);
    // A paint is not used up by being taken: as the procedure never validates, every round finds
    // another one due.
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, WM_PAINT);
        DispatchMessageW(&msg);
    }
    // Posted messages go before the paint.
    PostMessageW(window, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);

    // Validating ends the paint without any dispatch, and invalidating makes it due again.
    ValidateRect(window, nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);

    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
}

TEST_F(Win32Queue, AMinimisedWindowHasNoClientAreaAndIsDueNoPaintUntilRestored)
{
    const HWND window = MakeWindow(L"NeverValidating");
    ShowWindow(window, SW_SHOW);
    // Puts a window state change on SDL's queue. SDL copies the event, so the local one may go out
    // of scope.
    const auto pushWindowEvent = [window](Uint8 kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SdlId(window);
        event.window.event = kind;
        SDL_PushEvent(&event);
    };
    // Each step's event, then what the window is due: the first message and its client size.
    const struct
    {
        const char* name;
        Uint8 event;
        bool iconic;
        // Expected width, or -1 where only a height other than zero is checked. The restored
        // window is MakeWindow's default 320 wide, of which the frame takes 16, leaving 304.
        LONG clientWidth;
    } steps[] = {
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, true, 0},
        {"restored", SDL_WINDOWEVENT_RESTORED, false, 320 - 16},
        {"minimised again", SDL_WINDOWEVENT_MINIMIZED, true, 0},
        {"maximised from the task bar", SDL_WINDOWEVENT_MAXIMIZED, false, -1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        pushWindowEvent(step.event);
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_SIZE);
        EXPECT_EQ(IsIconic(window), step.iconic ? TRUE : FALSE);
        // Starts at -1 so that a call which succeeds without filling in the rectangle fails the
        // checks below.
        RECT client{-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(window, &client));
        if (step.clientWidth >= 0)
            EXPECT_EQ(client.right, step.clientWidth);
        EXPECT_EQ(client.bottom == 0, step.iconic);
        // WM_SIZE has been taken already, so the next message shows whether a paint is due. The
        // window is never validated, so only being minimised can hold the paint back.
        const bool painted = PeekMessageW(&msg, window, 0, 0, PM_REMOVE) && msg.message == WM_PAINT;
        EXPECT_EQ(painted, !step.iconic) << "a minimised window is due no paint, a restored one is";
        EXPECT_TRUE(IsWindowVisible(window)) << "minimised is not hidden";
    }
    EXPECT_FALSE(IsIconic(0x7FFFFFF));
}

TEST_F(Win32Queue, WaitMessageReturnsOnlyWithSomethingToTake)
{
    const HWND window = MakeWindow(L"NeverValidating");
    ShowWindow(window, SW_SHOW);
    // The three cases run one after another, and each takes its message, so that the next wait
    // can't end because of the one before.
    MSG msg{};
    // What is already due ends the wait at once: a paint, a posted message, the quit message.
    ASSERT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    ValidateRect(window, nullptr);
    PostMessageW(window, WM_USER, 0, 0);
    ASSERT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    PostQuitMessage(0);
    ASSERT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);

    // Nothing due: the wait lasts until input arrives from another thread, then its message is there.
    const Uint32 sdlId = SdlId(window);
    std::thread typist(
        [sdlId]
        {
            // Gives WaitMessage time to block. Were the key pushed first, the test would still
            // pass but would no longer show that the wait is woken.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.windowID = sdlId;
            // Only the scancode is filled in and keysym.sym stays 0, so the 'Q' expected below has
            // to come from the scancode.
            key.key.keysym.scancode = SDL_SCANCODE_Q;
            SDL_PushEvent(&key);
        });
    const BOOL waited = WaitMessage();
    // Joined before the assertion that can leave the test early, since destroying a thread that is
    // still joinable ends the process.
    typist.join();
    EXPECT_TRUE(waited);
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) << "the wait ended with nothing to take";
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
}

TEST_F(Win32Queue, DefaultProcedureValidatesOnPaintAndDestroysOnClose)
{
    const HWND window = MakeWindow();
    ShowWindow(window, SW_SHOW);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_PAINT);
    // Reaches RecordingProc, which passes WM_PAINT on to DefWindowProcW; that validates the
    // window.
    DispatchMessageW(&msg);
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) << "validated by the default procedure";

    // Left in the queue on purpose: closing the window must discard it. It must not be delivered
    // either, which is why WM_DESTROY is the last entry logged.
    PostMessageW(window, WM_USER, 0, 0);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_received.back().message, WM_DESTROY);
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) << "messages of a destroyed window are dropped";
}

TEST_F(Win32Queue, CreationSendsCreateAndFailsWhenItIsRefused)
{
    ASSERT_NE(MakeWindow(), 0);
    EXPECT_EQ(g_received.front().message, WM_CREATE);
    g_createResult = -1;
    // The procedure does run here, but its -1 turns into a handle of 0. The unknown class below
    // gives 0 as well.
    EXPECT_EQ(MakeWindow(), 0);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, nullptr, nullptr,
                              nullptr),
              0);
}

TEST_F(Win32Queue, ClassesRegisterOnceAndStayWhileTheyHaveWindows)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = L"QueueTestClass";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0) << "registered in SetUp already";
    windowClass.cbSize = 48;
    // The name is new, so only the size can be the reason for the refusal.
    windowClass.lpszClassName = L"WrongSize";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);

    const HWND window = MakeWindow();
    // Fails while the window exists, works once it is gone, and fails again because the class is
    // no longer known. TearDown's later attempt is harmless, as its result is ignored.
    EXPECT_FALSE(UnregisterClassW(L"QueueTestClass", nullptr));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(L"QueueTestClass", nullptr));
    EXPECT_FALSE(UnregisterClassW(L"QueueTestClass", nullptr));
}

TEST_F(Win32Queue, AdjustedRectangleGivesTheClientSizeAskedFor)
{
    // Starts as the wanted client area at the origin and grows outwards by the frame, so left and
    // top turn negative and the differences give the outer size to create.
    RECT rect{0, 0, 640, 360};
    ASSERT_TRUE(AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE));
    EXPECT_LT(rect.left, 0);
    EXPECT_LT(rect.top, 0);
    const HWND window =
        MakeWindow(L"QueueTestClass", 200, 100, rect.right - rect.left, rect.bottom - rect.top);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 360);

    // The client area starts where the adjustment says it does.
    POINT point{200 - rect.left + 5, 100 - rect.top + 7};
    // The screen point is the window's corner plus the frame plus (5, 7). With a left edge of -8,
    // x would be 200 + 8 + 5 = 213 and has to map back to 5.
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 7);
    ASSERT_TRUE(ClientToScreen(window, &point));
    EXPECT_EQ(point.x, 200 - rect.left + 5);

    // The right edge is already the largest 32-bit value, so adding the frame would wrap to a
    // negative number if it weren't limited.
    RECT huge{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    ASSERT_TRUE(AdjustWindowRect(&huge, WS_OVERLAPPEDWINDOW, FALSE));
    EXPECT_EQ(huge.right, 0x7FFFFFFF) << "saturates instead of overflowing";
}

TEST_F(Win32Queue, ScreenMetricsAndDpiHaveValues)
{
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    const HWND window = MakeWindow();
    EXPECT_EQ(GetDpiForWindow(window), USER_DEFAULT_SCREEN_DPI) << "the offscreen driver reports no DPI";
    EXPECT_EQ(GetDpiForWindow(0x7FFFFFF), 0u);
}

TEST_F(Win32Queue, CaptureGoesToOneWindowAndReleaseNotifiesIt)
{
    const HWND a = MakeWindow();
    const HWND b = MakeWindow();
    // SetCapture returns the previous holder, which is 0 when there was none.
    EXPECT_EQ(SetCapture(a), 0);
    EXPECT_EQ(GetCapture(), a);
    // Drops the creation messages, so the count of one proves that only the window losing the
    // capture is told, not the one gaining it.
    g_received.clear();
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].window, a);
    EXPECT_EQ(g_received[0].message, WM_CAPTURECHANGED);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(g_received.back().window, b);
    EXPECT_EQ(g_received.back().message, WM_CAPTURECHANGED);

    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), 0) << "a destroyed window gives up the capture";
}
} // namespace
