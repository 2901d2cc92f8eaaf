#pragma once

// The demo's fixed choices. Every folder below engine/ is a library that knows nothing of the demo;
// what it needs of these is installed from here at start-up.
namespace demo
{
// The window's title and its window class name (the class name also titles the SDL window).
inline constexpr const char* kWindowTitle = "Skyvale";
inline constexpr const char* kWindowClassName = "MyTestWindowsClass";

// The world loaded when the logic reaches its main menu state, and the one its loading chain switches to.
inline constexpr const char* kMainMenuWorldFile = "main_menu.xml";
inline constexpr const char* kPlayWorldFile = "World.xml";
// The world --running loads in place of the main menu world: its Physics element sets the logic running.
inline constexpr const char* kRunningWorldFile = "running_world.xml";
// The folder beside the executable that the debug interface's "Save world" writes into, one folder a save.
inline constexpr const char* kSavedWorldsFolder = "saved_worlds";

// Background music, relative to the run folder.
inline constexpr const wchar_t* kMusicFile = L"data/sound/Drovane.mp3";

// The demonstration ends this long after the timer's last reset.
inline constexpr float kTimedCloseSeconds = 34.0f;
} // namespace demo
