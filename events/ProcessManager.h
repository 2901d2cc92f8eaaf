#pragma once

#include "events/Process.h"

#include <cstdint>
#include <list>

// Owns the running processes (shared with anyone else who holds them) and ticks them once per frame.
class ProcessManager
{
public:
    ProcessManager() = default;
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    // Appends the process; it is initialised and updated in the next pass that reaches it, which may be the
    // pass that is running. A null process is not attached (the result is then empty).
    WeakProcessPtr AttachProcess(ProcessPtr process);

    // Ticks every process in list order. Returns the number of processes that succeeded without a child in
    // the upper 16 bits and the number that failed or were aborted in the lower 16 bits. A call made from
    // inside a process while a pass runs does nothing and returns 0: the running pass owns the list walk.
    uint32_t UpdateProcesses(const GameTimerDelta& delta);

    size_t GetProcessCount() const { return processes.size(); }

private:
    std::list<ProcessPtr> processes;
    bool updating = false;
};
