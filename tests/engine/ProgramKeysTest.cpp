/*
 * Checks how key messages act on a paused or running world and how screenshots are named. Each
 * message goes straight into ProgramKeys::Handle with a real BaseEngineLogic, and its effect is
 * read back from the pause flag, the world delta of the next update or the pictures requested from
 * a FrameCapture. The file naming is tested apart from clock and disk, with a fixed time and a
 * made-up set of taken names.
 */
#include "engine/ProgramKeys.h"

#include "engine/FrameCapture.h"
#include "logic/BaseEngineLogic.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Bit 30 of a WM_KEYDOWN lParam tells that the key was already down, which marks the message as an
// auto-repeat.
constexpr LPARAM kRepeat = LPARAM{1} << 30;
// Has to differ from kStepNanoseconds, or the table below could not tell a single step from a
// normal update.
constexpr int64_t kFrame = 5'000'000;

TEST(ProgramKeys, PPausesAndResumesNStepsAPausedWorldAndOtherKeysAreLeftAlone)
{
    BaseEngineLogic logic;
    // A state that loads nothing, so that updates only tick the world.
    logic.ChangeState(0);
    struct Case
    {
        UINT message;
        WPARAM key;
        LPARAM lParam;
        bool pausedBefore;
        bool handled;
        bool pausedAfter;
        int64_t worldDelta; // of the next update of kFrame
    };
    const Case cases[] = {
        {WM_KEYDOWN, 'P', 0, false, true, true, 0},
        {WM_KEYDOWN, 'P', kRepeat, true, true, true, 0}, // a held P does not switch back
        {WM_KEYDOWN, 'N', 0, true, true, true, BaseEngineLogic::kStepNanoseconds},
        {WM_KEYDOWN, 'N', kRepeat, true, true, true, BaseEngineLogic::kStepNanoseconds}, // a held N steps on
        {WM_KEYDOWN, 'P', 0, true, true, false, kFrame},
        {WM_KEYDOWN, 'N', 0, false, true, false, kFrame}, // running: nothing to step
        {WM_KEYUP, 'P', 0, false, false, false, kFrame},
        {WM_KEYDOWN, 'Q', 0, true, false, true, 0},
        {WM_CHAR, 'p', 0, false, false, false, kFrame},
    };
    int64_t total = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.message) + " " + static_cast<char>(c.key));
        // Sets the starting state anew, so that a row does not depend on the pause state the row
        // before it left.
        logic.SetPaused(c.pausedBefore);
        EXPECT_EQ(ProgramKeys::Handle(c.message, c.key, c.lParam, logic, nullptr), c.handled);
        EXPECT_EQ(logic.IsPaused(), c.pausedAfter);
        total += kFrame;
        logic.OnUpdate({kFrame, total});
        EXPECT_EQ(logic.GetWorldDelta(), c.worldDelta);
    }
}

TEST(ProgramKeys, F12AsksForTheNextFrameUnderADatedNameInThePicturesFolder)
{
    BaseEngineLogic logic;
    FrameCapture capture(FrameCaptureRequest{});
    EXPECT_TRUE(ProgramKeys::Handle(WM_KEYDOWN, ProgramKeys::kScreenshotKey, 0, logic, &capture));
    EXPECT_TRUE(ProgramKeys::Handle(WM_KEYDOWN, ProgramKeys::kScreenshotKey, kRepeat, logic, &capture));
    EXPECT_TRUE(ProgramKeys::Handle(WM_KEYDOWN, ProgramKeys::kScreenshotKey, 0, logic, &capture));
    EXPECT_TRUE(ProgramKeys::Handle(WM_KEYDOWN, ProgramKeys::kScreenshotKey, 0, logic, nullptr))
        << "without a capture the key does nothing more";

    // No frame is drawn in this test; the requests alone are looked at.
    const std::vector<fs::path>& pictures = capture.GetRequestedPictures();
    ASSERT_EQ(pictures.size(), 2u) << "one picture a press; a held key takes none";
    // The suffix is optional because the clock may pass into the next second between the two
    // presses, and then both names go without it.
    const std::regex name(R"(skyvale_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_2)?\.png)");
    for (const fs::path& picture : pictures)
    {
        EXPECT_EQ(picture.parent_path(), (fs::current_path() / "pictures").lexically_normal());
        EXPECT_TRUE(std::regex_match(picture.filename().string(), name)) << picture;
    }
    EXPECT_NE(pictures[0], pictures[1]) << "two presses within a second get two names";
    EXPECT_FALSE(logic.IsPaused());
}

TEST(ProgramKeys, ScreenshotNamesCarryTheLocalTimeAndANumberWhenTheNameIsTaken)
{
    // std::tm counts years from 1900 and months from 0, so month 11 is the 12 in the expected
    // names.
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 18;
    time.tm_hour = 5;
    time.tm_min = 7;
    time.tm_sec = 9;
    const fs::path folder = "/run/pictures";
    const std::string first = "/run/pictures/skyvale_2026-12-18_05-07-09.png";
    const std::string second = "/run/pictures/skyvale_2026-12-18_05-07-09_2.png";
    struct Case
    {
        std::set<std::string> taken;
        std::string expected;
    };
    // The plain name is tried first, then numbers from 2 upwards: with the plain name and _2 taken
    // the result is _3, while a taken _2 alone changes nothing.
    const Case cases[] = {
        {{}, first},
        {{first}, second},
        {{first, second}, "/run/pictures/skyvale_2026-12-18_05-07-09_3.png"},
        {{second}, first},
    };
    for (const Case& c : cases)
    {
        const fs::path file = ProgramKeys::ScreenshotFile(
            folder, time, [&c](const fs::path& path) { return c.taken.contains(path.string()); });
        EXPECT_EQ(file.string(), c.expected);
    }
}
} // namespace
