/*
 * Exercises the DXGI layer from the choice of a Vulkan present mode up to adapters, swap chains
 * and display outputs. The first two tests stand alone; the others share a fixture that registers
 * a hidden SDL window under an HWND and uses the queue, device and command list of the GPU base
 * class. The swap-chain tests follow the back-buffer index, which each successful Present moves on
 * by one, wrapping at the buffer count, and which a successful resize returns to 0. A resize is
 * accepted only once the caller has released its back buffers, so buffer references here are kept
 * in narrow scopes.
 */
#include "tests/platform/d3d12vk/GpuTest.h"

#include "platform/d3d12vk/LiveObjects.h"
#include "platform/dxgi/Dxgi.h"
#include "platform/dxgi/SwapChain.h"
#include "platform/win32/WindowTable.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

namespace
{

TEST(Dxgi, ASyncIntervalOfZeroPresentsInMailboxModeWhereTheSurfaceHasIt)
{
    using Modes = std::vector<VkPresentModeKHR>;
    // Immediate stands before mailbox here, so code that took the first mode without vertical sync
    // would fail the case with interval 0 and all modes.
    const Modes all = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR,
                       VK_PRESENT_MODE_FIFO_RELAXED_KHR};
    const struct
    {
        UINT syncInterval;
        Modes supported;
        VkPresentModeKHR chosen;
    } cases[] = {
        {1, all, VK_PRESENT_MODE_FIFO_KHR},
        {4, all, VK_PRESENT_MODE_FIFO_KHR},
        {0, all, VK_PRESENT_MODE_MAILBOX_KHR},
        // Immediate tears, which a present without the tearing flag must not: vertical sync stays.
        {0, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_FIFO_KHR},
        {0, {VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dxgi::SwapChain::ChoosePresentMode(c.syncInterval, c.supported), c.chosen)
            << "sync interval " << c.syncInterval << ", " << c.supported.size() << " modes";
}

TEST(Dxgi, AdaptersAreTheVulkanDevicesWithTheSoftwareFlagOnCpuDevices)
{
    // Set before the factory and devices are made, so that it is already in the environment when
    // they are created.
    setenv("SKYVALE_VK_VALIDATION", "1", 1);
    {
        // The block holds every COM pointer of the test, so all of them are released before the
        // live-object count after it. A pointer moved outside would be counted as a leak.
        ComPtr<IDXGIFactory6> factory;
        ASSERT_EQ(
            CreateDXGIFactory2(0, __uuidof(IDXGIFactory6), reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
        std::vector<ComPtr<IDXGIAdapter1>> adapters;
        // The number of adapters isn't known beforehand: DXGI_ERROR_NOT_FOUND marks the end of the
        // list. Any other failure stops the test at the assertion, so the loop can't run on
        // forever.
        for (UINT i = 0;; ++i)
        {
            ComPtr<IDXGIAdapter1> adapter;
            const HRESULT result = factory->EnumAdapterByGpuPreference(
                i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, __uuidof(IDXGIAdapter1),
                reinterpret_cast<void**>(adapter.GetAddressOf()));
            if (result == DXGI_ERROR_NOT_FOUND)
            {
                break;
            }
            ASSERT_EQ(result, S_OK);
            adapters.push_back(adapter);
        }
        ASSERT_FALSE(adapters.empty());

        // The CPU driver (lavapipe here) plays WARP: it is software and sorts last for high performance.
        ComPtr<IDXGIAdapter1> warp;
        ASSERT_EQ(
            factory->EnumWarpAdapter(__uuidof(IDXGIAdapter1), reinterpret_cast<void**>(warp.GetAddressOf())),
            S_OK);
        DXGI_ADAPTER_DESC1 warpDesc{};
        ASSERT_EQ(warp->GetDesc1(&warpDesc), S_OK);
        EXPECT_NE(warpDesc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE, 0u);
        EXPECT_NE(warpDesc.Description[0], 0);
        DXGI_ADAPTER_DESC1 lastDesc{};
        ASSERT_EQ(adapters.back()->GetDesc1(&lastDesc), S_OK);
        EXPECT_NE(lastDesc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE, 0u);

        // The adapter's parent is the factory, and a device made on it is a device on that adapter.
        ComPtr<IDXGIFactory6> parent;
        ASSERT_EQ(warp->GetParent(__uuidof(IDXGIFactory6), reinterpret_cast<void**>(parent.GetAddressOf())),
                  S_OK);
        EXPECT_EQ(parent.Get(), factory.Get());
        ComPtr<IDXGIAdapter4> adapter4;
        EXPECT_EQ(warp.As(&adapter4), S_OK);
        // With no place to put a device, the call only asks whether one could be made at this
        // feature level. S_FALSE is its success answer, and nothing is created.
        EXPECT_EQ(D3D12CreateDevice(warp.Get(), D3D_FEATURE_LEVEL_12_1, __uuidof(ID3D12Device), nullptr),
                  S_FALSE);
        ComPtr<ID3D12Device5> device;
        ASSERT_EQ(D3D12CreateDevice(warp.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        const LUID luid = device->GetAdapterLuid();
        // Two answers pass: the adapter's LUID byte for byte, or a LUID of all zeros. A nonzero
        // LUID that differs from the adapter's fails.
        EXPECT_EQ(std::memcmp(&luid, &warpDesc.AdapterLuid, sizeof(LUID)) == 0 ||
                      (luid.LowPart == 0 && luid.HighPart == 0),
                  true);

        // Starts as TRUE so that the FALSE expected below has to come from the call.
        BOOL tearing = TRUE;
        EXPECT_EQ(factory->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &tearing, sizeof(tearing)),
                  S_OK);
        EXPECT_EQ(tearing, FALSE);
        // The parameter takes any IUnknown, so passing something that isn't an adapter compiles
        // and has to be refused at run time.
        EXPECT_EQ(D3D12CreateDevice(factory.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)),
                  E_INVALIDARG);
    }
    EXPECT_EQ(d3d12vk::LiveObjects::Count(), 0u) << d3d12vk::LiveObjects::Report();
}

// A window of SDL's offscreen driver: no Vulkan surface, so presents only advance.
class HeadlessSwapChainTest : public GpuTest
{
protected:
    // SDL reads the driver name when its video subsystem starts, so the variable must be set
    // before that. The window's 64 by 48 size is what the tests expect wherever they leave a swap
    // chain's size at zero.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        GpuTest::SetUp();
        sdlWindow = SDL_CreateWindow("headless", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        // Swap chains are asked for by HWND, so the SDL window needs an entry in the table. The
        // handle returned by Add is the one the tests pass on.
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        window = WindowTable::Get().Add(record);
        ASSERT_EQ(
            CreateDXGIFactory2(0, __uuidof(IDXGIFactory6), reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
    }

    // Undoes SetUp from the last step back. The table entry goes before the SDL window it points
    // to, so the table never holds a pointer to a destroyed window, and video stays up until the
    // GPU base class has finished.
    void TearDown() override
    {
        factory.Reset();
        WindowTable::Get().Remove(window);
        SDL_DestroyWindow(sdlWindow);
        GpuTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Window* sdlWindow = nullptr;
    HWND window = 0;
    ComPtr<IDXGIFactory6> factory;
};

TEST_F(HeadlessSwapChainTest, PresentsCycleThreeBackBuffers)
{
    // Width and Height stay 0, which asks for the window's own size; the 64 and 48 checked below
    // come from there.
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 3;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    // SetMaximumFrameLatency and GetFrameLatencyWaitableObject both depend on this flag, and
    // ResizeBuffers must be given it again later.
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    ComPtr<IDXGISwapChain1> chain1;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), window, &desc, nullptr, nullptr, &chain1), S_OK);
    ComPtr<IDXGISwapChain4> chain;
    ASSERT_EQ(chain1.As(&chain), S_OK);
    EXPECT_EQ(factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER), S_OK);
    EXPECT_EQ(chain->SetMaximumFrameLatency(2), S_OK);

    DXGI_SWAP_CHAIN_DESC1 made{};
    ASSERT_EQ(chain->GetDesc1(&made), S_OK);
    EXPECT_EQ(made.Width, 64u);
    EXPECT_EQ(made.Height, 48u);
    ComPtr<ID3D12Resource> buffers[3];
    for (UINT i = 0; i < 3; ++i)
    {
        ASSERT_EQ(chain->GetBuffer(i, IID_PPV_ARGS(&buffers[i])), S_OK);
        EXPECT_EQ(buffers[i]->GetDesc().Width, 64u);
    }
    EXPECT_NE(buffers[0].Get(), buffers[1].Get());
    ComPtr<ID3D12Resource> none;
    // Valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(chain->GetBuffer(3, IID_PPV_ARGS(&none)), DXGI_ERROR_INVALID_CALL);

    // The index after each present, starting from 0: (0 + 1) % 3 = 1, then 2, then back to 0, then
    // 1. Four rounds show that the cycle goes on after the wrap.
    const UINT expected[] = {1, 2, 0, 1};
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u);
    for (UINT next : expected)
    {
        // Each wait takes one of the two frame slots set above. Over four rounds the later waits
        // return only if earlier presents give their slots back; if they didn't, the infinite wait
        // would hang the test.
        ASSERT_EQ(WaitForSingleObjectEx(chain->GetFrameLatencyWaitableObject(), INFINITE, TRUE),
                  WAIT_OBJECT_0);
        ASSERT_EQ(chain->Present(1, 0), S_OK);
        EXPECT_EQ(chain->GetCurrentBackBufferIndex(), next);
    }
    // Tearing needs a sync interval of 0 and a chain created with the tearing flag. This call has
    // neither.
    EXPECT_EQ(chain->Present(1, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL);
}

TEST_F(HeadlessSwapChainTest, ResizeBuffersRemakesTheBuffersOnceNoneIsHeld)
{
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 3;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    ComPtr<IDXGISwapChain1> chain1;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), window, &desc, nullptr, nullptr, &chain1), S_OK);
    ComPtr<IDXGISwapChain4> chain;
    ASSERT_EQ(chain1.As(&chain), S_OK);
    // A second interface on the same swap chain, so a resize made through base shows up in what
    // chain reports.
    ComPtr<IDXGISwapChain> base;
    ASSERT_EQ(chain.As(&base), S_OK);
    chain1.Reset();
    ASSERT_EQ(chain->Present(1, 0), S_OK);
    ASSERT_EQ(chain->GetCurrentBackBufferIndex(), 1u);

    const UINT flags = desc.Flags;
    {
        // This reference is the only thing wrong with the resize below: count 0 and the unknown
        // format mean "keep the current ones", and the size is valid. The refusal must leave both
        // the chain and the held buffer at 64 wide. The block's end releases the buffer, which
        // lets the later resizes succeed.
        ComPtr<ID3D12Resource> held;
        ASSERT_EQ(chain->GetBuffer(2, IID_PPV_ARGS(&held)), S_OK);
        EXPECT_EQ(base->ResizeBuffers(0, 128, 96, DXGI_FORMAT_UNKNOWN, flags), DXGI_ERROR_INVALID_CALL);
        DXGI_SWAP_CHAIN_DESC1 kept{};
        ASSERT_EQ(chain->GetDesc1(&kept), S_OK);
        EXPECT_EQ(kept.Width, 64u);
        EXPECT_EQ(held->GetDesc().Width, 64u);
    }

    struct Case
    {
        const char* name;
        UINT bufferCount;
        UINT width;
        UINT height;
        DXGI_FORMAT format;
        UINT flags;
        HRESULT result;
        DXGI_SWAP_CHAIN_DESC1 expected; // Width, Height, Format, BufferCount are checked
    };
    // Copies the creation description and replaces just the four fields that the loop compares.
    const auto expect = [&](UINT width, UINT height, DXGI_FORMAT format, UINT count)
    {
        DXGI_SWAP_CHAIN_DESC1 expected = desc;
        expected.Width = width;
        expected.Height = height;
        expected.Format = format;
        expected.BufferCount = count;
        return expected;
    };
    // The cases run in order on one chain, and each starts from what the one before left. The
    // three refusals therefore expect 64 by 48 with three buffers, the result of the "zero size"
    // case, so a new case placed between them can change what they should expect.
    const Case cases[] = {
        {"larger, same count and format", 0, 128, 96, DXGI_FORMAT_UNKNOWN, flags, S_OK,
         expect(128, 96, DXGI_FORMAT_R8G8B8A8_UNORM, 3)},
        {"two buffers in another format", 2, 40, 30, DXGI_FORMAT_B8G8R8A8_UNORM, flags, S_OK,
         expect(40, 30, DXGI_FORMAT_B8G8R8A8_UNORM, 2)},
        {"zero size takes the window's", 3, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, flags, S_OK,
         expect(64, 48, DXGI_FORMAT_R8G8B8A8_UNORM, 3)},
        {"one buffer", 1, 32, 32, DXGI_FORMAT_UNKNOWN, flags, DXGI_ERROR_INVALID_CALL,
         expect(64, 48, DXGI_FORMAT_R8G8B8A8_UNORM, 3)},
        {"depth format", 0, 32, 32, DXGI_FORMAT_D32_FLOAT, flags, DXGI_ERROR_INVALID_CALL,
         expect(64, 48, DXGI_FORMAT_R8G8B8A8_UNORM, 3)},
        {"waitable flag dropped", 0, 32, 32, DXGI_FORMAT_UNKNOWN, 0, DXGI_ERROR_INVALID_CALL,
         expect(64, 48, DXGI_FORMAT_R8G8B8A8_UNORM, 3)},
    };
    for (const Case& c : cases)
    {
        // Moves the index off 0 first, so that finding 0 after a successful resize shows that the
        // resize reset it.
        ASSERT_EQ(chain->Present(1, 0), S_OK) << c.name;
        EXPECT_EQ(base->ResizeBuffers(c.bufferCount, c.width, c.height, c.format, c.flags), c.result)
            << c.name;
        DXGI_SWAP_CHAIN_DESC1 made{};
        ASSERT_EQ(chain->GetDesc1(&made), S_OK);
        EXPECT_EQ(made.Width, c.expected.Width) << c.name;
        EXPECT_EQ(made.Height, c.expected.Height) << c.name;
        EXPECT_EQ(made.Format, c.expected.Format) << c.name;
        EXPECT_EQ(made.BufferCount, c.expected.BufferCount) << c.name;
        // A refused resize keeps the old buffers and makes no promise about the index here, so
        // only successes are checked.
        if (c.result == S_OK)
        {
            EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u) << c.name;
        }
        for (UINT i = 0; i < made.BufferCount; ++i)
        {
            // Declared inside the loop so that each buffer is released before the next case. One
            // still held would make the next resize fail for the wrong reason.
            ComPtr<ID3D12Resource> buffer;
            ASSERT_EQ(chain->GetBuffer(i, IID_PPV_ARGS(&buffer)), S_OK) << c.name;
            const D3D12_RESOURCE_DESC bufferDesc = buffer->GetDesc();
            EXPECT_EQ(bufferDesc.Width, made.Width) << c.name;
            EXPECT_EQ(bufferDesc.Height, made.Height) << c.name;
            EXPECT_EQ(bufferDesc.Format, made.Format) << c.name;
        }
        // The first invalid index moves with the count: after the resize to two buffers,
        // GetBuffer(2) must fail although it worked before.
        ComPtr<ID3D12Resource> beyond;
        EXPECT_EQ(chain->GetBuffer(made.BufferCount, IID_PPV_ARGS(&beyond)), DXGI_ERROR_INVALID_CALL)
            << c.name;
    }

    // The remade buffers are drawn to and presented like the first ones.
    ASSERT_EQ(base->ResizeBuffers(0, 16, 8, DXGI_FORMAT_UNKNOWN, flags), S_OK);
    ComPtr<ID3D12Resource> buffer;
    ASSERT_EQ(chain->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    // The null description makes a view of the buffer's first mip in the buffer's own format.
    device->CreateRenderTargetView(buffer.Get(), nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
    const float color[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    // A back buffer starts in the present state, so the first barrier has to name that as its old
    // state.
    const CD3DX12_RESOURCE_BARRIER toTarget = CD3DX12_RESOURCE_BARRIER::Transition(
        buffer.Get(), D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    list->ResourceBarrier(1, &toTarget);
    list->ClearRenderTargetView(rtvHeap->GetCPUDescriptorHandleForHeapStart(), color, 0, nullptr);
    // The read back copies from the buffer, which needs the copy source state. The barrier to
    // present further down starts from this same state.
    const CD3DX12_RESOURCE_BARRIER toCopy = CD3DX12_RESOURCE_BARRIER::Transition(
        buffer.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toCopy);
    ExecuteAndWait();
    const std::vector<std::uint8_t> pixels = ReadSubresource(buffer.Get(), 0);
    // 16 by 8 pixels of 4 bytes make 512 bytes. The exact size also shows that the rows come back
    // packed, without the 256-byte row alignment of a D3D12 texture copy.
    ASSERT_EQ(pixels.size(), 16u * 8u * 4u);
    // The last pixel is the far corner of the resized buffer, so the clear must have covered the
    // new size. 1.0 is stored as 255 and 0.0 as 0.
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.end() - 4, pixels.end())),
              (std::vector<std::uint8_t>{255, 0, 255, 255}));
    // Present expects the buffer in the present state, so the transition has to be executed before
    // the call.
    const CD3DX12_RESOURCE_BARRIER toPresent = CD3DX12_RESOURCE_BARRIER::Transition(
        buffer.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT);
    list->ResourceBarrier(1, &toPresent);
    ExecuteAndWait();
    EXPECT_EQ(chain->Present(1, 0), S_OK);
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 1u);
}

TEST_F(HeadlessSwapChainTest, BadSwapChainRequestsAreRefused)
{
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferCount = 3;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    // Each case changes one thing from the common description or the fixture's window, so the case
    // name says what is being refused.
    struct Case
    {
        const char* name;
        DXGI_SWAP_CHAIN_DESC1 desc;
        HWND window;
    };
    // Flip-model chains need at least two buffers.
    DXGI_SWAP_CHAIN_DESC1 oneBuffer = desc;
    oneBuffer.BufferCount = 1;
    DXGI_SWAP_CHAIN_DESC1 blit = desc;
    // DISCARD without FLIP is the older blit model, which this layer turns down.
    blit.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    DXGI_SWAP_CHAIN_DESC1 depth = desc;
    depth.Format = DXGI_FORMAT_D32_FLOAT;
    // HWND is a plain number here, so adding 1000 to the fixture's handle gives one that the
    // fixture never registered.
    const Case cases[] = {
        {"one buffer", oneBuffer, window},
        {"blit model", blit, window},
        {"depth format", depth, window},
        {"unknown window", desc, window + 1000},
    };
    for (const Case& c : cases)
    {
        ComPtr<IDXGISwapChain1> chain;
        EXPECT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), c.window, &c.desc, nullptr, nullptr, &chain),
                  DXGI_ERROR_INVALID_CALL)
            << c.name;
        // The pointer starts out null, so this shows that a refusal hands no object back.
        EXPECT_EQ(chain, nullptr) << c.name;
    }
}

TEST_F(HeadlessSwapChainTest, OutputsAreTheDisplaysWithTheirModes)
{
    ComPtr<IDXGIAdapter1> adapter;
    ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
    const int displays = SDL_GetNumVideoDisplays();
    ASSERT_GE(displays, 1);
    // Output i is compared with SDL display i, so both lists must keep the same order. Only the
    // sizes are compared, not where the displays lie on the desktop.
    for (int i = 0; i < displays; ++i)
    {
        ComPtr<IDXGIOutput> output;
        ASSERT_EQ(adapter->EnumOutputs(i, &output), S_OK);
        DXGI_OUTPUT_DESC desc{};
        ASSERT_EQ(output->GetDesc(&desc), S_OK);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(i, &bounds);
        EXPECT_EQ(desc.DesktopCoordinates.right - desc.DesktopCoordinates.left, bounds.w);
        EXPECT_EQ(desc.DesktopCoordinates.bottom - desc.DesktopCoordinates.top, bounds.h);
        // The usual two calls: a null array asks for the number of modes, then an array of that
        // size is filled.
        UINT count = 0;
        ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_ENUM_MODES_INTERLACED, &count,
                                             nullptr),
                  S_OK);
        ASSERT_GE(count, 1u);
        std::vector<DXGI_MODE_DESC> modes(count);
        ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, modes.data()), S_OK);
        // The array starts zeroed, so a width in its last entry shows that the second call filled
        // as many modes as the first one counted.
        EXPECT_GT(modes.back().Width, 0u);
        // Starts at 5 so that the 0 must be written by the call. A format without display modes is
        // a success with an empty list, not an error.
        UINT floats = 5;
        EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R32_FLOAT, 0, &floats, nullptr), S_OK);
        EXPECT_EQ(floats, 0u);
    }
    // Indices run from 0 to displays - 1, so displays itself is the first past the end; callers
    // rely on this result to stop listing.
    ComPtr<IDXGIOutput> beyond;
    EXPECT_EQ(adapter->EnumOutputs(displays, &beyond), DXGI_ERROR_NOT_FOUND);
}

} // namespace
