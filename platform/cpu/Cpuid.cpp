/*
 * Runs the processor identification instruction and tests its feature bits; the check calls it
 * through a function pointer, so other register values can be fed in.
 */
#include "platform/cpu/Cpuid.h"

#include <cpuid.h>

namespace
{
void QueryProcessor(int cpuInfo[4], int functionId)
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid_count(static_cast<unsigned int>(functionId), 0u, eax, ebx, ecx, edx);
    cpuInfo[0] = static_cast<int>(eax);
    cpuInfo[1] = static_cast<int>(ebx);
    cpuInfo[2] = static_cast<int>(ecx);
    cpuInfo[3] = static_cast<int>(edx);
}

constexpr int kSseBit = 1 << 25;
constexpr int kSse2Bit = 1 << 26;
} // namespace

// <cpuid.h> has a macro of this name with another interface; ours is the Win32 one.
#undef __cpuid

void __cpuid(int cpuInfo[4], int functionId)
{
    QueryProcessor(cpuInfo, functionId);
}

bool ProcessorHasSseAndSse2(CpuidQuery query)
{
    int info[4] = {};
    query(info, 0);
    // Function 0 returns the highest basic function in EAX; below 1, function 1 has no feature
    // bits to read, so the answer is false.
    if (info[0] < 1)
        return false;
    query(info, 1);
    const int edx = info[3];
    return (edx & kSseBit) != 0 && (edx & kSse2Bit) != 0;
}
