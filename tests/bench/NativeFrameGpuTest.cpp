#include "tests/platform/win32/OffscreenVideo.h"

#include "FrameDescription.h"
#include "ImageAgreement.h"
#include "NativeFrame.h"
#include "StackFrame.h"

#include "platform/d3d12vk/LiveObjects.h"
#include "platform/d3d12vk/VulkanInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// Per channel, as lavapipe rounds: both sides run the same shaders on the same records, so only filtering of
// mip levels made two ways and rasterisation rounding may tell them apart.
constexpr int32_t kTolerance = 8;
// At most this share of the pixels may be further apart (edges where a depth tie or a rounding step falls
// the other way).
constexpr double kAllowedShare = 0.005;

// The frame through our stack, once for the suite: its picture and its description. The run folder is
// copied, so the model caches the start-up writes stay out of the build's.
class NativeFrameGpuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SKYVALE_VK_VALIDATION", "1", 1);
        validationErrorsBefore = d3d12vk::VulkanInstance::ValidationErrorCount();
        original = fs::current_path();
        folder = fs::temp_directory_path() / ("skyvale_native_frame_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::copy(SKYVALE_RUN_DIR, folder, fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            if (entry.path().extension() == ".assbin" ||
                entry.path().filename().string().ends_with(".mips.dds"))
                fs::remove(entry.path());
        }
        fs::current_path(folder);

        StackFrame stack;
        std::string error;
        started = stack.Start(StackFrame::Settings{}, error);
        if (!started)
        {
            startError = error;
            return;
        }
        stack.Render();
        ours = stack.Capture(folder);
        frame = stack.Describe();
        stack.Stop();
    }

    static void TearDownTestSuite()
    {
        fs::current_path(original);
        fs::remove_all(folder);
    }

    void SetUp() override { ASSERT_TRUE(started) << startError; }

    static std::vector<uint8_t> DrawNatively(const FrameDescription& description,
                                             uint64_t& validationMessages)
    {
        NativeFrame native(description, NativeFrame::Settings{folder, true});
        native.Draw();
        std::vector<uint8_t> picture = native.ReadBack();
        validationMessages = native.GetValidationMessages();
        return picture;
    }

    static inline fs::path original;
    static inline fs::path folder;
    static inline bool started = false;
    static inline std::string startError;
    static inline std::vector<uint8_t> ours;
    static inline FrameDescription frame;
    static inline uint64_t validationErrorsBefore = 0;
};

// Pixels that are not the background: a frame that lost its world would agree with an empty one.
uint64_t PixelsOffBackground(const std::vector<uint8_t>& picture, const std::array<float, 4>& background)
{
    uint64_t count = 0;
    for (size_t i = 0; i + 3 < picture.size(); i += 4)
    {
        for (size_t channel = 0; channel < 3; ++channel)
        {
            const int32_t expected = static_cast<int32_t>(background[channel] * 255.0f + 0.5f);
            if (std::abs(picture[i + channel] - expected) > kTolerance)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}
} // namespace

TEST_F(NativeFrameGpuTest, OurStackAndTheNativeFrameDrawTheSamePicture)
{
    ASSERT_EQ(frame.width, 800u);
    ASSERT_EQ(frame.height, 600u);
    ASSERT_TRUE(frame.shadow.enabled);
    ASSERT_FALSE(frame.shadowDraws.empty() && frame.shadowInstancedDraws.empty());
    ASSERT_FALSE(frame.litInstancedDraws.empty());
    ASSERT_EQ(ours.size(), size_t{800} * 600 * 4) << "our frame was not captured";

    uint64_t validationMessages = 0;
    const std::vector<uint8_t> native = DrawNatively(frame, validationMessages);
    EXPECT_EQ(validationMessages, 0u) << "the validation layer reported on the native frame (see stderr)";

    // The world covers a good part of the picture on both sides.
    EXPECT_GT(PixelsOffBackground(ours, frame.background), 800u * 600u / 10);
    EXPECT_GT(PixelsOffBackground(native, frame.background), 800u * 600u / 10);
    const ImageDifference difference = CompareImages(ours, native, frame.width, frame.height, kTolerance);
    EXPECT_LE(difference.pixelsOver, static_cast<uint64_t>(kAllowedShare * difference.pixels))
        << "largest channel difference " << difference.largestChannel << ", mean " << difference.meanChannel;

    EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
    EXPECT_EQ(d3d12vk::VulkanInstance::ValidationErrorCount(), validationErrorsBefore)
        << "the Vulkan validation layer reported errors on our stack (see stderr)";
}

// The comparison notices a frame that leaves out a pass: without the shadow pass's draws the shadow map stays
// cleared, nothing is in shadow, and the pictures part.
TEST_F(NativeFrameGpuTest, AFrameWithoutItsShadowDrawsDisagrees)
{
    FrameDescription unshadowed = frame;
    unshadowed.shadowDraws.clear();
    unshadowed.shadowInstancedDraws.clear();
    uint64_t validationMessages = 0;
    const std::vector<uint8_t> native = DrawNatively(unshadowed, validationMessages);
    EXPECT_EQ(validationMessages, 0u);
    const ImageDifference difference = CompareImages(ours, native, frame.width, frame.height, kTolerance);
    EXPECT_GT(difference.pixelsOver, static_cast<uint64_t>(kAllowedShare * difference.pixels));
}
