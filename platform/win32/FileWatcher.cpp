#include "platform/win32/FileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kChangeMask = IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t kWatchMask = kChangeMask | IN_ONLYDIR;
} // namespace

FileWatcher::Descriptor::~Descriptor()
{
    if (fd >= 0)
        close(fd);
}

FileWatcher::FileWatcher(ChangeCallback onChange)
    : onChange(std::move(onChange)), inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (this->onChange && inotify.IsValid() && stop.IsValid())
        thread = std::thread([this] { Run(); });
}

FileWatcher::~FileWatcher()
{
    if (thread.joinable())
    {
        const uint64_t one = 1;
        // An eventfd write of 8 bytes only fails when the counter would overflow, which one write cannot do.
        [[maybe_unused]] const ssize_t written = write(stop.Get(), &one, sizeof(one));
        thread.join();
    }
}

bool FileWatcher::Watch(const std::string& folder)
{
    if (!IsWatching())
        return false;
    const std::lock_guard lock(foldersMutex);
    // Asked again for a live watch, the system hands back the same descriptor; for a folder removed and made
    // again (whose old watch is going) it hands out a new one.
    const int watch = inotify_add_watch(inotify.Get(), folder.c_str(), kWatchMask);
    if (watch < 0)
        return false;
    // One folder named two ways gets one watch descriptor; the first name stays.
    folders.try_emplace(watch, folder);
    watches[folder] = watch;
    return true;
}

void FileWatcher::Run()
{
    pollfd waits[2] = {{inotify.Get(), POLLIN, 0}, {stop.Get(), POLLIN, 0}};
    for (;;)
    {
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((waits[1].revents & POLLIN) != 0 || (waits[0].revents & (POLLERR | POLLNVAL)) != 0)
            return;
        if ((waits[0].revents & POLLIN) != 0)
            DeliverEvents();
    }
}

void FileWatcher::DeliverEvents()
{
    // inotify hands out whole events only; this holds many of them with the longest file names.
    alignas(inotify_event) char buffer[64 * 1024];
    std::vector<std::string> changed;
    for (;;)
    {
        const ssize_t length = read(inotify.Get(), buffer, sizeof(buffer));
        if (length <= 0)
            break;
        const std::lock_guard lock(foldersMutex);
        for (ssize_t offset = 0; offset < length;)
        {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof(event));
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if ((event.mask & IN_IGNORED) != 0)
            {
                // The folder went (or its watch was removed): forget it, so that a folder made again can be.
                if (const auto found = folders.find(event.wd); found != folders.end())
                {
                    const int gone = event.wd; // a lambda cannot capture the event (a flexible array member)
                    std::erase_if(watches, [gone](const auto& entry) { return entry.second == gone; });
                    folders.erase(found);
                }
                continue;
            }
            const auto folder = folders.find(event.wd);
            if ((event.mask & kChangeMask) == 0 || event.len == 0 || folder == folders.end())
                continue;
            const std::string& folderName = folder->second;
            std::string path = folderName + (folderName.ends_with('/') ? "" : "/") +
                               std::string(name, strnlen(name, event.len));
            if (std::find(changed.begin(), changed.end(), path) == changed.end())
                changed.push_back(std::move(path));
        }
    }
    for (const std::string& path : changed)
        onChange(path);
}
