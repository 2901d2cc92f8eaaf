#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// Tells of files written in watched folders, as a folder change notification does: a thread of its own
// waits on inotify and calls the callback with the path (folder/name) of every file that was closed after
// writing or moved into a watched folder. The callback runs on that thread; a burst of changes read together
// names each file once. The destructor stops and joins the thread before closing the descriptors.
class FileWatcher
{
public:
    using ChangeCallback = std::function<void(const std::string& path)>;

    // Without inotify (or with no callback) nothing is watched and no thread runs; IsWatching says so.
    explicit FileWatcher(ChangeCallback onChange);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches one folder (not its subfolders). True when it is watched, now or already; false when it cannot
    // be (missing, not a folder, no watch left, or no watching at all).
    bool Watch(const std::string& folder);
    bool IsWatching() const { return thread.joinable(); }

private:
    // An owned file descriptor, closed with its owner.
    class Descriptor
    {
    public:
        explicit Descriptor(int fd = -1) : fd(fd) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int Get() const { return fd; }
        bool IsValid() const { return fd >= 0; }

    private:
        int fd;
    };

    void Run();
    // Reads the pending events and calls the callback for each file they name.
    void DeliverEvents();

    ChangeCallback onChange;
    Descriptor inotify;
    // Written once by the destructor to wake the thread.
    Descriptor stop;
    std::mutex foldersMutex;
    // Watch descriptor to folder, and folder to its latest watch descriptor.
    std::unordered_map<int, std::string> folders;
    std::unordered_map<std::string, int> watches;
    std::thread thread;
};
