#include "app/Application.h"
#include "app/ApplicationOptions.h"
#include "app/WindowDescription.h"
#include "d3d12/D3DRenderer12.h"
#include "engine/CommandLine.h"
#include "engine/DemoChoices.h"
#include "engine/Engine.h"
#include "engine/FileReloader.h"
#include "engine/FrameCapture.h"
#include "engine/ToolSession.h"
#include "logic/ActorReport.h"
#include "logic/BaseEngineLogic.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Module.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Exit codes: 0 after a normal run (escape, closing the window, the timed close); 1 when the
// engine could not start (no SSE/SSE2, no window, no renderer, no logic), the logic could not load
// its world (the code of the quit message it posts) or the framework failed during a frame or a world
// load; 2 for arguments the program does not understand; -1 when the application or the engine object
// could not be created.
constexpr int kExitSuccess = 0;
constexpr int kExitEngineStartUpFailed = 1;
constexpr int kExitFrameFailed = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitApplicationFailed = -1;

// The largest side Direct3D 12 allows for a texture, and so for a swap chain buffer.
constexpr int32_t kLargestWindowSide = 16384;

// Every relative name the program uses (settings, worlds, shaders, models, music) is resolved
// against the executable's folder, wherever the program was started from.
void EnterExecutableFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    for (;;)
    {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return;
        if (length < path.size())
            break;
        // A truncated path would name the wrong folder: ask again with room for it.
        if (path.size() >= 32768)
            return;
        path.resize(path.size() * 2);
    }
    const std::wstring executable(path.data(), length);
    const size_t slash = executable.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return;
    const std::wstring folder = slash == 0 ? L"/" : executable.substr(0, slash);
    SetCurrentDirectoryW(folder.c_str());
}

// A window side of 0, a negative one or one beyond what a swap chain can hold cannot give a window
// to render into; such a setting is replaced by its default, with a note, before anything uses it,
// so that the window, the application's aspect ratio and the engine all see the same size.
void KeepWindowSizeUsable(ApplicationOptions& options)
{
    const ApplicationOptions defaults;
    const auto keep = [](const char* name, int32_t& value, int32_t fallback)
    {
        if (value >= 1 && value <= kLargestWindowSide)
            return;
        std::fprintf(stderr, "application_options.xml: %s %d is not a usable window size, using %d\n", name,
                     static_cast<int>(value), static_cast<int>(fallback));
        value = fallback;
    };
    keep("Width", options.Width, defaults.Width);
    keep("Height", options.Height, defaults.Height);
}
// The arguments, or the exit code to end with at once (help shown, or the arguments refused).
std::optional<CommandLineOptions> ReadCommandLine(int argc, char** argv, int& exitCode)
{
    const CommandLineResult result = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!result.options)
    {
        std::fprintf(stderr, "skyvale: %s\n%s", result.error.c_str(), CommandLineUsage());
        exitCode = kExitBadArguments;
        return std::nullopt;
    }
    if (result.options->showHelp)
    {
        std::fputs(CommandLineUsage(), stdout);
        exitCode = kExitSuccess;
        return std::nullopt;
    }
    return result.options;
}

// The capture folder, made absolute before the program moves into its own folder, and created. Empty (after
// a message) when it cannot be created. Without a request the capture only takes the pictures asked for by
// key.
std::unique_ptr<FrameCapture> MakeFrameCapture(const std::optional<FrameCaptureRequest>& requested)
{
    if (!requested)
        return std::make_unique<FrameCapture>(FrameCaptureRequest{});
    FrameCaptureRequest request = *requested;
    std::error_code error;
    request.directory = std::filesystem::absolute(request.directory, error);
    if (!error)
        std::filesystem::create_directories(request.directory, error);
    if (error || !std::filesystem::is_directory(request.directory))
    {
        std::fprintf(stderr, "skyvale: --capture-frames: the folder %s cannot be created: %s\n",
                     request.directory.c_str(), error ? error.message().c_str() : "not a folder");
        return nullptr;
    }
    return std::make_unique<FrameCapture>(std::move(request));
}

// A world file named on the command line is relative to where the program was started, not to its folder.
std::optional<std::string> AbsoluteWorldFile(const std::optional<std::string>& world)
{
    if (!world)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*world, error);
    return error ? *world : absolute.string();
}

// What the arguments ask of the started engine: the world to start from, and the files to watch.
std::unique_ptr<FileReloader> ApplyArguments(Engine& engine, const std::optional<std::string>& world,
                                             bool watch)
{
    const std::shared_ptr<BaseEngineLogic> logic = engine.GetLogic();
    if (world && logic)
    {
        BaseEngineLogic::WorldFiles files = logic->GetWorldFiles();
        files.mainMenu = *world;
        logic->SetWorldFiles(files);
    }
    if (!watch || !logic)
        return nullptr;
    return std::make_unique<FileReloader>(logic,
                                          std::dynamic_pointer_cast<D3DRenderer12>(engine.GetRenderer()),
                                          std::filesystem::current_path(), demo::kSavedWorldsFolder);
}
} // namespace

int main(int argc, char** argv)
{
    int argumentsExitCode = kExitSuccess;
    const std::optional<CommandLineOptions> arguments = ReadCommandLine(argc, argv, argumentsExitCode);
    if (!arguments)
        return argumentsExitCode;
    std::unique_ptr<FrameCapture> capture = MakeFrameCapture(arguments->capture);
    if (!capture)
        return kExitBadArguments;
    ToolSession tools(*arguments);
    tools.PrepareProcess();

    const std::optional<std::string> world = AbsoluteWorldFile(arguments->world);
    EnterExecutableFolder();

    ApplicationOptions options;
    std::vector<std::string> settingsNotes;
    ReadApplicationOptions("application_options.xml", options, &settingsNotes);
    for (const std::string& note : settingsNotes)
        std::fprintf(stderr, "application_options.xml: %s\n", note.c_str());
    KeepWindowSizeUsable(options);
    if (!tools.Prepare(options))
        return kExitBadArguments;

    const HINSTANCE moduleInstance = GetModuleHandleW(nullptr);
    const WindowDescription description =
        MakeWindowDescription(moduleInstance, options, demo::kWindowTitle, demo::kWindowClassName);

    auto application = std::make_unique<Application>(moduleInstance);
    const bool initialised = application->Init(options);
    std::shared_ptr<Engine> engine = GetEngine();
    if (!initialised || !engine)
    {
        engine.reset();
        return kExitApplicationFailed;
    }

    if (arguments->running)
        engine->SetMainWorldFile(demo::kRunningWorldFile);

    int exitCode = kExitSuccess;
    bool started = false;
    std::unique_ptr<FileReloader> reloader;
    // A framework failure inside a frame or a world load arrives as an exception carrying the platform's
    // message: it is shown, and the program shuts down in order instead of aborting.
    try
    {
        tools.Configure(*engine);
        if (engine->Init(description))
        {
            started = true;
            engine->SetFrameCapture(std::move(capture));
            reloader = ApplyArguments(*engine, world, arguments->watch);
            tools.Attach(*engine, *application);
            application->SetFrameRenderer(
                [&engine, &tools, &application]
                {
                    engine->Render();
                    tools.OnFrame(*engine, application->GetTimer());
                });
            application->Run([&engine] { return engine->GetWindow(); });
            exitCode = application->GetExitCode();
        }
        else
            exitCode = kExitEngineStartUpFailed;
    }
    catch (const std::exception& error)
    {
        MessageBoxW(0, WideFromNarrow(error.what()).c_str(), L"Error", MB_OK | MB_ICONERROR);
        exitCode = kExitFrameFailed;
    }
    if (const FrameCapture* frames = engine->GetFrameCapture())
        frames->ReportPending();
    if (started && arguments->printActors && engine->GetLogic())
        WriteActorReport(std::cout, engine->GetLogic()->GetActors());
    exitCode = tools.Finish(exitCode);

    // Shutdown order: the watcher (nothing more may be reloaded), the logic while everything it draws with
    // still exists, then the engine with the renderer and the window, then the application with the event
    // manager.
    reloader.reset();
    engine->SetLogic(nullptr);
    ReleaseEngine();
    engine.reset();
    application.reset();
    return exitCode;
}
