#pragma once

#include "platform/win32/WinTypes.h"

#include <deque>

// Message numbers with Win32's values, so that code written against the Win32 API reads as it should.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_DPICHANGED = 0x02E0;
constexpr UINT MM_JOY1MOVE = 0x03A0;
constexpr UINT MM_JOY2MOVE = 0x03A1;
constexpr UINT MM_JOY1ZMOVE = 0x03A2;
constexpr UINT MM_JOY2ZMOVE = 0x03A3;
constexpr UINT MM_JOY1BUTTONDOWN = 0x03B5;
constexpr UINT MM_JOY2BUTTONDOWN = 0x03B6;
constexpr UINT MM_JOY1BUTTONUP = 0x03B7;
constexpr UINT MM_JOY2BUTTONUP = 0x03B8;
constexpr UINT WM_USER = 0x0400;

// WM_SIZE's first parameter.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Key and button flags in the first parameter of the mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int WHEEL_DELTA = 120;

// PeekMessage's removal flag.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagMSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

inline WORD LOWORD(uint64_t value)
{
    return static_cast<WORD>(value & 0xFFFF);
}
inline WORD HIWORD(uint64_t value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Coordinates are signed 16-bit values: a window partly off screen gives negative ones.
inline int GET_X_LPARAM(LPARAM value)
{
    return static_cast<int16_t>(LOWORD(static_cast<uint64_t>(value)));
}
inline int GET_Y_LPARAM(LPARAM value)
{
    return static_cast<int16_t>(HIWORD(static_cast<uint64_t>(value)));
}
inline int16_t GET_WHEEL_DELTA_WPARAM(WPARAM value)
{
    return static_cast<int16_t>(HIWORD(value));
}
inline WORD GET_KEYSTATE_WPARAM(WPARAM value)
{
    return LOWORD(value);
}
inline LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(low) & 0xFFFF) |
                                                     ((static_cast<uint32_t>(high) & 0xFFFF) << 16)));
}
inline WPARAM MAKEWPARAM(int low, int high)
{
    return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high)));
}

// The calling thread's queue. Retrieval follows Win32's order: posted and input messages first
// (input is taken from SDL only when nothing posted matches), then the quit message, then a paint
// message generated for a visible window whose contents were not validated.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Blocks, without using the processor, until the thread has a message to take: one queued, the quit
// message or a paint. FALSE at once when no message can ever arrive (no video subsystem and nothing due).
BOOL WaitMessage();
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Posts the character message of a key-down message in front of everything else queued, as
// Win32 does, so that the window procedure can peek at it while handling the key.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Calls the window procedure at once, bypassing the queue.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The queue behind the functions above. There is one per process: every window and message of
// this program lives on the entry thread.
class MessageQueue
{
public:
    static MessageQueue& Get();

    void Post(const MSG& msg);
    void PostFront(const MSG& msg);
    void PostQuit(int exitCode);
    bool Peek(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    // Sleeps in SDL's event wait until something is due; false when nothing can wake it.
    bool Wait();
    // Drops everything queued for a window that no longer exists.
    void RemoveWindowMessages(HWND window);
    // Empties the queue and the quit request; for a fresh start in tests.
    void Clear();

private:
    bool TakeQueued(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    bool AnythingDue() const;

    std::deque<MSG> messages;
    bool quitPosted = false;
    int quitCode = 0;
};
