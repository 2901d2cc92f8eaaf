#include "platform/cpu/Cpuid.h"

#include <gtest/gtest.h>

namespace
{
int g_highest = 0;
int g_edx = 0;

void FakeQuery(int cpuInfo[4], int functionId)
{
    cpuInfo[0] = functionId == 0 ? g_highest : 0;
    cpuInfo[1] = 0;
    cpuInfo[2] = 0;
    cpuInfo[3] = functionId == 1 ? g_edx : 0;
}

TEST(Cpuid, SseCheckNeedsFunctionOneWithBothBits)
{
    struct Case
    {
        int highest;
        int edx;
        bool expected;
    };
    constexpr int sse = 1 << 25;
    constexpr int sse2 = 1 << 26;
    const Case cases[] = {
        {0, sse | sse2, false}, // function 1 not available: its bits mean nothing
        {1, sse, false},        {1, sse2, false}, {1, 0, false}, {1, sse | sse2, true}, {13, -1, true},
    };
    for (const Case& c : cases)
    {
        g_highest = c.highest;
        g_edx = c.edx;
        EXPECT_EQ(ProcessorHasSseAndSse2(&FakeQuery), c.expected) << c.highest << " " << c.edx;
    }
}

TEST(Cpuid, RealProcessorAnswers)
{
    int info[4] = {};
    __cpuid(info, 0);
    EXPECT_GE(info[0], 1);
    // Function 0 spells the vendor in EBX, EDX, ECX: twelve printable characters.
    const char* vendor = reinterpret_cast<const char*>(&info[1]);
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(vendor[i], 0x20);
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(ProcessorHasSseAndSse2());
}
} // namespace
