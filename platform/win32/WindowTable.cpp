/*
 * Holds the process's windows in one ordered map that is searched by handle or scanned by other
 * traits. Lookups return pointers into the map's nodes, so a pointer survives adding or removing
 * other windows but dangles once its own window is removed.
 */
#include "platform/win32/WindowTable.h"

#include <SDL2/SDL.h>

WindowTable& WindowTable::Get()
{
    static WindowTable table;
    return table;
}

HWND WindowTable::Add(WindowRecord record)
{
    record.handle = nextHandle++;
    const HWND handle = record.handle;
    windows.emplace(handle, std::move(record));
    return handle;
}

void WindowTable::Remove(HWND window)
{
    windows.erase(window);
}

WindowRecord* WindowTable::Find(HWND window)
{
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

WindowRecord* WindowTable::FindBySdlId(uint32_t sdlWindowId)
{
    for (auto& [handle, record] : windows)
    {
        // SDL_GetWindowID returns 0 on failure, so records without an SDL window are skipped
        // rather than matched by id 0.
        if (record.sdlWindow && SDL_GetWindowID(record.sdlWindow) == sdlWindowId)
            return &record;
    }
    return nullptr;
}

WindowRecord* WindowTable::FindPaintDue(HWND filter)
{
    // Handles ascend in creation order, so the oldest window due a paint wins until it is
    // validated.
    for (auto& [handle, record] : windows)
    {
        if ((filter == 0 || filter == handle) && record.visible && record.needsPaint &&
            record.sizeState != SIZE_MINIMIZED)
            return &record;
    }
    return nullptr;
}

bool WindowTable::HasWindowOfClass(const std::wstring& className) const
{
    for (const auto& [handle, record] : windows)
    {
        if (record.className == className)
            return true;
    }
    return false;
}
