#pragma once

#include "platform/win32/WinTypes.h"

// What Win32 sends to an attached debugger goes to stderr, unchanged (the callers end their lines).
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
