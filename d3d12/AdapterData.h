#pragma once

#include "d3d12/OutputData.h"
#include "platform/dxgi/Dxgi.h"

#include <wsl/wrladapter.h>

#include <cstdint>
#include <vector>

// An adapter with the facts the renderer chooses by and its outputs.
class AdapterData
{
public:
    explicit AdapterData(Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter1);

    Microsoft::WRL::ComPtr<IDXGIAdapter4> adapter;
    DXGI_ADAPTER_DESC1 description = {};
    bool supportsFeatureLevel12_1 = false;
    bool isHardware = false;
    uint64_t dedicatedVideoMemory = 0;
    std::vector<OutputData> outputs;
};
