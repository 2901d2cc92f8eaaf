/*
 * Serialises a 2D texture and its mip chain into one DDS byte buffer: magic, legacy header, DX10
 * header, then pixels. The legacy pixel format holds just the DX10 FourCC, so the real format
 * travels in the DX10 header. SaveToDDSMemory checks the image, sizes the buffer once, then fills
 * it through Write32 at fixed offsets.
 */
#include "image/DdsWriter.h"

#include "image/DdsLayout.h"
#include "image/FormatUtil.h"

#include <cstring>

namespace
{

constexpr uint32_t kDdsdCaps = 0x1;
constexpr uint32_t kDdsdHeight = 0x2;
constexpr uint32_t kDdsdWidth = 0x4;
constexpr uint32_t kDdsdPixelFormat = 0x1000;
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdsdLinearSize = 0x80000;
constexpr uint32_t kDdsCapsComplex = 0x8;
constexpr uint32_t kDdsCapsTexture = 0x1000;
constexpr uint32_t kDdsCapsMipMap = 0x400000;
constexpr uint32_t kFourCcDx10 = 0x30315844; // "DX10"

// Copies the host's byte order, which matches DDS on a little-endian machine; memcpy lets the
// address be unaligned.
void Write32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}
} // namespace

HRESULT SaveToDDSMemory(const ScratchImage& image, std::vector<uint8_t>& bytes)
{
    const TexMetadata& m = image.GetMetadata();
    // Both format tests are needed, because planar formats have a nonzero BitsPerPixel. A nonzero
    // level count equal to the image count makes GetImages()[0] valid further down. On this path
    // bytes is left untouched.
    if (m.dimension != TEX_DIMENSION_TEXTURE2D || m.arraySize != 1 || m.depth != 1 || m.IsCubemap() ||
        m.mipLevels == 0 || image.GetImageCount() != m.mipLevels || BitsPerPixel(m.format) == 0 ||
        IsPlanar(m.format) || m.width > UINT32_MAX || m.height > UINT32_MAX)
    {
        return E_INVALIDARG;
    }
    size_t dataSize = 0;
    for (size_t i = 0; i < image.GetImageCount(); ++i)
    {
        dataSize += image.GetImages()[i].slicePitch;
    }
    const size_t headerBytes = 4 + kDdsHeaderSize + kDdsDx10HeaderSize;
    // The zero fill supplies the fields not written below, such as the legacy depth and the DX10
    // misc flag. A tightly packed 4x4 RGBA8 texture with three levels has a dataSize of 64 + 16 +
    // 4 = 84.
    bytes.assign(headerBytes + dataSize, 0);
    uint8_t* out = bytes.data();
    Write32(out, kDdsMagic);
    uint8_t* header = out + 4;
    Write32(header, kDdsHeaderSize);
    Write32(header + 4,
            kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat | kDdsdMipMapCount | kDdsdLinearSize);
    Write32(header + 8, static_cast<uint32_t>(m.height));
    Write32(header + 12, static_cast<uint32_t>(m.width));
    Write32(header + 16, static_cast<uint32_t>(image.GetImages()[0].slicePitch));
    Write32(header + 24, static_cast<uint32_t>(m.mipLevels));
    Write32(header + 72, kDdsPixelFormatSize);
    Write32(header + 76, kDdpfFourCc);
    Write32(header + 80, kFourCcDx10);
    Write32(header + 104, kDdsCapsTexture | (m.mipLevels > 1 ? kDdsCapsComplex | kDdsCapsMipMap : 0));
    uint8_t* dx10 = header + kDdsHeaderSize;
    Write32(dx10, static_cast<uint32_t>(m.format));
    Write32(dx10 + 4, kResourceDimensionTexture2D);
    Write32(dx10 + 12, 1);
    Write32(dx10 + 16, m.miscFlags2 & kTexMisc2AlphaModeMask);
    // The reader takes each image's slice as it lays images out itself: tightly, largest level first.
    uint8_t* pixels = out + headerBytes;
    for (size_t i = 0; i < image.GetImageCount(); ++i)
    {
        const Image& level = image.GetImages()[i];
        std::memcpy(pixels, level.pixels, level.slicePitch);
        pixels += level.slicePitch;
    }
    return S_OK;
}
