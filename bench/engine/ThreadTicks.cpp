#include "ThreadTicks.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

std::map<pid_t, ThreadTicks> ReadThreadTicks()
{
    std::map<pid_t, ThreadTicks> threads;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task", error))
    {
        std::ifstream file(entry.path() / "stat");
        std::string line;
        if (!std::getline(file, line))
            continue; // the thread ended while we read
        // "tid (name) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ')'.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        // After the name: state is field 3 of the line; utime and stime are fields 14 and 15.
        int64_t utime = 0;
        int64_t stime = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index)
        {
            if (index == 14)
                utime = std::stoll(field);
            else if (index == 15)
                stime = std::stoll(field);
        }
        ThreadTicks& thread = threads[static_cast<pid_t>(std::stol(line.substr(0, open)))];
        thread.name = line.substr(open + 1, close - open - 1);
        thread.ticks = utime + stime;
    }
    return threads;
}

std::map<pid_t, ThreadTicks> TicksBetween(const std::map<pid_t, ThreadTicks>& before,
                                          const std::map<pid_t, ThreadTicks>& after)
{
    std::map<pid_t, ThreadTicks> used = after;
    for (auto& [tid, thread] : used)
    {
        const auto earlier = before.find(tid);
        if (earlier != before.end())
            thread.ticks -= earlier->second.ticks;
    }
    return used;
}
