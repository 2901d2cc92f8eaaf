#pragma once

// The Windows base types (HRESULT, HANDLE, DWORD, GUID, LARGE_INTEGER, HWND, ...) come from
// DirectX-Headers' Linux adapter, so that the Direct3D 12 headers and our Win32 layer agree on them.
#include <wsl/winadapter.h>

#include <cstdint>

// What the adapter leaves out and the Win32 layer needs.
DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
typedef uint64_t WPARAM;
typedef int64_t LPARAM;
typedef int64_t LRESULT;
