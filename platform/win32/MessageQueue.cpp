/*
 * Implements the Win32 message calls on a deque of posted messages, a quit flag and the paint
 * state kept in the window table. Peek looks through the deque, then feeds it from SDL one event
 * at a time, and falls back to quit and paint when nothing there matches. A caller's loop takes a
 * message, passes it to TranslateMessage, which may put a character message at the front, and then
 * to DispatchMessageW, which calls the window's procedure. Wait sleeps until one of these sources
 * has something.
 */
#include "platform/win32/MessageQueue.h"

#include "platform/win32/Keyboard.h"
#include "platform/win32/SdlEventTranslator.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

namespace
{
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    // Two zeros mean no filter, as in Win32; otherwise both ends are included.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

// Win32's window filter: 0 takes every message of the thread, -1 only those without a window.
bool MatchesWindow(HWND messageWindow, HWND filter)
{
    if (filter == 0)
        return true;
    if (filter == -1)
        return messageWindow == 0;
    return messageWindow == filter;
}

// The pointer position stays at zero, and the time is SDL's millisecond tick count.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SDL_GetTicks();
    return msg;
}
} // namespace

MessageQueue& MessageQueue::Get()
{
    static MessageQueue queue;
    return queue;
}

void MessageQueue::Post(const MSG& msg)
{
    messages.push_back(msg);
}

void MessageQueue::PostFront(const MSG& msg)
{
    messages.push_front(msg);
}

// Quit is a flag rather than a queued message, so matching messages already queued are delivered
// before it. A second call before it is taken replaces the exit code.
void MessageQueue::PostQuit(int exitCode)
{
    quitPosted = true;
    quitCode = exitCode;
}

// Takes the oldest match and leaves messages that the filter skips in their order. Without removal
// the message is copied and stays queued. Erasing invalidates the iterator, which is why the
// function returns straight after it.
bool MessageQueue::TakeQueued(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = messages.begin(); it != messages.end(); ++it)
    {
        if (!MatchesWindow(it->hwnd, window) || !InRange(it->message, filterMin, filterMax))
            continue;
        msg = *it;
        if (remove)
            messages.erase(it);
        return true;
    }
    return false;
}

bool MessageQueue::Peek(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    if (TakeQueued(msg, window, filterMin, filterMax, remove))
        return true;

    // Input is taken from SDL one event at a time, so that the key state seen while a message is
    // handled is the one of that message, not of input that arrived after it.
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        // TranslateNext reads SDL's own queue without gathering new input, so the pump has to come
        // first.
        SDL_PumpEvents();
        while (SdlEventTranslator::TranslateNext())
        {
            // An event may post nothing, or something the filter rejects; the loop then goes on to
            // the next event.
            if (TakeQueued(msg, window, filterMin, filterMax, remove))
                return true;
        }
    }

    // The quit message belongs to the thread, not to a window: a window filter never sees it.
    if (quitPosted && (window == 0 || window == -1) && InRange(WM_QUIT, filterMin, filterMax))
    {
        msg = MakeMessage(0, WM_QUIT, static_cast<WPARAM>(quitCode), 0);
        // A peek without removal leaves the request standing for a later call.
        if (remove)
            quitPosted = false;
        return true;
    }

    // A paint message stays due until the window is validated, whatever the removal flag says.
    if (window != -1 && InRange(WM_PAINT, filterMin, filterMax))
    {
        if (WindowRecord* record = WindowTable::Get().FindPaintDue(window))
        {
            msg = MakeMessage(record->handle, WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

bool MessageQueue::AnythingDue() const
{
    return !messages.empty() || quitPosted || WindowTable::Get().FindPaintDue(0) != nullptr;
}

bool MessageQueue::Wait()
{
    for (;;)
    {
        if (AnythingDue())
            return true;
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return false;
        // Without an event argument SDL leaves the event queued for the translator below.
        if (!SDL_WaitEvent(nullptr))
            return false;
        // Events such as an unmapped key post nothing, so after draining them the loop checks
        // again and may go back to sleep.
        while (SdlEventTranslator::TranslateNext())
        {
        }
    }
}

void MessageQueue::RemoveWindowMessages(HWND window)
{
    std::erase_if(messages, [window](const MSG& msg) { return msg.hwnd == window; });
}

void MessageQueue::Clear()
{
    messages.clear();
    quitPosted = false;
    quitCode = 0;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg)
        return FALSE;
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    return MessageQueue::Get().Peek(*msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    return MessageQueue::Get().Wait() ? TRUE : FALSE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Window 0 posts a message to the thread itself; a handle that is not in the table is refused.
    if (window != 0 && !WindowTable::Get().Find(window))
        return FALSE;
    MessageQueue::Get().Post(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    MessageQueue::Get().PostQuit(exitCode);
}

// Key-up messages return TRUE without posting anything, and so does a key-down that gives no
// character. The character comes from the current key state, not from the message, so this should
// run before further input is translated.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    switch (msg->message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
    const UINT scanCode = static_cast<UINT>((msg->lParam >> 16) & 0xFF);
    wchar_t character[2] = {};
    if (ToUnicodeEx(static_cast<UINT>(msg->wParam), scanCode, KeyboardState::Get().Keys(), character, 2, 0,
                    GetKeyboardLayout(0)) > 0)
    {
        // The copy keeps the window, time and key data of the key message: A without shift or caps
        // lock becomes WM_CHAR with 'a'.
        MSG translated = *msg;
        translated.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        translated.wParam = static_cast<WPARAM>(character[0]);
        MessageQueue::Get().PostFront(translated);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    // Messages without a window, WM_QUIT among them, have no procedure to go to.
    if (!msg || msg->hwnd == 0)
        return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowRecord* record = WindowTable::Get().Find(window);
    if (!record || !record->procedure)
        return 0;
    // The procedure may destroy its own window, so the record must not be used after this call.
    return record->procedure(window, message, wParam, lParam);
}
