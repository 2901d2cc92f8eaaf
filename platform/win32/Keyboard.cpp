/*
 * Keeps one 256-byte key table for the process and answers the Win32 keyboard calls from it.
 * SetKey writes the table; the key state functions read it live, while GetKeyboardState hands out
 * a copy and ToUnicodeEx works on whatever table its caller passes. Characters depend on the
 * generic shift and control entries and on the toggle bits, which SetKey keeps up to date. The
 * table has no lock, so its readers and its writer must share a thread.
 */
#include "platform/win32/Keyboard.h"

#include <cstring>

namespace
{
// Its address serves as the layout handle, which ToUnicodeEx compares against.
HKL__ g_usEnglish{};

bool IsToggleKey(int virtualKey)
{
    return virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL;
}

// The generic key of a left/right pair, or 0.
int GenericKey(int virtualKey)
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
        return 0;
    }
}

struct Punctuation
{
    int virtualKey;
    wchar_t plain;
    wchar_t shifted;
};

constexpr Punctuation kPunctuation[] = {
    {VK_OEM_1, L';', L':'},     {VK_OEM_PLUS, L'=', L'+'},   {VK_OEM_COMMA, L',', L'<'},
    {VK_OEM_MINUS, L'-', L'_'}, {VK_OEM_PERIOD, L'.', L'>'}, {VK_OEM_2, L'/', L'?'},
    {VK_OEM_3, L'`', L'~'},     {VK_OEM_4, L'[', L'{'},      {VK_OEM_5, L'\\', L'|'},
    {VK_OEM_6, L']', L'}'},     {VK_OEM_7, L'\'', L'"'},     {VK_SPACE, L' ', L' '},
};

// Indexed by the digit itself: shift with '2' takes entry 2, '@'.
constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";

// Looks at the generic shift and control entries, not the left and right ones, so a caller's table
// must have those filled in. 0 means that the key gives no character.
wchar_t CharacterOf(UINT virtualKey, const BYTE* keyState)
{
    const bool shift = (keyState[VK_SHIFT] & 0x80) != 0;
    const bool control = (keyState[VK_CONTROL] & 0x80) != 0;
    const bool capsLock = (keyState[VK_CAPITAL] & 0x01) != 0;
    const bool numLock = (keyState[VK_NUMLOCK] & 0x01) != 0;

    if (virtualKey >= 'A' && virtualKey <= 'Z')
    {
        // Control codes count from 1 at A, so control with C gives 3, whatever shift and caps lock
        // say.
        if (control)
            return static_cast<wchar_t>(virtualKey - 'A' + 1);
        // Shift and caps lock cancel each other: with both on, the letter is lower case.
        const bool upper = shift != capsLock;
        return static_cast<wchar_t>(upper ? virtualKey : virtualKey - 'A' + 'a');
    }
    if (control)
        return 0;
    if (virtualKey >= '0' && virtualKey <= '9')
        return shift ? kShiftedDigits[virtualKey - '0'] : static_cast<wchar_t>(virtualKey);
    for (const Punctuation& p : kPunctuation)
    {
        if (p.virtualKey == static_cast<int>(virtualKey))
            return shift ? p.shifted : p.plain;
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return numLock ? static_cast<wchar_t>(L'0' + (virtualKey - VK_NUMPAD0)) : 0;
    switch (virtualKey)
    {
    case VK_MULTIPLY:
        return L'*';
    case VK_ADD:
        return L'+';
    case VK_SUBTRACT:
        return L'-';
    case VK_DIVIDE:
        return L'/';
    case VK_DECIMAL:
        return numLock ? L'.' : 0;
    case VK_RETURN:
        return L'\r';
    case VK_TAB:
        return L'\t';
    case VK_BACK:
        return L'\b';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}
} // namespace

KeyboardState& KeyboardState::Get()
{
    static KeyboardState state;
    return state;
}

void KeyboardState::SetKey(int virtualKey, bool down)
{
    BYTE& key = keys[virtualKey & 0xFF];
    const bool wasDown = (key & 0x80) != 0;
    // Key repeat sends further downs without an up; flipping on the first down alone keeps a held
    // caps lock from flickering.
    if (down && !wasDown && IsToggleKey(virtualKey))
        key ^= 0x01;
    key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));

    if (const int generic = GenericKey(virtualKey))
    {
        // The right key's code is the left one's plus 1 for all three pairs, which the next line
        // relies on. The generic key stays down until both sides are up.
        const int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        const bool eitherDown = (keys[left] & 0x80) || (keys[left + 1] & 0x80);
        keys[generic] = static_cast<BYTE>(eitherDown ? 0x80 : 0);
    }
}

void KeyboardState::Clear()
{
    std::memset(keys, 0, sizeof(keys));
}

int16_t GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 0xFF)
        return 0;
    return KeyboardState::Get().IsDown(virtualKey) ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 0xFF)
        return 0;
    const BYTE key = KeyboardState::Get().Keys()[virtualKey];
    int16_t result = (key & 0x80) ? static_cast<int16_t>(0x8000) : 0;
    return static_cast<int16_t>(result | (key & 0x01));
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    // The caller's buffer must have room for all 256 entries.
    std::memcpy(keyState, KeyboardState::Get().Keys(), 256);
    return TRUE;
}

HKL GetKeyboardLayout(DWORD)
{
    return &g_usEnglish;
}

int ToUnicodeEx(UINT virtualKey, UINT, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT, HKL layout)
{
    // A null layout is taken as US English; any other foreign handle gives no characters.
    if (!keyState || !buffer || bufferSize < 1 || virtualKey > 0xFF || (layout && layout != &g_usEnglish))
        return 0;
    const wchar_t c = CharacterOf(virtualKey, keyState);
    if (c == 0)
        return 0;
    buffer[0] = c;
    // The terminator is a courtesy when there is room and is not part of the returned count.
    if (bufferSize > 1)
        buffer[1] = L'\0';
    return 1;
}
