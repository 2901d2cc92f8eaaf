#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AdapterData;

// The facts about an adapter that decide whether the renderer runs on it.
struct AdapterFacts
{
    bool isHardware = false;
    uint64_t dedicatedVideoMemory = 0;
    bool supportsFeatureLevel12_1 = false;
};

// The adapter the renderer creates its device on, as an index into the enumeration order, or -1.
// Preferred: the hardware adapter supporting feature level 12_1 with the most dedicated video
// memory (the earlier one on ties; none without dedicated memory). Without one, the first
// software adapter supporting 12_1 stands in, so the program runs on machines without a GPU.
int ChooseAdapter(const std::vector<AdapterFacts>& adapters);

// The same choice among enumerated adapters; empty when none qualifies.
std::shared_ptr<AdapterData> ChooseAdapter(const std::vector<std::shared_ptr<AdapterData>>& adapters);
