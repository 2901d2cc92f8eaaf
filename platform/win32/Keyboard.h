#pragma once

#include "platform/win32/WinTypes.h"

DECLARE_HANDLE(HKL);

// Virtual-key codes with Win32's values. Letters and digits are their upper-case ASCII codes.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// The state of every key and mouse button as the latest input taken from SDL left it. The high bit
// of a byte (0x80) means down, the low bit (0x01) that a toggle key (caps lock, num lock) is on.
int16_t GetAsyncKeyState(int virtualKey);
int16_t GetKeyState(int virtualKey);
BOOL GetKeyboardState(BYTE* keyState);
// The one layout this platform knows: US English.
HKL GetKeyboardLayout(DWORD threadId);
// The characters the key gives on the US layout with the given key state: letters (shift and caps
// lock), digits and punctuation with their shifted forms, space, return, tab, backspace, escape and
// the number pad; control with a letter gives its control character. Returns the number of UTF-16
// units written, 0 when the key gives none.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize,
                UINT flags, HKL layout);

// How input from SDL reaches the key state: the message queue calls these as it turns SDL events
// into messages.
class KeyboardState
{
public:
    static KeyboardState& Get();

    void SetKey(int virtualKey, bool down);
    bool IsDown(int virtualKey) const { return (keys[virtualKey & 0xFF] & 0x80) != 0; }
    const BYTE* Keys() const { return keys; }
    void Clear();

private:
    BYTE keys[256] = {};
};
