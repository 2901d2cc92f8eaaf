/*
 * Turns SDL events into Win32 messages. TranslateNext takes one event from SDL's queue and
 * Translate hands it to the routine for its kind, which finds the window, updates shared state and
 * posts to the message queue. Keys and buttons go into KeyboardState before their message is
 * built, because the message's flags are read back from there. Window events also change the
 * window's record, whose paint mark later makes the queue produce WM_PAINT.
 */
#include "platform/win32/SdlEventTranslator.h"

#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

#include <cmath>

namespace
{
// Ties a physical key to its virtual key; the extended flag becomes bit 24 of the key message and
// tells apart keys that share a code, such as the two Enter keys.
struct KeyMapping
{
    SDL_Scancode scancode;
    int virtualKey;
    bool extended;
};

// Holds the keys that do not follow from a run of consecutive codes; VirtualKeyFromScancode
// computes letters, digits, F1 to F12 and the number pad digits itself.
constexpr KeyMapping kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, false},
    {SDL_SCANCODE_LALT, VK_LMENU, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, true},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false},
    {SDL_SCANCODE_RALT, VK_RMENU, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
};

const KeyMapping* FindKey(int scancode)
{
    for (const KeyMapping& mapping : kKeys)
    {
        if (mapping.scancode == scancode)
            return &mapping;
    }
    return nullptr;
}

// Keys outside the table, such as letters and number pad digits, count as not extended.
bool IsExtended(int scancode)
{
    const KeyMapping* mapping = FindKey(scancode);
    return mapping && mapping->extended;
}

// Key messages carry the generic modifier codes, as Win32's do; the state keeps both sides.
int MessageKey(int virtualKey)
{
    switch (virtualKey)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return virtualKey;
    }
}

// An event whose SDL window is not in the table goes to the window with the focus, if there is
// one.
WindowRecord* TargetWindow(Uint32 windowId)
{
    if (WindowRecord* record = WindowTable::Get().FindBySdlId(windowId))
        return record;
    return WindowTable::Get().Find(GetFocus());
}

// Hidden windows take no input, as in Win32.
WindowRecord* InputWindow(Uint32 windowId)
{
    WindowRecord* record = TargetWindow(windowId);
    return record && record->visible ? record : nullptr;
}

// Reads the state as it is now, so a button must be recorded first: its down message then includes
// its own flag and its up message does not.
WPARAM MouseFlags()
{
    const KeyboardState& keys = KeyboardState::Get();
    WPARAM flags = 0;
    if (keys.IsDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (keys.IsDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (keys.IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (keys.IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    if (keys.IsDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    return flags;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageW(window, message, wParam, lParam);
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    const int virtualKey = SdlEventTranslator::VirtualKeyFromScancode(key.keysym.scancode);
    if (virtualKey == 0)
        return;
    const bool down = key.type == SDL_KEYDOWN;
    KeyboardState& keys = KeyboardState::Get();
    // Recorded before the window is looked up, so that a key released while no visible window
    // takes input does not stay down.
    keys.SetKey(virtualKey, down);
    WindowRecord* window = InputWindow(key.windowID);
    if (!window)
        return;

    // Win32 sends system keys while alt is held without control, and for F10.
    const bool alt = keys.IsDown(VK_MENU) || virtualKey == VK_LMENU || virtualKey == VK_RMENU;
    const bool system = (alt && !keys.IsDown(VK_CONTROL)) || virtualKey == VK_F10;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;

    // The low word is the repeat count, fixed at 1 even for a held key, which sends one message
    // per repeat.
    uint32_t lParam = 1;
    // Bits 16 to 23 hold the low byte of SDL's scancode, not the code a PC keyboard would send.
    lParam |= (static_cast<uint32_t>(key.keysym.scancode) & 0xFF) << 16;
    if (IsExtended(key.keysym.scancode))
        lParam |= 1u << 24;
    if (alt)
        lParam |= 1u << 29;
    // Bit 30 says the key was down before this message and bit 31 that it is being released.
    // Releasing A, SDL scancode 4, without alt gives 0xC0040001.
    if (!down || key.repeat)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    Post(window->handle, message, static_cast<WPARAM>(MessageKey(virtualKey)), static_cast<LPARAM>(lParam));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion)
{
    if (WindowRecord* window = InputWindow(motion.windowID))
        Post(window->handle, WM_MOUSEMOVE, MouseFlags(), MAKELPARAM(motion.x, motion.y));
}

void TranslateButton(const SDL_MouseButtonEvent& button)
{
    int virtualKey = 0;
    UINT downMessage = 0;
    UINT upMessage = 0;
    switch (button.button)
    {
    case SDL_BUTTON_LEFT:
        virtualKey = VK_LBUTTON;
        downMessage = WM_LBUTTONDOWN;
        upMessage = WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        virtualKey = VK_RBUTTON;
        downMessage = WM_RBUTTONDOWN;
        upMessage = WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        virtualKey = VK_MBUTTON;
        downMessage = WM_MBUTTONDOWN;
        upMessage = WM_MBUTTONUP;
        break;
    default:
        // Other buttons, such as the side ones, change no state and post nothing.
        return;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // Comes before MouseFlags, and applies even when no window takes the click.
    KeyboardState::Get().SetKey(virtualKey, down);
    if (WindowRecord* window = InputWindow(button.windowID))
        Post(window->handle, down ? downMessage : upMessage, MouseFlags(), MAKELPARAM(button.x, button.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel)
{
    WindowRecord* window = InputWindow(wheel.windowID);
    if (!window)
        return;
    // The precise value carries fractions of a notch from smooth wheels and touchpads; the whole
    // count stands in when it is zero.
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : static_cast<float>(wheel.y);
    // Flipped means that SDL reports the opposite sign, so this restores the usual direction.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    // Half a notch gives 60. Movement that rounds to 0 posts no message.
    const long delta = std::lround(notches * WHEEL_DELTA);
    if (delta == 0)
        return;
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, so the
    // client position is converted.
    POINT screen{wheel.mouseX, wheel.mouseY};
    ClientToScreen(window->handle, &screen);
    // The signed delta goes into the high word: one notch back, -120, is stored as 0xFF88 and
    // GET_WHEEL_DELTA_WPARAM reads it back as -120.
    const WPARAM wParam = MAKEWPARAM(static_cast<int>(MouseFlags()), static_cast<int>(delta));
    Post(window->handle, WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y));
}

// Remembers the state so that a later plain size change can repeat it, and marks the window for
// painting at its new size.
void PostSize(WindowRecord& window, WPARAM state, int width, int height)
{
    window.sizeState = state;
    window.needsPaint = true;
    Post(window.handle, WM_SIZE, state, MAKELPARAM(width, height));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    // There is no fallback to the focused window here: an event for an unknown window must not
    // close or resize another one.
    WindowRecord* window = WindowTable::Get().FindBySdlId(event.windowID);
    if (!window)
        return;
    int width = 0;
    int height = 0;
    // The maximised and restored events bring no size of their own, so it is asked for here.
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    switch (event.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        Post(window->handle, WM_CLOSE, 0, 0);
        break;
    // SDL sends this for size changes made by the program as well as by the user.
    // SDL_WINDOWEVENT_RESIZED is left out, as it would repeat the user's changes.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        PostSize(*window, window->sizeState, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Win32 reports a minimised window's client area as empty.
        PostSize(*window, SIZE_MINIMIZED, 0, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        PostSize(*window, SIZE_MAXIMIZED, width, height);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        PostSize(*window, SIZE_RESTORED, width, height);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Nothing is posted: the queue generates WM_PAINT from this mark once no other message
        // matches, so several exposures merge into one paint.
        window->needsPaint = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        Post(window->handle, WM_MOVE, 0, MAKELPARAM(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetFocus(window->handle);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The focus may already have moved to another window of the program, which must not lose
        // it to this late event.
        if (GetFocus() == window->handle)
            SetFocus(0);
        break;
    default:
        break;
    }
}
} // namespace

// Returns 0 for a key without a mapping, which TranslateKey drops. Number pad digits get their
// number pad codes whatever num lock says; ToUnicodeEx applies num lock later.
int SdlEventTranslator::VirtualKeyFromScancode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    // SDL orders the digits 1 to 9 and then 0, so 0 needs its own test; the number pad below is
    // laid out the same way. The scancode of 3 gives '1' + 2, which is '3'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    const KeyMapping* mapping = FindKey(scancode);
    return mapping ? mapping->virtualKey : 0;
}

void SdlEventTranslator::Translate(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    default:
        // Text input is ignored: TranslateMessage makes the character messages from the keys.
        break;
    }
}

// Does not gather input itself: the caller pumps or waits first. True means that an event was
// taken, not that a message was posted.
bool SdlEventTranslator::TranslateNext()
{
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
        return false;
    Translate(event);
    return true;
}
