/*
 * Picks an adapter in two passes over plain facts, hardware first and software only if that finds
 * nothing; the overload for enumerated adapters copies out their facts and maps the index back.
 */
#include "d3d12/AdapterChoice.h"

#include "d3d12/AdapterData.h"

int ChooseAdapter(const std::vector<AdapterFacts>& adapters)
{
    int chosen = -1;
    uint64_t best = 0;
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        const AdapterFacts& adapter = adapters[i];
        // Memory of 4, 8 and 8 GB, all supporting 12_1, gives index 1: 8 beats 4, and the second 8
        // is not greater than best.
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

std::shared_ptr<AdapterData> ChooseAdapter(const std::vector<std::shared_ptr<AdapterData>>& adapters)
{
    std::vector<AdapterFacts> facts;
    facts.reserve(adapters.size());
    for (const std::shared_ptr<AdapterData>& adapter : adapters)
    {
        // One entry per adapter in the same order, so the chosen index fits both lists.
        facts.push_back(
            {adapter->isHardware, adapter->dedicatedVideoMemory, adapter->supportsFeatureLevel12_1});
    }
    const int chosen = ChooseAdapter(facts);
    return chosen < 0 ? nullptr : adapters[chosen];
}
