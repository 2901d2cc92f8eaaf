#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/dxgiformat.h>

#include <cstddef>

// Facts about DXGI formats that the readers and the texture loader need.

// Bits one texel takes in memory; for block-compressed formats the block's bits over its 16
// texels (4 for BC1/BC4, 8 for the others). 0 for UNKNOWN and for values no format has.
size_t BitsPerPixel(DXGI_FORMAT fmt);

// The sRGB form of a UNORM colour format that has one; every other format comes back unchanged.
DXGI_FORMAT MakeSRGB(DXGI_FORMAT fmt);

bool IsCompressed(DXGI_FORMAT fmt);
bool IsPacked(DXGI_FORMAT fmt);
bool IsPlanar(DXGI_FORMAT fmt);
bool IsSRGB(DXGI_FORMAT fmt);

// Tightly packed row and 2D-slice sizes of one image of the format. Fails with E_INVALIDARG for
// formats without a memory layout here (UNKNOWN, planar video formats) and with
// HRESULT_E_ARITHMETIC_OVERFLOW when the sizes do not fit.
HRESULT ComputePitch(DXGI_FORMAT fmt, size_t width, size_t height, size_t& rowPitch, size_t& slicePitch);
