#include "d3d12/GenerateMipsPlan.h"

#include <gtest/gtest.h>

#include <vector>

// Found by argument-dependent lookup, so it lives beside the type, outside the unnamed namespace.
void PrintTo(const GenerateMipsPass& pass, std::ostream* os)
{
    *os << "{src " << pass.srcMip << ", mips " << pass.numMips << ", dim " << pass.srcDimension << ", "
        << pass.dstWidth << "x" << pass.dstHeight << "}";
}

namespace
{

TEST(GenerateMipsPlan, Passes)
{
    struct Case
    {
        uint64_t width;
        uint32_t height;
        uint32_t mipLevels;
        std::vector<GenerateMipsPass> expected;
    };
    const Case cases[] = {
        // Levels 1-4 from level 0, then 5-8 from level 4.
        {256, 256, 9, {{0, 4, 0, 128, 128}, {4, 4, 0, 8, 8}}},
        // 3 | 2 has its lowest bit at 0: one level, then the odd 3×2 source makes 1×1.
        {6, 4, 3, {{0, 1, 0, 3, 2}, {1, 1, 1, 1, 1}}},
        // An odd source still halves exactly after it: 2×2 then 1×1 in one pass.
        {5, 5, 3, {{0, 2, 3, 2, 2}}},
        // Non-square: once the height is 1 only the width decides.
        {16, 2, 5, {{0, 4, 0, 8, 1}}},
        {1, 1, 1, {}},
        {8, 8, 2, {{0, 1, 0, 4, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " with " << c.mipLevels << " levels");
        EXPECT_EQ(PlanGenerateMips(c.width, c.height, c.mipLevels), c.expected);
    }
}

TEST(GenerateMipsPlan, EveryLevelIsWrittenOnceInOrder)
{
    for (uint32_t width : {1u, 3u, 7u, 64u, 100u, 1000u, 4096u})
    {
        for (uint32_t height : {1u, 2u, 5u, 64u, 333u, 4096u})
        {
            uint32_t mipLevels = 1;
            while (((width | height) >> mipLevels) != 0)
            {
                ++mipLevels;
            }
            uint32_t nextLevel = 1;
            for (const GenerateMipsPass& pass : PlanGenerateMips(width, height, mipLevels))
            {
                EXPECT_EQ(pass.srcMip + 1, nextLevel);
                EXPECT_GE(pass.numMips, 1u);
                EXPECT_LE(pass.numMips, 4u);
                nextLevel += pass.numMips;
            }
            EXPECT_EQ(nextLevel, mipLevels) << width << "x" << height;
        }
    }
}

} // namespace
