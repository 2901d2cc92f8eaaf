#pragma once

#include <cstdint>

// The process's resident memory as the kernel reports it (/proc/self/status), in KiB; zero
// where the system does not report it.
struct ProcessMemory
{
    std::uint64_t residentKiB = 0; // VmRSS
    std::uint64_t peakKiB = 0;     // VmHWM
};

ProcessMemory ReadProcessMemory();
