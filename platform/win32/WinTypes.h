#pragma once

// The Windows base types (HRESULT, HANDLE, DWORD, GUID, LARGE_INTEGER, ...) come from
// DirectX-Headers' Linux adapter, so that the Direct3D 12 headers and our Win32 layer agree on them.
#include <wsl/winadapter.h>
