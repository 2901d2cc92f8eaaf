/*
 * Turns a write to a watched file into a reload inside the running program. The constructor sets
 * up the watches and two listeners; from then on a changed path travels through the event queue to
 * OnFileChanged, which hands it to Reload. Reload offers the file to the logic, then to the
 * textures, then to the shaders, and stops at the first that had loaded it. New actors widen the
 * set of watched folders as they appear. The logic and the renderer are held weakly, so each step
 * locks the one it needs and does without it when it has gone.
 */
#include "engine/FileReloader.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/Device.h"
#include "d3d12/ShaderReload.h"
#include "d3d12/TextureLoader.h"
#include "events/ActorEvents.h"
#include "events/FileEvents.h"
#include "events/IEventManager.h"
#include "logic/BaseEngineLogic.h"
#include "platform/win32/FileWatcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace
{

// Deep enough for the run folder's data/ with a folder per kind; a tree deeper than this is not the run
// folder's own.
constexpr int kDeepestWatchedFolder = 4;

// Exactly 1 takes the singular, so zero reads as a plural: "1 actor", but "0 actors" and "3
// actors".
std::string Counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A reason as one line of stderr.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

// Without an event manager the watcher stays null and no listener is added, which is why
// WatchFolderOf tests the watcher before using it.
FileReloader::FileReloader(const std::shared_ptr<BaseEngineLogic>& logic,
                           const std::shared_ptr<D3DRenderer12>& renderer,
                           const std::filesystem::path& runFolder, const std::string& savedWorldsFolder)
    : logic(logic), renderer(renderer), runFolder(runFolder)
{
    // The watcher's callback keeps this raw pointer, so the event manager has to stay alive for as
    // long as the watcher's thread runs.
    IEventManager* events = IEventManager::Get();
    if (events == nullptr)
        return;
    // The watcher's thread touches nothing but the event manager's thread-safe queue.
    watcher = std::make_unique<FileWatcher>(
        [events](const std::string& path)
        { events->QueueEventThreadSafe(std::make_shared<EvtData_File_Changed>(path)); });
    if (!watcher->IsWatching())
    {
        std::fprintf(stderr,
                     "--watch: files cannot be watched here (no inotify); nothing will be reloaded\n");
        return;
    }
    // Subscribed once the watcher is known to work; without it neither event would have anything
    // to do here.
    events->AddListener(MakeDelegate(this, &FileReloader::OnFileChanged), EvtData_File_Changed::kEventType);
    events->AddListener(MakeDelegate(this, &FileReloader::OnNewActor), EvtData_New_Actor::kEventType);
    // The skipped folder is built from the same runFolder the walk starts at, because WatchTree
    // compares the two paths as text.
    WatchTree(runFolder, runFolder / savedWorldsFolder);
    // Here logic is the constructor's shared parameter, not the weak member, so it can be used
    // without a lock. The world file may lie outside the run folder, so its folder gets a watch of
    // its own.
    if (logic)
        WatchFolderOf(logic->GetWorldFiles().mainMenu);
}

FileReloader::~FileReloader()
{
    // The thread ends first, so that nothing is queued for a listener that has gone.
    watcher.reset();
    // Asked for again rather than remembered, since the event manager may have gone before this
    // object at shutdown.
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &FileReloader::OnFileChanged),
                               EvtData_File_Changed::kEventType);
        events->RemoveListener(MakeDelegate(this, &FileReloader::OnNewActor), EvtData_New_Actor::kEventType);
    }
}

// Walks the tree once and gives each folder its own watch. A folder created after this walk is not
// added by it.
void FileReloader::WatchTree(const std::filesystem::path& folder, const std::filesystem::path& skipped)
{
    watcher->Watch(folder.string());
    // The error-code overloads keep an unreadable folder from throwing out of the constructor; a
    // failed step ends the walk, and the folders found so far stay watched.
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
    {
        // A failure here skips just this entry, because increment sets the error anew before the
        // loop condition reads it. A link to a folder passes this test and is watched, but the
        // iterator does not descend into it.
        if (!entry->is_directory(error))
            continue;
        const std::filesystem::path& path = entry->path();
        if (path == skipped || path.filename().string().starts_with("."))
        {
            // Leaving the loop body alone would skip this one folder and still visit those inside
            // it; the walk has to be told not to go down.
            entry.disable_recursion_pending();
            continue;
        }
        // depth() is 0 for a direct child of the starting folder. With the limit at 4, a/b/c/d has
        // depth 3 and is still watched, but nothing below it is visited.
        if (entry.depth() + 1 >= kDeepestWatchedFolder)
            entry.disable_recursion_pending();
        watcher->Watch(path.string());
    }
}

// A relative path is resolved against the current directory at the time of the call. OnNewActor
// comes here for each actor with a source, so the same folder can be passed on many times.
void FileReloader::WatchFolderOf(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (!error && watcher)
        watcher->Watch(absolute.parent_path().string());
}

void FileReloader::OnNewActor(IEventDataPtr event)
{
    // The cast is unchecked; it holds because this listener is subscribed to this one event type.
    const auto created = std::static_pointer_cast<EvtData_New_Actor>(event);
    const std::shared_ptr<BaseEngineLogic> currentLogic = logic.lock();
    if (!currentLogic)
        return;
    // An actor without a recorded source has no file to watch and is passed over.
    if (const ActorSources::Source* source = currentLogic->GetActorSources().Find(created->GetActorId()))
        WatchFolderOf(source->resource);
}

void FileReloader::OnFileChanged(IEventDataPtr event)
{
    const auto changed = std::static_pointer_cast<EvtData_File_Changed>(event);
    const std::filesystem::path file = changed->GetPath();
    try
    {
        const std::string done = Reload(file);
        // Watched folders also hold files the program did not load; a change to one of those
        // passes without a message.
        if (done.empty())
            return;
        std::printf("Reloaded %s: %s\n", Shown(file).c_str(), done.c_str());
        // Flushed at once, so that the line also shows promptly when stdout goes to a pipe or a
        // file.
        std::fflush(stdout);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "Reload of %s failed: %s; what was loaded before stays in use\n",
                     Shown(file).c_str(), OneLine(error.what()).c_str());
    }
}

// The order matters: an error from the logic is thrown before textures and shaders are tried, and
// a file the logic used is not offered to them.
std::string FileReloader::Reload(const std::filesystem::path& file)
{
    if (const std::shared_ptr<BaseEngineLogic> currentLogic = logic.lock())
    {
        const BaseEngineLogic::FileReload reload = currentLogic->ReloadChangedFile(file);
        if (!reload.error.empty())
            throw std::runtime_error(reload.error);
        // Tested before used, so that a reload of the whole world is reported as such and not as a
        // number of single actors.
        if (reload.world)
            return "the world loaded again with " + Counted(reload.actors, "actor", "actors");
        if (reload.used)
            return Counted(reload.actors, "actor", "actors") + " made again";
    }
    if (std::string done = ReloadTexture(file); !done.empty())
        return done;
    return ReloadShader(file);
}

std::string FileReloader::ReloadTexture(const std::filesystem::path& file)
{
    const std::shared_ptr<D3DRenderer12> currentRenderer = renderer.lock();
    const std::shared_ptr<Device> device = currentRenderer ? currentRenderer->GetDevice() : nullptr;
    // Without a renderer or device the answer is the same as for a file that is no loaded texture,
    // and Reload goes on.
    if (!device)
        return {};
    // As a model import does: recorded on the copy queue and waited for, so that the next frame draws it.
    CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
    const std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
    size_t textures = 0;
    std::exception_ptr failure;
    try
    {
        textures = TextureLoader::Reload(*commandList, file);
    }
    catch (...)
    {
        // Held back instead of passed on at once, because the command list still has to be
        // executed and the queue flushed. It is thrown again after that and ends up in
        // OnFileChanged as the reason for the failure.
        failure = std::current_exception();
    }
    // The list goes back to its queue whether or not the read succeeded.
    copyQueue.ExecuteCommandList(commandList);
    copyQueue.Flush();
    if (failure)
        std::rethrow_exception(failure);
    return textures == 0 ? std::string() : Counted(textures, "texture", "textures") + " with the new picture";
}

std::string FileReloader::ReloadShader(const std::filesystem::path& file)
{
    const std::shared_ptr<D3DRenderer12> currentRenderer = renderer.lock();
    const std::shared_ptr<Device> device = currentRenderer ? currentRenderer->GetDevice() : nullptr;
    if (!device)
        return {};
    const ShaderFileReload reload = ReloadShaderFile(*device, file);
    // The test is on shaders, not pipelines: a loaded shader that no pipeline was rebuilt for
    // still counts as reloaded and reads "0 pipelines made again".
    if (reload.shaders == 0)
        return {};
    return Counted(reload.pipelines, "pipeline", "pipelines") + " made again";
}

std::string FileReloader::Shown(const std::filesystem::path& file) const
{
    // Compares the paths as text without touching the disk. With the run folder /run,
    // /run/data/a.png becomes data/a.png, while /other/a.png becomes ../other/a.png and is
    // therefore shown in full. An empty result means that no relative path exists, as between an
    // absolute and a relative one.
    const std::filesystem::path relative = file.lexically_normal().lexically_relative(runFolder);
    if (relative.empty() || *relative.begin() == "..")
        return file.string();
    return relative.string();
}
