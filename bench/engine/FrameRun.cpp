/*
 * Starts the engine for a benchmark, makes frames by raising paint events and turns clock and
 * counter readings into named figures. Run drives it: it paints until a frame draws the world,
 * then the measured loop collects one FrameSample per frame, with counter readings at chosen
 * frames. The probe is the shared state through which the parts of a frame reach its sample. Frame
 * statistics are worked out after the loop, and the queues are flushed before the idle stretch, so
 * that neither disturbs what is being measured.
 */
#include "FrameRun.h"

#include "BenchEngine.h"
#include "FrameProbe.h"
#include "ProcessMemory.h"
#include "ThreadTicks.h"

#include "app/Application.h"
#include "app/ApplicationOptions.h"
#include "app/WindowDescription.h"
#include "d3d12/AdapterData.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/DescriptorAllocator.h"
#include "d3d12/Device.h"
#include "engine/DemoChoices.h"
#include "events/IEventManager.h"
#include "events/WindowEvents.h"
#include "logic/BaseEngineLogic.h"
#include "platform/d3d12vk/LiveObjects.h"
#include "platform/win32/WideText.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The world's nodes reach the scene one event-manager update after the world is loaded; a start-up that has
// not drawn them after this many frames is broken.
constexpr int32_t kMaxStartUpFrames = 10;

// The clock readings are whole nanoseconds; dividing by a double keeps the fraction, so 1,500,000
// becomes 1.5 ms.
constexpr double kNanosecondsPerMillisecond = 1e6;

// After the frame loop the process sits this long with nothing submitted: the queues' workers wait for work
// on an event, so any CPU they use in this stretch is polling.
constexpr std::chrono::seconds kIdleStretch{3};
// The queues name their worker threads after the loop they run; Linux keeps the first 15 bytes.
constexpr const char* kQueueWorkerPrefix = "ProccessInFl";

// Nanoseconds spent in one paint event, as differences and not as points in time. The first three
// fields span the whole event; the update, scene and present fields are parts of it, and what they
// leave over is reported as rest.
struct FrameSample
{
    int64_t wall = 0;
    int64_t threadCpu = 0;
    int64_t processCpu = 0;
    int64_t updateCpu = 0;
    int64_t sceneCpu = 0;
    int64_t presentCpu = 0;
    int64_t updateWall = 0;
    int64_t sceneWall = 0;
    int64_t presentWall = 0;
};

// Nearest rank: the smallest sample with at least `fraction` of the samples at or below it.
double Percentile(std::vector<double> values, double fraction)
{
    // Without this exit the index below would wrap round: the rank is at least 1, the size 0, and
    // 0 - 1 is a huge size_t.
    if (values.empty())
        return 0.0;
    // The vector was passed by value, so sorting leaves the caller's frame order untouched.
    std::sort(values.begin(), values.end());
    // Ranks count from 1: 10 samples at 0.95 give ceil(9.5) = 10, the largest, and 4 samples at
    // 0.5 give rank 2, the lower of the two middle values. The max keeps a fraction of 0 at the
    // first sample.
    const size_t rank = static_cast<size_t>(std::max(1.0, std::ceil(fraction * values.size())));
    // The min keeps the rank inside the vector should the product round up past the last sample.
    return values[std::min(rank, values.size()) - 1];
}

// An empty input gives 0 instead of a division by zero.
double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// One frame as the program makes it: the window procedure's paint event, which ticks the timer, raises the
// update tick (event manager, then logic) and renders (every view, execute, present).
FrameSample PaintOneFrame(FrameProbe& probe)
{
    // Comes before the clock readings, so the probe's own preparation is not charged to the frame.
    probe.BeginFrame();
    FrameSample sample;
    const int64_t wall = FrameProbe::WallNow();
    const int64_t threadCpu = FrameProbe::ThreadCpuNow();
    const int64_t processCpu = FrameProbe::ProcessCpuNow();
    // Triggered, not queued: the frame is made inside this call, so the readings on either side
    // enclose all of it.
    IEventManager::Get()->TriggerEvent(std::make_shared<EvtData_Paint>());
    sample.wall = FrameProbe::WallNow() - wall;
    sample.threadCpu = FrameProbe::ThreadCpuNow() - threadCpu;
    sample.processCpu = FrameProbe::ProcessCpuNow() - processCpu;
    // The part times reach the probe while the event runs, from wrappers such as
    // ProbedRenderer::Present, so they are read only after it returns.
    sample.updateCpu = probe.GetUpdateCpu();
    sample.sceneCpu = probe.GetSceneCpu();
    sample.presentCpu = probe.GetPresentCpu();
    sample.updateWall = probe.GetUpdateWall();
    sample.sceneWall = probe.GetSceneWall();
    sample.presentWall = probe.GetPresentWall();
    return sample;
}

// What a per-frame allocation would make grow: the layer's live objects, the pages of the frame lists'
// upload buffers and shader-visible heaps, the device's descriptor pages and handles, the queues' lists.
void WriteSteadyState(FigureSheet& figures, const std::string& prefix, const FrameProbe& probe,
                      Device& device)
{
    // The prefix names the moment of the reading, so one counter can be compared across moments:
    // warm.live_objects against end.live_objects.
    figures.Set(prefix + ".live_objects", static_cast<double>(d3d12vk::LiveObjects::Count()));
    figures.Set(prefix + ".made_objects", static_cast<double>(d3d12vk::LiveObjects::CountMade()));
    figures.SetText(prefix + ".live_by_class", d3d12vk::LiveObjects::Report());
    figures.Set(prefix + ".upload_pages", static_cast<double>(probe.CountUploadPages()));
    figures.Set(prefix + ".dynamic_heaps", static_cast<double>(probe.CountDynamicDescriptorHeaps()));
    figures.Set(prefix + ".frame_lists", static_cast<double>(probe.CountCommandLists()));
    // Both are totals over all descriptor heap types, so growth shows here but not which type it
    // came from.
    size_t descriptorPages = 0;
    uint32_t descriptorsInUse = 0;
    for (int type = 0; type < D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES; ++type)
    {
        const DescriptorAllocator& allocator =
            device.GetDescriptorAllocator(static_cast<D3D12_DESCRIPTOR_HEAP_TYPE>(type));
        descriptorPages += allocator.GetNumPages();
        descriptorsInUse += allocator.GetNumHandlesInUse();
    }
    figures.Set(prefix + ".descriptor_pages", static_cast<double>(descriptorPages));
    figures.Set(prefix + ".descriptors_in_use", descriptorsInUse);
    const struct
    {
        const char* name;
        D3D12_COMMAND_LIST_TYPE type;
    } queues[] = {{".direct_lists", D3D12_COMMAND_LIST_TYPE_DIRECT},
                  {".copy_lists", D3D12_COMMAND_LIST_TYPE_COPY}};
    for (const auto& queue : queues)
    {
        figures.Set(prefix + queue.name,
                    static_cast<double>(device.GetCommandQueue(queue.type).GetNumCommandListsCreated()));
    }
    figures.Set(prefix + ".resident_kib", static_cast<double>(ReadProcessMemory().residentKiB));
}

// CPU used by the queues' workers and by the whole process while no frame is made.
void WriteIdleFigures(FigureSheet& figures)
{
    // Ticks are running totals per thread, so the use during the sleep is the difference of two
    // readings.
    const auto before = ReadThreadTicks();
    std::this_thread::sleep_for(kIdleStretch);
    const auto after = ReadThreadTicks();
    // At 100 ticks a second one tick is 10 ms, which is then also the finest step these figures
    // can show.
    const double millisecondsPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    int32_t workers = 0;
    int64_t workerTicks = 0;
    int64_t processTicks = 0;
    // Which threads the process's time is, by name ("name: ms, ..."), so a poller elsewhere shows too.
    std::map<std::string, int64_t> byName;
    // TicksBetween starts from the later reading, so a thread that ended during the sleep is
    // missing here.
    for (const auto& [tid, thread] : TicksBetween(before, after))
    {
        // A backward search from position 0 can match only at the start, which makes this a
        // starts-with test.
        if (thread.name.rfind(kQueueWorkerPrefix, 0) == 0)
        {
            // Counted even at 0 ticks, which tells quiet workers apart from no workers found.
            ++workers;
            workerTicks += thread.ticks;
        }
        processTicks += thread.ticks;
        // Threads that share a name are summed into one entry.
        byName[thread.name] += thread.ticks;
    }
    figures.Set("idle.seconds", static_cast<double>(kIdleStretch.count()));
    figures.Set("idle.queue_workers_ms", static_cast<double>(workerTicks) * millisecondsPerTick);
    figures.Set("idle.queue_workers", workers);
    figures.Set("idle.process_ms", static_cast<double>(processTicks) * millisecondsPerTick);
    std::string busy;
    for (const auto& [name, ticks] : byName)
    {
        // Names without any use are dropped; 3 ticks of 10 ms each are listed as 30. The map keeps
        // the list sorted by name.
        if (ticks > 0)
            busy += (busy.empty() ? "" : ", ") + name + ": " +
                    std::to_string(static_cast<int64_t>(static_cast<double>(ticks) * millisecondsPerTick));
    }
    figures.SetText("idle.busy_threads", busy.empty() ? "none" : busy);
}

// Turns the samples into one column per quantity, in milliseconds, then writes the frame rate and
// the spread of each column. It needs at least one sample and a loopWall above zero, since the
// frame rate divides by it.
void WriteFrameFigures(FigureSheet& figures, const std::vector<FrameSample>& samples, int64_t loopWall)
{
    std::vector<double> wall;
    std::vector<double> threadCpu;
    std::vector<double> processCpu;
    std::vector<double> updateCpu;
    std::vector<double> sceneCpu;
    std::vector<double> presentCpu;
    std::vector<double> updateWall;
    std::vector<double> sceneWall;
    std::vector<double> presentWall;
    std::vector<double> restWall;
    std::vector<double> restCpu;
    for (const FrameSample& sample : samples)
    {
        wall.push_back(sample.wall / kNanosecondsPerMillisecond);
        threadCpu.push_back(sample.threadCpu / kNanosecondsPerMillisecond);
        processCpu.push_back(sample.processCpu / kNanosecondsPerMillisecond);
        updateCpu.push_back(sample.updateCpu / kNanosecondsPerMillisecond);
        sceneCpu.push_back(sample.sceneCpu / kNanosecondsPerMillisecond);
        presentCpu.push_back(sample.presentCpu / kNanosecondsPerMillisecond);
        // Worked out frame by frame, so the percentiles of the rest are those of real frames and
        // not differences of other percentiles. 10 ms of thread CPU with 2 for update, 4 for scene
        // and 3 for present leaves 1 ms. This holds as long as the three parts do not overlap.
        restCpu.push_back((sample.threadCpu - sample.updateCpu - sample.sceneCpu - sample.presentCpu) /
                          kNanosecondsPerMillisecond);
        updateWall.push_back(sample.updateWall / kNanosecondsPerMillisecond);
        sceneWall.push_back(sample.sceneWall / kNanosecondsPerMillisecond);
        presentWall.push_back(sample.presentWall / kNanosecondsPerMillisecond);
        restWall.push_back((sample.wall - sample.updateWall - sample.sceneWall - sample.presentWall) /
                           kNanosecondsPerMillisecond);
    }
    figures.Set("frames", static_cast<double>(samples.size()));
    // loopWall is in nanoseconds: 300 frames over 5e9 give 60 frames a second.
    figures.Set("fps", samples.size() / (loopWall / 1e9));
    figures.Set("frame_ms.median", Percentile(wall, 0.5));
    figures.Set("frame_ms.p95", Percentile(wall, 0.95));
    // The table refers to the columns instead of copying them, so it must not outlive them.
    const struct
    {
        const char* name;
        const std::vector<double>& values;
    } parts[] = {{"cpu_ms.update", updateCpu},      {"cpu_ms.scene", sceneCpu},
                 {"cpu_ms.present", presentCpu},    {"wall_ms.update", updateWall},
                 {"wall_ms.scene", sceneWall},      {"wall_ms.present", presentWall},
                 {"wall_ms.rest", restWall},        {"cpu_ms.rest", restCpu},
                 {"cpu_ms.main_thread", threadCpu}, {"cpu_ms.process", processCpu}};
    for (const auto& part : parts)
    {
        figures.Set(std::string(part.name) + ".mean", Mean(part.values));
        figures.Set(std::string(part.name) + ".median", Percentile(part.values, 0.5));
        figures.Set(std::string(part.name) + ".p95", Percentile(part.values, 0.95));
    }
}
} // namespace

bool FrameRun::Run()
{
    // Declared before the application and the engine, so it outlives both: locals are destroyed in
    // reverse order.
    FrameProbe probe;
    ApplicationOptions options;
    ReadApplicationOptions("application_options.xml", options);
    // Set after the file is read, so the run's size and windowed mode win over what the file says.
    options.Width = settings.width;
    options.Height = settings.height;
    options.FullScreen = false;

    // The start-up is timed from the application object on, as the program's entry point makes it.
    const int64_t start = FrameProbe::WallNow();
    auto application = std::make_unique<Application>(nullptr);
    auto engine = std::make_shared<BenchEngine>(probe);
    // Turns true only at the end of the measured path, so each earlier way out reports failure.
    bool finished = false;
    try
    {
        // The test stops at the first failure: the engine is not initialised when the
        // application's Init returned false.
        if (!application->Init(options) || !engine->Init(MakeWindowDescription(
                                               nullptr, options, demo::kWindowTitle, demo::kWindowClassName)))
        {
            std::fprintf(stderr, "bench_engine: the engine did not start\n");
        }
        else
        {
            // The lambda captures the local pointer by reference and so adds no owner. No frame
            // may be painted once engine is reset below.
            application->SetFrameRenderer([&engine] { engine->Render(); });
            // This extra share in the renderer lives only in this block, so it is gone before the
            // shutdown below.
            const auto renderer = std::dynamic_pointer_cast<D3DRenderer12>(engine->GetRenderer());
            Device& device = *renderer->GetDevice();
            if (const auto adapter = device.GetAdapter())
                figures.SetText("adapter", NarrowFromWide(adapter->description.Description));
            figures.Set("width", renderer->GetWidth());
            figures.Set("debug_ui", options.DebugUI ? 1.0 : 0.0);
            figures.Set("height", renderer->GetHeight());
            // This and the two frame times below count from the same start, so both of those
            // include it.
            figures.Set("startup.engine_ms", (FrameProbe::WallNow() - start) / kNanosecondsPerMillisecond);

            int32_t startUpFrames = 0;
            bool worldDrawn = false;
            // If the second frame draws the world, startup.world_frame is 2 and the measured loop
            // begins with the third.
            while (!worldDrawn && startUpFrames < kMaxStartUpFrames)
            {
                PaintOneFrame(probe);
                worldDrawn = probe.WasWorldDrawn();
                ++startUpFrames;
                if (startUpFrames == 1)
                    figures.Set("startup.first_frame_ms",
                                (FrameProbe::WallNow() - start) / kNanosecondsPerMillisecond);
            }
            // Written on failure too, where it is the time up to the last attempt.
            figures.Set("startup.world_frame_ms",
                        (FrameProbe::WallNow() - start) / kNanosecondsPerMillisecond);
            figures.Set("startup.world_frame", startUpFrames);
            figures.Set("startup.import_ms", probe.GetImportWall() / kNanosecondsPerMillisecond);
            figures.Set("startup.mesh_components", probe.GetMeshComponents());
            figures.Set("startup.models", static_cast<double>(probe.GetModels()));
            if (!worldDrawn)
            {
                std::fprintf(stderr, "bench_engine: no frame of the first %d drew the world\n",
                             kMaxStartUpFrames);
            }
            else
            {
                std::vector<FrameSample> samples;
                // Room for all samples up front, so the vector does not reallocate between frames.
                samples.reserve(static_cast<size_t>(settings.frames));
                // A run shorter than the warm-up takes the warm reading at its last frame: 30
                // frames with a warm-up of 50 give 30. With a warm-up of 0 no frame matches, and
                // no warm figures are written.
                const int32_t warmUp = std::min(settings.warmUpFrames, settings.frames);
                figures.Set("warm_up_frame", warmUp);
                figures.Set("sample_every", settings.sampleEvery);
                const int64_t loopStart = FrameProbe::WallNow();
                // Nanoseconds spent on readings inside the loop, summed so that they can be taken
                // off before the frame rate is computed.
                int64_t checkpointWall = 0;
                for (int32_t frame = 1; frame <= settings.frames; ++frame)
                {
                    samples.push_back(PaintOneFrame(probe));
                    // The readings are not part of the frame loop's time.
                    const int64_t readStart = FrameProbe::WallNow();
                    if (frame == warmUp)
                        WriteSteadyState(figures, "warm", probe, device);
                    if (frame == settings.frames)
                        WriteSteadyState(figures, "end", probe, device);
                    // The first test also keeps the modulo from dividing by zero. 300 frames with
                    // sampleEvery 100 write at100, at200 and at300, the last one beside the end
                    // reading.
                    if (settings.sampleEvery > 0 && frame % settings.sampleEvery == 0)
                    {
                        WriteSteadyState(figures, "at" + std::to_string(frame), probe, device);
                        // Time since the loop began, earlier readings included; checkpointWall is
                        // not taken off here.
                        figures.Set("at" + std::to_string(frame) + ".loop_s",
                                    (FrameProbe::WallNow() - loopStart) / 1e9);
                    }
                    checkpointWall += FrameProbe::WallNow() - readStart;
                }
                // The loop's span on the monotonic clock, to cut a profile (perf record -k CLOCK_MONOTONIC)
                // to it.
                figures.Set("loop.start_s", loopStart / 1e9);
                figures.Set("loop.end_s", FrameProbe::WallNow() / 1e9);
                // A loop of 5.2 s with 0.2 s of readings is passed on as 5.0 s.
                if (!samples.empty())
                    WriteFrameFigures(figures, samples, FrameProbe::WallNow() - loopStart - checkpointWall);
                if (settings.frames > 0)
                {
                    // The driver's threads finish the frames still in flight first; idle starts after.
                    for (const D3D12_COMMAND_LIST_TYPE type :
                         {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_LIST_TYPE_COMPUTE,
                          D3D12_COMMAND_LIST_TYPE_COPY})
                        device.GetCommandQueue(type).Flush();
                    WriteIdleFigures(figures);
                }
                finished = true;
            }
        }
    }
    catch (const std::exception& error)
    {
        // The exception ends here, so the shutdown below still runs after a failed frame and the
        // figures gathered so far remain.
        std::fprintf(stderr, "bench_engine: %s\n", error.what());
        finished = false;
    }

    // The program's shutdown order: the logic, the engine with the renderer and window, the application.
    engine->SetLogic(nullptr);
    engine.reset();
    application.reset();
    // Must stay after both resets: it counts the objects that outlived the shutdown.
    figures.Set("shutdown.live_objects", static_cast<double>(d3d12vk::LiveObjects::Count()));
    return finished;
}
