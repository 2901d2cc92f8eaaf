/*
 * Translates window messages and polled Win32 state into the ImGuiIO of the current context.
 * WndProcHandler writes input into the io as messages arrive; NewFrame adds what has to be polled,
 * settles held-back releases and sets the cursor. The two meet in the pressed-unseen and
 * release-deferred flags, which keep a press visible until ImGui has run a frame with it. Init has
 * to succeed first, because it supplies the window and the tick rate that NewFrame divides by;
 * Shutdown undoes it, and the destructor calls Shutdown.
 */
#include "gui/ImGuiPlatformWin32.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/PerformanceCounter.h"
#include "platform/win32/Window.h"

#include <imgui.h>

#include <cfloat>

namespace
{
// Win32 reports wheel travel as 120 per notch and ImGui counts notches, so a message of -60
// scrolls by -0.5.
constexpr float kWheelDelta = 120.0f;
// The delta time of a frame that follows the previous one within the same counter tick: ImGui needs it
// positive.
constexpr float kSmallestDeltaTime = 1.0f / 100000.0f;

// The indices follow ImGui's MouseDown order: left, right, middle. WndProcHandler passes only the
// six messages listed here, so -1 does not end up as an array index or a shift count.
int ButtonOf(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return 2;
    default:
        return -1;
    }
}

// The high bit means held; the low bit is the toggle state, as for Caps Lock, so a test of the
// whole value against zero would report released keys as down.
bool IsKeyDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// Shapes without a case of their own get the arrow. UpdateMouseCursor deals with
// ImGuiMouseCursor_None before calling, since that one means no cursor at all.
LPCWSTR CursorName(ImGuiMouseCursor cursor)
{
    switch (cursor)
    {
    case ImGuiMouseCursor_TextInput:
        return IDC_IBEAM;
    case ImGuiMouseCursor_ResizeAll:
        return IDC_SIZEALL;
    case ImGuiMouseCursor_ResizeNS:
        return IDC_SIZENS;
    case ImGuiMouseCursor_ResizeEW:
        return IDC_SIZEWE;
    case ImGuiMouseCursor_ResizeNESW:
        return IDC_SIZENESW;
    case ImGuiMouseCursor_ResizeNWSE:
        return IDC_SIZENWSE;
    case ImGuiMouseCursor_Hand:
        return IDC_HAND;
    case ImGuiMouseCursor_NotAllowed:
        return IDC_NO;
    default:
        return IDC_ARROW;
    }
}
} // namespace

ImGuiPlatformWin32::~ImGuiPlatformWin32()
{
    Shutdown();
}

bool ImGuiPlatformWin32::Init(HWND hWnd)
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    // Checked before any member is assigned, so a failed Init does not leave the object looking
    // initialised. The frequency must be positive because it becomes a divisor.
    if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&counter) ||
        frequency.QuadPart <= 0)
        return false;
    window = hWnd;
    ticksPerSecond = frequency.QuadPart;
    time = counter.QuadPart;
    mouseButtonsDown = 0;
    // COUNT is not a shape ImGui asks for, so the first UpdateMouseCursor finds a difference and
    // sets the cursor whatever the window showed before.
    lastCursor = ImGuiMouseCursor_COUNT;

    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformUserData = this;
    io.BackendPlatformName = "skyvale_win32";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    // ImGui reads the keys it needs by their virtual-key codes in KeysDown.
    io.KeyMap[ImGuiKey_Tab] = VK_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = VK_UP;
    io.KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = VK_PRIOR;
    io.KeyMap[ImGuiKey_PageDown] = VK_NEXT;
    io.KeyMap[ImGuiKey_Home] = VK_HOME;
    io.KeyMap[ImGuiKey_End] = VK_END;
    io.KeyMap[ImGuiKey_Insert] = VK_INSERT;
    io.KeyMap[ImGuiKey_Delete] = VK_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = VK_BACK;
    io.KeyMap[ImGuiKey_Space] = VK_SPACE;
    io.KeyMap[ImGuiKey_Enter] = VK_RETURN;
    io.KeyMap[ImGuiKey_Escape] = VK_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = VK_RETURN;
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
    return true;
}

void ImGuiPlatformWin32::Shutdown()
{
    // The window handle doubles as the initialised flag, which makes a second Shutdown, such as
    // the destructor's after an explicit one, do nothing.
    if (!window)
        return;
    // The ImGui context may already be destroyed, and GetIO needs one. The io is cleared only if
    // it still names this object, so another backend's registration survives.
    if (ImGui::GetCurrentContext())
    {
        ImGuiIO& io = ImGui::GetIO();
        if (io.BackendPlatformUserData == this)
        {
            io.BackendPlatformUserData = nullptr;
            io.BackendPlatformName = nullptr;
            io.BackendFlags &= ~ImGuiBackendFlags_HasMouseCursors;
        }
    }
    // Capture is given back only if a button is still held and this window has it; otherwise it
    // belongs to someone else.
    if (mouseButtonsDown != 0 && GetCapture() == window)
        ReleaseCapture();
    if (lastCursor != ImGuiMouseCursor_Arrow && lastCursor != ImGuiMouseCursor_COUNT)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    window = 0;
}

float ImGuiPlatformWin32::GetDpiScale() const
{
    // A DPI of 0 stands for an unknown one and gives scale 1; a window at 144 DPI gives 144 / 96 =
    // 1.5.
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi == 0 ? 1.0f : static_cast<float>(dpi) / static_cast<float>(USER_DEFAULT_SCREEN_DPI);
}

void ImGuiPlatformWin32::NewFrame()
{
    ImGuiIO& io = ImGui::GetIO();
    RECT client{};
    // If the size cannot be read, DisplaySize keeps the value of the previous frame.
    if (window && GetClientRect(window, &client))
        io.DisplaySize = ImVec2(static_cast<float>(client.right - client.left),
                                static_cast<float>(client.bottom - client.top));

    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // The ticks are subtracted as 64-bit integers before the conversion: a float has 24 bits of
    // precision, so converting two large counter values first would lose the small difference.
    // With 10,000,000 ticks per second, 160,000 ticks give 0.016 s.
    const float delta = static_cast<float>(counter.QuadPart - time) / static_cast<float>(ticksPerSecond);
    io.DeltaTime = delta > 0.0f ? delta : kSmallestDeltaTime;
    time = counter.QuadPart;

    // Has to come before ImGui::NewFrame reads the button and key arrays, and once per frame,
    // since each call counts as one frame seen.
    ApplyDeferredReleases();

    io.KeyCtrl = IsKeyDown(VK_CONTROL);
    io.KeyShift = IsKeyDown(VK_SHIFT);
    io.KeyAlt = IsKeyDown(VK_MENU);
    io.KeySuper = IsKeyDown(VK_LWIN) || IsKeyDown(VK_RWIN);

    UpdateMouseCursor();
}

// Called for a button or key that went up. If no frame has begun since the press, the down state
// stays and the release is only noted for ApplyDeferredReleases.
void ImGuiPlatformWin32::Release(bool& down, bool& pressedUnseen, bool& releaseDeferred)
{
    if (pressedUnseen)
        releaseDeferred = true;
    else
        down = false;
}

void ImGuiPlatformWin32::ApplyDeferredReleases()
{
    // The frame that starts now is the one that saw the presses; releases kept back from it come at the next.
    ImGuiIO& io = ImGui::GetIO();
    for (int button = 0; button < kButtons; ++button)
    {
        // Press and release before frame 1: both flags are set, so frame 1 keeps the button down
        // and only clears the unseen flag. At frame 2 the deferred flag stands alone and the
        // button goes up.
        if (buttonReleaseDeferred[button] && !buttonPressedUnseen[button])
        {
            io.MouseDown[button] = false;
            buttonReleaseDeferred[button] = false;
        }
        buttonPressedUnseen[button] = false;
    }
    for (int key = 0; key < kKeys; ++key)
    {
        if (keyReleaseDeferred[key] && !keyPressedUnseen[key])
        {
            io.KeysDown[key] = false;
            keyReleaseDeferred[key] = false;
        }
        keyPressedUnseen[key] = false;
    }
}

void ImGuiPlatformWin32::UpdateMouseCursor()
{
    ImGuiIO& io = ImGui::GetIO();
    if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange)
        return;
    // When ImGui draws its own cursor the system one must be hidden, or two would show; None gives
    // the null cursor below.
    const ImGuiMouseCursor cursor = io.MouseDrawCursor ? ImGuiMouseCursor_None : ImGui::GetMouseCursor();
    if (cursor == lastCursor)
        return;
    lastCursor = cursor;
    // ImGui draws the cursor itself or wants none: the system one is hidden.
    SetCursor(cursor == ImGuiMouseCursor_None ? nullptr : LoadCursorW(nullptr, CursorName(cursor)));
}

LRESULT ImGuiPlatformWin32::WndProcHandler(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can arrive before Init, after Shutdown or without a context; 0 leaves them to the
    // caller.
    if (!window || !ImGui::GetCurrentContext())
        return 0;
    ImGuiIO& io = ImGui::GetIO();
    switch (message)
    {
    case WM_MOUSEMOVE:
        io.MousePos =
            ImVec2(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
        // WantCaptureMouse was worked out in ImGui's last NewFrame, so the answer reflects the
        // mouse position of that frame, not the one just stored.
        return io.WantCaptureMouse ? 1 : 0;
    case WM_MOUSELEAVE:
        // ImGui's own marker for no mouse position, so that nothing stays hovered once the mouse
        // has left.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    {
        const int button = ButtonOf(message);
        // A press also tells where the mouse is, for a click without a move before it.
        io.MousePos =
            ImVec2(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
        // Capture starts with the first button held and lasts until the last one is up, so a drag
        // that leaves the window still delivers its moves and its release. A capture held
        // elsewhere is not taken.
        if (mouseButtonsDown == 0 && GetCapture() == 0)
            SetCapture(hWnd);
        mouseButtonsDown |= 1 << button;
        io.MouseDown[button] = true;
        buttonPressedUnseen[button] = true;
        // A new press cancels a release still waiting from the previous click; otherwise the next
        // frame would end this press.
        buttonReleaseDeferred[button] = false;
        return io.WantCaptureMouse ? 1 : 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        const int button = ButtonOf(message);
        // The capture mask follows the physical buttons at once, even when Release keeps the
        // button down for ImGui a frame longer.
        mouseButtonsDown &= ~(1 << button);
        if (mouseButtonsDown == 0 && GetCapture() == hWnd)
            ReleaseCapture();
        Release(io.MouseDown[button], buttonPressedUnseen[button], buttonReleaseDeferred[button]);
        return io.WantCaptureMouse ? 1 : 0;
    }
    case WM_MOUSEWHEEL:
        io.MouseWheel += static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / kWheelDelta;
        return io.WantCaptureMouse ? 1 : 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    {
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Codes from 256 up would index past the key arrays and are left out.
        if (wParam < kKeys && down)
        {
            io.KeysDown[wParam] = true;
            // Auto-repeat sends further key-down messages, so a key let go right after a repeat is
            // also held until the next frame has passed.
            keyPressedUnseen[wParam] = true;
            keyReleaseDeferred[wParam] = false;
        }
        else if (wParam < kKeys)
        {
            Release(io.KeysDown[wParam], keyPressedUnseen[wParam], keyReleaseDeferred[wParam]);
        }
        // Escape is still recorded in KeysDown above; only the return value leaves it to the
        // program. The WM_CHAR case does the same for its character code 0x1B.
        return io.WantCaptureKeyboard && wParam != static_cast<WPARAM>(VK_ESCAPE) ? 1 : 0;
    }
    case WM_CHAR:
        // The value is one UTF-16 unit. A character beyond 0xFFFF arrives as two messages, whose
        // surrogate halves ImGui joins.
        if (wParam > 0 && wParam < 0x10000)
            io.AddInputCharacterUTF16(static_cast<ImWchar16>(wParam));
        return io.WantCaptureKeyboard && wParam != 0x1B ? 1 : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        io.AddFocusEvent(message == WM_SETFOCUS);
        return 0;
    default:
        return 0;
    }
}
