#pragma once

#include "events/EventBase.h"

#include <string>
#include <tuple>

// A file the program reads was written on disk while it runs. The file watcher's thread queues it (the
// thread-safe queue); its listeners run on the main thread, in the event manager's update.
class EvtData_File_Changed : public EventBase<EvtData_File_Changed, 0x6C1F3E25, "EvtData_File_Changed">
{
public:
    explicit EvtData_File_Changed(std::string path = {});

    const std::string& GetPath() const { return path; }

private:
    friend EventBase;
    auto Payload() const { return std::tuple(path); }

    std::string path;
};
