#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

// Reads a Radiance RGBE (.hdr) file, flat or run-length encoded (both the per-channel scheme and
// the older repeat-pixel runs), into R32G32B32A32_FLOAT with alpha 1, top row first. XYZE files
// and transposed (X-major) orientations are refused. On failure GetLastImageError() says why.
HRESULT LoadFromHDRMemory(const void* source, size_t size, TexMetadata* metadata, ScratchImage& image);
HRESULT LoadFromHDRFile(const wchar_t* file, TexMetadata* metadata, ScratchImage& image);
