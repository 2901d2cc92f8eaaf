#pragma once

#include <cstdint>
#include <vector>

// One dispatch of the mip generator: it reads level srcMip and writes numMips levels after it.
struct GenerateMipsPass
{
    uint32_t srcMip;
    uint32_t numMips;
    // Bit 0: the source width is odd; bit 1: the source height is odd.
    uint32_t srcDimension;
    // Size of the first level written, at least 1×1.
    uint32_t dstWidth;
    uint32_t dstHeight;

    bool operator==(const GenerateMipsPass&) const = default;
};

// The passes that fill levels 1..mipLevels-1 of a width × height texture from level 0, up to four
// levels per pass, as long as each written level halves both sizes exactly.
std::vector<GenerateMipsPass> PlanGenerateMips(uint64_t width, uint32_t height, uint32_t mipLevels);
