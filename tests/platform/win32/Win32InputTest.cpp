/*
 * Pushes made-up SDL events and checks the Win32 messages and key states that come out of them.
 * Each fixture test gets a visible window and empty queues; the Push helpers put events into SDL's
 * queue under that window's id, and Next takes out one translated message through PeekMessageW.
 * Key state follows the messages as they are taken, so the order of pushes and reads matters.
 * KeyboardState and MessageQueue are shared by the whole process and are therefore cleared around
 * each fixture test. The last two tests need no window and work on key tables and KeyboardState
 * directly.
 */
#include "OffscreenVideo.h"

#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// Adds nothing to the default handling, so no message is changed by the window's own procedure.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class Win32Input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = QuietProc;
        windowClass.lpszClassName = L"InputTestClass";
        RegisterClassExW(&windowClass);
        // The position (120, 80) is not zero on purpose of the wheel test, which has to tell
        // screen coordinates from client coordinates.
        window = CreateWindowExW(0, L"InputTestClass", L"input", WS_OVERLAPPEDWINDOW, 120, 80, 400, 300, 0,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, 0);
        ShowWindow(window, SW_SHOW);
        // Whatever SDL said about creating and showing the window is not part of the test.
        SDL_PumpEvents();
        // The pump comes first so that events still pending in the driver are in the queue when it
        // is flushed; then messages, key state and the pending paint are cleared as well.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
        ValidateRect(window, nullptr);
    }

    // The window goes before its class, because a class cannot be unregistered while a window uses
    // it. The shared queues and key state are emptied for the next test.
    void TearDown() override
    {
        DestroyWindow(window);
        UnregisterClassW(L"InputTestClass", nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        KeyboardState::Get().Clear();
    }

    // Events name their window by this id, which is how a pushed event finds its HWND.
    Uint32 SdlId() const { return SDL_GetWindowID(GetSdlWindow(window)); }

    // Only the scancode is filled in and the keycode stays 0, so the translation has to work from
    // the scancode. A failed ASSERT leaves only this helper, not the calling test.
    void PushKey(Uint32 type, SDL_Scancode scancode, bool repeat = false) const
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SdlId();
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // The button's pressed state is left at 0; the event type alone tells a press from a release.
    void PushButton(Uint32 type, Uint8 button, int x, int y) const
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SdlId();
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // data1 and data2 carry width and height for a size change and stay 0 for the other kinds. The
    // real window is not altered by the event.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) const
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SdlId();
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Removes and returns the next message for the window. A paint request counts as no message,
    // since it can turn up without any input having been pushed.
    std::optional<MSG> Next() const
    {
        MSG msg{};
        if (!PeekMessageW(&msg, window, 0, 0, PM_REMOVE) || msg.message == WM_PAINT)
            return std::nullopt;
        return msg;
    }

    HWND window = 0;
};

TEST_F(Win32Input, KeysBecomeKeyMessagesWithWin32Parameters)
{
    struct Case
    {
        SDL_Scancode scancode;
        Uint32 type;
        bool repeat;
        UINT message;
        WPARAM key;
        // 0x01 marks an extended key, 0x20 Alt held, 0x40 a key that was down before and 0x80 a
        // release. A plain release is 0x40 + 0x80 = 0xC0, and releasing Alt adds 0x20 for 0xE0.
        uint32_t flagBits; // bits 24..31 of the second parameter
    };
    // Left and right modifiers arrive as the general key, as with VK_SHIFT and VK_MENU. Alt and
    // F10 use the system messages even when pressed alone.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDL_KEYDOWN, false, WM_KEYDOWN, 'A', 0x00},
        {SDL_SCANCODE_A, SDL_KEYDOWN, true, WM_KEYDOWN, 'A', 0x40},
        {SDL_SCANCODE_A, SDL_KEYUP, false, WM_KEYUP, 'A', 0xC0},
        {SDL_SCANCODE_7, SDL_KEYDOWN, false, WM_KEYDOWN, '7', 0x00},
        {SDL_SCANCODE_F5, SDL_KEYDOWN, false, WM_KEYDOWN, VK_F1 + 4, 0x00},
        {SDL_SCANCODE_LEFT, SDL_KEYDOWN, false, WM_KEYDOWN, VK_LEFT, 0x01},
        {SDL_SCANCODE_KP_3, SDL_KEYDOWN, false, WM_KEYDOWN, VK_NUMPAD0 + 3, 0x00},
        {SDL_SCANCODE_RSHIFT, SDL_KEYDOWN, false, WM_KEYDOWN, VK_SHIFT, 0x00},
        {SDL_SCANCODE_ESCAPE, SDL_KEYDOWN, false, WM_KEYDOWN, VK_ESCAPE, 0x00},
        {SDL_SCANCODE_F10, SDL_KEYDOWN, false, WM_SYSKEYDOWN, VK_F10, 0x00},
        {SDL_SCANCODE_LALT, SDL_KEYDOWN, false, WM_SYSKEYDOWN, VK_MENU, 0x20},
        {SDL_SCANCODE_LALT, SDL_KEYUP, false, WM_SYSKEYUP, VK_MENU, 0xE0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        // Every row starts with no key down, so an Alt or Shift from an earlier row cannot colour
        // the result.
        KeyboardState::Get().Clear();
        PushKey(c.type, c.scancode, c.repeat);
        const auto msg = Next();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->hwnd, window);
        EXPECT_EQ(msg->message, c.message);
        EXPECT_EQ(msg->wParam, c.key);
        const auto lParam = static_cast<uint32_t>(msg->lParam);
        EXPECT_EQ(lParam & 0xFFFF, 1u) << "repeat count";
        // Bits 16 to 23 hold SDL's scancode, not the number a PC keyboard would send: A is 4 here.
        EXPECT_EQ((lParam >> 16) & 0xFF, static_cast<uint32_t>(c.scancode));
        EXPECT_EQ(lParam >> 24, c.flagBits);
    }
}

TEST_F(Win32Input, TranslatedKeyPutsItsCharacterNext)
{
    // Shift is never released, so the B that follows gives a capital letter.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    PushKey(SDL_KEYUP, SDL_SCANCODE_B);

    auto msg = Next();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->wParam, static_cast<WPARAM>(VK_SHIFT));
    TranslateMessage(&*msg);
    msg = Next();
    ASSERT_TRUE(msg) << "shift gives no character";
    EXPECT_EQ(msg->message, WM_KEYDOWN);
    EXPECT_EQ(msg->wParam, static_cast<WPARAM>('B'));
    // The release of B is already waiting, yet the character has to come out before it, right
    // after the key-down that made it.
    TranslateMessage(&*msg);

    MSG peeked{};
    // Looks without removing, so the Next call below must return the same WM_CHAR once more.
    ASSERT_TRUE(PeekMessageW(&peeked, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, WM_CHAR);
    EXPECT_EQ(peeked.wParam, static_cast<WPARAM>(L'B'));
    msg = Next();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_CHAR);
    msg = Next();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_KEYUP);
    EXPECT_FALSE(Next());
}

TEST_F(Win32Input, KeyStateIsThatOfTheMessageBeingHandled)
{
    // Press and release arrive together, yet while the key-down is handled the key is down.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    auto msg = Next();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_KEYDOWN);
    // 0x8000 is the bit for a key that is down. It changes as each message is taken, not when the
    // events are pushed.
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    msg = Next();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_KEYUP);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);

    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    ASSERT_TRUE(Next());
    // The right Control key sets both its own state and the general one, but leaves the left one
    // alone.
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_RCONTROL) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LCONTROL) & 0x8000, 0);
}

TEST_F(Win32Input, MouseMessagesCarryClientPositionAndButtonFlags)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SdlId();
    motion.motion.x = 12;
    // A negative position, as when the pointer is above the client area. It survives only if read
    // as a signed 16-bit value, as GET_Y_LPARAM does; unsigned it would be 65533.
    motion.motion.y = -3;
    SDL_PushEvent(&motion);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 50);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 41, 51);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 42, 52);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 43, 53);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 44, 54);

    struct Expected
    {
        UINT message;
        WPARAM flags;
        int x;
        int y;
    };
    // The flags show the buttons after the event: the left press includes itself and the held
    // right button, and the right release leaves only MK_LBUTTON. The middle button was never
    // pressed, so its release changes nothing.
    const Expected expected[] = {
        {WM_MOUSEMOVE, 0, 12, -3},
        {WM_RBUTTONDOWN, MK_RBUTTON, 40, 50},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 41, 51},
        {WM_RBUTTONUP, MK_LBUTTON, 42, 52},
        {WM_MBUTTONUP, MK_LBUTTON, 43, 53},
    };
    for (const Expected& e : expected)
    {
        const auto msg = Next();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->message, e.message);
        EXPECT_EQ(msg->wParam, e.flags);
        EXPECT_EQ(GET_X_LPARAM(msg->lParam), e.x);
        EXPECT_EQ(GET_Y_LPARAM(msg->lParam), e.y);
    }
    EXPECT_FALSE(Next()) << "extra buttons have no message here";
}

TEST_F(Win32Input, WheelCountsNotchesAtScreenPosition)
{
    struct Case
    {
        Sint32 y;
        float preciseY;
        Uint32 direction;
        int delta;
    };
    // One notch is 120. The precise value counts when it is set, so 0.5 gives 60; when it is 0 the
    // whole number is used, so 2 gives 240. A flipped direction reverses the sign.
    const Case cases[] = {
        {1, 1.0f, SDL_MOUSEWHEEL_NORMAL, 120},   {-1, -1.0f, SDL_MOUSEWHEEL_NORMAL, -120},
        {1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, -120}, {2, 0.0f, SDL_MOUSEWHEEL_NORMAL, 240},
        {0, 0.5f, SDL_MOUSEWHEEL_NORMAL, 60},
    };
    for (const Case& c : cases)
    {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = SdlId();
        wheel.wheel.y = c.y;
        wheel.wheel.preciseY = c.preciseY;
        wheel.wheel.direction = c.direction;
        wheel.wheel.mouseX = 30;
        wheel.wheel.mouseY = 20;
        SDL_PushEvent(&wheel);
        const auto msg = Next();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msg->wParam), c.delta);
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so converting
        // back with ScreenToClient has to give the pushed (30, 20).
        POINT point{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        EXPECT_NE(point.x, 30) << "screen, not client coordinates";
        ScreenToClient(window, &point);
        EXPECT_EQ(point.x, 30);
        EXPECT_EQ(point.y, 20);
    }
}

TEST_F(Win32Input, WindowEventsBecomeSizeAndCloseMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 260);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // A size change while minimized is still reported as SIZE_MINIMIZED, but with the size from
    // the event.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 510, 270);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);

    int width = 0;
    int height = 0;
    // The restore and maximize events carry no size, so their messages are expected to have the
    // window's actual one. The pushed size changes did not resize it, which is why this is asked
    // from SDL and not taken from 510×270.
    SDL_GetWindowSize(GetSdlWindow(window), &width, &height);
    struct Expected
    {
        UINT message;
        WPARAM wParam;
        int width;
        int height;
    };
    const Expected expected[] = {
        {WM_SIZE, SIZE_RESTORED, 500, 260},       {WM_SIZE, SIZE_MINIMIZED, 0, 0},
        {WM_SIZE, SIZE_MINIMIZED, 510, 270},      {WM_SIZE, SIZE_RESTORED, width, height},
        {WM_SIZE, SIZE_MAXIMIZED, width, height}, {WM_CLOSE, 0, 0, 0},
    };
    for (const Expected& e : expected)
    {
        const auto msg = Next();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->message, e.message);
        EXPECT_EQ(msg->wParam, e.wParam);
        // WM_SIZE packs the width into the low 16 bits and the height into the next 16.
        EXPECT_EQ(LOWORD(static_cast<uint64_t>(msg->lParam)), e.width);
        EXPECT_EQ(HIWORD(static_cast<uint64_t>(msg->lParam)), e.height);
    }
}

TEST_F(Win32Input, HiddenWindowTakesNoInputButKeyStateFollows)
{
    ShowWindow(window, SW_HIDE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);
    // The call has to find no message, but it also works through the two pushed events, and the
    // key state checked below depends on that.
    EXPECT_FALSE(Next());
    EXPECT_NE(GetAsyncKeyState('Q') & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST(Win32Keyboard, KeyToUnicodeOnTheUsLayout)
{
    // Single bits, so a row can combine them, as in Shift | Caps.
    enum Mods
    {
        None = 0,
        Shift = 1,
        Caps = 2,
        Control = 4,
        NumLock = 8
    };
    struct Case
    {
        UINT key;
        int mods;
        wchar_t expected;
    };
    // An expected 0 means no character. Shift and Caps cancel each other for letters, Control with
    // C gives the control code 3 but with 5 nothing, and the number pad gives digits only with
    // NumLock on.
    const Case cases[] = {
        {'A', None, L'a'},         {'A', Shift, L'A'},      {'A', Caps, L'A'},
        {'A', Shift | Caps, L'a'}, {'C', Control, 0x03},    {'2', None, L'2'},
        {'2', Shift, L'@'},        {'0', Shift, L')'},      {VK_OEM_1, Shift, L':'},
        {VK_OEM_7, None, L'\''},   {VK_OEM_5, Shift, L'|'}, {VK_SPACE, None, L' '},
        {VK_RETURN, None, L'\r'},  {VK_ESCAPE, None, 0x1B}, {VK_NUMPAD0 + 7, NumLock, L'7'},
        {VK_NUMPAD0 + 7, None, 0}, {VK_ADD, None, L'+'},    {VK_SHIFT, Shift, 0},
        {VK_F1, None, 0},          {VK_LEFT, None, 0},      {'5', Control, 0},
    };
    for (const Case& c : cases)
    {
        // In a key state array 0x80 means held and 0x01 means switched on, so Shift and Control
        // use the high bit and the two lock keys the low one.
        BYTE state[256] = {};
        if (c.mods & Shift)
            state[VK_SHIFT] = 0x80;
        if (c.mods & Caps)
            state[VK_CAPITAL] = 0x01;
        if (c.mods & Control)
            state[VK_CONTROL] = 0x80;
        if (c.mods & NumLock)
            state[VK_NUMLOCK] = 0x01;
        wchar_t buffer[4] = {};
        const int count = ToUnicodeEx(c.key, 0, state, buffer, 4, 0, GetKeyboardLayout(0));
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " mods " << c.mods);
        // The return value counts the characters written, and the buffer is compared only when one
        // is expected.
        EXPECT_EQ(count, c.expected ? 1 : 0);
        if (c.expected)
        {
            EXPECT_EQ(buffer[0], c.expected);
        }
    }
}

TEST(Win32Keyboard, ToggleKeysFlipOnEachPress)
{
    KeyboardState& keys = KeyboardState::Get();
    // The state is shared by the whole program, so it is cleared before the first press and again
    // at the end.
    keys.Clear();
    keys.SetKey(VK_CAPITAL, true);
    keys.SetKey(VK_CAPITAL, true); // auto-repeat does not toggle again
    // The low bit is the toggle: on after the first press, unchanged by its repeat and by the
    // release, off after the second press.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    keys.SetKey(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    keys.SetKey(VK_CAPITAL, true);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    keys.SetKey(VK_LSHIFT, true);
    keys.SetKey(VK_RSHIFT, true);
    // The general Shift state joins both sides and ends only when the last one is released.
    keys.SetKey(VK_LSHIFT, false);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0) << "the right shift is still down";
    keys.SetKey(VK_RSHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    // Numbers outside the key table, below or above it, answer 0 as a key that is up.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
    keys.Clear();
}
} // namespace
