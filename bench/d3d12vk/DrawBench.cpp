// Frames of many small draws that change a root CBV, root constants and a descriptor table
// between draws: recorded through the Direct3D 12 layer and, for comparison, in plain Vulkan
// with push descriptors. Time counts recording and submission; waiting for the GPU is not timed.
//   build-*/bench/bench_d3d12vk --benchmark_counters_tabular=true

#include "ProcessMemory.h"
#include "VulkanBaseline.h"

#include "platform/d3d12vk/ComObject.h"
#include "platform/win32/Synch.h"

#include <benchmark/benchmark.h>

#include <d3d12.h>
#include <d3dx12.h>
#include <wsl/wrladapter.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace
{

// Also sizes the transform buffer, which holds one 256-byte slot per draw: 1000 draws take 256,000
// bytes.
constexpr UINT kDrawsPerFrame = 1000;
// Each pair takes two neighbouring descriptors, so the shader-visible heap holds 16; draws go
// round the pairs, and each draw binds a different table from the one before.
constexpr UINT kTexturePairs = 8;
constexpr UINT kSize = 64;

// A file that cannot be opened gives an empty vector rather than an error here; the failure then
// shows when the pipeline is created from it.
std::vector<std::uint8_t> Shader(const char* name)
{
    std::ifstream file(std::string(SKYVALE_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

// Everything the Direct3D 12 frame needs, made once.
struct Direct3DScene
{
    // Returns false with a text in error when the device or the pipeline cannot be created; the
    // benchmarks then skip with that text and never record a frame.
    bool Make(std::string& error)
    {
        if (FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))))
        {
            error = "no device";
            return false;
        }
        const D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0,
                                                 D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
        device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue));
        device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator));
        device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                  IID_PPV_ARGS(&list));
        // A new list starts out open for recording, but RecordAndSubmit begins by resetting it,
        // and Reset needs a closed list.
        list->Close();
        device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence));
        // The event resets itself: each Wait uses up its own signal, so the next Wait cannot
        // return on an old one.
        event = CreateEvent(nullptr, FALSE, FALSE, nullptr);

        // Two SRVs starting at register t1, so the table covers t1 and t2; t0 is left for the root
        // SRV below.
        CD3DX12_DESCRIPTOR_RANGE1 pair(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 1);
        // The positions in this array are the root parameter indices that RecordAndSubmit passes:
        // 0 the constant buffer, 1 the four constants, 2 the root SRV, 3 the texture table.
        // Reordering them here means changing the calls there.
        CD3DX12_ROOT_PARAMETER1 parameters[4];
        parameters[0].InitAsConstantBufferView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_VERTEX);
        parameters[1].InitAsConstants(4, 1, 0, D3D12_SHADER_VISIBILITY_PIXEL);
        parameters[2].InitAsShaderResourceView(0, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE,
                                               D3D12_SHADER_VISIBILITY_PIXEL);
        parameters[3].InitAsDescriptorTable(1, &pair, D3D12_SHADER_VISIBILITY_PIXEL);
        CD3DX12_STATIC_SAMPLER_DESC samplers[2];
        samplers[0].Init(0, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
        samplers[1].Init(1, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0.0f, 1,
                         D3D12_COMPARISON_FUNC_LESS_EQUAL);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        // The flag is required because the pipeline declares an input layout.
        desc.Init_1_1(4, parameters, 2, samplers,
                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        ComPtr<ID3DBlob> blob;
        D3D12SerializeVersionedRootSignature(&desc, &blob, nullptr);
        device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                    IID_PPV_ARGS(&signature));

        const std::vector<std::uint8_t> vs = Shader("Quad_VS.cso");
        const std::vector<std::uint8_t> ps = Shader("Quad_PS.cso");
        // The position fills bytes 0 to 11 and the texture coordinate bytes 12 to 19, which gives
        // the 20-byte stride of the vertex buffer view in RecordAndSubmit.
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        D3D12_GRAPHICS_PIPELINE_STATE_DESC pso{};
        pso.pRootSignature = signature.Get();
        // The description only points at the bytecode, so vs and ps must stay alive until the
        // pipeline has been created.
        pso.VS = {vs.data(), vs.size()};
        pso.PS = {ps.data(), ps.size()};
        pso.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        // The zeroed description would leave a mask of 0, which discards every sample.
        pso.SampleMask = UINT_MAX;
        pso.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        pso.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        pso.InputLayout = {elements, 2};
        pso.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        pso.NumRenderTargets = 1;
        pso.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pso.DSVFormat = DXGI_FORMAT_D32_FLOAT;
        pso.SampleDesc = {1, 0};
        if (FAILED(device->CreateGraphicsPipelineState(&pso, IID_PPV_ARGS(&pipeline))))
        {
            error = "no pipeline (are the test shaders built?)";
            return false;
        }

        const CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
        const CD3DX12_HEAP_PROPERTIES uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
        const auto colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, kSize, kSize, 1, 1, 1,
                                                            0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        const auto depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_D32_FLOAT, kSize, kSize, 1, 1, 1, 0,
                                                            D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        // Both targets are created in the states that the frame uses them in and never leave them,
        // so RecordAndSubmit needs no barriers.
        device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &colorDesc,
                                        D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, IID_PPV_ARGS(&target));
        device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &depthDesc,
                                        D3D12_RESOURCE_STATE_DEPTH_WRITE, nullptr, IID_PPV_ARGS(&depth));
        const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        const D3D12_DESCRIPTOR_HEAP_DESC srvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2 * kTexturePairs,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap));
        device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap));
        device->CreateDescriptorHeap(&srvDesc, IID_PPV_ARGS(&srvHeap));
        device->CreateRenderTargetView(target.Get(), nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
        device->CreateDepthStencilView(depth.Get(), nullptr, dsvHeap->GetCPUDescriptorHandleForHeapStart());
        srvStep = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        const auto textureDesc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, 1);
        // Typeless, because the resource allows depth-stencil use and is also read by shaders as
        // R32_FLOAT.
        const auto shadowDesc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R32_TYPELESS, 2, 2, 1, 1, 1, 0,
                                                             D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        // A typeless resource has no format that a default view could take over, so this view
        // names one; the colour textures get by with a null description.
        D3D12_SHADER_RESOURCE_VIEW_DESC shadowView{};
        shadowView.Format = DXGI_FORMAT_R32_FLOAT;
        shadowView.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        shadowView.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        shadowView.Texture2D.MipLevels = 1;
        // Pair i fills slots 2i and 2i + 1, colour first: pair 3 lands in slots 6 and 7. The table
        // offset in RecordAndSubmit relies on this layout.
        for (UINT i = 0; i < kTexturePairs; ++i)
        {
            ComPtr<ID3D12Resource> texture;
            ComPtr<ID3D12Resource> shadow;
            device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &textureDesc,
                                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr,
                                            IID_PPV_ARGS(&texture));
            device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &shadowDesc,
                                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr,
                                            IID_PPV_ARGS(&shadow));
            device->CreateShaderResourceView(
                texture.Get(), nullptr,
                CD3DX12_CPU_DESCRIPTOR_HANDLE(srvHeap->GetCPUDescriptorHandleForHeapStart(), 2 * i, srvStep));
            device->CreateShaderResourceView(
                shadow.Get(), &shadowView,
                CD3DX12_CPU_DESCRIPTOR_HANDLE(srvHeap->GetCPUDescriptorHandleForHeapStart(), 2 * i + 1,
                                              srvStep));
            // A descriptor does not keep its resource alive; this vector does, for as long as the
            // scene lasts.
            textures.push_back(texture);
            textures.push_back(shadow);
        }

        // Four vertices of five floats, position then texture coordinate: 4 * 20 = 80 bytes. The
        // indices below split the quad into two triangles along the diagonal from vertex 0 to
        // vertex 2.
        const float quad[] = {0, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, 0, 0.5f, 1, 1, 0, 0, 0.5f, 0, 1};
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        // 64 floats make 256 bytes, the alignment Direct3D 12 demands of a constant buffer
        // address; just the first four floats of each slot are filled, and the rest stay zero.
        std::vector<float> transforms(static_cast<std::size_t>(kDrawsPerFrame) * 64, 0.0f);
        for (UINT i = 0; i < kDrawsPerFrame; ++i)
        {
            // The third value climbs by 0.002 per draw, from -1.0 at draw 0 to 0.798 at draw 899,
            // and starts again at -1.0 with draw 900.
            const float tiny[4] = {0.01f, 0.01f, -1.0f + 0.002f * (i % 900), 0.0f};
            std::memcpy(&transforms[i * 64], tiny, sizeof(tiny));
        }
        const float palette[8] = {1, 1, 1, 1, 0, 0, 0.6f, 0};
        vertexBuffer = Upload(quad, sizeof(quad));
        indexBuffer = Upload(indices, sizeof(indices));
        transformBuffer = Upload(transforms.data(), transforms.size() * 4);
        paletteBuffer = Upload(palette, sizeof(palette));
        return true;
    }

    // Makes a buffer in CPU-visible memory and fills it at once, so no copy command or extra
    // submission is needed. The GPU reads it in place, so the returned pointer must be held while
    // frames that use it are in flight.
    ComPtr<ID3D12Resource> Upload(const void* data, UINT64 bytes)
    {
        const CD3DX12_HEAP_PROPERTIES uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
        const auto desc = CD3DX12_RESOURCE_DESC::Buffer(bytes);
        ComPtr<ID3D12Resource> buffer;
        // GENERIC_READ is the state that resources in an upload heap must start in.
        device->CreateCommittedResource(&uploadHeap, D3D12_HEAP_FLAG_NONE, &desc,
                                        D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_PPV_ARGS(&buffer));
        void* mapped = nullptr;
        buffer->Map(0, nullptr, &mapped);
        std::memcpy(mapped, data, bytes);
        buffer->Unmap(0, nullptr);
        return buffer;
    }

    // Uses the scene's own pair; since that pair is reset at the start of each frame, Wait has to
    // come between two calls.
    void RecordAndSubmit() { RecordAndSubmit(allocator.Get(), list.Get()); }

    // Records the whole frame into the given pair and submits it. The list must be closed and the
    // GPU finished with the allocator, because both are reset first. The pipeline, buffers, heaps
    // and fence are the scene's, so different pairs record identical work.
    void RecordAndSubmit(ID3D12CommandAllocator* frameAllocator, ID3D12GraphicsCommandList2* frameList)
    {
        frameAllocator->Reset();
        // Passing the pipeline here makes it the list's initial state, which is why no
        // SetPipelineState follows.
        frameList->Reset(frameAllocator, pipeline.Get());
        const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
        const float clear[4] = {0, 0, 0, 1};
        frameList->ClearRenderTargetView(rtv, clear, 0, nullptr);
        // The default depth state writes depth and passes only what is nearer, so without this
        // clear the depths left by the previous frame would reject the same quads.
        frameList->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
        ID3D12DescriptorHeap* heaps[] = {srvHeap.Get()};
        // A descriptor table is an offset into the bound heap, so the heap has to be set before
        // the tables in the loop.
        frameList->SetDescriptorHeaps(1, heaps);
        frameList->SetGraphicsRootSignature(signature.Get());
        // Root arguments belong to the current root signature, so this comes after setting it. It
        // stays outside the loop because all draws share the palette.
        frameList->SetGraphicsRootShaderResourceView(2, paletteBuffer->GetGPUVirtualAddress());
        const D3D12_VIEWPORT viewport{0, 0, kSize, kSize, 0, 1};
        const D3D12_RECT scissor{0, 0, kSize, kSize};
        frameList->RSSetViewports(1, &viewport);
        frameList->RSSetScissorRects(1, &scissor);
        frameList->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
        frameList->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // 80 bytes at a stride of 20 are the four vertices; the 12 bytes of the index view are six
        // 16-bit indices.
        const D3D12_VERTEX_BUFFER_VIEW vbv{vertexBuffer->GetGPUVirtualAddress(), 80, 20};
        const D3D12_INDEX_BUFFER_VIEW ibv{indexBuffer->GetGPUVirtualAddress(), 12, DXGI_FORMAT_R16_UINT};
        frameList->IASetVertexBuffers(0, 1, &vbv);
        frameList->IASetIndexBuffer(&ibv);
        const D3D12_GPU_VIRTUAL_ADDRESS transforms = transformBuffer->GetGPUVirtualAddress();
        const D3D12_GPU_DESCRIPTOR_HANDLE table = srvHeap->GetGPUDescriptorHandleForHeapStart();
        for (UINT i = 0; i < kDrawsPerFrame; ++i)
        {
            // The third component steps through 256 values and wraps: draw 51 gives 0.2, draw 255
            // gives 1.0 and draw 256 is back at 0.
            const float tint[4] = {1.0f, 0.5f, static_cast<float>(i & 0xFF) / 255.0f, 1.0f};
            // Moves to the slot of this draw: draw 3 reads from byte 768.
            frameList->SetGraphicsRootConstantBufferView(0, transforms + static_cast<UINT64>(i) * 256);
            frameList->SetGraphicsRoot32BitConstants(1, 4, tint, 0);
            // Draw 11 takes pair 11 % 8 = 3, so its table starts at descriptor 6, or 6 * srvStep
            // bytes into the heap.
            frameList->SetGraphicsRootDescriptorTable(
                3, {table.ptr + static_cast<UINT64>(i % kTexturePairs) * 2 * srvStep});
            frameList->DrawIndexedInstanced(6, 1, 0, 0, 0);
        }
        frameList->Close();
        ID3D12CommandList* lists[] = {frameList};
        queue->ExecuteCommandLists(1, lists);
        // Queued after the list, so the fence reaches the new value once the GPU has finished this
        // frame; fenceValue then names the latest submission, which is what Wait waits for.
        queue->Signal(fence.Get(), ++fenceValue);
    }

    // Blocks until the latest submission has finished. If the fence is already there, the event is
    // set at once and the call returns without a real wait.
    void Wait()
    {
        fence->SetEventOnCompletion(fenceValue, event);
        WaitForSingleObject(event, INFINITE);
    }

    // The event is the one member that does not release itself. It is still null if Make failed
    // before creating it, hence the test.
    ~Direct3DScene()
    {
        if (event)
        {
            CloseHandle(event);
        }
    }

    ComPtr<ID3D12Device5> device;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList2> list;
    ComPtr<ID3D12Fence> fence;
    // The last value signalled; it starts at 0 like the fence itself, and the first frame signals
    // 1.
    UINT64 fenceValue = 0;
    HANDLE event = nullptr;
    ComPtr<ID3D12RootSignature> signature;
    ComPtr<ID3D12PipelineState> pipeline;
    ComPtr<ID3D12Resource> target, depth, vertexBuffer, indexBuffer, transformBuffer, paletteBuffer;
    // Colour and shadow textures in turn, in the order of their descriptors.
    std::vector<ComPtr<ID3D12Resource>> textures;
    ComPtr<ID3D12DescriptorHeap> rtvHeap, dsvHeap, srvHeap;
    // The size of one descriptor is up to the device, so it is queried in Make and used for each
    // offset into srvHeap.
    UINT srvStep = 0;
};

// Turns the measured time into time per draw: the rate counter multiplies the draws by the
// iterations and divides by the time, and the inversion flips the result. For example, 60 frames
// of 1000 draws in 0.06 s are 1,000,000 draws per second, shown as one microsecond per draw.
void PerDraw(benchmark::State& state)
{
    state.counters["per_draw"] =
        benchmark::Counter(static_cast<double>(kDrawsPerFrame),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Direct3D12Frame(benchmark::State& state)
{
    // Made before the loop, so the setup does not count towards the time.
    Direct3DScene scene;
    std::string error;
    if (!scene.Make(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        scene.RecordAndSubmit();
        state.PauseTiming();
        // The wait cannot be dropped even though it is untimed: the next iteration resets the same
        // allocator, which the GPU must have finished with.
        scene.Wait();
        state.ResumeTiming();
    }
    PerDraw(state);
}

// Keeps to the same loop and draw count as Direct3D12Frame, so that the per_draw figures of the
// two can be set side by side; change one and the other has to follow.
void PlainVulkanFrame(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<VulkanBaseline> baseline =
        VulkanBaseline::Make(SKYVALE_TEST_SHADER_DIR, kDrawsPerFrame, error);
    // A null pointer means that the setup failed, and error then holds the text to report.
    if (!baseline)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        baseline->RecordAndSubmit();
        state.PauseTiming();
        baseline->Wait();
        state.ResumeTiming();
    }
    PerDraw(state);
}

// Resident memory one allocator with its list keeps after recording the frame above, once the GPU
// is through with it: command buffers, descriptor sets and ring memory for root constants. The
// growth of VmRSS over several pairs, after a first frame has made everything they share.
void Direct3D12ListMemory(benchmark::State& state)
{
    // The growth is divided by this count, which evens out the page-sized steps in which resident
    // memory moves.
    constexpr int kLists = 8;
    Direct3DScene scene;
    std::string error;
    if (!scene.Make(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    scene.RecordAndSubmit();
    scene.Wait();
    for (auto _ : state)
    {
        const ProcessMemory before = ReadProcessMemory();
        // Both vectors outlive the second memory reading, so all eight pairs still hold their
        // memory when it is taken.
        std::vector<ComPtr<ID3D12CommandAllocator>> allocators(kLists);
        std::vector<ComPtr<ID3D12GraphicsCommandList2>> lists(kLists);
        for (int i = 0; i < kLists; ++i)
        {
            scene.device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT,
                                                 IID_PPV_ARGS(&allocators[i]));
            scene.device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocators[i].Get(), nullptr,
                                            IID_PPV_ARGS(&lists[i]));
            // Closed straight away for the same reason as the scene's own list: RecordAndSubmit
            // starts with a reset.
            lists[i]->Close();
            scene.RecordAndSubmit(allocators[i].Get(), lists[i].Get());
            // Waiting after each pair leaves no frame in flight when the memory is read, and lets
            // the pairs take turns with the scene's shared targets.
            scene.Wait();
        }
        const ProcessMemory after = ReadProcessMemory();
        state.counters["KiB_per_list"] =
            static_cast<double>(after.residentKiB - before.residentKiB) / static_cast<double>(kLists);
    }
}

} // namespace

// A fixed count: waiting for lavapipe to draw each frame is untimed but long.
BENCHMARK(Direct3D12Frame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(60);
// The same iteration count as the Direct3D 12 benchmark, so both averages rest on equally many
// frames.
BENCHMARK(PlainVulkanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(60);
// One iteration, because the counter is assigned inside the loop: a further round would overwrite
// it, and could reuse memory that the first round had freed.
BENCHMARK(Direct3D12ListMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
