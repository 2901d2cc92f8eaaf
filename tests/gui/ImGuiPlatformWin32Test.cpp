// Our ImGui platform backend over platform/win32: what each window message does to ImGui's input state, when
// the handler claims a message, and what a new frame reads from the window and the keyboard.
#include "gui/ImGuiPlatformWin32.h"

#include "GuiTestWindow.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

namespace
{
// Binds one backend to one offscreen window in a fresh ImGui context per test. Tests feed messages
// through Send and either call backend.NewFrame alone, to look at the raw input state, or run
// Frame, to let ImGui act on it.
class ImGuiPlatformWin32Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        // Without an ini file no window position saved by an earlier run can move the test's
        // windows.
        ImGui::GetIO().IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // ImGui refuses to start a frame with an unbuilt font atlas. No renderer backend is
        // present to build it, so asking for the texture data does it here.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ASSERT_TRUE(backend.Init(window.Handle()));
    }
    void TearDown() override
    {
        // DestroyContext must not meet a half-finished frame, so a test that stops between
        // NewFrame and EndFrame leaves this flag set.
        if (frameOpen)
            ImGui::EndFrame();
        // Shutdown clears fields in the context's ImGuiIO, so it comes before the context is
        // destroyed. After the shutdown test this is the second call.
        backend.Shutdown();
        ImGui::DestroyContext(context);
        // Key states, mouse capture and queued messages belong to the process and not to the
        // fixture; left alone, they would leak into the next test.
        KeyboardState::Get().Clear();
        ReleaseCapture();
        MessageQueue::Get().Clear();
    }

    // One whole frame with the windows that build makes.
    void Frame(const std::function<void()>& build = {})
    {
        // The backend goes first, because ImGui::NewFrame consumes the display size, time and
        // input that it writes.
        backend.NewFrame();
        ImGui::NewFrame();
        if (build)
            build();
        ImGui::Render();
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        return backend.WndProcHandler(window.Handle(), message, wParam, lParam);
    }
    static void Panel()
    {
        // Position and size are fixed so that tests can pick points by number: (100, 100) lies on
        // the panel, (400, 300) does not.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("Panel");
        ImGui::Text("over here");
        ImGui::End();
    }

    GuiTestWindow window{640, 480};
    ImGuiContext* context = nullptr;
    ImGuiPlatformWin32 backend;
    // True while a test has called ImGui::NewFrame itself and has not yet ended that frame.
    bool frameOpen = false;
};

// The keys are set in KeyboardState with no message sent, so the modifiers can reach ImGui only by
// NewFrame reading the keyboard.
TEST_F(ImGuiPlatformWin32Test, NewFrameTakesTheClientSizeTheTimeAndTheModifierKeys)
{
    KeyboardState::Get().SetKey(VK_CONTROL, true);
    KeyboardState::Get().SetKey(VK_SHIFT, true);
    backend.NewFrame();
    // A reference to the live structure: the checks after the second NewFrame read the updated
    // values through it.
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.DisplaySize.x, 640.0f);
    EXPECT_EQ(io.DisplaySize.y, 480.0f);
    EXPECT_GT(io.DeltaTime, 0.0f);
    EXPECT_LT(io.DeltaTime, 10.0f) << "the time since Init, not since some epoch";
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_TRUE(io.KeyShift);
    EXPECT_FALSE(io.KeyAlt);
    EXPECT_FALSE(io.KeySuper);
    EXPECT_STREQ(io.BackendPlatformName, "skyvale_win32");
    EXPECT_EQ(io.BackendPlatformUserData, &backend);

    KeyboardState::Get().SetKey(VK_CONTROL, false);
    KeyboardState::Get().SetKey(VK_MENU, true);
    backend.NewFrame();
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_TRUE(io.KeyAlt);
}

// ImGui's own NewFrame and EndFrame are not called here, so wheel steps and characters pile up in
// ImGuiIO instead of being consumed between the checks.
TEST_F(ImGuiPlatformWin32Test, MessagesBecomeImGuiInput)
{
    const ImGuiIO& io = ImGui::GetIO();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(123, 45));
    EXPECT_EQ(io.MousePos.x, 123.0f);
    EXPECT_EQ(io.MousePos.y, 45.0f);

    const struct
    {
        UINT down;
        UINT up;
        int button;
    } buttons[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
                   {WM_RBUTTONDOWN, WM_RBUTTONUP, 1},
                   {WM_MBUTTONDOWN, WM_MBUTTONUP, 2}};
    for (const auto& b : buttons)
    {
        Send(b.down, 0, MAKELPARAM(7, 8));
        EXPECT_TRUE(io.MouseDown[b.button]) << b.button;
        EXPECT_EQ(io.MousePos.x, 7.0f) << "a press tells where it happened";
        EXPECT_EQ(GetCapture(), window.Handle()) << "the mouse is held while a button is down";
        // A frame has to see the press first. Without it the release would be held back and
        // MouseDown would still be true below.
        backend.NewFrame();
        Send(b.up, 0, MAKELPARAM(7, 8));
        EXPECT_FALSE(io.MouseDown[b.button]) << b.button;
        EXPECT_EQ(GetCapture(), HWND(0)) << "released with the last button";
    }
    // Two buttons down at once: the first release must not give up the capture, the second must.
    Send(WM_LBUTTONDOWN, 0, 0);
    Send(WM_RBUTTONDOWN, 0, 0);
    backend.NewFrame();
    Send(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), window.Handle()) << "still held while the right button is down";
    Send(WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), HWND(0));

    // The wheel distance is in the high word, 120 to a notch: 240 adds 2, -120 takes 1 away, which
    // leaves 1.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_FLOAT_EQ(io.MouseWheel, 1.0f) << "two notches up, one down";

    Send(WM_MOUSELEAVE, 0, 0);
    EXPECT_LT(io.MousePos.x, -1e30f) << "no mouse position outside the window";

    // Virtual key codes index KeysDown directly, and KeyMap tells ImGui which index is its Tab
    // key.
    Send(WM_KEYDOWN, VK_TAB);
    EXPECT_TRUE(io.KeysDown[VK_TAB]);
    EXPECT_EQ(io.KeyMap[ImGuiKey_Tab], VK_TAB);
    backend.NewFrame();
    Send(WM_KEYUP, VK_TAB);
    EXPECT_FALSE(io.KeysDown[VK_TAB]);
    // Windows delivers F10 as a system key, so that message has to set KeysDown as well.
    Send(WM_SYSKEYDOWN, VK_F10);
    EXPECT_TRUE(io.KeysDown[VK_F10]);

    Send(WM_CHAR, 'q');
    Send(WM_CHAR, 0x00E9);
    ASSERT_EQ(io.InputQueueCharacters.Size, 2);
    EXPECT_EQ(io.InputQueueCharacters[0], 'q');
    EXPECT_EQ(io.InputQueueCharacters[1], 0x00E9);
}

TEST_F(ImGuiPlatformWin32Test, APressAndReleaseBetweenTwoFramesStillReachesImGui)
{
    const ImGuiIO& io = ImGui::GetIO();
    // Gives ImGui a frame with everything up, so that the next one can show a change.
    Frame();
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    Send(WM_KEYDOWN, VK_BACK);
    Send(WM_KEYUP, VK_BACK);
    EXPECT_TRUE(io.MouseDown[0]) << "kept down until a frame has seen it";
    EXPECT_EQ(GetCapture(), HWND(0)) << "the capture follows the real button";
    bool clicked = false;
    bool pressed = false;
    // This frame must show the button and key as down although both are already up; the one after
    // it delivers the release.
    Frame(
        [&]()
        {
            clicked = ImGui::IsMouseClicked(0);
            pressed = ImGui::IsKeyPressed(VK_BACK);
        });
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(pressed);
    bool released = false;
    Frame([&]() { released = ImGui::IsMouseReleased(0); });
    EXPECT_TRUE(released);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_FALSE(io.KeysDown[VK_BACK]);

    // Pressed again before the deferred release came: the button stays down.
    Send(WM_LBUTTONDOWN, 0, 0);
    Send(WM_LBUTTONUP, 0, 0);
    backend.NewFrame();
    // The frame above has shown the press and the release is due in the next one. This new press
    // has to cancel it, or the following NewFrame would lift a button that is held.
    Send(WM_LBUTTONDOWN, 0, 0);
    backend.NewFrame();
    EXPECT_TRUE(io.MouseDown[0]);
    Send(WM_LBUTTONUP, 0, 0);
}

// Whether ImGui wants the mouse is worked out in its NewFrame from the position known by then, so
// the handler's answer lags a move by one frame. That is why a frame stands between each move and
// the check that depends on it.
TEST_F(ImGuiPlatformWin32Test, MouseMessagesAreClaimedOnlyOverAGuiWindow)
{
    Frame(Panel);
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100)), 0) << "ImGui has not seen the mouse there yet";
    Frame(Panel);
    EXPECT_NE(Send(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100)), 0) << "over the panel";
    Frame(Panel);
    EXPECT_NE(Send(WM_LBUTTONUP, 0, MAKELPARAM(100, 100)), 0);
    // ImGui keeps wanting the mouse while a button pressed on one of its windows is down, so it
    // must see the release before the pointer leaves the panel.
    Frame(Panel);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(400, 300));
    Frame(Panel);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 300)), 0)
        << "outside the panel the scene gets the click";
    EXPECT_EQ(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(400, 300)), 0);
}

TEST_F(ImGuiPlatformWin32Test, KeysAndCharactersAreClaimedWhileATextFieldHasTheKeyboardButEscapeNever)
{
    EXPECT_EQ(Send(WM_CHAR, 'a'), 0) << "no widget wants the keyboard";
    // Static, so that the lambda below can use it without a capture; for the same reason it is
    // emptied by hand in case the test runs more than once in a process.
    static char text[32];
    text[0] = '\0';
    const auto field = []()
    {
        ImGui::Begin("Field");
        ImGui::SetKeyboardFocusHere();
        ImGui::InputText("Name", text, sizeof(text));
        ImGui::End();
    };
    // Focus moves to the field in the frame after the request; ImGui reports it at the start of the next.
    Frame(field);
    Frame(field);
    Frame(field);
    ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
    EXPECT_NE(Send(WM_CHAR, 'b'), 0);
    Frame(field);
    EXPECT_EQ(std::string(text), "b") << "the character reached the field";
    EXPECT_NE(Send(WM_KEYDOWN, VK_LEFT), 0);
    EXPECT_NE(Send(WM_KEYUP, VK_LEFT), 0);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 0) << "escape ends the program whatever has the focus";
    // 0x1B is the character that the Escape key produces; it has to pass through just like the key
    // message.
    EXPECT_EQ(Send(WM_CHAR, 0x1B), 0);
}

TEST_F(ImGuiPlatformWin32Test, TheCursorFollowsWhatImGuiAsksFor)
{
    const struct
    {
        ImGuiMouseCursor cursor;
        LPCWSTR name;
    } shapes[] = {{ImGuiMouseCursor_TextInput, IDC_IBEAM},     {ImGuiMouseCursor_ResizeAll, IDC_SIZEALL},
                  {ImGuiMouseCursor_ResizeNS, IDC_SIZENS},     {ImGuiMouseCursor_ResizeEW, IDC_SIZEWE},
                  {ImGuiMouseCursor_ResizeNESW, IDC_SIZENESW}, {ImGuiMouseCursor_ResizeNWSE, IDC_SIZENWSE},
                  {ImGuiMouseCursor_Hand, IDC_HAND},           {ImGuiMouseCursor_NotAllowed, IDC_NO},
                  {ImGuiMouseCursor_Arrow, IDC_ARROW}};
    for (const auto& shape : shapes)
    {
        Frame([&shape]() { ImGui::SetMouseCursor(shape.cursor); });
        // The backend reads the shape requested in the previous frame. It must do so before
        // ImGui::NewFrame, which resets the request to the arrow.
        backend.NewFrame();
        ImGui::NewFrame();
        frameOpen = true;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, shape.name)) << "cursor " << shape.cursor;
        // Two null cursors would compare equal above, so a failed load has to be ruled out
        // separately.
        EXPECT_NE(GetCursor(), nullptr);
        ImGui::EndFrame();
        frameOpen = false;
    }
    ImGui::GetIO().MouseDrawCursor = true;
    Frame();
    backend.NewFrame();
    EXPECT_EQ(GetCursor(), nullptr) << "ImGui draws its own cursor: the system one is hidden";
    ImGui::GetIO().MouseDrawCursor = false;
}

TEST_F(ImGuiPlatformWin32Test, ShutdownUnbindsTheContextAndLaterMessagesAreIgnored)
{
    backend.Shutdown();
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.BackendPlatformUserData, nullptr);
    EXPECT_EQ(io.BackendPlatformName, nullptr);
    EXPECT_FALSE(backend.IsInitialized());
    // The context is still alive here, so a handler that had kept its binding could change it; the
    // message must go unclaimed, leave the button up and take no capture.
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5)), 0);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(ImGuiPlatformWin32Test, TheDpiScaleIsTheWindowsDpiOver96)
{
    // The offscreen driver knows no DPI: the window counts as 96 DPI.
    EXPECT_FLOAT_EQ(backend.GetDpiScale(), static_cast<float>(GetDpiForWindow(window.Handle())) / 96.0f);
    // The comparison above holds for whatever DPI both sides agree on; this pins the value, 96 /
    // 96 = 1.
    EXPECT_FLOAT_EQ(backend.GetDpiScale(), 1.0f);
}
} // namespace
