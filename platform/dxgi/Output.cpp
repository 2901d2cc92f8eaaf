/*
 * Describes one SDL display in DXGI terms. Both queries ask SDL afresh on each call, using the
 * stored display index, so changes to the desktop show up without a new object. GetDisplayModeList
 * collects and filters the modes first and only then decides whether the caller wants the count or
 * the entries.
 */
#include "platform/dxgi/Output.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dxgi
{

Output* Output::Make(IDXGIAdapter1* adapter, int display)
{
    return new Output(adapter, display);
}

Output::Output(IDXGIAdapter1* adapter, int display)
    : ComObject("IDXGIOutput"), adapter(adapter), display(display)
{
}

HRESULT Output::GetParent(REFIID riid, void** parent)
{
    return adapter->QueryInterface(riid, parent);
}

HRESULT Output::GetDesc(DXGI_OUTPUT_DESC* desc)
{
    if (!desc)
    {
        return E_INVALIDARG;
    }
    *desc = {};
    // SDL counts displays from 0 and the device names from 1, so display 0 becomes \\.\DISPLAY1.
    const std::wstring name = L"\\\\.\\DISPLAY" + std::to_wstring(display + 1);
    // The extra character is the terminator: 12 characters for DISPLAY1 make 13 copied. The limit
    // of 32 is the size of DeviceName.
    std::copy_n(name.c_str(), std::min<std::size_t>(name.size() + 1, 32), desc->DeviceName);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
    {
        return DXGI_ERROR_NOT_FOUND;
    }
    // DXGI wants edges, not a size: a 1920x1080 display placed at (1920, 0) becomes {1920, 0,
    // 3840, 1080}.
    desc->DesktopCoordinates = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    desc->AttachedToDesktop = TRUE;
    desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
    return S_OK;
}

HRESULT Output::GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes)
{
    if (!count)
    {
        return E_INVALIDARG;
    }
    std::vector<DXGI_MODE_DESC> found;
    // Displays scan out 8-bit RGBA in either channel order; other formats have no modes.
    if (format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM ||
        format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB)
    {
        // SDL returns a negative number on failure; the loop then does not run and the list stays
        // empty.
        const int modeCount = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < modeCount; ++i)
        {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(display, i, &mode) != 0)
            {
                continue;
            }
            // Some SDL drivers (the offscreen one) report a mode without a size; it is the display's.
            SDL_Rect bounds{};
            if ((mode.w <= 0 || mode.h <= 0) && SDL_GetDisplayBounds(display, &bounds) == 0)
            {
                mode.w = bounds.w;
                mode.h = bounds.h;
            }
            if (mode.w <= 0 || mode.h <= 0)
            {
                continue;
            }
            // SDL gives whole hertz, so the rate is a fraction over 1: 60 becomes 60/1. Comparing
            // numerators alone is therefore enough for the duplicate check below.
            const DXGI_MODE_DESC desc{static_cast<UINT>(mode.w),
                                      static_cast<UINT>(mode.h),
                                      {static_cast<UINT>(mode.refresh_rate), 1},
                                      format,
                                      DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                                      DXGI_MODE_SCALING_UNSPECIFIED};
            // SDL lists a mode once per pixel format; DXGI lists it once per size and rate.
            const bool known =
                std::any_of(found.begin(), found.end(),
                            [&desc](const DXGI_MODE_DESC& other)
                            {
                                return other.Width == desc.Width && other.Height == desc.Height &&
                                       other.RefreshRate.Numerator == desc.RefreshRate.Numerator;
                            });
            if (!known)
            {
                found.push_back(desc);
            }
        }
        // DXGI lists modes from the smallest up.
        std::reverse(found.begin(), found.end());
    }
    // Without an array the caller is asking how many entries to allocate.
    if (!modes)
    {
        *count = static_cast<UINT>(found.size());
        return S_OK;
    }
    // `count` is the array's capacity on entry and the number written on return. With 10 modes and
    // room for 4, four are copied and DXGI_ERROR_MORE_DATA reports the rest.
    const UINT copied = std::min<UINT>(*count, static_cast<UINT>(found.size()));
    std::copy_n(found.begin(), copied, modes);
    *count = copied;
    return copied < found.size() ? DXGI_ERROR_MORE_DATA : S_OK;
}

} // namespace dxgi
