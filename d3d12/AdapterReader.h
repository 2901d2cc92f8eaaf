#pragma once

#include "d3d12/AdapterData.h"
#include "platform/dxgi/Dxgi.h"

#include <wsl/wrladapter.h>

#include <memory>
#include <vector>

// Enumerates the adapters of a DXGI factory in the order of a GPU preference.
class AdapterReader
{
public:
    AdapterReader(DXGI_GPU_PREFERENCE gpuPreference, bool useWarp);

    void ReadAdapters();
    const std::vector<std::shared_ptr<AdapterData>>& GetAdapters() const { return adapters; }

private:
    std::vector<std::shared_ptr<AdapterData>> adapters;
    Microsoft::WRL::ComPtr<IDXGIFactory6> factory;
    DXGI_GPU_PREFERENCE gpuPreference;
    bool useWarp;
};
