#pragma once

#include "platform/win32/WinTypes.h"

#include <vulkan/vulkan.h>

namespace d3d12vk
{

// Writes "d3d12vk: <message>" to stderr; the layer's only error channel besides HRESULTs.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports the message and returns the given failure, for `return Fail(E_INVALIDARG, ...)`.
HRESULT Fail(HRESULT result, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Methods the system never calls: E_NOTIMPL, said once per method on stderr.
HRESULT NotImplemented(const char* method);

HRESULT ToHresult(VkResult result);

} // namespace d3d12vk
