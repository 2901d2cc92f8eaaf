/*
 * Creates swap chains on a real X11 window and checks by screenshot that a colour cleared into a
 * back buffer reaches the screen. The fixture makes an SDL window, registers it in WindowTable to
 * get the HWND that swap chain creation takes, and makes the factory; device, queue and command
 * list come from GpuTest. A frame is one clear recorded on that shared list, executed and waited
 * for, then presented after a wait on the chain's latency object. Because the screen follows a
 * present with a delay, the tests poll screenshots for a bounded number of frames. They cover back
 * buffer order, resizing with and without new buffers, and changes of the sync interval.
 */
#include "tests/platform/d3d12vk/GpuTest.h"

#include "platform/dxgi/Dxgi.h"
#include "platform/win32/WindowTable.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Run under xvfb-run: a real X window, presented to through Vulkan WSI, checked on a screenshot.
class WindowTest : public GpuTest
{
protected:
    // SDL's X11 driver does not come back once its subsystem has been shut down, so one
    // initialisation serves every test of the program.
    static void SetUpTestSuite()
    {
        // Without a display nothing is initialised here; SetUp then fails each test with a
        // message. A failed initialisation is likewise not reported here but by the SDL_WasInit
        // check in SetUp.
        if (std::getenv("DISPLAY"))
        {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
    }

    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // The display and SDL checks come before GpuTest::SetUp, so a missing X server is reported as
    // such before any GPU work starts. A failed ASSERT leaves SetUp at once, and the test body is
    // then not run.
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test runs under xvfb-run";
        ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << SDL_GetError();
        GpuTest::SetUp();
        // Placed at (0, 0) without a border, so window coordinates can be used directly as root
        // window coordinates in ScreenPixel: (20, 20) lies inside the 64×48 window.
        sdlWindow = SDL_CreateWindow("swap chain", 0, 0, 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        // The table ties the SDL window to an HWND; the tests pass only that handle to
        // CreateSwapChainForHwnd.
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        window = WindowTable::Get().Add(record);
        ASSERT_EQ(
            CreateDXGIFactory2(0, __uuidof(IDXGIFactory6), reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
    }

    // Swap chains are locals of the tests and are already released here. The table entry goes
    // before the SDL window, so the handle never leads to a destroyed window, and the GpuTest
    // state goes last.
    void TearDown() override
    {
        factory.Reset();
        WindowTable::Get().Remove(window);
        SDL_DestroyWindow(sdlWindow);
        GpuTest::TearDown();
    }

    // The colour of the screen pixel (x, y), from a screenshot of the X root window.
    static std::array<int, 3> ScreenPixel(int x, int y)
    {
        // ImageMagick takes the root window and prints three integers separated by spaces, the
        // form fscanf reads below. Its channels run from 0 to 1, so 255 * value + 0.5 cut to an
        // integer rounds to the nearest byte: 0.2 gives 51.5 and prints 51.
        const std::string command = "import -window root png:- 2>/dev/null | convert png:- -format "
                                    "'%[fx:int(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) +
                                    "}.r+0.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
                                    std::to_string(y) + "}.g+0.5)] %[fx:int(255*p{" + std::to_string(x) +
                                    "," + std::to_string(y) + "}.b+0.5)]' info:";
        // No channel can be -1, so a screenshot that failed never equals an expected colour and
        // the polling loops simply try again.
        std::array<int, 3> rgb{-1, -1, -1};
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            if (std::fscanf(pipe, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) != 3)
            {
                // fscanf may have stored one or two channels before it stopped; resetting all
                // three keeps a half-read colour from being compared.
                rgb = {-1, -1, -1};
            }
            pclose(pipe);
        }
        return rgb;
    }

    // The swap chain's buffers with a render-target view each, fetched again after a resize.
    struct Buffers
    {
        // The view of resources[i] sits in slot i of this heap, so the heap has to live as long as
        // the views are used.
        ComPtr<ID3D12DescriptorHeap> rtvHeap;
        // Indexed by GetCurrentBackBufferIndex. These are references to the chain's own buffers
        // and have to be dropped before ResizeBuffers.
        std::vector<ComPtr<ID3D12Resource>> resources;
    };

    // Takes the buffer count from the chain itself, so heap and vector always match it. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    Buffers GetBuffers(IDXGISwapChain4* chain)
    {
        DXGI_SWAP_CHAIN_DESC1 desc{};
        EXPECT_EQ(chain->GetDesc1(&desc), S_OK);
        Buffers buffers;
        const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, desc.BufferCount,
                                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        EXPECT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&buffers.rtvHeap)), S_OK);
        buffers.resources.resize(desc.BufferCount);
        for (UINT i = 0; i < desc.BufferCount; ++i)
        {
            EXPECT_EQ(chain->GetBuffer(i, IID_PPV_ARGS(&buffers.resources[i])), S_OK);
            device->CreateRenderTargetView(buffers.resources[i].Get(), nullptr, RenderTargetView(buffers, i));
        }
        return buffers;
    }

    // The handle is the heap start plus index times the device's descriptor size: for index 2,
    // start + 2 * step.
    D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView(const Buffers& buffers, UINT index)
    {
        const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
        return CD3DX12_CPU_DESCRIPTOR_HANDLE(buffers.rtvHeap->GetCPUDescriptorHandleForHeapStart(), index,
                                             step);
    }

    // Clears the current back buffer to the colour and presents it, returning the result of
    // Present. Channels are bytes: 204 / 255 is 0.8, which an 8-bit UNORM target stores as 204
    // again, so the screenshot can be compared exactly.
    HRESULT PresentCleared(IDXGISwapChain4* chain, const Buffers& buffers, const std::array<int, 3>& rgb,
                           UINT syncInterval = 1)
    {
        const float color[4] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
        // Read anew for each frame, because every present moves the chain on to another buffer.
        const UINT index = chain->GetCurrentBackBufferIndex();
        ID3D12Resource* buffer = buffers.resources[index].Get();
        // The clear needs the buffer in the render target state and Present needs it in the
        // present state, so each frame makes both transitions and leaves the buffer as the next
        // use expects it.
        const CD3DX12_RESOURCE_BARRIER toTarget = CD3DX12_RESOURCE_BARRIER::Transition(
            buffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ResourceBarrier(1, &toTarget);
        list->ClearRenderTargetView(RenderTargetView(buffers, index), color, 0, nullptr);
        const CD3DX12_RESOURCE_BARRIER toPresent = CD3DX12_RESOURCE_BARRIER::Transition(
            buffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
        list->ResourceBarrier(1, &toPresent);
        ExecuteAndWait();
        // Each present is paired with one wait on the latency object, which holds the loop back
        // while too many frames are queued. The object exists only for chains created with the
        // waitable flag, as in all tests here.
        WaitForSingleObjectEx(chain->GetFrameLatencyWaitableObject(), INFINITE, TRUE);
        return chain->Present(syncInterval, 0);
    }

    // Presents the colour until the screen pixel (x, y) shows it, within a bounded number of
    // frames (the X server shows a frame once the presentation engine has passed it on).
    std::array<int, 3> PresentUntilShown(IDXGISwapChain4* chain, const Buffers& buffers,
                                         const std::array<int, 3>& rgb, int x, int y, UINT syncInterval = 1)
    {
        // Black is not a colour the tests wait for, so the starting value cannot pass for a match.
        std::array<int, 3> seen{};
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            // Every attempt presents a fresh frame instead of only taking another screenshot, so
            // the chain keeps moving while the screen catches up.
            EXPECT_EQ(PresentCleared(chain, buffers, rgb, syncInterval), S_OK);
            WaitForQueue(queue.Get());
            seen = ScreenPixel(x, y);
            if (seen == rgb)
            {
                break;
            }
        }
        // After 60 attempts without a match this is the last colour seen, so the caller's
        // comparison fails and prints what was on the screen.
        return seen;
    }

    SDL_Window* sdlWindow = nullptr;
    HWND window = 0;
    ComPtr<IDXGIFactory6> factory;
};

TEST_F(WindowTest, PresentsCycleTheBackBuffersAndShowTheClearedColour)
{
    // Width and Height stay 0, which in DXGI means the size of the window, 64×48 here.
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 3;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    // Needed for GetFrameLatencyWaitableObject, which the frame lambda waits on before each
    // present.
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    ComPtr<IDXGISwapChain1> chain1;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), window, &desc, nullptr, nullptr, &chain1), S_OK);
    ComPtr<IDXGISwapChain4> chain;
    // The factory returns the base interface; the back buffer index and the latency object belong
    // to later ones.
    ASSERT_EQ(chain1.As(&chain), S_OK);
    SDL_ShowWindow(sdlWindow);

    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 3,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    ComPtr<ID3D12Resource> buffers[3];
    for (UINT i = 0; i < 3; ++i)
    {
        ASSERT_EQ(chain->GetBuffer(i, IID_PPV_ARGS(&buffers[i])), S_OK);
        device->CreateRenderTargetView(
            buffers[i].Get(), nullptr,
            CD3DX12_CPU_DESCRIPTOR_HANDLE(rtvHeap->GetCPUDescriptorHandleForHeapStart(), i, step));
    }

    const float color[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
    // The same order of steps as PresentCleared, on this test's own heap and buffers. The list has
    // to be open for recording at each call.
    const auto presentCleared = [&]
    {
        const UINT index = chain->GetCurrentBackBufferIndex();
        const CD3DX12_RESOURCE_BARRIER toTarget = CD3DX12_RESOURCE_BARRIER::Transition(
            buffers[index].Get(), D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ResourceBarrier(1, &toTarget);
        list->ClearRenderTargetView(
            CD3DX12_CPU_DESCRIPTOR_HANDLE(rtvHeap->GetCPUDescriptorHandleForHeapStart(), index, step), color,
            0, nullptr);
        const CD3DX12_RESOURCE_BARRIER toPresent = CD3DX12_RESOURCE_BARRIER::Transition(
            buffers[index].Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
        list->ResourceBarrier(1, &toPresent);
        ExecuteAndWait();
        WaitForSingleObjectEx(chain->GetFrameLatencyWaitableObject(), INFINITE, TRUE);
        return chain->Present(1, 0);
    };

    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u);
    // With three buffers the index goes 0, 1, 2 and back to 0, so three presents prove both the
    // step and the wrap.
    for (UINT next : {1u, 2u, 0u})
    {
        ASSERT_EQ(presentCleared(), S_OK);
        EXPECT_EQ(chain->GetCurrentBackBufferIndex(), next);
    }

    // The X server shows the frame once the presentation engine has passed it on; keep
    // presenting until the screenshot has it, within a bounded number of frames.
    std::array<int, 3> seen{};
    // Three frames have been presented already, so each round looks at the screen first and
    // presents again only if the colour is not there yet.
    for (int attempt = 0; attempt < 60; ++attempt)
    {
        WaitForQueue(queue.Get());
        seen = ScreenPixel(20, 20);
        if (seen == std::array<int, 3>{51, 102, 153})
        {
            break;
        }
        ASSERT_EQ(presentCleared(), S_OK);
    }
    EXPECT_EQ(seen, (std::array<int, 3>{51, 102, 153}));
}

TEST_F(WindowTest, AResizedWindowIsPresentedAtItsNewSize)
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
    chain1.Reset();
    SDL_SetWindowResizable(sdlWindow, SDL_TRUE);
    SDL_ShowWindow(sdlWindow);

    Buffers buffers = GetBuffers(chain.Get());
    const std::array<int, 3> first{204, 51, 0};
    // The pixel is inside the original window, which shows that presenting works before any resize
    // is tried.
    EXPECT_EQ(PresentUntilShown(chain.Get(), buffers, first, 20, 20), first);

    // A larger window without new buffers: the 64×48 frame is stretched over all of it.
    SDL_SetWindowSize(sdlWindow, 160, 120);
    // (150, 110) lies outside the old 64×48 area and inside the new 160×120 one, so it can show
    // the colour only if the frame covers the enlarged window.
    EXPECT_EQ(PresentUntilShown(chain.Get(), buffers, first, 150, 110), first);

    // New buffers at a new window size, drawn in another colour, fill the window.
    buffers = {};
    SDL_SetWindowSize(sdlWindow, 200, 150);
    // Count 0 and DXGI_FORMAT_UNKNOWN keep the three buffers and their format, and the flags are
    // repeated because the waitable flag may not change on a resize. DXGI refuses the call while
    // references to the old buffers are held, which is why buffers is emptied first.
    ASSERT_EQ(chain->ResizeBuffers(0, 200, 150, DXGI_FORMAT_UNKNOWN, desc.Flags), S_OK);
    DXGI_SWAP_CHAIN_DESC1 resized{};
    ASSERT_EQ(chain->GetDesc1(&resized), S_OK);
    EXPECT_EQ(resized.Width, 200u);
    EXPECT_EQ(resized.Height, 150u);
    buffers = GetBuffers(chain.Get());
    EXPECT_EQ(buffers.resources[0]->GetDesc().Width, 200u);
    // Differs from the first colour in every channel, so a frame left over from before the resize
    // cannot satisfy the check.
    const std::array<int, 3> second{0, 153, 102};
    // (190, 140) lies beyond the earlier 160×120 size; the check at (20, 20) that follows shows
    // that the old area was redrawn too.
    EXPECT_EQ(PresentUntilShown(chain.Get(), buffers, second, 190, 140), second);
    EXPECT_EQ(ScreenPixel(20, 20), second);
}

TEST_F(WindowTest, PresentsWithoutSyncAreShownAndSyncComesBack)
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
    SDL_ShowWindow(sdlWindow);
    const Buffers buffers = GetBuffers(chain.Get());

    // Each change of the sync interval makes the Vulkan swapchain again in another present mode.
    const struct
    {
        // 0 presents without waiting for vertical sync, 1 waits for one. The steps go 0, 1, 0, so
        // the change is made in both directions.
        UINT syncInterval;
        // A different colour for each step, so the frame of the step before cannot count as shown.
        std::array<int, 3> rgb;
    } steps[] = {{0, {200, 40, 40}}, {1, {40, 200, 40}}, {0, {40, 40, 200}}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(PresentUntilShown(chain.Get(), buffers, step.rgb, 20, 20, step.syncInterval), step.rgb)
            << "sync interval " << step.syncInterval;
    }
    // Lets the queue finish before the buffers and the chain are released at the end of the scope.
    WaitForQueue(queue.Get());
}
} // namespace
