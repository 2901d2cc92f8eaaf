/*
 * Starts the application and engine in this process, sends paint events until the probe reports
 * the world drawn, then renders single frames on a clock it sets itself. Start has to succeed
 * before Render, Capture, Describe or the size getters, which use the objects it creates.
 * frozenTotal keeps the time at which start-up ended, while frameTotal moves on with each Render
 * and is the time Describe reports. Capture renders through Render, so it advances frameTotal as
 * well.
 */
#include "StackFrame.h"

#include "BenchEngine.h"
#include "FrameDescriber.h"
#include "FrameProbe.h"

#include "app/Application.h"
#include "app/ApplicationOptions.h"
#include "app/WindowDescription.h"
#include "d3d12/D3DRenderer12.h"
#include "engine/DemoChoices.h"
#include "engine/FrameCapture.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "render/RenderContext.h"
#include "scene/BasicCameraNode.h"
#include "view/HumanView.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <exception>

namespace
{
// The world's nodes reach the scene one event update after the world is loaded.
constexpr int32_t kMaxStartUpFrames = 10;
// The human view draws only when the total time has moved on by more than its minimum interval; no shader and
// no scene step reads the total, and the camera's drift follows the delta, which stays 0.
constexpr int64_t kFrameStep = static_cast<int64_t>(HumanView::kMinimumDrawInterval) + 1;
} // namespace

StackFrame::StackFrame() : probe(std::make_unique<FrameProbe>()) {}

StackFrame::~StackFrame()
{
    Stop();
}

bool StackFrame::Start(const Settings& settings, std::string& error)
{
    ApplicationOptions options;
    ReadApplicationOptions("application_options.xml", options);
    // Set after the options file is read, so the caller's size and debug GUI choice and the
    // windowed mode replace what the file holds.
    options.Width = static_cast<int32_t>(settings.width);
    options.Height = static_cast<int32_t>(settings.height);
    options.FullScreen = false;
    options.DebugUI = settings.debugUI;
    application = std::make_unique<Application>(nullptr);
    engine = std::make_shared<BenchEngine>(*probe);
    try
    {
        if (!application->Init(options) || !engine->Init(MakeWindowDescription(
                                               nullptr, options, demo::kWindowTitle, demo::kWindowClassName)))
        {
            error = "the engine did not start";
            return false;
        }
        // Has to be in place before the paint events below, whose frames reach the engine through
        // it. The lambda keeps this, so the StackFrame must outlive the application's use of it.
        application->SetFrameRenderer([this] { engine->Render(); });
        // Start-up as the program makes it: paint events, each a timer tick, an update tick and a render.
        for (int32_t frame = 0; frame < kMaxStartUpFrames && !probe->WasWorldDrawn(); ++frame)
            IEventManager::Get()->TriggerEvent(std::make_shared<EvtData_Paint>());
        // The loop also ends when its frames run out, so the probe is asked again to tell the two
        // endings apart.
        if (!probe->WasWorldDrawn())
        {
            error = "no start-up frame drew the world";
            return false;
        }
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
        return false;
    }
    frozenTotal = application->GetTimer().total;
    frameTotal = frozenTotal;
    return true;
}

void StackFrame::Render()
{
    GameTimerDelta& timer = application->GetTimer();
    // Counted here and written over the timer's own total, so the third Render after Start runs at
    // frozenTotal + 3 * kFrameStep whatever the timer held in between.
    frameTotal += kFrameStep;
    timer.delta = 0;
    timer.total = frameTotal;
    engine->Render();
}

std::vector<uint8_t> StackFrame::Capture(const std::filesystem::path& directory)
{
    // The same value goes into the request and into FileName below, so the file read back is the
    // one this request names.
    const CaptureTime time{"frozen", frozenTotal};
    engine->SetFrameCapture(std::make_unique<FrameCapture>(FrameCaptureRequest{directory, {time}}));
    Render();
    engine->SetFrameCapture(nullptr);
    const std::filesystem::path file = directory / FrameCapture::FileName(time);
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded)
        return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba)
        return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
    {
        // Copied row by row because a surface's pitch may exceed its visible bytes: with a width
        // of 3 and a pitch of 16, row 1 is read from byte 16 and written to byte 12.
        std::memcpy(pixels.data() + static_cast<size_t>(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

FrameDescription StackFrame::Describe() const
{
    const std::shared_ptr<Scene> scene = RenderContext::GetScene();
    const auto camera = std::dynamic_pointer_cast<BasicCameraNode>(RenderContext::GetCamera());
    const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(engine->GetRenderer());
    // The casts give null for another camera or renderer type too, so that case also ends in this
    // exception.
    if (!scene || !camera || !renderer)
        throw std::runtime_error("the frame has no scene, camera or renderer to describe");
    const RendererColor background = renderer->GetBackgroundColor();
    FrameViewSettings view;
    view.width = renderer->GetWidth();
    view.height = renderer->GetHeight();
    view.background = {background.r, background.g, background.b, background.a};
    view.timer = {0, frameTotal};
    return DescribeFrame(*scene, *camera, view);
}

void StackFrame::Stop()
{
    // The logic is detached while engine and application both still exist. After an earlier Stop,
    // or without a Start, the engine is null and the rest does nothing.
    if (engine)
        engine->SetLogic(nullptr);
    engine.reset();
    application.reset();
}

uint32_t StackFrame::GetWidth() const
{
    return std::dynamic_pointer_cast<D3DRenderer12>(engine->GetRenderer())->GetWidth();
}

uint32_t StackFrame::GetHeight() const
{
    return std::dynamic_pointer_cast<D3DRenderer12>(engine->GetRenderer())->GetHeight();
}
