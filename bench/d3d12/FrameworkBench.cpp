#include "ProcessMemory.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/RenderTarget.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/Texture.h"

#include <directx/d3dx12.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

struct Scene
{
    Scene()
    {
        device = Device::Create(nullptr);

        const CD3DX12_DESCRIPTOR_RANGE1 srv(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0);
        CD3DX12_ROOT_PARAMETER1 parameters[3];
        parameters[0].InitAsConstantBufferView(0);
        parameters[1].InitAsConstants(4, 1);
        parameters[2].InitAsDescriptorTable(1, &srv);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(3, parameters);
        rootSignature = device->CreateRootSignature("RootSignForBench", desc);

        const std::string shaderDir = SKYVALE_FRAMEWORK_SHADER_DIR;
        auto pixelShader = LoadPixelShader(shaderDir + "/FrameworkTinted_PS.cso");
        D3D12_RT_FORMAT_ARRAY formats = {};
        formats.NumRenderTargets = 1;
        formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pixelShader->SetRenderTargetFormats(formats);
        pixelShader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);
        pipelineState = device->CreateGraphicsPipelineState(
            "Bench", rootSignature, LoadVertexShader(shaderDir + "/FrameworkTriangle_VS.cso"), pixelShader);

        const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
            DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        const D3D12_RESOURCE_DESC depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(
            DXGI_FORMAT_D32_FLOAT, 8, 8, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        const CD3DX12_CLEAR_VALUE depthClear(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
        target.AttachTexture(AttachmentPoint::Color0, device->CreateTexture(colorDesc));
        target.AttachTexture(AttachmentPoint::DepthStencil, device->CreateTexture(depthDesc, &depthClear));
        source = device->CreateTexture(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1));
    }

    CommandQueue& Queue() { return device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT); }

    std::shared_ptr<Device> device;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    RenderTarget target;
    std::shared_ptr<Texture> source;
};

// One frame of 1,000 draws, each with a root CBV, root constants and an SRV table.
void RecordThousandDraws(Scene& scene, CommandList& commandList)
{
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.0f};
    const float clear[4] = {0, 0, 0, 1};
    commandList.ClearTexture(*scene.target.GetTexture(AttachmentPoint::Color0), clear);
    commandList.SetPipelineState(*scene.pipelineState);
    commandList.SetGraphicsRootSignature(*scene.rootSignature);
    commandList.SetViewport(CD3DX12_VIEWPORT(0.0f, 0.0f, 8.0f, 8.0f));
    commandList.SetScissorRect(CD3DX12_RECT(0, 0, 8, 8));
    commandList.SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commandList.SetRenderTarget(scene.target);
    for (int draw = 0; draw < 1000; ++draw)
    {
        const float scale[4] = {static_cast<float>(draw) / 1000.0f, 1.0f, 1.0f, 1.0f};
        commandList.SetGraphicsDynamicConstantBuffer(0, sizeof(tint), tint);
        commandList.SetGraphics32BitConstants(1, 4, scale);
        commandList.SetShaderResourceView(2, 0, *scene.source);
        commandList.Draw(3);
    }
}

// CPU time of recording one frame of 1,000 draws; submission and the wait for the GPU are
// outside the measurement.
void BM_RecordThousandDraws(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        std::shared_ptr<CommandList> commandList = scene.Queue().GetCommandList();
        RecordThousandDraws(scene, *commandList);
        state.PauseTiming();
        scene.Queue().ExecuteCommandList(commandList);
        scene.Queue().Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecordThousandDraws)->Unit(benchmark::kMillisecond)->Iterations(30);

// An empty frame without a window: take a list, clear, submit, and keep at most two frames in
// flight, as the swap chain does.
void BM_EmptyClearFrame(benchmark::State& state)
{
    Scene scene;
    const float clear[4] = {0.4f, 0.6f, 0.9f, 1.0f};
    uint64_t fenceValues[3] = {};
    uint64_t frame = 0;
    for (auto _ : state)
    {
        scene.Queue().WaitForFenceValue(fenceValues[frame % 3]);
        std::shared_ptr<CommandList> commandList = scene.Queue().GetCommandList();
        commandList->ClearTexture(*scene.target.GetTexture(AttachmentPoint::Color0), clear);
        commandList->TransitionBarrier(*scene.target.GetTexture(AttachmentPoint::Color0),
                                       D3D12_RESOURCE_STATE_COMMON);
        fenceValues[frame % 3] = scene.Queue().ExecuteCommandList(commandList);
        ++frame;
    }
    scene.Queue().Flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyClearFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Resident memory per command list once each has recorded a frame of 1,000 draws and the GPU is
// through with it: the layer's allocator and list, the list's upload pages and shader-visible
// descriptor heaps. Lists are held at once, as under CPU load, so the queue makes new ones (and
// one more for each list's barriers at submission). A first round of a few lists makes what all
// lists share (shader code, driver caches); the second round's growth is the new lists' own.
void BM_CommandListMemory(benchmark::State& state)
{
    Scene scene;
    const auto holdAndSubmit = [&scene](int held)
    {
        std::vector<std::shared_ptr<CommandList>> lists;
        for (int i = 0; i < held; ++i)
        {
            lists.push_back(scene.Queue().GetCommandList());
            RecordThousandDraws(scene, *lists.back());
        }
        scene.Queue().ExecuteCommandLists(lists);
        lists.clear();
        scene.Queue().Flush();
    };
    constexpr int kFirstRound = 4;
    constexpr int kSecondRound = 20;
    for (auto _ : state)
    {
        holdAndSubmit(kFirstRound);
        const uint64_t createdBefore = scene.Queue().GetNumCommandListsCreated();
        const ProcessMemory before = ReadProcessMemory();
        holdAndSubmit(kSecondRound);
        const ProcessMemory after = ReadProcessMemory();
        const uint64_t created = scene.Queue().GetNumCommandListsCreated() - createdBefore;
        state.counters["lists_created"] = static_cast<double>(created);
        state.counters["KiB_per_created_list"] =
            (static_cast<double>(after.residentKiB) - static_cast<double>(before.residentKiB)) /
            static_cast<double>(created);
    }
}
BENCHMARK(BM_CommandListMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Frames of 1,000 draws submitted without waiting for the GPU, as a loaded CPU would: how many
// lists the queue makes and how far resident memory grows over 120 frames.
void BM_FramesAheadOfTheGpu(benchmark::State& state)
{
    constexpr int kFrames = 120;
    Scene scene;
    for (auto _ : state)
    {
        const uint64_t createdBefore = scene.Queue().GetNumCommandListsCreated();
        const ProcessMemory before = ReadProcessMemory();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            std::shared_ptr<CommandList> commandList = scene.Queue().GetCommandList();
            RecordThousandDraws(scene, *commandList);
            scene.Queue().ExecuteCommandList(std::move(commandList));
        }
        scene.Queue().Flush();
        const ProcessMemory after = ReadProcessMemory();
        state.counters["lists_created"] =
            static_cast<double>(scene.Queue().GetNumCommandListsCreated() - createdBefore);
        state.counters["RSS_growth_MiB"] =
            (static_cast<double>(after.residentKiB) - static_cast<double>(before.residentKiB)) / 1024.0;
        state.counters["VmHWM_MiB"] = static_cast<double>(after.peakKiB) / 1024.0;
    }
}
BENCHMARK(BM_FramesAheadOfTheGpu)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
