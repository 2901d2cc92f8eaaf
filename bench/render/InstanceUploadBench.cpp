#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "render/MeshManager.h"
#include "render/Scene.h"
#include "scene/MeshNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The demo's instanced actors: every actor gets its own copy of its model's node tree (the model's root
// node and one node per part), and nodes of one name form one instancing group.
struct InstancedModel
{
    const char* path;
    std::vector<const char*> parts;
    int actors;
};

const InstancedModel kModels[] = {
    {"data/models/rock.obj", {"Rock"}, 14},
    {"data/models/tree_broadleaf.obj", {"Trunk", "Crown"}, 18},
    {"data/models/tree_pine.obj", {"Trunk", "Crown"}, 20},
};

struct InstancedScene
{
    InstancedScene() : device(Device::Create(nullptr)), scene(std::make_unique<Scene>(device))
    {
        for (const InstancedModel& model : kModels)
        {
            const std::string prefix = std::string(model.path) + "/";
            for (int i = 0; i < model.actors; ++i)
            {
                const auto modelRoot = std::make_shared<MeshNode>(prefix + "root", Mat4::Identity());
                modelRoot->SetInstanced(true);
                for (const char* part : model.parts)
                {
                    const auto node = std::make_shared<MeshNode>(prefix + part, MatrixTranslation(0, 1, 0));
                    node->SetInstanced(true);
                    modelRoot->AddChild(node);
                }
                const auto actor = std::make_shared<SceneNode>(
                    "actor", MatrixTranslation(static_cast<float>(actors.size()), 0, 0));
                actor->AddChild(modelRoot);
                scene->AddChild(actor);
                actors.push_back(actor);
            }
        }
        // The frame before the measured ones: everything already on the GPU.
        UploadInFrame();
    }

    ~InstancedScene()
    {
        scene.reset();
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT).Flush();
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY).Flush();
    }

    MeshManager& Manager() { return *scene->GetMeshManager(); }

    // Every actor moves a little; the moved nodes report it one by one, as the scene components do.
    template <class OnMoved> void MoveAll(int frame, const OnMoved& onMoved)
    {
        const float step = 0.001f * static_cast<float>(frame % 100);
        for (size_t i = 0; i < actors.size(); ++i)
        {
            actors[i]->SetTransform(MatrixTranslation(static_cast<float>(i), step, 0));
            onMoved();
        }
    }

    // Records the pending uploads into one direct list, as the frame does before it culls, and waits for
    // it, so both ways are measured up to the GPU having the records.
    void UploadInFrame()
    {
        CommandQueue& queue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT);
        const std::shared_ptr<CommandList> commandList = queue.GetCommandList();
        Manager().UploadPendingGroups(*commandList);
        queue.WaitForFenceValue(queue.ExecuteCommandList(commandList));
    }

    std::shared_ptr<Device> device;
    std::unique_ptr<Scene> scene;
    std::vector<std::shared_ptr<SceneNode>> actors;
};

void ReportPerFrame(benchmark::State& state, const InstancedScene& bench, uint64_t uploadsBefore)
{
    const MeshManager& manager = *bench.scene->GetMeshManager();
    state.counters["uploads_per_frame"] = benchmark::Counter(
        static_cast<double>(manager.GetUploadCount() - uploadsBefore), benchmark::Counter::kAvgIterations);
    state.counters["groups"] = static_cast<double>(manager.GetGroups().size());
    state.counters["moved_actors"] = static_cast<double>(bench.actors.size());
}

// Each moved node rebuilds every record and uploads every group at once through the copy queue, waiting
// for each upload.
void BM_UploadEveryGroupPerMovedNode(benchmark::State& state)
{
    InstancedScene bench;
    MeshManager& manager = bench.Manager();
    const uint64_t uploadsBefore = manager.GetUploadCount();
    int frame = 0;
    for (auto _ : state)
    {
        bench.MoveAll(++frame,
                      [&manager]
                      {
                          manager.UpdateAllInstances();
                          manager.RefreshRecords();
                          for (const auto& [name, nodes] : manager.GetGroups())
                          {
                              manager.UploadGroup(name);
                          }
                      });
    }
    ReportPerFrame(state, bench, uploadsBefore);
}

// Moved nodes only mark; the frame rebuilds once and records one upload per changed group into its list.
void BM_UploadPendingGroupsOncePerFrame(benchmark::State& state)
{
    InstancedScene bench;
    MeshManager& manager = bench.Manager();
    const uint64_t uploadsBefore = manager.GetUploadCount();
    int frame = 0;
    for (auto _ : state)
    {
        bench.MoveAll(++frame, [&manager] { manager.UpdateAllInstances(); });
        bench.UploadInFrame();
    }
    ReportPerFrame(state, bench, uploadsBefore);
}
} // namespace

BENCHMARK(BM_UploadEveryGroupPerMovedNode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UploadPendingGroupsOncePerFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
