#pragma once

#include "platform/win32/WinTypes.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Nothing here needs an apartment: initialisation always succeeds and is only counted, so that
// each successful call can be paired with CoUninitialize as in Win32.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
