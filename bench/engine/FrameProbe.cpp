/*
 * Reads clocks and accumulates what the engine hooks report. Timings add up between BeginFrame
 * calls, while import totals and noted lists persist across frames. The counting methods walk
 * those lists on demand through weak pointers, so the probe keeps no list alive.
 */
#include "FrameProbe.h"

#include "d3d12/CommandList.h"

#include <chrono>
#include <ctime>

namespace
{
// Whole seconds are widened before scaling, so 2 s and 5 ns give 2,000,000,005.
int64_t ClockNow(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
} // namespace

int64_t FrameProbe::ThreadCpuNow()
{
    return ClockNow(CLOCK_THREAD_CPUTIME_ID);
}

int64_t FrameProbe::ProcessCpuNow()
{
    return ClockNow(CLOCK_PROCESS_CPUTIME_ID);
}

int64_t FrameProbe::WallNow()
{
    // The epoch is arbitrary, so only differences between two readings mean anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FrameProbe::BeginFrame()
{
    updateCpu = 0;
    sceneCpu = 0;
    updateWall = 0;
    sceneWall = 0;
    presentCpu = 0;
    presentWall = 0;
    worldDrawn = false;
}

void FrameProbe::NoteCommandList(const std::shared_ptr<CommandList>& list)
{
    if (list && seenLists.insert(list.get()).second)
        lists.push_back(list);
}

void FrameProbe::AddMeshComponent(const std::string& modelPath, int64_t wallNanoseconds)
{
    ++meshComponents;
    importWall += wallNanoseconds;
    // Repeated paths collapse: two components sharing one model raise meshComponents by two but
    // models by one.
    models.insert(modelPath);
}

size_t FrameProbe::CountUploadPages() const
{
    size_t pages = 0;
    for (const auto& weak : lists)
    {
        // The lock holds the list while it is queried; expired ones add nothing.
        if (const auto list = weak.lock())
            pages += list->GetNumUploadPages();
    }
    return pages;
}

size_t FrameProbe::CountDynamicDescriptorHeaps() const
{
    size_t heaps = 0;
    for (const auto& weak : lists)
    {
        if (const auto list = weak.lock())
            heaps += list->GetNumDescriptorHeaps();
    }
    return heaps;
}

size_t FrameProbe::CountCommandLists() const
{
    size_t count = 0;
    for (const auto& weak : lists)
        count += weak.expired() ? 0 : 1;
    return count;
}
