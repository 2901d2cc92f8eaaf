#include "events/ProcessManager.h"

#include <utility>

WeakProcessPtr ProcessManager::AttachProcess(ProcessPtr process)
{
    if (!process)
    {
        return {};
    }
    processes.push_back(process);
    return process;
}

uint32_t ProcessManager::UpdateProcesses(const GameTimerDelta& delta)
{
    if (updating)
    {
        return 0;
    }
    // Cleared on every way out, an exception from a process included.
    struct UpdatingGuard
    {
        bool& flag;
        explicit UpdatingGuard(bool& f) : flag(f) { flag = true; }
        ~UpdatingGuard() { flag = false; }
    } guard(updating);

    uint32_t successCount = 0;
    uint32_t failCount = 0;
    // The following position is taken before a process is handled. A child attached at the end of the list
    // is therefore reached in this same pass, unless its parent was the last process of the list.
    auto it = processes.begin();
    while (it != processes.end())
    {
        const auto current = it++;
        const ProcessPtr process = *current;

        if (process->GetState() == Process::UNINITIALIZED)
        {
            process->OnInit();
        }
        if (process->GetState() == Process::RUNNING)
        {
            process->OnUpdate(delta);
        }

        switch (process->GetState())
        {
        case Process::SUCCEEDED:
        {
            process->OnSuccess();
            ProcessPtr child = process->RemoveChild();
            if (child)
            {
                AttachProcess(std::move(child));
            }
            else
            {
                ++successCount;
            }
            processes.erase(current);
            break;
        }
        case Process::FAILED:
            process->OnFail();
            ++failCount;
            processes.erase(current);
            break;
        case Process::ABORTED:
            process->OnAbort();
            ++failCount;
            processes.erase(current);
            break;
        default:
            break;
        }
    }

    return ((successCount & 0xFFFF) << 16) | (failCount & 0xFFFF);
}
