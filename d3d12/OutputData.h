#pragma once

#include "platform/dxgi/Dxgi.h"

#include <wsl/wrladapter.h>

#include <vector>

// One output of an adapter with its display modes in R8G8B8A8_UNORM.
struct OutputData
{
    Microsoft::WRL::ComPtr<IDXGIOutput> output;
    DXGI_OUTPUT_DESC description = {};
    std::vector<DXGI_MODE_DESC> displayModes;
};
