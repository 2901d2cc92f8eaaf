#include "d3d12/AdapterChoice.h"

int ChooseAdapter(const std::vector<AdapterFacts>& adapters)
{
    int chosen = -1;
    uint64_t best = 0;
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        const AdapterFacts& adapter = adapters[i];
        if (adapter.isHardware && adapter.dedicatedVideoMemory > best && adapter.supportsFeatureLevel12_1)
        {
            chosen = static_cast<int>(i);
            best = adapter.dedicatedVideoMemory;
        }
    }
    if (chosen >= 0)
    {
        return chosen;
    }
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        if (!adapters[i].isHardware && adapters[i].supportsFeatureLevel12_1)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}
