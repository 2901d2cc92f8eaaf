/*
 * Runs ChooseAdapter over a table of made-up adapter lists and checks the index it returns, where
 * -1 means that no adapter is usable. The facts are plain values, so no device is needed.
 */
#include "d3d12/AdapterChoice.h"

#include <gtest/gtest.h>

namespace
{

constexpr uint64_t kGiB = 1ull << 30;

TEST(AdapterChoice, Cases)
{
    struct Case
    {
        const char* name;
        std::vector<AdapterFacts> adapters;
        int expected;
    };
    // An adapter reads {hardware, dedicated memory in bytes, supports 12_1}. The list is in
    // preference order, so index 0 wins a tie.
    const Case cases[] = {
        {"equal memory: the first in preference order", {{true, 4 * kGiB, true}, {true, 4 * kGiB, true}}, 0},
        {"more memory without 12_1 loses", {{true, 8 * kGiB, false}, {true, 2 * kGiB, true}}, 1},
        {"the most memory wins", {{true, 2 * kGiB, true}, {true, 6 * kGiB, true}, {true, 4 * kGiB, true}}, 1},
        {"software never beats hardware, whatever its memory",
         {{false, 64 * kGiB, true}, {true, 1 * kGiB, true}},
         1},
        {"hardware without dedicated memory is not chosen", {{true, 0, true}, {false, 0, true}}, 1},
        {"no hardware: the software adapter stands in", {{true, 8 * kGiB, false}, {false, 0, true}}, 1},
        {"nothing supports 12_1", {{true, 8 * kGiB, false}, {false, 0, false}}, -1},
        {"no adapters", {}, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseAdapter(c.adapters), c.expected) << c.name;
    }
}

} // namespace
