#pragma once

union SDL_Event;

// Turns SDL's events into window messages posted to the message queue, with Win32's parameters:
// key messages with virtual-key codes (scan code field: SDL's scan code), mouse messages with
// client coordinates and MK_ flags, the wheel in WHEEL_DELTA units at screen coordinates, size,
// move, focus and close messages. Keyboard and button state is updated as each event is taken,
// so GetAsyncKeyState answers for the input being handled.
class SdlEventTranslator
{
public:
    // Takes one event from SDL's queue and posts its messages (some events give none). False when
    // SDL's queue is empty.
    static bool TranslateNext();
    static void Translate(const SDL_Event& event);
    // Virtual-key code of an SDL scan code on the US layout; 0 for keys Win32 has no code for.
    static int VirtualKeyFromScancode(int scancode);
};
