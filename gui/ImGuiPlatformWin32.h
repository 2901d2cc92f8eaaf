#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

// Dear ImGui's platform side over platform/win32, in the role of ImGui's own Win32 backend (which does not
// build here): it feeds the current ImGui context with the window's size, the frame time, mouse, keyboard and
// character input, and shows the cursor ImGui asks for. One instance serves one context; every call works on
// the context that is current.
class ImGuiPlatformWin32
{
public:
    ImGuiPlatformWin32() = default;
    ~ImGuiPlatformWin32();
    ImGuiPlatformWin32(const ImGuiPlatformWin32&) = delete;
    ImGuiPlatformWin32& operator=(const ImGuiPlatformWin32&) = delete;

    // Binds the current context to the window. False, with the context untouched, when the high-resolution
    // performance counter is unavailable.
    bool Init(HWND window);
    // Unbinds the context (the cursor goes back to the arrow). Nothing when not initialised.
    void Shutdown();
    // Display size from the client rectangle, delta time from the performance counter, modifier keys and the
    // cursor shape; call before ImGui::NewFrame.
    void NewFrame();
    // Passes a window message to ImGui. A button or key pressed and released before ImGui saw a frame is kept
    // down for one frame, so a quick click or key press is not lost when frames are slow. Nonzero when ImGui
    // wants it for itself: mouse input while the mouse is over or held by a GUI window, keys and characters
    // while a GUI widget has the keyboard. Escape is never taken, so it ends the program whatever has the
    // focus.
    LRESULT WndProcHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The window's DPI over 96 (1 for 96 DPI or an unknown window).
    float GetDpiScale() const;
    bool IsInitialized() const { return window != 0; }

private:
    void UpdateMouseCursor();
    void ApplyDeferredReleases();
    void Release(bool& down, bool& pressedUnseen, bool& releaseDeferred);

    static constexpr int kButtons = 5;
    static constexpr int kKeys = 256;

    HWND window = 0;
    int64_t ticksPerSecond = 0;
    int64_t time = 0;
    int mouseButtonsDown = 0;
    // Pressed since the last frame began; released before ImGui saw them; to release at the next frame.
    bool buttonPressedUnseen[kButtons] = {};
    bool buttonReleaseDeferred[kButtons] = {};
    bool keyPressedUnseen[kKeys] = {};
    bool keyReleaseDeferred[kKeys] = {};
    // The ImGui cursor shown last; until the first frame, none of them.
    int lastCursor = -2;
};
