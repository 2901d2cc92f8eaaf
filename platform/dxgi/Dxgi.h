/*
 * Declares the constants, structures and COM interfaces through which callers reach displays and
 * swap chains. CreateDXGIFactory2 is the way in: the factory hands out adapters and makes a swap
 * chain for a window, adapters enumerate their outputs, and GetParent leads back up. The
 * descriptions are plain data filled by one side and read by the other. The list of IDs at the end
 * ties each interface to its IID, which QueryInterface and __uuidof depend on.
 */
#pragma once

// What the framework uses of DXGI, in DXGI's shape: factory, adapters, outputs and a flip-model
// swap chain. DirectX-Headers has no dxgi.h for Linux, so the types and interfaces the system
// calls are declared here with DXGI's names, values and IIDs.

#include "platform/win32/WinTypes.h"

#include <dxgicommon.h>
#include <dxgiformat.h>

// The top bit is clear, so this counts as success: SUCCEEDED is true for it, and a caller that
// wants to notice it must compare explicitly.
constexpr HRESULT DXGI_STATUS_OCCLUDED = 0x087A0001;

// Values are bits for DXGI_ADAPTER_DESC1::Flags. Adapter sets the software bit for a Vulkan device
// of CPU type.
enum DXGI_ADAPTER_FLAG : UINT
{
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_REMOTE = 1,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

enum DXGI_GPU_PREFERENCE
{
    DXGI_GPU_PREFERENCE_UNSPECIFIED = 0,
    DXGI_GPU_PREFERENCE_MINIMUM_POWER = 1,
    DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE = 2,
};

// The value passed to CheckFeatureSupport decides what its `data` points to; for tearing support
// DXGI uses a BOOL.
enum DXGI_FEATURE
{
    DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0,
};

enum DXGI_MODE_ROTATION
{
    DXGI_MODE_ROTATION_UNSPECIFIED = 0,
    DXGI_MODE_ROTATION_IDENTITY = 1,
};

enum DXGI_MODE_SCANLINE_ORDER
{
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
};

enum DXGI_MODE_SCALING
{
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
};

enum DXGI_SCALING
{
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
    DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
};

// DXGI gives 2 no name here, so the numbers must stay explicit: automatic numbering would shift
// both flip effects down by one.
enum DXGI_SWAP_EFFECT
{
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum DXGI_ALPHA_MODE
{
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
};

constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
// Creation flags and present flags are separate sets. Tearing is 2048 in
// DXGI_SWAP_CHAIN_DESC1::Flags but 0x200 (512) in the flags of Present, and DXGI expects the first
// to have been given before the second is used.
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 2048;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 64;
constexpr UINT DXGI_PRESENT_ALLOW_TEARING = 0x200;
// Bits that can be combined for MakeWindowAssociation: no window changes with no Alt+Enter is 1 |
// 2 = 3.
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 2;
constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 4;
constexpr UINT DXGI_ENUM_MODES_INTERLACED = 1;
constexpr UINT DXGI_ENUM_MODES_SCALING = 2;

using HMONITOR = void*;

// Description holds 127 characters and a terminator, and the memory sizes are in bytes. Adapter
// leaves SubSysId and DedicatedSystemMemory at zero.
struct DXGI_ADAPTER_DESC1
{
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};

// DesktopCoordinates holds edges, not a size: left 1920 and right 4480 mean a display 2560 pixels
// wide.
struct DXGI_OUTPUT_DESC
{
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
    HMONITOR Monitor;
};

// The refresh rate is a fraction so that rates such as 60000/1001, about 59.94 Hz, stay exact.
struct DXGI_MODE_DESC
{
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

// BufferUsage takes the DXGI_USAGE values and Flags the DXGI_SWAP_CHAIN_FLAG ones. DXGI's flip
// effects need a BufferCount of at least 2.
struct DXGI_SWAP_CHAIN_DESC1
{
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC
{
    DXGI_RATIONAL RefreshRate;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
    BOOL Windowed;
};

// Virtual methods take their slots in declaration order, base first. Windows's own interfaces have
// more methods, so the slots differ: callers and implementers must both be built against these
// declarations, and adding or moving a method means rebuilding both.
MIDL_INTERFACE("aec22fb8-76f3-4639-9be0-28eb43a67a2e")
IDXGIObject : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) = 0;
};

// GetDisplayModeList follows DXGI's two-call pattern: with `modes` null it gives the number of
// modes in `count`, then a second call fills an array of that size.
MIDL_INTERFACE("ae02eedb-c735-4690-8d52-5a8dc20213aa")
IDXGIOutput : public IDXGIObject
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC * desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT * count,
                                                         DXGI_MODE_DESC * modes) = 0;
};

MIDL_INTERFACE("29038f61-3839-4626-91fd-086879011a05")
IDXGIAdapter1 : public IDXGIObject
{
public:
    virtual HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput * *output) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1 * desc) = 0;
};

// Adds no methods; it exists so that code can ask for the adapter by this IID.
MIDL_INTERFACE("3c8d99d1-4fbf-4181-a82c-af66bf7bd24e")
IDXGIAdapter4 : public IDXGIAdapter1{};

// In DXGI, references obtained from GetBuffer have to be released before ResizeBuffers, which
// cannot replace buffers still held.
MIDL_INTERFACE("310d36a0-d2e7-4c0a-aa04-6a9d23b8886a")
IDXGISwapChain : public IDXGIObject
{
public:
    virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height,
                                                    DXGI_FORMAT newFormat, UINT swapChainFlags) = 0;
};

MIDL_INTERFACE("790a45f7-0d42-4876-983a-0a55cfe6f4aa")
IDXGISwapChain1 : public IDXGISwapChain
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1 * desc) = 0;
};

// The back buffer index moves on with Present, so read it again each frame. The waitable object
// exists only for a swap chain created with the frame latency flag (64).
MIDL_INTERFACE("3d585d5a-bd4a-489e-b1f4-3dbcb6452ffb")
IDXGISwapChain4 : public IDXGISwapChain1
{
public:
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) = 0;
    virtual HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() = 0;
};

// For Direct3D 12 the swap chain is made on a command queue, not on the device, hence the IUnknown
// parameter.
MIDL_INTERFACE("7632e1f5-ee65-4dca-87fd-84cd75f8838d")
IDXGIFactory5 : public IDXGIObject
{
public:
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1 * *adapter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID riid, void** adapter) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(
        IUnknown * commandQueue, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
        const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* restrictToOutput,
        IDXGISwapChain1** swapChain) = 0;
    virtual HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND window, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) = 0;
};

// Taking an IID lets the caller ask directly for IDXGIAdapter4, where EnumAdapters1 gives an
// IDXGIAdapter1 that must be queried further.
MIDL_INTERFACE("c1b6694f-ff09-44a9-b03c-77900a0a1d17")
IDXGIFactory6 : public IDXGIFactory5
{
public:
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference,
                                                                 REFIID riid, void** adapter) = 0;
};

// Each entry must repeat the IID string of its interface, with the last two groups split into
// bytes: "9be0-28eb43a67a2e" becomes 0x9b, 0xe0, 0x28, 0xeb and so on. A mismatch would make
// __uuidof disagree with the declared ID. A new interface needs its own entry.
__CRT_UUID_DECL(IDXGIObject, 0xaec22fb8, 0x76f3, 0x4639, 0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e)
__CRT_UUID_DECL(IDXGIOutput, 0xae02eedb, 0xc735, 0x4690, 0x8d, 0x52, 0x5a, 0x8d, 0xc2, 0x02, 0x13, 0xaa)
__CRT_UUID_DECL(IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05)
__CRT_UUID_DECL(IDXGIAdapter4, 0x3c8d99d1, 0x4fbf, 0x4181, 0xa8, 0x2c, 0xaf, 0x66, 0xbf, 0x7b, 0xd2, 0x4e)
__CRT_UUID_DECL(IDXGISwapChain, 0x310d36a0, 0xd2e7, 0x4c0a, 0xaa, 0x04, 0x6a, 0x9d, 0x23, 0xb8, 0x88, 0x6a)
__CRT_UUID_DECL(IDXGISwapChain1, 0x790a45f7, 0x0d42, 0x4876, 0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa)
__CRT_UUID_DECL(IDXGISwapChain4, 0x3d585d5a, 0xbd4a, 0x489e, 0xb1, 0xf4, 0x3d, 0xbc, 0xb6, 0x45, 0x2f, 0xfb)
__CRT_UUID_DECL(IDXGIFactory5, 0x7632e1f5, 0xee65, 0x4dca, 0x87, 0xfd, 0x84, 0xcd, 0x75, 0xf8, 0x83, 0x8d)
__CRT_UUID_DECL(IDXGIFactory6, 0xc1b6694f, 0xff09, 0x44a9, 0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17)

// Makes the factory (flags are ignored: there is no DXGI debug layer).
HRESULT WINAPI CreateDXGIFactory2(UINT flags, REFIID riid, void** factory);
