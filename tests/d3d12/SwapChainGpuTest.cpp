/*
 * Runs the swap chain on a real device with a hidden 64 by 48 window and reads the back buffers to
 * see what each frame left in them. The fixture sets up SDL, the device and the window's table
 * entry, and each test creates its own swap chain from them. A frame takes the current render
 * target, clears it on a direct command list, executes that list and presents, which moves the
 * index to the next buffer.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/AdapterChoice.h"
#include "d3d12/AdapterReader.h"
#include "d3d12/SwapChain.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

// A device on the adapter the renderer would choose, and a window of SDL's offscreen driver:
// without a Vulkan surface the swap chain's presents only advance its index.
class SwapChainTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        // SDL picks its video driver during initialisation, so the variable has to be set first;
        // the 1 overrides a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        FrameworkGpuTest::SetUp();
        // Drops the base fixture's device, as the tests need one on the adapter chosen below.
        device.reset();

        adapterReader = std::make_unique<AdapterReader>(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, false);
        adapterReader->ReadAdapters();
        const std::shared_ptr<AdapterData> adapter = ChooseAdapter(adapterReader->GetAdapters());
        ASSERT_NE(adapter, nullptr);
        device = Device::Create(adapter->adapter.Get(), adapter);

        sdlWindow = SDL_CreateWindow("headless", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        window = WindowTable::Get().Add(record);
    }

    void TearDown() override
    {
        // Users go before what they use: the swap chain before its device and window, and SDL's
        // video subsystem after everything that was made with it.
        swapChain.reset();
        device.reset();
        adapterReader.reset();
        WindowTable::Get().Remove(window);
        SDL_DestroyWindow(sdlWindow);
        FrameworkGpuTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::unique_ptr<AdapterReader> adapterReader;
    std::shared_ptr<SwapChain> swapChain;
    // Stays null until SetUp gets that far. TearDown runs even when a failed ASSERT ended SetUp
    // early.
    SDL_Window* sdlWindow = nullptr;
    HWND window = 0;
};

TEST_F(SwapChainTest, BackBuffersAreNamedSizedAndCycled)
{
    swapChain = SwapChain::Create(device.get(), window);
    EXPECT_EQ(swapChain->GetWidth(), 64u);
    EXPECT_EQ(swapChain->GetHeight(), 48u);
    EXPECT_TRUE(swapChain->IsVSync());
    EXPECT_FALSE(swapChain->IsFullscreen());
    for (uint32_t i = 0; i < SwapChain::BufferCount; ++i)
    {
        EXPECT_EQ(swapChain->GetBackBuffer(i)->GetName(), L"Backbuffer[" + std::to_wstring(i) + L"]");
    }

    uint32_t index = swapChain->GetCurrentBackBufferIndex();
    for (int frame = 0; frame < 7; ++frame)
    {
        // Fetched anew for every frame, because the target has to follow the current back buffer.
        const RenderTarget& target = swapChain->GetRenderTarget();
        EXPECT_EQ(target.GetTexture(AttachmentPoint::Color0), swapChain->GetBackBuffer(index));
        EXPECT_EQ(target.GetSize().width, 64u);
        auto commandList = DirectQueue().GetCommandList();
        const float color[4] = {0.4f, 0.6f, 0.9f, 1.0f};
        commandList->ClearTexture(*target.GetTexture(AttachmentPoint::Color0), color);
        DirectQueue().ExecuteCommandList(commandList);
        const uint32_t next = swapChain->Present();
        EXPECT_EQ(next, (index + 1) % SwapChain::BufferCount);
        // After the loop this names the buffer due next. The one presented last is a step back,
        // reached below by adding BufferCount - 1 before the modulo, so that the unsigned value
        // does not wrap at index 0.
        index = next;
    }

    // The buffer presented last holds the frame's colour.
    const auto& presented =
        swapChain->GetBackBuffer((index + SwapChain::BufferCount - 1) % SwapChain::BufferCount);
    const std::vector<uint8_t> pixels = ReadSubresource(*presented, 0);
    // The clear colour in 8 bits: 0.4 * 255 = 102, 0.6 * 255 = 153, and 0.9 * 255 = 229.5, which
    // rounds to 230.
    EXPECT_EQ((std::array<uint8_t, 4>{pixels[0], pixels[1], pixels[2], pixels[3]}),
              (std::array<uint8_t, 4>{102, 153, 230, 255}));
}

TEST_F(SwapChainTest, PresentCopiesAGivenTexture)
{
    swapChain = SwapChain::Create(device.get(), window);
    auto source = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, 64, 48, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    auto commandList = DirectQueue().GetCommandList();
    const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    commandList->ClearTexture(*source, color);
    DirectQueue().ExecuteCommandList(commandList);

    // Taken before Present, which copies into the buffer current at the call and then moves the
    // index on.
    const uint32_t before = swapChain->GetCurrentBackBufferIndex();
    swapChain->Present(source);
    const std::vector<uint8_t> pixels = ReadSubresource(*swapChain->GetBackBuffer(before), 0);
    // At 4 bytes a pixel this is pixel 100, column 36 of the second row, so the check reaches
    // beyond the first row.
    EXPECT_EQ((std::array<uint8_t, 4>{pixels[4 * 100], pixels[4 * 100 + 1], pixels[4 * 100 + 2],
                                      pixels[4 * 100 + 3]}),
              (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(SwapChainTest, ResizeRemakesTheBackBuffersAtTheNewSize)
{
    swapChain = SwapChain::Create(device.get(), window);
    const float color[4] = {0.4f, 0.6f, 0.9f, 1.0f};
    // Looks the target up inside, so that no reference to the old buffers lasts into Resize, and
    // returns the index that follows the frame.
    const auto drawFrame = [&]
    {
        const RenderTarget& target = swapChain->GetRenderTarget();
        auto commandList = DirectQueue().GetCommandList();
        commandList->ClearTexture(*target.GetTexture(AttachmentPoint::Color0), color);
        DirectQueue().ExecuteCommandList(commandList);
        return swapChain->Present();
    };
    // Moves the index along first, as Resize is expected to put it back to 0.
    drawFrame();
    drawFrame();

    swapChain->Resize(100, 60);
    EXPECT_EQ(swapChain->GetWidth(), 100u);
    EXPECT_EQ(swapChain->GetHeight(), 60u);
    EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 0u);
    for (uint32_t i = 0; i < SwapChain::BufferCount; ++i)
    {
        const D3D12_RESOURCE_DESC desc = swapChain->GetBackBuffer(i)->GetD3D12ResourceDesc();
        EXPECT_EQ(desc.Width, 100u);
        EXPECT_EQ(desc.Height, 60u);
        EXPECT_EQ(swapChain->GetBackBuffer(i)->GetName(), L"Backbuffer[" + std::to_wstring(i) + L"]");
    }
    EXPECT_EQ(swapChain->GetRenderTarget().GetSize().width, 100u);
    EXPECT_EQ(swapChain->GetRenderTarget().GetSize().height, 60u);

    // The frame goes to buffer 0, and Present answers with the next index.
    EXPECT_EQ(drawFrame(), 1u);
    const std::vector<uint8_t> pixels = ReadSubresource(*swapChain->GetBackBuffer(0), 0);
    ASSERT_EQ(pixels.size(), 100u * 60u * 4u);
    // The last 4 of the 24000 bytes are the bottom right pixel, which lies outside the old 64 by
    // 48 area.
    EXPECT_EQ((std::array<uint8_t, 4>{pixels[pixels.size() - 4], pixels[pixels.size() - 3],
                                      pixels[pixels.size() - 2], pixels[pixels.size() - 1]}),
              (std::array<uint8_t, 4>{102, 153, 230, 255}));

    // A back buffer still held elsewhere keeps the swap chain from resizing.
    const std::shared_ptr<Texture> held = swapChain->GetBackBuffer(2);
    EXPECT_THROW(swapChain->Resize(80, 40), std::exception);
    // The refused resize must change nothing: the width stays, buffer 2 is the same D3D12
    // resource, and the next frame goes to buffer 1 and returns 2.
    EXPECT_EQ(swapChain->GetWidth(), 100u);
    EXPECT_EQ(swapChain->GetBackBuffer(2)->GetD3D12Resource().Get(), held->GetD3D12Resource().Get());
    EXPECT_EQ(drawFrame(), 2u);
}

} // namespace
