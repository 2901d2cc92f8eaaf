/*
 * Sets up the adapter, device and swap chain, then keeps one render target in step with the
 * window. Initialize has to run first, since resizing, clearing and presenting use the swap chain
 * it makes. Each frame, PreRender matches the buffers to the client area, attaches the current
 * back buffer and records the clears. Once the frame's commands are submitted, Present shows the
 * back buffer and paces the next frame.
 */
#include "d3d12/D3DRenderer12.h"

#include "d3d12/AdapterChoice.h"
#include "d3d12/AdapterReader.h"
#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/SwapChain.h"
#include "d3d12/Texture.h"
#include "platform/win32/IWindow.h"
#include "platform/win32/Synch.h"
#include "platform/win32/Window.h"

#include <directx/d3dx12.h>

#include <algorithm>
#include <stdexcept>

D3DRenderer12::D3DRenderer12() = default;

D3DRenderer12::~D3DRenderer12()
{
    // Textures go first, since the target would otherwise keep a back buffer and the depth buffer
    // past the swap chain and device they came from.
    for (uint32_t i = 0; i < static_cast<uint32_t>(AttachmentPoint::NumAttachmentPoints); ++i)
    {
        renderTarget.AttachTexture(static_cast<AttachmentPoint>(i), nullptr);
    }
    window.reset();
    swapChain.reset();
    device.reset();
    adapter.reset();
    adapterReader.reset();
}

bool D3DRenderer12::Initialize(std::shared_ptr<IWindow> windowSurface)
{
    backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Replaces a colour set before Initialize, so callers set theirs afterwards.
    backgroundColor = {0.4f, 0.6f, 0.9f, 1.0f};
    window = std::move(windowSurface);

    adapterReader = std::make_shared<AdapterReader>(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, false);
    adapterReader->ReadAdapters();

    adapter = ChooseAdapter(adapterReader->GetAdapters());
    if (!adapter)
    {
        throw std::runtime_error("No graphics adapter supports Direct3D feature level 12_1.");
    }

    device = Device::Create(adapter->adapter.Get(), adapter);
    swapChain = SwapChain::Create(device.get(), window->GetHwnd(), backBufferFormat);
    // Sizes are read back from the swap chain so that the depth buffer matches the real back
    // buffers.
    width = swapChain->GetWidth();
    height = swapChain->GetHeight();

    depthSampleDesc = {1, 0};
    depthBufferFormat = DXGI_FORMAT_D32_FLOAT;
    depthClearValue = {1.0f, 0};
    AttachFrameTargets();
    return true;
}

void D3DRenderer12::AttachFrameTargets()
{
    const D3D12_RESOURCE_DESC depthDesc =
        CD3DX12_RESOURCE_DESC::Tex2D(depthBufferFormat, width, height, 1, 1, depthSampleDesc.Count,
                                     depthSampleDesc.Quality, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    D3D12_CLEAR_VALUE clearValue = {};
    // D3D12 clears fastest when the clear uses the value given at creation, so PreRender clears to
    // the same depthClearValue.
    clearValue.Format = depthBufferFormat;
    clearValue.DepthStencil = depthClearValue;
    const std::shared_ptr<Texture> depthTexture = device->CreateTexture(depthDesc, &clearValue);
    depthTexture->SetName(L"Depth Render Target");

    const RenderTarget& swapChainTarget = swapChain->GetRenderTarget();
    renderTarget.AttachTexture(AttachmentPoint::Color0, swapChainTarget.GetTexture(AttachmentPoint::Color0));
    renderTarget.AttachTexture(AttachmentPoint::DepthStencil, depthTexture);
}

bool D3DRenderer12::Resize(uint32_t newWidth, uint32_t newHeight)
{
    // A side of 0 becomes 1 and 20000 becomes 16384, the D3D12 limit. Clamping comes before the
    // comparison, so an oversized request repeated each frame can still count as unchanged.
    newWidth = std::clamp<uint32_t>(newWidth, 1, D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION);
    newHeight = std::clamp<uint32_t>(newHeight, 1, D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION);
    if (newWidth == width && newHeight == height)
    {
        return false;
    }
    // The swap chain can only resize back buffers that nobody holds any more.
    renderTarget.AttachTexture(AttachmentPoint::Color0, nullptr);
    try
    {
        swapChain->Resize(newWidth, newHeight);
    }
    catch (...)
    {
        // The swap chain kept its buffers: so does the frame.
        renderTarget.AttachTexture(AttachmentPoint::Color0,
                                   swapChain->GetRenderTarget().GetTexture(AttachmentPoint::Color0));
        throw;
    }
    // Reached only if the swap chain resized, so after a failure width, height and the depth
    // buffer still match the old buffers.
    width = swapChain->GetWidth();
    height = swapChain->GetHeight();
    AttachFrameTargets();
    return true;
}

void D3DRenderer12::SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Maps 0 to 255 onto 0.0 to 1.0; 128 gives about 0.502.
    backgroundColor = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void D3DRenderer12::SetBackgroundColorF(float r, float g, float b, float a)
{
    backgroundColor = {r, g, b, a};
}

bool D3DRenderer12::PreRender(std::shared_ptr<CommandList> commandList)
{
    // A minimised window has no client area; its buffers wait, unchanged, for it to come back.
    RECT client = {};
    if (GetClientRect(window->GetHwnd(), &client) && client.right > client.left && client.bottom > client.top)
    {
        Resize(static_cast<uint32_t>(client.right - client.left),
               static_cast<uint32_t>(client.bottom - client.top));
    }
    const RenderTarget& swapChainTarget = swapChain->GetRenderTarget();
    // Attached again even without a resize, because presenting moves the swap chain on to another
    // back buffer.
    renderTarget.AttachTexture(AttachmentPoint::Color0, swapChainTarget.GetTexture(AttachmentPoint::Color0));
    const float clearColor[4] = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a};
    commandList->ClearTexture(*renderTarget.GetTexture(AttachmentPoint::Color0), clearColor);
    commandList->ClearDepthStencilTexture(*renderTarget.GetTexture(AttachmentPoint::DepthStencil),
                                          depthClearValue.Depth);
    return true;
}

bool D3DRenderer12::Present()
{
    swapChain->Present();
    if (waitForFrameLatency)
    {
        // Holds the CPU back until the swap chain can take another frame, for at most 1000 ms.
        WaitForSingleObjectEx(swapChain->GetFrameLatencyWaitableObject(), 1000, TRUE);
    }
    return true;
}
