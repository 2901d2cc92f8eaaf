#pragma once

#include "platform/win32/WinTypes.h"

// The executable's module handle (there is only one module: the executable itself).
HMODULE GetModuleHandleW(const wchar_t* moduleName);

// Full path of the executable, as Win32 gives it: the number of characters written without the
// terminator, or 0 on failure; a path that does not fit is truncated and the buffer size is returned.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size);

BOOL SetCurrentDirectoryW(const wchar_t* pathName);
DWORD GetCurrentDirectoryW(DWORD bufferLength, wchar_t* buffer);
