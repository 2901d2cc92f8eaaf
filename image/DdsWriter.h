#pragma once

#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

// A 2D texture (one item, any number of mip levels) as the bytes of a DDS file with the DX10 header, which
// LoadFromDDSMemory/LoadFromDDSFile read back to the same metadata and pixels. E_INVALIDARG for an image
// that is not one 2D item or whose format the reader would not take.
HRESULT SaveToDDSMemory(const ScratchImage& image, std::vector<uint8_t>& bytes);
