#include "d3d12/GenerateMipsPlan.h"

#include <algorithm>
#include <bit>

std::vector<GenerateMipsPass> PlanGenerateMips(uint64_t width, uint32_t height, uint32_t mipLevels)
{
    std::vector<GenerateMipsPass> passes;
    // Sizes are shifted by the level index, which must stay below the width of the sizes.
    mipLevels = std::min(mipLevels, 64u);
    const uint64_t fullHeight = height;
    uint32_t srcMip = 0;
    while (mipLevels > 0 && srcMip < mipLevels - 1)
    {
        const uint64_t srcWidth = width >> srcMip;
        const uint64_t srcHeight = fullHeight >> srcMip;
        uint64_t dstWidth = srcWidth >> 1;
        uint64_t dstHeight = srcHeight >> 1;

        const uint32_t srcDimension = static_cast<uint32_t>((srcHeight & 1) << 1 | (srcWidth & 1));

        // A level can be written in the same pass only while the sizes keep halving exactly:
        // the lowest set bit of both destination sizes bounds the run.
        const uint64_t sizes =
            (dstWidth == 1 ? dstHeight : dstWidth) | (dstHeight == 1 ? dstWidth : dstHeight);
        uint32_t mipCount = sizes == 0 ? 1 : static_cast<uint32_t>(std::countr_zero(sizes)) + 1;
        mipCount = std::min(mipCount, 4u);
        if (srcMip + mipCount >= mipLevels)
        {
            mipCount = mipLevels - srcMip - 1;
        }

        dstWidth = std::max<uint64_t>(1, dstWidth);
        dstHeight = std::max<uint64_t>(1, dstHeight);
        passes.push_back({srcMip, mipCount, srcDimension, static_cast<uint32_t>(dstWidth),
                          static_cast<uint32_t>(dstHeight)});
        srcMip += mipCount;
    }
    return passes;
}
