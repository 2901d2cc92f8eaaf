/*
 * Presents frames to a window through a ring of back buffers and keeps the CPU from reusing a
 * buffer the GPU has not finished with. The constructor builds the swap chain on the direct queue
 * and wraps its buffers as textures. GetRenderTarget attaches the current buffer; Present submits
 * the last commands, presents, signals a fence value for that buffer and waits on the value of the
 * next one. A resize to a new size and the destructor flush the whole queue instead, since they
 * give up all the buffers at once.
 */
#include "d3d12/SwapChain.h"

#include "d3d12/AdapterData.h"
#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/Texture.h"
#include "d3d12/ThrowIfFailed.h"
#include "platform/win32/Window.h"

#include <dxguids/dxguids.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{

// SwapChain's constructor is protected, and std::make_shared needs a public one to call.
class MakeSwapChain : public SwapChain
{
public:
    MakeSwapChain(Device* device, HWND hWnd, DXGI_FORMAT format) : SwapChain(device, hWnd, format) {}
};

class MakeBackBuffer : public Texture
{
public:
    MakeBackBuffer(Device* device, Microsoft::WRL::ComPtr<ID3D12Resource> resource)
        : Texture(device, std::move(resource))
    {
    }
};

} // namespace

std::shared_ptr<SwapChain> SwapChain::Create(Device* device, HWND hWnd, DXGI_FORMAT renderTargetFormat)
{
    return std::make_shared<MakeSwapChain>(device, hWnd, renderTargetFormat);
}

SwapChain::SwapChain(Device* device, HWND hWnd, DXGI_FORMAT renderTargetFormat)
    : device(device), commandQueue(&device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_DIRECT)), hWnd(hWnd),
      renderTargetFormat(renderTargetFormat)
{
    const std::shared_ptr<AdapterData> adapter = device->GetAdapter();
    if (!adapter)
    {
        throw std::invalid_argument("A swap chain needs a device made on a DXGI adapter.");
    }
    Microsoft::WRL::ComPtr<IDXGIFactory5> factory;
    ThrowIfFailed(adapter->adapter->GetParent(IID_PPV_ARGS(&factory)));

    BOOL allowTearing = FALSE;
    if (SUCCEEDED(factory->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowTearing,
                                               sizeof(allowTearing))))
    {
        tearingSupported = allowTearing == TRUE;
    }

    RECT clientRect = {};
    GetClientRect(hWnd, &clientRect);
    width = static_cast<uint32_t>(clientRect.right - clientRect.left);
    height = static_cast<uint32_t>(clientRect.bottom - clientRect.top);

    DXGI_SWAP_CHAIN_DESC1 desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.Format = renderTargetFormat;
    desc.Stereo = FALSE;
    // Flip-model back buffers cannot be multisampled, which is why Present resolves a multisampled
    // texture.
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = BufferCount;
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    // SetMaximumFrameLatency and the waitable object below need the first flag; presenting with
    // tearing needs the second.
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT |
                 (tearingSupported ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0);

    Microsoft::WRL::ComPtr<IDXGISwapChain1> swapChain1;
    // A Direct3D 12 swap chain takes the command queue here, not the device.
    ThrowIfFailed(factory->CreateSwapChainForHwnd(commandQueue->GetD3D12CommandQueue().Get(), hWnd, &desc,
                                                  nullptr, nullptr, &swapChain1));
    ThrowIfFailed(swapChain1.As(&dxgiSwapChain));
    ThrowIfFailed(factory->MakeWindowAssociation(hWnd, DXGI_MWA_NO_ALT_ENTER));

    currentBackBufferIndex = dxgiSwapChain->GetCurrentBackBufferIndex();
    // With three buffers, at most two frames may be queued.
    dxgiSwapChain->SetMaximumFrameLatency(BufferCount - 1);
    hFrameLatencyWaitableObject = dxgiSwapChain->GetFrameLatencyWaitableObject();

    UpdateRenderTargetViews();
}

SwapChain::~SwapChain()
{
    // The back buffers may still be in use by the last frames.
    commandQueue->Flush();
}

void SwapChain::UpdateRenderTargetViews()
{
    for (uint32_t i = 0; i < BufferCount; ++i)
    {
        Microsoft::WRL::ComPtr<ID3D12Resource> backBuffer;
        ThrowIfFailed(dxgiSwapChain->GetBuffer(i, IID_PPV_ARGS(&backBuffer)));
        // COMMON has the same value as PRESENT, the state to which Present moves a buffer.
        ResourceStateTracker::AddGlobalResourceState(backBuffer.Get(), D3D12_RESOURCE_STATE_COMMON);
        backBufferTextures[i] = std::make_shared<MakeBackBuffer>(device, backBuffer);
        backBufferTextures[i]->SetName(L"Backbuffer[" + std::to_wstring(i) + L"]");
    }
}

void SwapChain::Resize(uint32_t newWidth, uint32_t newHeight)
{
    // A minimised window has a client area of 0 × 0, which becomes 1 × 1.
    newWidth = std::max(newWidth, 1u);
    newHeight = std::max(newHeight, 1u);
    if (newWidth == width && newHeight == height)
    {
        return;
    }
    // The recycled lists drop their references to the back buffers once the queue is flushed.
    commandQueue->Flush();
    // ResizeBuffers fails while any reference to a back buffer remains, and the render target can
    // hold one besides the array.
    renderTarget.AttachTexture(AttachmentPoint::Color0, nullptr);
    for (std::shared_ptr<Texture>& backBuffer : backBufferTextures)
    {
        backBuffer.reset();
    }
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    ThrowIfFailed(dxgiSwapChain->GetDesc1(&desc));
    // Format and flags come from the existing chain, because the tearing and waitable flags cannot
    // change in a resize.
    const HRESULT resized =
        dxgiSwapChain->ResizeBuffers(BufferCount, newWidth, newHeight, desc.Format, desc.Flags);
    if (FAILED(resized))
    {
        // The old buffers are still the swap chain's: keep presenting them.
        UpdateRenderTargetViews();
        ThrowIfFailed(resized);
    }
    width = newWidth;
    height = newHeight;
    currentBackBufferIndex = dxgiSwapChain->GetCurrentBackBufferIndex();
    UpdateRenderTargetViews();
}

const RenderTarget& SwapChain::GetRenderTarget()
{
    // Attached anew on each call because Present and Resize can move the index. The returned
    // reference is to one shared object, which a later call changes.
    renderTarget.AttachTexture(AttachmentPoint::Color0, backBufferTextures[currentBackBufferIndex]);
    return renderTarget;
}

uint32_t SwapChain::Present(const std::shared_ptr<Texture>& texture)
{
    std::shared_ptr<CommandList> commandList = commandQueue->GetCommandList();
    const std::shared_ptr<Texture>& backBuffer = backBufferTextures[currentBackBufferIndex];
    if (texture)
    {
        // A plain copy needs equal sample counts, so a multisampled texture is resolved instead.
        if (texture->GetD3D12ResourceDesc().SampleDesc.Count > 1)
        {
            commandList->ResolveSubresource(*backBuffer, *texture);
        }
        else
        {
            commandList->CopyResource(*backBuffer, *texture);
        }
    }
    commandList->TransitionBarrier(*backBuffer, D3D12_RESOURCE_STATE_PRESENT);
    commandQueue->ExecuteCommandList(commandList);

    const UINT syncInterval = vSync ? 1 : 0;
    // DXGI accepts the tearing flag only with a sync interval of 0.
    const UINT presentFlags = tearingSupported && !fullscreen && !vSync ? DXGI_PRESENT_ALLOW_TEARING : 0;
    ThrowIfFailed(dxgiSwapChain->Present(syncInterval, presentFlags));

    // The value is filed under the buffer just presented, before the index moves on. If buffer 0
    // gets value 10 and the index becomes 1, the wait is for the value from the last time buffer 1
    // was presented, not for 10; that entry is 0 until its first present.
    fenceValues[currentBackBufferIndex] = commandQueue->Signal();
    currentBackBufferIndex = dxgiSwapChain->GetCurrentBackBufferIndex();
    commandQueue->WaitForFenceValue(fenceValues[currentBackBufferIndex]);
    device->ReleaseStaleDescriptors();
    return currentBackBufferIndex;
}
