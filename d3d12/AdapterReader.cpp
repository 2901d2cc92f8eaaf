/*
 * Enumerates adapters through a DXGI factory made at construction and wraps each in AdapterData,
 * which probes it and reads its outputs.
 */
#include "d3d12/AdapterReader.h"

#include "d3d12/ThrowIfFailed.h"

#include <dxguids/dxguids.h>

AdapterReader::AdapterReader(DXGI_GPU_PREFERENCE gpuPreference, bool useWarp)
    : gpuPreference(gpuPreference), useWarp(useWarp)
{
    ThrowIfFailed(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)));
}

void AdapterReader::ReadAdapters()
{
    // A repeated read replaces the earlier list instead of adding to it.
    adapters.clear();
    if (useWarp)
    {
        Microsoft::WRL::ComPtr<IDXGIAdapter1> warpAdapter;
        ThrowIfFailed(factory->EnumWarpAdapter(IID_PPV_ARGS(&warpAdapter)));
        adapters.push_back(std::make_shared<AdapterData>(warpAdapter));
        // With useWarp the list holds the WARP adapter alone, and gpuPreference plays no part.
        return;
    }
    UINT numAdapters = 0;
    for (Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
         factory->EnumAdapterByGpuPreference(numAdapters, gpuPreference, IID_PPV_ARGS(&adapter)) !=
         DXGI_ERROR_NOT_FOUND;
         adapter.Reset())
    {
        ++numAdapters;
    }
    adapters.reserve(numAdapters);
    for (UINT i = 0; i < numAdapters; ++i)
    {
        Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
        if (SUCCEEDED(factory->EnumAdapterByGpuPreference(i, gpuPreference, IID_PPV_ARGS(&adapter))))
        {
            // Entries follow DXGI's order for gpuPreference; an adapter that can't be fetched is
            // skipped, but an exception from AdapterData ends the read.
            adapters.push_back(std::make_shared<AdapterData>(adapter));
        }
    }
}
