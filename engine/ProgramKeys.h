#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>

class BaseEngineLogic;
class FrameCapture;

// The program's own keys, acted on once the views have left a key alone (the debug GUI keeps the keys it is
// typed into): P pauses and resumes the world, N moves a paused world on by one step, F12 writes the next
// presented frame as a PNG file into the pictures folder. P and F12 act once per press, N on every repeat
// of a held key.
namespace ProgramKeys
{
inline constexpr uint8_t kPauseKey = 'P';
inline constexpr uint8_t kStepKey = 'N';
inline constexpr uint8_t kScreenshotKey = 0x7B; // VK_F12
// Beside the executable: the run folder is the current directory.
inline constexpr const char* kPicturesFolder = "pictures";

// True when the message was one of the keys above. capture may be null (no screenshots then).
bool Handle(UINT message, WPARAM key, LPARAM lParam, BaseEngineLogic& logic, FrameCapture* capture);

// <folder>/skyvale_<YYYY-MM-DD>_<HH-MM-SS>.png for the given local time; a name taken already (taken says
// which) gets _2, _3, ... before the extension.
std::filesystem::path ScreenshotFile(const std::filesystem::path& folder, const std::tm& localTime,
                                     const std::function<bool(const std::filesystem::path&)>& taken);
} // namespace ProgramKeys
