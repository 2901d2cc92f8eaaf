#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CommandList;

// What the benchmark's hooks in the engine note while the program runs: main-thread CPU and wall time of the
// update tick, of the scene element's OnRender and of Present in the current frame, the model imports of the
// start-up, whether the frame drew the world, and the direct lists the frames were recorded into.
class FrameProbe
{
public:
    // CPU time of the calling thread (CLOCK_THREAD_CPUTIME_ID), in nanoseconds.
    static int64_t ThreadCpuNow();
    // CPU time of the whole process, every thread (the driver's among them), in nanoseconds.
    static int64_t ProcessCpuNow();
    // steady_clock, in nanoseconds.
    static int64_t WallNow();

    // Clears the per-frame figures before a frame.
    void BeginFrame();

    void AddUpdate(int64_t cpuNanoseconds, int64_t wallNanoseconds)
    {
        updateCpu += cpuNanoseconds;
        updateWall += wallNanoseconds;
    }
    void AddScene(int64_t cpuNanoseconds, int64_t wallNanoseconds)
    {
        sceneCpu += cpuNanoseconds;
        sceneWall += wallNanoseconds;
    }
    void AddPresent(int64_t cpuNanoseconds, int64_t wallNanoseconds)
    {
        presentCpu += cpuNanoseconds;
        presentWall += wallNanoseconds;
    }
    void NoteWorldDrawn() { worldDrawn = true; }
    void NoteCommandList(const std::shared_ptr<CommandList>& list);
    void AddMeshComponent(const std::string& modelPath, int64_t wallNanoseconds);

    int64_t GetUpdateCpu() const { return updateCpu; }
    int64_t GetSceneCpu() const { return sceneCpu; }
    int64_t GetUpdateWall() const { return updateWall; }
    int64_t GetSceneWall() const { return sceneWall; }
    int64_t GetPresentCpu() const { return presentCpu; }
    int64_t GetPresentWall() const { return presentWall; }
    bool WasWorldDrawn() const { return worldDrawn; }

    int64_t GetImportWall() const { return importWall; }
    int32_t GetMeshComponents() const { return meshComponents; }
    size_t GetModels() const { return models.size(); }

    // Upload-buffer pages and shader-visible descriptor heaps of every direct list seen so far that still
    // exists; both only grow within a list, so a rise in steady frames is per-frame allocation.
    size_t CountUploadPages() const;
    size_t CountDynamicDescriptorHeaps() const;
    size_t CountCommandLists() const;

private:
    int64_t updateCpu = 0;
    int64_t sceneCpu = 0;
    int64_t updateWall = 0;
    int64_t sceneWall = 0;
    int64_t presentCpu = 0;
    int64_t presentWall = 0;
    bool worldDrawn = false;
    int64_t importWall = 0;
    int32_t meshComponents = 0;
    std::set<std::string> models;
    std::set<const CommandList*> seenLists;
    std::vector<std::weak_ptr<CommandList>> lists;
};
