/*
 * Renders small off-screen frames with the real renderer and checks what the frame capture makes
 * of them: files for requested times, single pictures and frames for a sink. The only view clears
 * the frame, so each frame has one flat colour and a pixel tells which frame a picture holds. Time
 * is set by hand in the application's timer before each render. The engine is shared by the whole
 * process, so the fixture initialises it for each test, releases it afterwards and then looks for
 * objects and validation errors left over.
 */
#include "tests/platform/win32/OffscreenVideo.h"

#include "app/Application.h"
#include "d3d12/CommandList.h"
#include "d3d12/D3DRenderer12.h"
#include "engine/DemoChoices.h"
#include "engine/Engine.h"
#include "engine/FrameCapture.h"
#include "logic/BaseEngineLogic.h"
#include "logic/IEngineView.h"
#include "platform/d3d12vk/LiveObjects.h"
#include "platform/d3d12vk/VulkanInstance.h"
#include "platform/win32/MessageQueue.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// Clears the frame through the renderer to its background colour, as the human view does.
class ClearingView : public IEngineView
{
public:
    int32_t OnRestore() override { return 0; }
    int32_t OnLostDevice() override { return 0; }
    void OnRender(const GameTimerDelta&, std::shared_ptr<CommandList> commandList) override
    {
        // The background colour set on the renderer before a render reaches the frame through this
        // call; nothing else is drawn over it.
        GetEngine()->GetRenderer()->PreRender(commandList);
    }
    void OnUpdate(const GameTimerDelta&) override {}
    int32_t GetType() const override { return 1; }
    const std::string& GetTypeName() const override { return name; }
    int32_t GetViewId() const override { return 0; }
    void OnAttach(int32_t, ActorId) override {}
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override { return 0; }
    void SetSceneFlag(int32_t) override {}
    void SetRenderingEnabled(bool) override {}
    bool LoadGameDelegate(pugi::xml_node) override { return true; }

private:
    // GetTypeName returns a reference, so the text has to live as long as the view.
    std::string name = "ClearingView";
};

class FrameCaptureGpuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the engine is initialised, so that the Vulkan instance made for its renderer
        // can see it. The last argument replaces a value already in the environment.
        setenv("SKYVALE_VK_VALIDATION", "1", 1);
        // The error count belongs to the process and may hold errors from earlier tests, so
        // TearDown compares with this start value instead of zero.
        validationErrorsBefore = d3d12vk::VulkanInstance::ValidationErrorCount();
        directory = fs::temp_directory_path() / ("skyvale_capture_" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        // A fatal failure in SetUp skips the test body, so the tests can rely on an initialised
        // engine and its logic.
        ASSERT_TRUE(application.Init(ApplicationOptions{}));
        ApplicationOptions options;
        options.Width = 40;
        options.Height = 30;
        ASSERT_TRUE(GetEngine()->Init(
            MakeWindowDescription(nullptr, options, demo::kWindowTitle, demo::kWindowClassName)));
        GetEngine()->GetLogic()->AddView(std::make_shared<ClearingView>(), 0);
    }

    void TearDown() override
    {
        // The logic goes first and takes its view along, then the engine. The live objects are
        // counted only after both, since whatever they still held would show up as left over.
        // Renderer pointers held by a test have already ended with its body.
        GetEngine()->SetLogic(nullptr);
        ReleaseEngine();
        // Both queues outlive the engine; events left by this window would otherwise reach the
        // next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        fs::remove_all(directory);
        EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
        EXPECT_EQ(d3d12vk::VulkanInstance::ValidationErrorCount(), validationErrorsBefore)
            << "the Vulkan validation layer reported errors (see stderr)";
    }

    // A frame at the given application time.
    void RenderAt(int64_t total)
    {
        // Only the total is overwritten, in nanoseconds. No timer tick comes between this and the
        // render, so a test decides exactly which capture times are due.
        application.GetTimer().total = total;
        GetEngine()->Render();
    }

    std::vector<std::string> WrittenNames() const
    {
        std::vector<std::string> names;
        // Only the file names are compared, because the folder differs from process to process.
        for (const fs::path& path : GetEngine()->GetFrameCapture()->GetWritten())
            names.push_back(path.filename().string());
        return names;
    }

    Application application;
    fs::path directory;
    uint64_t validationErrorsBefore = 0;
};

// The picture's pixel as RGBA bytes.
std::vector<int> PixelOf(const fs::path& file, int x, int y, int& width, int& height)
{
    SDL_Surface* loaded = IMG_Load(file.c_str());
    EXPECT_NE(loaded, nullptr) << file << ": " << SDL_GetError();
    // Width and height stay as they were in this case. Callers check for four values before they
    // index the result.
    if (!loaded)
        return {};
    // RGBA32 means the byte order R, G, B, A on every machine, whatever format the file was loaded
    // in. The result is a surface of its own, so the loaded one can be freed at once.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    width = rgba->w;
    height = rgba->h;
    // Rows are pitch bytes apart, which may be more than width * 4. Without padding a row of 40
    // pixels takes 160 bytes, so pixel (39, 29) starts at 29 * 160 + 39 * 4 = 4796.
    const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    // Copied out before the surface that owns the bytes is freed.
    std::vector<int> pixel = {p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(rgba);
    return pixel;
}

TEST_F(FrameCaptureGpuTest, WritesThePresentedFrameAtOrAfterEachTimeOnce)
{
    const auto parsed = ParseCommandLine({"--capture-frames", directory.string(), "0.5,1,2.5,99"});
    ASSERT_TRUE(parsed.options && parsed.options->capture) << parsed.error;
    GetEngine()->SetFrameCapture(std::make_unique<FrameCapture>(*parsed.options->capture));
    // The background colour is set through the concrete renderer type; the cast gives null if the
    // engine runs with another one.
    const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(GetEngine()->GetRenderer());
    ASSERT_NE(renderer, nullptr);

    // The lists are cumulative. The frame at 0.5 s shows that an equal time counts as reached, the
    // one at 0.7 s that a time is taken once, and the one at 3 s that a single frame can serve two
    // times that have passed.
    const struct
    {
        int64_t total;
        float red; // the background of this frame
        std::vector<std::string> written;
    } frames[] = {
        {200'000'000, 0.1f, {}},
        {500'000'000, 0.2f, {"frame_0.5.png"}},
        {700'000'000, 0.3f, {"frame_0.5.png"}},
        {3'000'000'000, 0.4f, {"frame_0.5.png", "frame_1.png", "frame_2.5.png"}},
        {4'000'000'000, 0.5f, {"frame_0.5.png", "frame_1.png", "frame_2.5.png"}},
    };
    for (const auto& frame : frames)
    {
        // Each frame gets its own red to identify it. The alpha of 0.5 makes the check for opaque
        // files meaningful: it would come out near 128 if it were copied.
        renderer->SetBackgroundColorF(frame.red, 0.6f, 0.8f, 0.5f);
        RenderAt(frame.total);
        EXPECT_EQ(WrittenNames(), frame.written) << "after the frame at " << frame.total << " ns";
    }

    // Each file holds the frame it was due at, fully opaque: 0.2 red for 0.5 s, 0.4 for the two late ones.
    const struct
    {
        const char* file;
        int red;
    } pictures[] = {{"frame_0.5.png", 51}, {"frame_1.png", 102}, {"frame_2.5.png", 102}};
    for (const auto& picture : pictures)
    {
        int width = 0;
        int height = 0;
        // Two opposite corners and the middle, so a picture that is only partly filled or cut off
        // is noticed.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}})
        {
            const std::vector<int> pixel = PixelOf(directory / picture.file, x, y, width, height);
            ASSERT_EQ(pixel.size(), 4u);
            // Colours are stored as value * 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and
            // 0.8 gives 204. One step either way is allowed for rounding.
            EXPECT_NEAR(pixel[0], picture.red, 1) << picture.file;
            EXPECT_NEAR(pixel[1], 153, 1) << picture.file;
            EXPECT_NEAR(pixel[2], 204, 1) << picture.file;
            EXPECT_EQ(pixel[3], 255) << picture.file;
        }
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
    }

    // The folder itself is listed, because GetWritten would not show a stray file left beside the
    // pictures.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame_0.5.png", "frame_1.png", "frame_2.5.png"}))
        << "only finished pictures, under their own names";

    // No frame reached 99 s, so that time is still waiting, with the text it was asked for.
    const std::vector<CaptureTime> pending = GetEngine()->GetFrameCapture()->GetPending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].text, "99");
    ::testing::internal::CaptureStderr();
    GetEngine()->GetFrameCapture()->ReportPending();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("99"), std::string::npos) << report;
}

TEST_F(FrameCaptureGpuTest, APictureAskedForIsTheNextFrameAndASinkGetsEveryFrame)
{
    const auto parsed = ParseCommandLine({"--capture-frames", directory.string(), "1"});
    ASSERT_TRUE(parsed.options && parsed.options->capture) << parsed.error;
    GetEngine()->SetFrameCapture(std::make_unique<FrameCapture>(*parsed.options->capture));
    FrameCapture& capture = *GetEngine()->GetFrameCapture();
    const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(GetEngine()->GetRenderer());
    ASSERT_NE(renderer, nullptr);

    // Asked for in a folder that does not exist yet, due in the same frame as a requested time.
    const fs::path picture = directory / "pictures" / "shot.png";
    // The request is only noted here; the next render takes the picture, creates its folder and
    // drops the request.
    capture.RequestPicture(picture);
    EXPECT_TRUE(capture.IsPictureRequested(picture));
    renderer->SetBackgroundColorF(0.2f, 0.6f, 0.8f, 1.0f);
    ::testing::internal::CaptureStdout();
    // Exactly 1 s, so this one frame has to serve both the requested picture and the capture time.
    RenderAt(1'000'000'000);
    const std::string announced = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(capture.IsPictureRequested(picture));
    EXPECT_EQ(announced, "Screenshot: " + picture.string() + "\n");
    int width = 0;
    int height = 0;
    for (const fs::path& file : {picture, directory / "frame_1.png"})
    {
        const std::vector<int> pixel = PixelOf(file, 5, 5, width, height);
        ASSERT_EQ(pixel.size(), 4u) << file;
        EXPECT_NEAR(pixel[0], 51, 1) << file << ": the same frame as the capture of its time";
    }

    std::vector<CapturedFrame> frames;
    capture.SetFrameSink([&frames](const CapturedFrame& frame) { frames.push_back(frame); });
    for (const float red : {0.4f, 1.0f})
    {
        renderer->SetBackgroundColorF(red, 0.6f, 0.8f, 1.0f);
        // The time stays the same for both renders: the sink gets a frame for each render, not for
        // each new time.
        RenderAt(2'000'000'000);
    }
    // The sink writes into a local vector, so it is removed while that still exists. The render
    // after it must add no third frame.
    capture.SetFrameSink(nullptr);
    RenderAt(3'000'000'000);
    ASSERT_EQ(frames.size(), 2u) << "one frame a render while the sink is set";
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].width, 40u);
        EXPECT_EQ(frames[i].height, 30u);
        // Rows are packed without padding: 40 * 30 * 4 = 4800 bytes.
        ASSERT_EQ(frames[i].rgba.size(), 40u * 30u * 4u);
        EXPECT_NEAR(frames[i].rgba[0], i == 0 ? 102 : 255, 1);
        EXPECT_NEAR(frames[i].rgba[1], 153, 1);
        EXPECT_EQ(frames[i].rgba[3], 255);
    }
    // The two files are the requested picture and frame_1.png from the first render.
    EXPECT_EQ(capture.GetWritten().size(), 2u) << "a sink's frames are no files";
}

TEST_F(FrameCaptureGpuTest, AFolderThatCannotBeWrittenIsReportedAndTheRunGoesOn)
{
    // Built directly, without the command line. Time 0 is due with the very first frame, and
    // neither level of this folder exists.
    FrameCaptureRequest request{directory / "missing" / "deeper", {{"0", 0}}};
    GetEngine()->SetFrameCapture(std::make_unique<FrameCapture>(request));
    ::testing::internal::CaptureStderr();
    RenderAt(1'000'000);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(GetEngine()->GetFrameCapture()->GetWritten().empty());
    EXPECT_NE(messages.find("frame_0.png"), std::string::npos) << messages;
    // A second frame shows that rendering goes on after the failure. The failed time is no longer
    // pending, so later frames do not try it again.
    RenderAt(2'000'000);
    EXPECT_TRUE(GetEngine()->GetFrameCapture()->GetPending().empty()) << "the time counts as taken";
}
} // namespace
