/*
 * Times two hot paths of the engine with Google Benchmark: a logic tick over a crowd of actors,
 * and the world matrix update of a scene tree. The logic case writes small actor files to the temp
 * folder, has the logic create the actors from them and then repeats the tick. The tree case
 * builds its nodes in memory. Set-up is done before the timed loops, and the item counts turn the
 * results into a rate per actor or node.
 */
#include "actors/OrientationRelationComponent.h"
#include "actors/TransformComponent.h"
#include "events/EventManager.h"
#include "logic/BaseEngineLogic.h"
#include "scene/SceneNode.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kActorCount = 10000;
constexpr int kNodeCount = 10000;

std::string WriteActorFile(const std::string& name, const std::string& xml)
{
    // A fixed name gives the same path on a repeated run, so the file is replaced rather than
    // piling up.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    pugi::xml_document document;
    document.load_string(xml.c_str());
    document.save_file(path.c_str());
    return path;
}

// One logic update of a world where every actor stands on one planet: a transform and an orientation
// relation each, the relation looking the planet up by name every tick.
void BM_LogicUpdate(benchmark::State& state)
{
    EventManager events("Bench", true);
    auto logic = std::make_shared<BaseEngineLogic>();
    logic->SetActorFactory(logic->CreateActorFactory());
    IEngineLogic::SetCurrent(logic);
    logic->ChangeState(17);

    const std::string planetFile =
        WriteActorFile("skyvale_bench_planet.xml", "<Actor type='Planet'><TransformComponent/></Actor>");
    const std::string walkerFile = WriteActorFile(
        "skyvale_bench_walker.xml",
        "<Actor type='Walker'><TransformComponent/>"
        "<OrientationRelationComponent><RelateTo>planet</RelateTo></OrientationRelationComponent></Actor>");
    // Gives the planet the name that the walkers' RelateTo asks for. The planet is created first,
    // so it exists before the walkers that relate to it.
    pugi::xml_document overrides;
    overrides.append_child("Planet").append_attribute("name") = "planet";
    logic->CreateActor(planetFile, overrides.first_child(), nullptr, 0);
    // Starts at 1 because the planet counts as one of the kActorCount actors.
    for (int i = 1; i < kActorCount; ++i)
    {
        // Row 3 holds the position. Walker 100 gets x = 3 - 48 = -45 and z = 11 - 44 = -33; as 97
        // and 89 share no factor, a position repeats only after 8633 walkers.
        Mat4 placement = Mat4::Identity();
        placement.r[3] = {static_cast<float>(i % 97) - 48.0f, 50.0f, static_cast<float>(i % 89) - 44.0f,
                          1.0f};
        logic->CreateActor(walkerFile, {}, &placement, 0);
    }
    // The first update of each relation draws its random axes; measure the steady state.
    logic->OnUpdate({16000000, 16000000});
    events.Update();

    // Continues from the set-up tick, so the first timed tick has a total of 32000000.
    int64_t total = 16000000;
    for (auto _ : state)
    {
        total += 16000000;
        logic->OnUpdate({16000000, total});
    }
    state.SetItemsProcessed(state.iterations() * kActorCount);
    // Drops the current logic before the locals go; logic is declared after events and so is
    // released first.
    IEngineLogic::SetCurrent({});
}
BENCHMARK(BM_LogicUpdate)->Unit(benchmark::kMicrosecond);

// World matrices of a 10,000-node tree, eight children per node (five levels below the root).
void BM_UpdateWorldTransform(benchmark::State& state)
{
    std::vector<std::shared_ptr<SceneNode>> nodes;
    nodes.reserve(kNodeCount);
    nodes.push_back(std::make_shared<SceneNode>("root"));
    for (int i = 1; i < kNodeCount; ++i)
    {
        const Mat4 local = MatrixRotationY(0.01f * static_cast<float>(i)) *
                           MatrixTranslation(static_cast<float>(i % 7), 1.0f, static_cast<float>(i % 5));
        auto node = std::make_shared<SceneNode>("node" + std::to_string(i), local);
        node->SetScale({1.0f + 0.001f * static_cast<float>(i % 3), 1.0f, 1.0f});
        // The parent always has a lower index and is already in the list: nodes 1 to 8 hang under
        // node 0, node 9 under node 1.
        nodes[(i - 1) / 8]->AddChild(node);
        nodes.push_back(node);
    }
    for (auto _ : state)
    {
        nodes[0]->UpdateWorldTransform();
        // The last node lies on the deepest level: 9999, 1249, 156, 19, 2, 0.
        benchmark::DoNotOptimize(nodes.back()->GetWorld());
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_UpdateWorldTransform)->Unit(benchmark::kMicrosecond);

} // namespace
