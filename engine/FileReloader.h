#pragma once

#include "events/EventData.h"

#include <filesystem>
#include <memory>
#include <string>

class BaseEngineLogic;
class D3DRenderer12;
class FileWatcher;

// Loads again what the program read from disk when the file is written while it runs: the world file or
// an actor file through the logic (actors made again), a texture or a compiled shader through the framework
// (every texture of the file gets the file's new picture, every pipeline using the shader is made again).
// A file watcher's thread only queues an EvtData_File_Changed; all else runs on the main thread, in the event
// manager's update. It watches the run folder and the folders below it (but not the saved worlds), the world
// file's folder and the folder of every actor file an actor is made from. Done, it says so on stdout; a file
// that cannot be loaded leaves what was loaded before in use, with one line on stderr naming the file and
// the reason.
class FileReloader
{
public:
    FileReloader(const std::shared_ptr<BaseEngineLogic>& logic,
                 const std::shared_ptr<D3DRenderer12>& renderer, const std::filesystem::path& runFolder,
                 const std::string& savedWorldsFolder);
    ~FileReloader();
    FileReloader(const FileReloader&) = delete;
    FileReloader& operator=(const FileReloader&) = delete;

    // Listeners of EvtData_File_Changed and EvtData_New_Actor.
    void OnFileChanged(IEventDataPtr event);
    void OnNewActor(IEventDataPtr event);

private:
    void WatchFolderOf(const std::filesystem::path& file);
    void WatchTree(const std::filesystem::path& folder, const std::filesystem::path& skipped);
    // What reloading the file did, empty when the program did not load it; throws when it cannot be loaded.
    std::string Reload(const std::filesystem::path& file);
    std::string ReloadTexture(const std::filesystem::path& file);
    std::string ReloadShader(const std::filesystem::path& file);
    // The file as the user knows it: relative to the run folder when inside it.
    std::string Shown(const std::filesystem::path& file) const;

    std::weak_ptr<BaseEngineLogic> logic;
    std::weak_ptr<D3DRenderer12> renderer;
    std::filesystem::path runFolder;
    std::unique_ptr<FileWatcher> watcher;
};
