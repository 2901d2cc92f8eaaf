/*
 * Opens a small borderless SDL window on an X display, clears and presents it through the engine's
 * swap chain for a fixed number of frames, and compares one pixel of a real screenshot with the
 * clear colour. The fixture drops the device held by its base class and creates one on an adapter
 * it chooses itself. It also enters the SDL window in the window table, and the handle it gets
 * back is what the swap chain is created from.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/AdapterChoice.h"
#include "d3d12/AdapterReader.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/SwapChain.h"
#include "platform/win32/Synch.h"
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// Run under xvfb-run: a real X window presented to with vertical sync, checked on a screenshot.
class WindowTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test runs under xvfb-run";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        FrameworkGpuTest::SetUp();
        device.reset();
        adapterReader = std::make_unique<AdapterReader>(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, false);
        adapterReader->ReadAdapters();
        const std::shared_ptr<AdapterData> adapter = ChooseAdapter(adapterReader->GetAdapters());
        ASSERT_NE(adapter, nullptr);
        device = Device::Create(adapter->adapter.Get(), adapter);

        sdlWindow = SDL_CreateWindow("Skyvale", 0, 0, 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        window = WindowTable::Get().Add(record);
    }

    void TearDown() override
    {
        // The swap chain goes before the device it was created from, and the window leaves the
        // table before SDL destroys it, so no table entry is left pointing at a dead window.
        swapChain.reset();
        device.reset();
        adapterReader.reset();
        WindowTable::Get().Remove(window);
        SDL_DestroyWindow(sdlWindow);
        FrameworkGpuTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The colour of screen pixel (x, y), from a screenshot of the X root window.
    static std::array<int, 3> ScreenPixel(int x, int y)
    {
        const std::string at = std::to_string(x) + "," + std::to_string(y);
        // Each channel p is from 0 to 1; int(255*p+0.5) rounds to the nearest whole number instead
        // of cutting off.
        const std::string command = "import -window root png:- 2>/dev/null | convert png:- -format "
                                    "'%[fx:int(255*p{" +
                                    at + "}.r+0.5)] %[fx:int(255*p{" + at + "}.g+0.5)] %[fx:int(255*p{" + at +
                                    "}.b+0.5)]' info:";
        // -1 stands for a failed read. If a tool is missing or prints fewer than three numbers,
        // the comparison fails, because -1 is not within 1 of an expected channel.
        std::array<int, 3> rgb{-1, -1, -1};
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            if (std::fscanf(pipe, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) != 3)
            {
                rgb = {-1, -1, -1};
            }
            pclose(pipe);
        }
        return rgb;
    }

    std::unique_ptr<AdapterReader> adapterReader;
    std::shared_ptr<SwapChain> swapChain;
    SDL_Window* sdlWindow = nullptr;
    HWND window = 0;
};

TEST_F(WindowTest, ThirtyFourFramesOfTheBackgroundColour)
{
    swapChain = SwapChain::Create(device.get(), window);
    ASSERT_TRUE(swapChain->IsVSync());
    // The renderer's default background colour, (0.4, 0.6, 0.9).
    const RendererColor background = D3DRenderer12().GetBackgroundColor();
    const float clearColor[4] = {background.r, background.g, background.b, background.a};
    for (int frame = 0; frame < 34; ++frame)
    {
        auto commandList = DirectQueue().GetCommandList();
        commandList->ClearTexture(*swapChain->GetRenderTarget().GetTexture(AttachmentPoint::Color0),
                                  clearColor);
        DirectQueue().ExecuteCommandList(commandList);
        swapChain->Present();
        // Waits at most 1000 ms, so a swap chain that stops signalling slows the test but does not
        // hang it.
        WaitForSingleObjectEx(swapChain->GetFrameLatencyWaitableObject(), 1000, TRUE);
        SDL_PumpEvents();
    }
    // The queue is drained before the screenshot is taken.
    DirectQueue().Flush();

    // The window is 64 by 48 at the screen origin, so (32, 24) is its centre in screen coordinates
    // too.
    const std::array<int, 3> pixel = ScreenPixel(32, 24);
    // 0.4 * 255 = 102 and 0.6 * 255 = 153, while 0.9 * 255 = 229.5 may round either way, which the
    // tolerance of 1 allows.
    EXPECT_NEAR(pixel[0], 102, 1);
    EXPECT_NEAR(pixel[1], 153, 1);
    EXPECT_NEAR(pixel[2], 230, 1);
}

} // namespace
