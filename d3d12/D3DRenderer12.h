#pragma once

#include "d3d12/IRenderer.h"
#include "d3d12/RenderTarget.h"
#include "platform/dxgi/Dxgi.h"

#include <directx/d3d12.h>

#include <memory>

class AdapterData;
class AdapterReader;
class Device;
class SwapChain;
class Texture;

// The renderer over Direct3D 12: adapter, device, swap chain, depth buffer and the frame's
// render target.
class D3DRenderer12 : public IRenderer, public std::enable_shared_from_this<D3DRenderer12>
{
public:
    D3DRenderer12();
    virtual ~D3DRenderer12();

    bool Initialize(std::shared_ptr<IWindow> window) override;
    void SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void SetBackgroundColorF(float r, float g, float b, float a) override;
    RendererColor GetBackgroundColor() const override { return backgroundColor; }
    int PostInitialize() override { return 0; }
    void Reserved() override {}
    // Follows the window first: a client area of another size resizes the back buffers and the depth
    // buffer before the frame uses them.
    bool PreRender(std::shared_ptr<CommandList> commandList) override;
    bool Present() override;
    bool PostRender() override { return true; }
    std::shared_ptr<IWindow> GetWindow() const override { return window; }
    RenderTarget* GetRenderTarget() override { return &renderTarget; }
    uint32_t GetWidth() const override { return width; }
    uint32_t GetHeight() const override { return height; }

    // Gives the swap chain, the depth buffer and the frame's render target a new size, each side kept
    // within 1 and the largest texture side; waits for the GPU to finish with the old buffers. False when
    // the size stays as it was. Whoever holds a back-buffer texture must have dropped it.
    bool Resize(uint32_t newWidth, uint32_t newHeight);

    std::shared_ptr<Device> GetDevice() const { return device; }
    std::shared_ptr<SwapChain> GetSwapChain() const { return swapChain; }

private:
    // The depth buffer at the current size, attached with the current back buffer to the frame's target.
    void AttachFrameTargets();

    bool waitForFrameLatency = true;
    std::shared_ptr<AdapterReader> adapterReader;
    std::shared_ptr<AdapterData> adapter;
    std::shared_ptr<Device> device;
    std::shared_ptr<SwapChain> swapChain;
    std::shared_ptr<IWindow> window;
    DXGI_FORMAT backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    DXGI_FORMAT depthBufferFormat = DXGI_FORMAT_D32_FLOAT;
    RendererColor backgroundColor = {0.4f, 0.6f, 0.9f, 1.0f};
    D3D12_DEPTH_STENCIL_VALUE depthClearValue = {1.0f, 0};
    RenderTarget renderTarget;
    uint32_t width = 0;
    uint32_t height = 0;
    DXGI_SAMPLE_DESC depthSampleDesc = {1, 0};
};
