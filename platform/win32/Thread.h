#pragma once

#include "platform/win32/WinTypes.h"

// The calling thread's pseudo handle, as in Win32; the only thread handle this platform knows.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
// Names the calling thread for debuggers and tools; Linux keeps the first 15 bytes of the UTF-8 name.
HRESULT SetThreadDescription(HANDLE thread, PCWSTR description);
