/*
 * Turns key-down messages into actions on the world and on frame capture. Handle picks the action
 * by key code and uses the repeat bit to tell a fresh press from a held key. For a screenshot it
 * builds a time-stamped file name that is free both on disk and among the pictures still waiting,
 * and leaves the writing to FrameCapture.
 */
#include "engine/ProgramKeys.h"

#include "engine/FrameCapture.h"
#include "logic/BaseEngineLogic.h"
#include "platform/win32/MessageQueue.h"

#include <string>

namespace
{
// A bound on the names tried for one second, should every name seem taken.
constexpr int kMostScreenshotsASecond = 10000;

// Bit 30 of a key message's second parameter: the key was already down (an auto-repeat).
bool IsRepeat(LPARAM lParam)
{
    return (static_cast<uint64_t>(lParam) & (1ull << 30)) != 0;
}

void TakeScreenshot(FrameCapture& capture)
{
    std::error_code error;
    // Made absolute with the error_code overload, which reports a failure there instead of
    // throwing.
    const std::filesystem::path folder =
        std::filesystem::absolute(ProgramKeys::kPicturesFolder, error).lexically_normal();
    const std::time_t now = std::time(nullptr);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    capture.RequestPicture(ProgramKeys::ScreenshotFile(folder, localTime,
                                                       [&capture](const std::filesystem::path& file)
                                                       {
                                                           // A picture asked for a moment ago is not on disk
                                                           // yet, so two presses within one second would get
                                                           // the same name if only the disk were checked.
                                                           std::error_code ignored;
                                                           return capture.IsPictureRequested(file) ||
                                                                  std::filesystem::exists(file, ignored);
                                                       }));
}
} // namespace

namespace ProgramKeys
{
bool Handle(UINT message, WPARAM key, LPARAM lParam, BaseEngineLogic& logic, FrameCapture* capture)
{
    if (message != WM_KEYDOWN)
        return false;
    const bool repeat = IsRepeat(lParam);
    switch (key & 0xFF)
    {
    case kPauseKey:
        if (!repeat)
            logic.SetPaused(!logic.IsPaused());
        // The key counts as handled even when a repeat did nothing; the same holds for the
        // screenshot key without a capture.
        return true;
    case kStepKey:
        logic.StepOnce();
        return true;
    case kScreenshotKey:
        if (!repeat && capture)
            TakeScreenshot(*capture);
        return true;
    default:
        return false;
    }
}

std::filesystem::path ScreenshotFile(const std::filesystem::path& folder, const std::tm& localTime,
                                     const std::function<bool(const std::filesystem::path&)>& taken)
{
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &localTime);
    const std::string base = std::string("skyvale_") + stamp;
    std::filesystem::path file = folder / (base + ".png");
    // With the plain name and _2 taken, the loop ends on _3. An empty taken accepts the first name
    // unchecked.
    for (int suffix = 2; taken && taken(file) && suffix < kMostScreenshotsASecond; ++suffix)
        file = folder / (base + "_" + std::to_string(suffix) + ".png");
    return file;
}
} // namespace ProgramKeys
