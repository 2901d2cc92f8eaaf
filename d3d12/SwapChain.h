#pragma once

#include "d3d12/RenderTarget.h"
#include "platform/dxgi/Dxgi.h"
#include "platform/win32/WinTypes.h"

#include <wsl/wrladapter.h>

#include <cstdint>
#include <memory>

class CommandQueue;
class Device;
class Texture;

// The window's flip-model swap chain of three back buffers, wrapped as textures. Present
// throttles the CPU to two frames ahead and releases stale descriptors.
class SwapChain
{
public:
    static constexpr uint32_t BufferCount = 3;

    static std::shared_ptr<SwapChain> Create(Device* device, HWND hWnd,
                                             DXGI_FORMAT renderTargetFormat = DXGI_FORMAT_R8G8B8A8_UNORM);
    virtual ~SwapChain();
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    // The swap chain's render target with the current back buffer as Color0.
    const RenderTarget& GetRenderTarget();
    // Copies (or resolves) texture into the back buffer when given, presents, and returns the new
    // current back-buffer index.
    uint32_t Present(const std::shared_ptr<Texture>& texture = nullptr);
    // Gives the back buffers a new size (at least 1×1) once the GPU is done with them. Whoever
    // still holds a back-buffer texture must drop it first, else this throws.
    void Resize(uint32_t newWidth, uint32_t newHeight);

    HANDLE GetFrameLatencyWaitableObject() const { return hFrameLatencyWaitableObject; }
    bool IsVSync() const { return vSync; }
    // Off, Present no longer waits for vertical sync (sync interval 0): frames come as fast as they are
    // drawn.
    void SetVSync(bool value) { vSync = value; }
    bool IsFullscreen() const { return fullscreen; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    std::shared_ptr<Texture> GetBackBuffer(uint32_t index) const { return backBufferTextures[index]; }
    uint32_t GetCurrentBackBufferIndex() const { return currentBackBufferIndex; }

protected:
    SwapChain(Device* device, HWND hWnd, DXGI_FORMAT renderTargetFormat);

private:
    void UpdateRenderTargetViews();

    Device* device;
    CommandQueue* commandQueue;
    Microsoft::WRL::ComPtr<IDXGISwapChain4> dxgiSwapChain;
    std::shared_ptr<Texture> backBufferTextures[BufferCount];
    RenderTarget renderTarget;
    uint32_t currentBackBufferIndex = 0;
    uint64_t fenceValues[BufferCount] = {};
    HANDLE hFrameLatencyWaitableObject = nullptr;
    HWND hWnd;
    uint32_t width = 0;
    uint32_t height = 0;
    DXGI_FORMAT renderTargetFormat;
    bool vSync = true;
    bool tearingSupported = false;
    bool fullscreen = false;
};
