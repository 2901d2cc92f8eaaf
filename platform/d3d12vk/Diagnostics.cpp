/*
 * Turns printf-style messages into single stderr lines and Vulkan results into HRESULTs. Report
 * and Fail share one formatter, while NotImplemented filters by method name before it reports.
 */
#include "platform/d3d12vk/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace d3d12vk
{
namespace
{

void Write(const char* format, va_list args)
{
    // A longer message is cut to 1023 characters, as vsnprintf stops at the buffer's end and still
    // terminates the text.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    std::fprintf(stderr, "d3d12vk: %s\n", text);
}

} // namespace

void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

HRESULT Fail(HRESULT result, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
    return result;
}

HRESULT NotImplemented(const char* method)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard lock(mutex);
    // insert gives true just for a name not seen before; later calls stay quiet but still return
    // E_NOTIMPL. The lock lets several threads share the set.
    if (reported.insert(method).second)
    {
        Report("%s is not implemented", method);
    }
    return E_NOTIMPL;
}

HRESULT ToHresult(VkResult result)
{
    switch (result)
    {
    case VK_SUCCESS:
        return S_OK;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_TOO_MANY_OBJECTS:
        return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST:
        return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
    case VK_ERROR_LAYER_NOT_PRESENT:
    case VK_ERROR_INCOMPATIBLE_DRIVER:
        return DXGI_ERROR_UNSUPPORTED;
    // Positive codes that are not errors, such as VK_TIMEOUT, end here too, so VK_SUCCESS alone
    // maps to S_OK.
    default:
        return E_FAIL;
    }
}

} // namespace d3d12vk
