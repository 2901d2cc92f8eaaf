/*
 * Declares the output object, a thin view of one SDL display that holds no mode or size data of
 * its own.
 */
#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/dxgi/Dxgi.h"

#include <wsl/wrladapter.h>

namespace dxgi
{

// IDXGIOutput for one SDL display: its bounds and its display modes.
class Output final : public d3d12vk::ComObject<IDXGIOutput, IDXGIOutput, IDXGIObject>
{
public:
    static Output* Make(IDXGIAdapter1* adapter, int display);

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override;
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override;
    HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* count,
                                                 DXGI_MODE_DESC* modes) override;

private:
    Output(IDXGIAdapter1* adapter, int display);

    // A counted reference, so the adapter lives as long as its output and GetParent can always
    // answer.
    Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
    // SDL's index, counted from 0.
    int display;
};

} // namespace dxgi
