#pragma once

// SDL's video subsystem, started on first use by whatever needs a display (windows, screen
// metrics, display modes) and kept until the process ends.
class SdlVideo
{
public:
    // True when the video subsystem runs; the first call starts it.
    static bool Ensure();
    // True when video runs on a driver without a screen (offscreen, dummy): nobody could see or
    // answer a dialog there.
    static bool IsHeadless();
    // Asks for the driver without a screen before video starts: windows are made and draw, and nobody sees
    // them. No effect once video runs.
    static void UseHeadlessDriver();
};
