#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

// The CPU time each thread of this process has used, from /proc/self/task/<tid>/stat, in clock ticks
// (sysconf(_SC_CLK_TCK) per second). Two readings around an idle stretch show which threads still run.
struct ThreadTicks
{
    std::string name;
    int64_t ticks = 0;
};

std::map<pid_t, ThreadTicks> ReadThreadTicks();

// Ticks each thread used between the two readings; a thread that started in between counts from zero.
std::map<pid_t, ThreadTicks> TicksBetween(const std::map<pid_t, ThreadTicks>& before,
                                          const std::map<pid_t, ThreadTicks>& after);
