/*
 * Scans the kernel's status text key by key and keeps the two figures it knows; if the file cannot
 * be opened, both stay zero.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

ProcessMemory ReadProcessMemory()
{
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            status >> memory.residentKiB;
        }
        else if (key == "VmHWM:")
        {
            status >> memory.peakKiB;
        }
        status.ignore(256, '\n');
    }
    return memory;
}
