/*
 * Counts living objects by class name and in total, and prints what is left to stderr at exit.
 * Everything sits in one registry behind one mutex. Each Added needs a Removed with the same name,
 * or the counts drift.
 */
#include "platform/d3d12vk/LiveObjects.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace d3d12vk
{
namespace
{

struct Registry
{
    std::mutex mutex;
    std::map<std::string, std::int64_t> counts;
    std::uint64_t total = 0;
    // Grows with every object and, unlike `total`, never goes down.
    std::uint64_t made = 0;
    bool exitHandlerInstalled = false;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

void ReportAtExit()
{
    const std::string report = LiveObjects::Report();
    if (!report.empty())
    {
        std::fprintf(stderr, "d3d12vk: live objects at exit: %s\n", report.c_str());
    }
}

} // namespace

void LiveObjects::Added(const char* className)
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    ++registry.counts[className];
    ++registry.total;
    ++registry.made;
    if (!registry.exitHandlerInstalled)
    {
        registry.exitHandlerInstalled = true;
        // The registry was constructed before this registration, and exit runs in reverse order,
        // so the handler still finds it alive.
        std::atexit(ReportAtExit);
    }
}

void LiveObjects::Removed(const char* className)
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    --registry.counts[className];
    --registry.total;
}

std::uint64_t LiveObjects::Count()
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    return registry.total;
}

std::uint64_t LiveObjects::CountMade()
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    return registry.made;
}

std::string LiveObjects::Report()
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    std::string report;
    for (const auto& [name, count] : registry.counts)
    {
        // A class whose objects are all gone keeps its entry at zero. Skipping it makes an empty
        // report mean that nothing is left.
        if (count == 0)
        {
            continue;
        }
        if (!report.empty())
        {
            report += ", ";
        }
        report += name + ": " + std::to_string(count);
    }
    return report;
}

} // namespace d3d12vk
