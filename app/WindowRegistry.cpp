/*
 * Maps window handles and titles to surfaces, with one mutex guarding both maps in every function.
 * The registry is created on first use and never extends a surface's life.
 */
#include "app/WindowRegistry.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct Registry
{
    std::mutex mutex;
    std::unordered_map<HWND, std::weak_ptr<WindowSurface>> byHandle;
    // Filled for completeness of the registry; nothing looks windows up by title.
    std::unordered_map<std::wstring, std::weak_ptr<WindowSurface>> byTitle;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

void RegisterWindowSurface(const std::shared_ptr<WindowSurface>& surface, HWND handle,
                           const std::wstring& title)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    // Registering a handle or title again replaces the earlier entry.
    registry.byHandle[handle] = surface;
    registry.byTitle[title] = surface;
}

std::shared_ptr<WindowSurface> FindWindowSurface(HWND handle)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.byHandle.find(handle);
    // An unknown handle and a surface already destroyed both give null. Otherwise the returned
    // pointer keeps the surface alive while the caller uses it.
    return it == registry.byHandle.end() ? nullptr : it->second.lock();
}

void UnregisterWindowSurface(HWND handle)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.byHandle.erase(handle);
}

void ClearWindowRegistry()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.byHandle.clear();
    registry.byTitle.clear();
}
