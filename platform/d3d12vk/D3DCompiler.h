#pragma once

#include "platform/win32/WinTypes.h"

#include <d3dcommon.h>

// dxguids.h leaves out the blob interface; its IID is the one d3dcommon.h documents.
__CRT_UUID_DECL(ID3D10Blob, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02)

// The one function of the Direct3D shader compiler library the system uses: reads a compiled
// shader file into a blob. Missing files give the Win32 "file not found" HRESULT.
HRESULT WINAPI D3DReadFileToBlob(LPCWSTR fileName, ID3DBlob** contents);
