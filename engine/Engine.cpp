#include "engine/Engine.h"

#include "actors/IEngineLogic.h"
#include "app/Application.h"
#include "app/WindowProcedure.h"
#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/Device.h"
#include "d3d12/SwapChain.h"
#include "d3d12/Texture.h"
#include "engine/DemoChoices.h"
#include "engine/FrameCapture.h"
#include "engine/ProgramKeys.h"
#include "events/ActorEvents.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "gui/GUI.h"
#include "logic/BaseEngineLogic.h"
#include "logic/IEngineView.h"
#include "platform/cpu/Cpuid.h"
#include "platform/mci/MciSendString.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/WideText.h"
#include "render/RenderContext.h"
#include "render/ScreenElementScene.h"
#include "view/HumanView.h"
#include "view/IGuiLayer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
std::shared_ptr<Engine> g_engine;

// Why the music player refused a file it was given: its layer only says that it found nothing to play.
const char* DescribeMusicFile(const std::string& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return "there is no such file";
    if (!std::filesystem::is_regular_file(status))
        return "it is not a file";
    return "it holds no music that can be played";
}
} // namespace

std::shared_ptr<Engine> GetEngine()
{
    if (!g_engine)
        g_engine = std::make_shared<Engine>();
    return g_engine;
}

void ReleaseEngine()
{
    g_engine.reset();
}

Engine::Engine() : mainWorldFile(demo::kMainMenuWorldFile) {}

Engine::~Engine()
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &Engine::OnUpdate), EvtData_Update_Tick::kEventType);
    }
    logic.reset();
    GuiLayerSlot::SetCreator(nullptr);
    RenderContext::SetCameraProvider(nullptr);
    RenderContext::SetSceneProvider(nullptr);
    RenderContext::SetRenderer({});
    frameCapture.reset();
    renderer.reset();
    if (window)
        SetViewMessageOffer(nullptr);
    window.reset();
}

std::shared_ptr<BaseEngineLogic> Engine::CreateLogic()
{
    auto newLogic = std::make_shared<BaseEngineLogic>();
    newLogic->SetActorFactory(newLogic->CreateActorFactory());
    newLogic->SetWorldFiles({mainWorldFile, demo::kPlayWorldFile, demo::kSavedWorldsFolder});
    newLogic->RegisterEventTypes();
    newLogic->RegisterListeners();
    if (const auto d3dRenderer = std::dynamic_pointer_cast<D3DRenderer12>(renderer))
    {
        // The logic goes before the renderer at shutdown; its views must not keep the renderer alive.
        const std::weak_ptr<D3DRenderer12> weakRenderer = d3dRenderer;
        newLogic->SetHumanViewCreator(
            [weakRenderer]() -> std::shared_ptr<IEngineView>
            {
                const std::shared_ptr<D3DRenderer12> viewRenderer = weakRenderer.lock();
                if (!viewRenderer)
                    return nullptr;
                return std::make_shared<HumanView>(viewRenderer,
                                                   std::make_shared<ScreenElementScene>(viewRenderer));
            });
    }
    IEngineLogic::SetCurrent(newLogic);
    return newLogic;
}

void Engine::RegisterListeners()
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->AddListener(MakeDelegate(this, &Engine::OnUpdate), EvtData_Update_Tick::kEventType);
    }
}

bool Engine::Init(const ApplicationOptions& newOptions)
{
    options = newOptions;
    RegisterEventTypes();
    RegisterListeners();
    SetLogic(CreateLogic());
    return logic != nullptr;
}

bool Engine::Init(const WindowDescription& description)
{
    if (!ProcessorHasSseAndSse2())
    {
        MessageBoxW(0, L"Failed to verify DirectX Math library support.", L"Error", MB_OK | MB_ICONERROR);
        return false;
    }
    options = description.options;
    RegisterEventTypes();
    RegisterListeners();

    window = CreateWindowSurface(description);
    if (!window)
        return false;
    SetViewMessageOffer([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
                        { return OfferToViews(hwnd, message, wParam, lParam); });

    // Platform failures inside the renderer arrive as exceptions carrying the platform's message;
    // they end the start-up with that message instead of ending the process.
    try
    {
        renderer = CreateRenderer();
        if (!renderer || !renderer->Initialize(window))
            return false;
    }
    catch (const std::exception& error)
    {
        MessageBoxW(0, WideFromNarrow(error.what()).c_str(), L"Error", MB_OK | MB_ICONERROR);
        return false;
    }
    renderer->PostInitialize();

    SetLogic(CreateLogic());
    if (!logic)
        return false;
    InstallRenderContext();

    // Without the file or a sound device the demo runs silent, saying why: the missing device has its
    // own line from the sound layer, a file that cannot be played gets one here.
    if (musicEnabled)
    {
        const std::wstring music = demo::kMusicFile;
        const MCIERROR opened =
            mciSendStringW((L"open " + music + L" type mpegvideo").c_str(), nullptr, 0, 0);
        // A track still open from an earlier start-up plays again.
        if (opened == 0 || opened == MCIERR_DEVICE_OPEN)
            mciSendStringW((L"play " + music).c_str(), nullptr, 0, 0);
        else if (opened != MCIERR_HARDWARE)
            std::fprintf(stderr, "Music: %s cannot be played (%s); the demo runs silent\n",
                         NarrowFromWide(music).c_str(), DescribeMusicFile(NarrowFromWide(music)));
    }
    return true;
}

LRESULT Engine::OfferToViews(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!logic)
        return 0;
    const auto& views = logic->GetViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        if ((*it)->MsgProc(hwnd, message, wParam, lParam) != 0)
            return 1;
    }
    if (logic)
        ProgramKeys::Handle(message, wParam, lParam, *logic, frameCapture.get());
    return 0;
}

void Engine::InstallRenderContext()
{
    RenderContext::SetRenderer(std::dynamic_pointer_cast<D3DRenderer12>(renderer));
    RenderContext::SetSceneProvider(
        [this]() -> std::shared_ptr<Scene>
        {
            const std::shared_ptr<HumanView> view = GetFirstHumanView();
            return view ? view->GetScene() : nullptr;
        });
    RenderContext::SetCameraProvider(
        [this]() -> std::shared_ptr<CameraNode>
        {
            const std::shared_ptr<HumanView> view = GetFirstHumanView();
            return view ? view->GetCameraNode() : nullptr;
        });
    // The views' GUI draws with this renderer's device into its render target, on its window.
    const std::weak_ptr<D3DRenderer12> weakRenderer = std::dynamic_pointer_cast<D3DRenderer12>(renderer);
    GuiLayerSlot::SetCreator(
        [weakRenderer]() -> std::shared_ptr<IGuiLayer>
        {
            const std::shared_ptr<D3DRenderer12> renderer = weakRenderer.lock();
            if (!renderer || !renderer->GetWindow() || !renderer->GetRenderTarget())
                return nullptr;
            return MakeGUI(renderer->GetDevice().get(), renderer->GetWindow()->GetHwnd(),
                           *renderer->GetRenderTarget());
        });
}

std::shared_ptr<HumanView> Engine::GetFirstHumanView() const
{
    if (!logic)
        return nullptr;
    for (const auto& view : logic->GetViews())
    {
        if (view->GetType() == IEngineView::kHumanView)
            return std::dynamic_pointer_cast<HumanView>(view);
    }
    return nullptr;
}

void Engine::SetFrameCapture(std::unique_ptr<FrameCapture> capture)
{
    frameCapture = std::move(capture);
}

void Engine::EndRun()
{
    if (window)
        UnregisterWindowSurface(window->GetHwnd());
}

void Engine::SetLogic(std::shared_ptr<BaseEngineLogic> newLogic)
{
    logic = std::move(newLogic);
    if (logic)
    {
        IEngineLogic::SetCurrent(logic);
    }
}

void Engine::OnUpdate(IEventDataPtr event)
{
    if (!logic)
    {
        return;
    }
    // The timed close goes through the registry, not the quit message: without its entry the window
    // stops getting frames and the main loop ends, in windowed and full-screen mode alike.
    // The world's time is the timer's less the time it was held paused.
    Application* application = Application::Get();
    if (application && timedClose && !timedCloseDone &&
        static_cast<float>(application->GetTimer().total - logic->GetTimeHeld()) / 1000000000.0f >
            demo::kTimedCloseSeconds)
    {
        EndRun();
        timedCloseDone = true;
    }
    if (IEventManager* events = IEventManager::Get())
    {
        events->Update();
    }
    // The tick carries the application timer's (delta, total) of this frame.
    const auto tick = std::static_pointer_cast<EvtData_Update_Tick>(event);
    // The update may end with the logic released (shutdown from inside a listener); keep it for the call.
    const std::shared_ptr<BaseEngineLogic> currentLogic = logic;
    currentLogic->OnUpdate(tick->GetDelta());
}

std::shared_ptr<IRenderer> Engine::CreateRenderer()
{
    return std::make_shared<D3DRenderer12>();
}

void Engine::Render()
{
    if (!logic)
        return;
    const auto d3dRenderer = std::dynamic_pointer_cast<D3DRenderer12>(renderer);
    Application* application = Application::Get();
    if (!d3dRenderer || !application)
        return;
    CommandQueue& queue = d3dRenderer->GetDevice()->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT);
    const std::shared_ptr<CommandList> commandList = queue.GetCommandList();
    // A paused world draws still; the total moves on so that the views keep drawing.
    GameTimerDelta frameTime = application->GetTimer();
    if (logic->IsPaused())
        frameTime.delta = logic->GetWorldDelta();
    // The views may detach themselves while recording; walk a copy.
    const auto views = logic->GetViews();
    for (const auto& view : views)
        view->OnRender(frameTime, commandList);
    // The picture as presented: recorded after every view, on the frame's own list.
    const std::shared_ptr<Texture> backBuffer =
        d3dRenderer->GetSwapChain()->GetRenderTarget().GetTexture(AttachmentPoint::Color0);
    const bool captured = frameCapture && backBuffer &&
                          frameCapture->RecordIfDue(*commandList, *backBuffer, application->GetTimer().total);
    const uint64_t fenceValue = queue.ExecuteCommandList(commandList);
    d3dRenderer->Present();
    if (captured)
        frameCapture->WriteRecorded(queue, fenceValue);
}
