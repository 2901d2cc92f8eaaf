#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "math/Matrix.h"
#include "scene/SceneNode.h"

namespace
{
constexpr int kNodeCount = 10000;

// A tree of kNodeCount nodes filled breadth first, each node with up to `fanOut` children; every node is
// turned and moved a little so that no product is trivial. A fan-out of kNodeCount − 1 gives one flat level.
std::shared_ptr<SceneNode> BuildTree(int fanOut)
{
    std::vector<std::shared_ptr<SceneNode>> nodes;
    nodes.reserve(kNodeCount);
    nodes.push_back(std::make_shared<SceneNode>("root"));
    for (int i = 1; i < kNodeCount; ++i)
    {
        const float f = static_cast<float>(i);
        const Mat4 toWorld = MatrixRotationRollPitchYaw(0.01f * f, 0.02f * f, 0.005f * f) *
                             MatrixTranslation(0.1f * (i % 7), 0.2f * (i % 5), 0.3f * (i % 3));
        auto node = std::make_shared<SceneNode>("node" + std::to_string(i), toWorld);
        node->SetScale({1.0f + 0.001f * (i % 10), 1.0f, 1.0f});
        nodes[(i - 1) / fanOut]->AddChild(node);
        nodes.push_back(std::move(node));
    }
    return nodes.front();
}

void BM_UpdateWorldTransform(benchmark::State& state)
{
    const std::shared_ptr<SceneNode> root = BuildTree(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        root->UpdateWorldTransform();
        benchmark::DoNotOptimize(root->GetSubtreeBox());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(kNodeCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Fan-out 8 (five levels), 2 (a deep binary tree) and one flat level under the root.
BENCHMARK(BM_UpdateWorldTransform)->Arg(8)->Arg(2)->Arg(kNodeCount - 1)->Unit(benchmark::kMicrosecond);
