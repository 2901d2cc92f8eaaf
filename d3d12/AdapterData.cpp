/*
 * Gathers what is known of one adapter at construction: its description, the facts derived from
 * it, and each output with its display modes. A failed call wrapped in ThrowIfFailed abandons the
 * whole object.
 */
#include "d3d12/AdapterData.h"

#include "d3d12/ThrowIfFailed.h"

#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

AdapterData::AdapterData(Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter1)
{
    ThrowIfFailed(adapter1.As(&adapter));
    adapter->GetDesc1(&description);
    // A probe: no device is kept.
    supportsFeatureLevel12_1 =
        SUCCEEDED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_12_1, __uuidof(ID3D12Device), nullptr));
    isHardware = (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0;
    dedicatedVideoMemory = description.DedicatedVideoMemory;

    UINT numOutputs = 0;
    // Counts by asking for rising indices until DXGI has none: with two outputs, index 2 ends the
    // loop and numOutputs is 2.
    for (Microsoft::WRL::ComPtr<IDXGIOutput> output;
         adapter->EnumOutputs(numOutputs, &output) != DXGI_ERROR_NOT_FOUND; output.Reset())
    {
        ++numOutputs;
    }
    outputs.reserve(numOutputs);
    for (UINT i = 0; i < numOutputs; ++i)
    {
        OutputData outputData;
        if (FAILED(adapter->EnumOutputs(i, &outputData.output)))
        {
            // An output that can't be fetched now is left out, so outputs may hold fewer than
            // numOutputs entries.
            continue;
        }
        ThrowIfFailed(outputData.output->GetDesc(&outputData.description));
        UINT numModes = 0;
        // With a null array the call only reports the number of modes, which sizes the buffer for
        // the second call.
        ThrowIfFailed(outputData.output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM,
                                                            DXGI_ENUM_MODES_INTERLACED, &numModes, nullptr));
        outputData.displayModes.resize(numModes);
        ThrowIfFailed(outputData.output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM,
                                                            DXGI_ENUM_MODES_INTERLACED, &numModes,
                                                            outputData.displayModes.data()));
        // The second call writes back how many modes it filled in, so unused entries are cut off.
        outputData.displayModes.resize(numModes);
        outputs.push_back(std::move(outputData));
    }
}
