#pragma once

#include <cstddef>
#include <cstdint>

// The DDS file layout the reader and the writer share, from the DDS file format documentation: the magic
// "DDS ", a 124-byte DDS_HEADER holding a 32-byte DDS_PIXELFORMAT, optionally a 20-byte DDS_HEADER_DXT10,
// then the pixel data.
constexpr uint32_t kDdsMagic = 0x20534444; // "DDS "
constexpr size_t kDdsHeaderSize = 124;
constexpr size_t kDdsPixelFormatSize = 32;
constexpr size_t kDdsDx10HeaderSize = 20;
constexpr uint32_t kDdpfFourCc = 0x4;
constexpr uint32_t kResourceDimensionTexture2D = 3;
